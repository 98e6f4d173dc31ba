// 助记码 follows the name in every record dialog that has one (员工资料,
// 学员资料, 项目资料 and the four simple tables): made from the name when the
// name field is left, made again when the name changes, after a refused name
// as well; a code the clerk typed stays.
#include "core/database.h"
#include "core/globals.h"
#include "core/pinyin.h"
#include "core/ui/recorddialog.h"
#include "core/ui/reportlist.h"
#include "masterdata/ui/feeitemdialog.h"
#include "masterdata/ui/feeitemlistwindow.h"
#include "masterdata/ui/simplemasterlistwindow.h"
#include "masterdata/ui/stafflistwindow.h"
#include "masterdata/ui/studentdialog.h"
#include "masterdata/ui/studentlistwindow.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// A record dialog adding to its list window, with its name and code fields
// and the table and key it writes.
struct Opened {
    std::unique_ptr<QWidget> list;
    std::unique_ptr<RecordDialog> dialog;
    QLineEdit* name = nullptr;
    QLineEdit* code = nullptr;
    QString table;
};

// The dialog D adding to a new list window W.
template <typename W, typename D>
void openWith(Opened& o, W* list, D* dialog, const QString& table)
{
    o.list.reset(list);
    dialog->OwnerList = list->list;
    o.dialog.reset(dialog);
    o.name = dialog->nameEdit;
    o.code = dialog->nameCodeEdit;
    o.table = table;
}

Opened open(const QString& which)
{
    Opened o;
    if (which == QLatin1String("员工资料")) {
        openWith(o, new StaffListWindow, new StaffDialog, QStringLiteral("aa_staff"));
    } else if (which == QLatin1String("学员资料")) {
        openWith(o, new StudentListWindow, new StudentDialog, QStringLiteral("aa_company"));
    } else if (which == QLatin1String("项目资料")) {
        openWith(o, new FeeItemListWindow, new FeeItemDialog, QStringLiteral("aa_goods"));
    } else {
        const SimpleKind kind = which == QLatin1String("单位资料")   ? SimpleKind::Unit
                                : which == QLatin1String("备注资料") ? SimpleKind::Remark
                                : which == QLatin1String("班级资料") ? SimpleKind::StuClass
                                                                     : SimpleKind::Chargetype;
        auto* w = new SimpleMasterListWindow(kind);
        openWith(o, w, static_cast<SimpleMasterDialog*>(w->createEditDialog()), SimpleTableOf(kind).table);
    }
    o.dialog->editMode = EditMode::New;
    return o;
}

// Into the name field, its text replaced by the typed name, and out of it with Enter.
void typeName(QLineEdit* name, const QString& text)
{
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    name->selectAll();
    name->insert(text);   // as typed (through an input method)
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_VERIFY(!name->hasFocus());
}

}   // namespace

class TstNameCodes : public QObject {
    Q_OBJECT
private slots:
    void codeFollowsTheName_data()
    {
        QTest::addColumn<QString>("dialog");
        for (const char* d : {"员工资料", "学员资料", "项目资料", "单位资料", "备注资料", "班级资料", "收款方式"})
            QTest::newRow(d) << QString::fromUtf8(d);
    }
    void codeFollowsTheName()
    {
        QFETCH(QString, dialog);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        TestServices ui;
        Operator admin = CurrentOperator();
        admin.name = QStringLiteral("admin");
        admin.type = QStringLiteral("管理员");
        SetCurrentOperator(admin);
        Opened o = open(dialog);
        o.list->show();
        o.dialog->show();
        o.dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(o.dialog.get()));

        // Made from the name, and again when the name changes.
        typeName(o.name, QStringLiteral("张三"));
        QCOMPARE(o.code->text(), QStringLiteral("ZS"));
        typeName(o.name, QStringLiteral("李四"));
        QCOMPARE(o.code->text(), QStringLiteral("LS"));

        // After a refused name (a character no name may hold), the code made
        // from it goes with the name the clerk puts right.
        const QString refusedName = QStringLiteral("L\u200BLS");
        typeName(o.name, refusedName);
        QCOMPARE(o.code->text(), QStringLiteral("LLS"));   // no code holds U+200B (nor a "?" for it)
        o.dialog->saveAndCloseButton->click();
        QVERIFY(o.dialog->isVisible());
        QCOMPARE(ui.messages.size(), 1);
        typeName(o.name, QStringLiteral("LLS"));
        QCOMPARE(o.code->text(), QStringLiteral("LLS"));
        o.dialog->saveAndCloseButton->click();
        QVERIFY2(!o.dialog->isVisible(), qPrintable(ui.lastText()));
        QCOMPARE(t.db().scalar(QStringLiteral("select namecode from %1 where name='LLS'").arg(o.table)).toString(),
                 QStringLiteral("LLS"));

        // A code the clerk typed stays whatever the name becomes.
        o.dialog->editMode = EditMode::New;
        o.dialog->LoadEditFields(RecordDialog::FieldLoad::Clear);
        o.dialog->show();
        o.dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(o.dialog.get()));
        typeName(o.name, QStringLiteral("王五"));
        QCOMPARE(o.code->text(), QStringLiteral("WW"));
        o.code->setFocus();
        o.code->selectAll();
        QTest::keyClicks(o.code, QStringLiteral("ZDY"));
        typeName(o.name, QStringLiteral("赵六"));
        QCOMPARE(o.code->text(), QStringLiteral("ZDY"));
    }

    // A name pasted with a character no code may hold (U+200B): the code
    // made from it leaves that character out, and goes on following the name.
    void pastedInvisibleCharacterLeftOutOfTheCode_data()
    {
        QTest::addColumn<QString>("dialog");
        for (const char* d : {"员工资料", "学员资料", "项目资料", "单位资料"})
            QTest::newRow(d) << QString::fromUtf8(d);
    }
    void pastedInvisibleCharacterLeftOutOfTheCode()
    {
        QFETCH(QString, dialog);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        TestServices ui;
        Opened o = open(dialog);
        o.list->show();
        o.dialog->show();
        o.dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(o.dialog.get()));
        o.name->setFocus();
        QTRY_VERIFY(o.name->hasFocus());
        QGuiApplication::clipboard()->setText(QStringLiteral("张\u200B老师"));
        QTest::keyClick(o.name, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(o.name->text(), QStringLiteral("张\u200B老师"));
        QTest::keyClick(o.name, Qt::Key_Tab);
        QTRY_VERIFY(!o.name->hasFocus());
        QCOMPARE(o.code->text(), QStringLiteral("ZLS"));
        QCOMPARE(DerivedNameCode(QStringLiteral("张\u200B老师")), QStringLiteral("ZLS"));
        typeName(o.name, QStringLiteral("王老师"));
        QCOMPARE(o.code->text(), QStringLiteral("WLS"));
        typeName(o.name, QStringLiteral("李\u200B四"));
        QCOMPARE(o.code->text(), QStringLiteral("LS"));
        QVERIFY(ui.messages.isEmpty());
    }
};

QTEST_MAIN(TstNameCodes)
#include "tst_namecodes.moc"
