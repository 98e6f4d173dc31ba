// Edit boxes take no more characters than the text columns they are saved to
// hold: the company information, the numbering rules of the system settings,
// the new password. Widgets are found by their design names.
#include "core/studentstore.h"
#include "core/textutil.h"
#include "system/company.h"
#include "system/systemsettings.h"
#include "core/ui/columnlimits.h"
#include "system/ui/companydialog.h"
#include "system/ui/operatordialogs.h"
#include "system/ui/systemsettingsdialog.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>
#include <memory>

class TstColumnLimits : public QObject {
    Q_OBJECT

private slots:
    void declaredLengths()
    {
        QCOMPARE(NumberingRuleField(NumberingRuleText::Mark).length, 8);
        QCOMPARE(NumberingRuleField(NumberingRuleText::Separator).length, 1);
        QCOMPARE(CompanyColumns().field(CompanyColumn::Remark).length, 500);
        QCOMPARE(StudentStore::Columns().field(StudentColumn::Name).length, 0);
        QCOMPARE(FitToLength(8, QStringLiteral("ABCDEFGHIJK")), QStringLiteral("ABCDEFGH"));
        QCOMPARE(FitToLength(0, QString(300, QLatin1Char('x'))).size(), 300);
        // Never between the halves of a character.
        const QString wide = QString(7, QLatin1Char('x')) + QString::fromUcs4(U"\U00020000");
        QCOMPARE(FitToLength(8, wide), QString(7, QLatin1Char('x')));
    }

    void editBoxesTakeTheirColumnsLength_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("length");
        QTest::newRow("company name") << "company" << "Edit1" << 200;
        QTest::newRow("company contact") << "company" << "Edit2" << 50;
        QTest::newRow("company phone") << "company" << "Edit3" << 100;
        QTest::newRow("company zip") << "company" << "Edit5" << 10;
        QTest::newRow("company address") << "company" << "Edit6" << 100;
        QTest::newRow("company introduction") << "company" << "Memo1" << 500;
        QTest::newRow("new password") << "password" << "Edit3" << 50;
        QTest::newRow("new password again") << "password" << "Edit4" << 50;
    }
    void editBoxesTakeTheirColumnsLength()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, box);
        QFETCH(int, length);
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        std::unique_ptr<QDialog> d;
        if (dialog == QLatin1String("company"))
            d = std::make_unique<CompanyDialog>();
        else
            d = std::make_unique<ChangePasswordDialog>();
        d->show();
        QWidget* w = d->findChild<QWidget*>(box);
        QVERIFY(w);
        const QString tooLong = QString(length, QChar(0x4E2D)) + QStringLiteral("多出");
        QCOMPARE(TypingLimit(w), length);
        if (auto* line = qobject_cast<QLineEdit*>(w)) {
            line->clear();
            line->setFocus();
            line->insert(tooLong);   // as a paste does
            QCOMPARE(line->text().size(), length);
        } else {
            auto* plain = qobject_cast<QPlainTextEdit*>(w);
            QVERIFY(plain);
            plain->clear();
            plain->insertPlainText(tooLong);
            QCOMPARE(plain->toPlainText(), QString(length, QChar(0x4E2D)));
            // Typing at the end adds nothing more.
            plain->setFocus();
            QTest::keyClicks(plain, QStringLiteral("xy"));
            QCOMPARE(plain->toPlainText().size(), length);
        }
    }

    // By the field: a combo box's line, nothing for a column without a declared length.
    void limitsByField()
    {
        QWidget root;
        auto* sex = new QComboBox(&root);
        sex->setEditable(true);
        auto* name = new QLineEdit(&root);
        LimitToField(sex, StudentStore::Columns().field(StudentColumn::Sex));
        LimitToField(name, StudentStore::Columns().field(StudentColumn::Name));
        QCOMPARE(TypingLimit(sex), 10);
        QCOMPARE(TypingLimit(name), 0);
    }

    // The limit holds what is typed or pasted. A text the program shows (a
    // stored record's field an earlier version let grow longer) stays whole,
    // and an edit of it may leave it no longer than it was.
    void storedTextsStayWhole_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::newRow("line edit") << false;
        QTest::newRow("plain text") << true;
    }
    void storedTextsStayWhole()
    {
        QFETCH(bool, plain);
        QWidget root;
        QLineEdit line(&root);
        QPlainTextEdit memo(&root);
        QWidget* box = plain ? static_cast<QWidget*>(&memo) : &line;
        LimitToLength(box, 5);
        auto text = [&] { return plain ? memo.toPlainText() : line.text(); };
        auto show = [&](const QString& t) { plain ? memo.setPlainText(t) : line.setText(t); };
        root.show();
        box->setFocus();
        show(QStringLiteral("一二三四五六七"));   // seven characters, stored so
        QCOMPARE(text(), QStringLiteral("一二三四五六七"));
        // Typed at the end: nothing more.
        QTest::keyClick(box, Qt::Key_End, plain ? Qt::ControlModifier : Qt::NoModifier);
        QTest::keyClicks(box, QStringLiteral("x"));
        QCOMPARE(text(), QStringLiteral("一二三四五六七"));
        // One taken away: it grows no more again.
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, QStringLiteral("xy"));
        QCOMPARE(text(), QStringLiteral("一二三四五六"));
        // A paste in the middle loses its own end, never the stored text after it.
        if (plain) {
            QTextCursor c = memo.textCursor();
            c.setPosition(1);
            memo.setTextCursor(c);
            memo.insertPlainText(QStringLiteral("AB"));
        } else {
            line.setCursorPosition(1);
            line.insert(QStringLiteral("AB"));
        }
        QCOMPARE(text(), QStringLiteral("一二三四五六"));
        // Shown anew, a short text takes typing up to the limit only.
        show(QStringLiteral("甲"));
        QTest::keyClick(box, Qt::Key_End, plain ? Qt::ControlModifier : Qt::NoModifier);
        QTest::keyClicks(box, QStringLiteral("abcdef"));
        QCOMPARE(text(), QStringLiteral("甲abcd"));
    }

    // The numbering grid: the mark takes 8 characters, the separator 1.
    void numberingRuleCells_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("mark") << 1 << "ABCDEFGHIJK" << "ABCDEFGH";
        QTest::newRow("separator") << 3 << "--" << "-";
        QTest::newRow("start number") << 4 << "0000000001" << "00000000";
    }
    void numberingRuleCells()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        SystemSettingsDialog d;
        d.show();
        auto* tabs = d.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        auto* grid = d.findChild<QTableWidget*>(QStringLiteral("DBGrid2"));
        QVERIFY(tabs && grid);
        tabs->setCurrentWidget(grid);
        grid->setFocus();
        grid->setCurrentCell(3, column);
        grid->editItem(grid->item(3, column));
        QLineEdit* editor = nullptr;
        QTRY_VERIFY((editor = grid->viewport()->findChild<QLineEdit*>()) != nullptr && editor->isVisible());
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QCOMPARE(editor->text(), kept);
    }
};

QTEST_MAIN(TstColumnLimits)
#include "tst_columnlimits.moc"
