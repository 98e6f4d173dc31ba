// Every date field of the program, blank or holding a date, takes a date
// typed (after a click into the field and Home, as a clerk does) or pasted as
// 2027-07-01, 2027/7/1, 2027.07.01 or 20270701, and the screen reads that
// date; a day that does not exist is refused with a message naming the field,
// and the field keeps what it held, never another day. One table: every field
// × those forms × typed or pasted. And the clerk's day end to end: a student's
// 结业日期 and 下次交费 typed into blank fields and saved.
#include "core/clock.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/ui/blankdateedit.h"
#include "core/ui/recorddialog.h"
#include "core/ui/reportlist.h"
#include "masterdata/ui/studentbatchdialogs.h"
#include "masterdata/ui/studentdialog.h"
#include "masterdata/ui/studentlistwindow.h"
#include "receipts/ui/advancedquerydialog.h"
#include "receipts/receiptsave.h"
#include "receipts/ui/oneitemreceiptframe.h"
#include "receipts/ui/receipteditwindow.h"
#include "receipts/ui/receiptgridframe.h"
#include "receipts/ui/receiptlineswindow.h"
#include "sms/smssettings.h"
#include "tests/support/builders.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// One date field on its screen: the window that holds it, the field, and what
// the screen reads of it ("yyyy-mm-dd", empty for a blank field).
struct OpenField {
    std::unique_ptr<QWidget> window;
    DateField* field = nullptr;
    std::function<QString()> read;
};

QString dateRead(const QDate& d) { return DateText(d); }

OpenField receiptFrame(bool grid)
{
    OpenField f;
    ReceiptEntryFrame* frame = grid ? static_cast<ReceiptEntryFrame*>(new ReceiptGridFrame(nullptr))
                                    : static_cast<ReceiptEntryFrame*>(new OneItemReceiptFrame(nullptr));
    f.window.reset(frame);
    frame->setEditMode(EditMode::New);
    frame->FillCombos();
    frame->ResetOrLoadReceipt();
    DateField* field = frame->findChild<DateField*>(QStringLiteral("DateTimePicker1"));
    f.field = field;
    f.read = [field] { return dateRead(field->date()); };
    return f;
}

// 单据修改 of a stored one-item receipt (the same frame as its entry, 保存修改 and 取消).
OpenField receiptEditWindow()
{
    OpenField f;
    ReceiptEntry stored(*AppDb, EntryLayout::OneItem, CurrentAccountSettings);
    stored.editMode = EditMode::New;
    stored.ReceiptId = 0;
    stored.FillCombos();
    stored.ResetOrLoadReceipt();
    stored.header.studentName = QStringLiteral("卫三");
    stored.feeItemName = QStringLiteral("学费");
    stored.SetOneItemTotal(QStringLiteral("10"));
    if (!SaveReceipt(stored, SmsSettings{}).ok)
        return f;
    auto* w = new ReceiptEditWindow;
    f.window.reset(w);
    w->ReceiptId = stored.ReceiptId;
    w->Layout = EntryLayout::OneItem;
    if (!w->load())
        return f;
    DateField* field = w->findChild<DateField*>(QStringLiteral("DateTimePicker1"));
    f.field = field;
    f.read = [field] { return dateRead(field->date()); };
    return f;
}

OpenField linesWindow(bool totals, bool to)
{
    OpenField f;
    LinesReportWindow* w = totals ? static_cast<LinesReportWindow*>(new ReceiptTotalsWindow)
                                  : static_cast<LinesReportWindow*>(new ReceiptLinesWindow);
    f.window.reset(w);
    f.field = to ? w->toDateEdit : w->fromDateEdit;
    f.read = [w, to] { return dateRead(to ? w->filters().to : w->filters().from); };
    return f;
}

OpenField advancedQuery(bool to)
{
    OpenField f;
    auto* d = new AdvancedQueryDialog;
    f.window.reset(d);
    f.field = to ? d->toDateEdit : d->fromDateEdit;
    f.read = [d, to] { return dateRead(to ? d->input().to : d->input().from); };
    return f;
}

OpenField studentDialog(BlankDateEdit* StudentDialog::*member)
{
    OpenField f;
    auto* d = new StudentDialog;
    f.window.reset(d);
    d->editMode = EditMode::New;
    BlankDateEdit* field = d->*member;
    f.field = field;
    f.read = [field] { return field->storedText(); };
    return f;
}

OpenField nextPaymentDialog()
{
    OpenField f;
    auto* d = new NextPaymentDateDialog;
    f.window.reset(d);
    f.field = d->dateEdit;
    f.read = [d] { return d->NewDate; };
    return f;
}

// Every date field of the screens, by its place and its label on screen
// (which its refusal names).
const QStringList& fieldNames()
{
    static const QStringList names{
        QStringLiteral("单据录入(表格) 开单日期"), QStringLiteral("单据录入(单项) 开单日期"),
        QStringLiteral("单据修改 开单日期"),
        QStringLiteral("单据明细 开单日期"),       QStringLiteral("单据明细 至"),
        QStringLiteral("单据汇总 开单日期"),       QStringLiteral("单据汇总 至"),
        QStringLiteral("高级查询 开单日期"),       QStringLiteral("高级查询 至"),
        QStringLiteral("学员资料 入学日期"),       QStringLiteral("学员资料 下次交费"),
        QStringLiteral("学员资料 结业日期"),       QStringLiteral("更新下次交费"),
    };
    return names;
}

// The field's label as its name in the table gives it.
QString captionOf(const QString& field)
{
    const QString label = field.section(QLatin1Char(' '), 1, 1);
    return label.isEmpty() ? QStringLiteral("下次交费") : label;
}

OpenField openField(const QString& name)
{
    switch (fieldNames().indexOf(name)) {
    case 0: return receiptFrame(true);
    case 1: return receiptFrame(false);
    case 2: return receiptEditWindow();
    case 3: return linesWindow(false, false);
    case 4: return linesWindow(false, true);
    case 5: return linesWindow(true, false);
    case 6: return linesWindow(true, true);
    case 7: return advancedQuery(false);
    case 8: return advancedQuery(true);
    case 9: return studentDialog(&StudentDialog::enrolDateEdit);
    case 10: return studentDialog(&StudentDialog::nextPaymentDateEdit);
    case 11: return studentDialog(&StudentDialog::leaveDateEdit);
    case 12: return nextPaymentDialog();
    default: return {};
    }
}

// Runs f on the next modal dialog once it is open.
void whenModal(std::function<void(QDialog*)> f)
{
    QTimer::singleShot(0, [f] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            f(d);
    });
}

// A click into the field's text, Home, and the text typed.
void clickAndType(DateField* field, const QString& text)
{
    QLineEdit* line = field->findChild<QLineEdit*>();
    QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, QPoint(line->width() / 2, line->height() / 2));
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClicks(field, text);
}

// A command of a window: a button (or another widget) clicked, or a key.
struct Command {
    QWidget* widget = nullptr;
    Qt::MouseButton button = Qt::LeftButton;
    QKeySequence key;   // a key instead of a click
};

// The button of a window whose caption begins with text ("保存新增" for
// "保存新增(&S)").
QWidget* buttonOf(QWidget* window, const QString& text)
{
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->text().startsWith(text) && b->isVisible())
            return b;
    return nullptr;
}

// Every command each window of a date field offers while the date is typed:
// its buttons, a click into another field or list, and its command keys.
QStringList commandsOf(const QString& field)
{
    if (field.startsWith(QStringLiteral("单据录入")))
        return {QStringLiteral("保存新增"), QStringLiteral("打印预览"), QStringLiteral("新单"), QStringLiteral("刷新"),
                QStringLiteral("学员姓名"), QStringLiteral("Alt+S"), QStringLiteral("Alt+N")};
    if (field.startsWith(QStringLiteral("单据修改")))
        return {QStringLiteral("保存修改"), QStringLiteral("取消"), QStringLiteral("学员姓名"), QStringLiteral("Alt+S"),
                QStringLiteral("Alt+C")};
    if (field.startsWith(QStringLiteral("单据明细")) || field.startsWith(QStringLiteral("单据汇总")))
        return {QStringLiteral("查询"), QStringLiteral("导出"), QStringLiteral("全选"), QStringLiteral("全清"),
                QStringLiteral("退出"), QStringLiteral("列表右键"), QStringLiteral("F5")};
    if (field.startsWith(QStringLiteral("高级查询")) || field == QStringLiteral("更新下次交费"))
        return {QStringLiteral("确定"), QStringLiteral("取消"), QStringLiteral("Alt+O")};
    return {QStringLiteral("前一记录"), QStringLiteral("后一记录"), QStringLiteral("保存新增"), QStringLiteral("保存退出"),
            QStringLiteral("取消退出"), QStringLiteral("姓名"), QStringLiteral("Alt+S"), QStringLiteral("Alt+A")};
}

Command commandOf(const OpenField& f, const QString& name)
{
    QWidget* w = f.window.get();
    if (name.startsWith(QLatin1String("Alt+")) || name == QLatin1String("F5"))
        return {nullptr, Qt::NoButton, QKeySequence(name)};
    if (name == QStringLiteral("学员姓名"))
        return {w->findChild<QComboBox*>(QStringLiteral("BoxCompany")), Qt::LeftButton, {}};
    if (name == QStringLiteral("姓名"))
        return {static_cast<StudentDialog*>(w)->nameEdit, Qt::LeftButton, {}};
    if (name == QStringLiteral("列表右键"))
        return {static_cast<LinesReportWindow*>(w)->resultList->viewport(), Qt::RightButton, {}};
    return {buttonOf(w, name), Qt::LeftButton, {}};
}

// What a command would change in the window of the field, as one text: the
// stored receipts and students, what the window shows of them, the query it
// ran, whether it is still open.
QString stateOf(const OpenField& f, Database& db)
{
    QWidget* w = f.window.get();
    QStringList out{QString::number(w->isVisible())};
    out << db.scalar(QStringLiteral("select count(*)||group_concat(billdate||companyname) from ss_sale")).toString()
        << db.scalar(QStringLiteral("select count(*)||group_concat(name) from aa_company")).toString();
    if (auto* edit = qobject_cast<ReceiptEditWindow*>(w))
        out << QString::number(edit->ReceiptChanged) << QString::number(edit->result());
    if (auto* frame = w->findChild<ReceiptEntryFrame*>(); frame && frame->isVisible())
        out << frame->studentBox->currentText() << frame->receiptNumberEdit->text()
            << QString::number(frame->saveButton->isEnabled());
    if (auto* lines = qobject_cast<LinesReportWindow*>(w)) {
        out << lines->Condition.text;
        for (const QCheckBox* box : lines->filterPanel->findChildren<QCheckBox*>())
            out << QString::number(box->isChecked());
    }
    if (auto* query = qobject_cast<AdvancedQueryDialog*>(w))
        out << query->Condition.text << QString::number(query->result());
    if (auto* next = qobject_cast<NextPaymentDateDialog*>(w))
        out << QString::number(next->Confirmed) << QString::number(next->result());
    if (auto* student = qobject_cast<StudentDialog*>(w))
        out << student->nameEdit->text() << QString::number(int(student->editMode));
    return out.join(QLatin1Char('|'));
}

}   // namespace

class TstDateFields : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(m_db.ok(), qPrintable(m_db.error()));
        LoadAccountSettings(m_db.db());
        EntryGridRowCount = 5;
    }
    void init() { Clock::setFixed(QDateTime(QDate(2019, 4, 30), QTime(10, 0))); }
    void cleanup() { Clock::setFixed(QDateTime()); }

    void everyDateFieldTakesEveryForm_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("blank");     // blank before; else holding 2019-04-30
        QTest::addColumn<bool>("pasted");    // else typed
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("read");   // empty: refused, the field keeps what it held
        const QStringList forms{QStringLiteral("2027-07-01"), QStringLiteral("2027/7/1"), QStringLiteral("2027.07.01"),
                                QStringLiteral("20270701")};
        for (const QString& field : fieldNames()) {
            const bool mayBeBlank = field.startsWith(QStringLiteral("学员资料")) || field == QStringLiteral("更新下次交费");
            for (const bool blank : {true, false}) {
                if (blank && !mayBeBlank)
                    continue;
                for (const bool pasted : {false, true}) {
                    const char* state = blank ? "blank" : "holding a date";
                    const char* how = pasted ? "pasted" : "typed";
                    for (const QString& form : forms)
                        QTest::addRow("%s, %s, %s %s", qPrintable(field), state, how, qPrintable(form))
                            << field << blank << pasted << form << QStringLiteral("2027-07-01");
                    QTest::addRow("%s, %s, %s 2027-02-30 refused", qPrintable(field), state, how)
                        << field << blank << pasted << QStringLiteral("2027-02-30") << QString();
                }
            }
        }
    }
    void everyDateFieldTakesEveryForm()
    {
        QFETCH(QString, field);
        QFETCH(bool, blank);
        QFETCH(bool, pasted);
        QFETCH(QString, text);
        QFETCH(QString, read);
        TestServices ui;
        OpenField f = openField(field);
        QVERIFY(f.field);
        f.window->show();
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        // A date held as the clerk's (a screen may read only what the clerk changed).
        if (blank)
            static_cast<BlankDateEdit*>(f.field)->setBlank();
        else
            QVERIFY(f.field->takeText(QStringLiteral("2019-04-30")));
        const QString held = f.read();
        QCOMPARE(held, blank ? QString() : QStringLiteral("2019-04-30"));
        QCOMPARE(f.field->caption(), captionOf(field));

        if (pasted) {
            f.field->setFocus();
            QTRY_VERIFY(f.field->hasFocus());
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(f.field, Qt::Key_V, Qt::ControlModifier);
        } else {
            clickAndType(f.field, text);
        }
        // Tab ends the typing (as Enter, a click elsewhere or the focus leaving do).
        QTest::keyClick(f.field, Qt::Key_Tab);
        // A typed text refused stays in the field, the typing going on; a
        // pasted one leaves the field showing what it holds.
        QCOMPARE(f.field->isTyping(), read.isEmpty() && !pasted);
        if (read.isEmpty()) {
            QTRY_COMPARE(ui.messages.size(), 1);
            QCOMPARE(ui.lastText(), DateField::RefusalText(f.field->caption(), text));
            QCOMPARE(f.read(), held);
            QTRY_VERIFY(f.field->hasFocus());
        } else {
            QCOMPARE(f.read(), read);
            QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.lastText()));
        }
        const QString shown = held.isEmpty() ? QStringLiteral("    -  -") : held;
        QCOMPARE(f.field->text(), !read.isEmpty() ? read : pasted ? shown : text);
        if (f.field->isTyping()) {
            // Esc gives the text up: the field shows what it holds.
            QTest::keyClick(f.field, Qt::Key_Escape);
            QVERIFY(!f.field->isTyping());
            QCOMPARE(f.field->text(), shown);
            QCOMPARE(ui.messages.size(), 1);
        }
    }

    // 学员目录 → 修改 a student whose 结业日期 and 下次交费 are blank: typed
    // into them after a click and Home, 保存退出 stores those dates; a day that
    // does not exist keeps 保存退出 from running and stores nothing.
    void studentDatesTypedIntoBlankFieldsAreStored_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("storedLeave");   // empty: NULL
        QTest::addColumn<QString>("storedNext");
        QTest::newRow("dashes and slashes") << "2027-07-01" << "2027/7/1" << "2027-07-01" << "2027-07-01";
        QTest::newRow("dots and digits") << "2027.07.01" << "20270702" << "2027-07-01" << "2027-07-02";
        QTest::newRow("no such day") << "2027-02-30" << "" << "" << "";
    }
    void studentDatesTypedIntoBlankFieldsAreStored()
    {
        QFETCH(QString, leave);
        QFETCH(QString, next);
        QFETCH(QString, storedLeave);
        QFETCH(QString, storedNext);
        TestServices ui;
        Database& db = m_db.db();
        db.exec(QStringLiteral("delete from aa_company"));
        db.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,useflag)values(1,'S1','陈一',0)"));
        StudentListWindow w;
        w.show();
        QCOMPARE(w.list->rowCount(), 1);
        w.list->selectRow(0);
        bool saveRan = false;
        whenModal([&](QDialog* m) {
            auto* d = qobject_cast<StudentDialog*>(m);
            QVERIFY(d);
            QVERIFY(d->leaveDateEdit->isBlank());
            QVERIFY(d->nextPaymentDateEdit->isBlank());
            clickAndType(d->leaveDateEdit, leave);
            if (!next.isEmpty())
                clickAndType(d->nextPaymentDateEdit, next);
            QTest::mouseClick(d->saveAndCloseButton, Qt::LeftButton);
            saveRan = !d->isVisible();
            if (d->isVisible()) {
                QTRY_COMPARE(ui.messages.size(), 1);
                QVERIFY(d->leaveDateEdit->isBlank());   // held as it was
                QCOMPARE(d->leaveDateEdit->text(), leave);   // what was typed still shown
                d->Cancelled = true;
                d->done(QDialog::Rejected);
            }
        });
        w.editButton->click();
        QCOMPARE(saveRan, !storedLeave.isEmpty());
        const QVariant outDate = db.scalar(QStringLiteral("select outdate from aa_company where companyid=1"));
        const QVariant nextDate = db.scalar(QStringLiteral("select nextdate from aa_company where companyid=1"));
        QCOMPARE(outDate.isNull(), storedLeave.isEmpty());
        QCOMPARE(outDate.toString(), storedLeave);
        QCOMPARE(nextDate.isNull(), storedNext.isEmpty());
        QCOMPARE(nextDate.toString(), storedNext);
        if (storedLeave.isEmpty())
            QCOMPARE(ui.messages.first().text, DateField::RefusalText(QStringLiteral("结业日期"), leave));
    }

    // An impossible date typed, then any command of the window clicked (or
    // its key pressed): the field refuses the text with its message, once; the
    // keyboard comes back to the field with the text still in it; the command
    // is not carried out (nothing stored, read, run or closed).
    void refusedDateStopsEveryCommand_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("command");
        // How the command comes: a click sent to the widget itself, a click
        // as the window system delivers it (to the window, which moves the
        // focus and hands it on), a key, or a command that reads the date run
        // without any click or key (as a menu reached by the keyboard runs it).
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text");
        // The commands that read the dates of their window.
        const QStringList readingDates{QStringLiteral("保存新增"), QStringLiteral("保存修改"), QStringLiteral("保存退出"),
                                       QStringLiteral("刷新"),     QStringLiteral("查询"),     QStringLiteral("确定"),
                                       QStringLiteral("前一记录"), QStringLiteral("后一记录")};
        int n = 0;
        for (const QString& field : fieldNames())
            for (const QString& command : commandsOf(field)) {
                QStringList ways;
                if (command.startsWith(QLatin1String("Alt+")) || command == QLatin1String("F5"))
                    ways << QStringLiteral("key");
                else
                    ways << QStringLiteral("click") << QStringLiteral("click through the window");
                if (readingDates.contains(command))
                    ways << QStringLiteral("run");
                for (const QString& how : ways) {
                    const QString text = n++ % 2 ? QStringLiteral("2027-02-30") : QStringLiteral("2027-13-01");
                    QTest::addRow("%s, %s, %s", qPrintable(field), qPrintable(command), qPrintable(how))
                        << field << command << how << text;
                }
            }
    }
    void refusedDateStopsEveryCommand()
    {
        QFETCH(QString, field);
        QFETCH(QString, command);
        QFETCH(QString, how);
        QFETCH(QString, text);
        TestServices ui;
        Database& db = m_db.db();
        db.exec(QStringLiteral("delete from ss_sale"));
        db.exec(QStringLiteral("delete from aa_company"));
        OpenField f = openField(field);
        QVERIFY(f.field);
        f.window->resize(1000, 600);
        f.window->show();
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        // Something each command would act on.
        if (auto* frame = qobject_cast<ReceiptEntryFrame*>(f.window.get()))
            frame->studentBox->setEditText(QStringLiteral("张三"));
        if (auto* edit = qobject_cast<ReceiptEditWindow*>(f.window.get()))
            edit->OneItemFrame->studentBox->setEditText(QStringLiteral("卫四"));
        if (auto* student = qobject_cast<StudentDialog*>(f.window.get()))
            student->nameEdit->setText(QStringLiteral("陈二"));
        if (auto* lines = qobject_cast<LinesReportWindow*>(f.window.get()))
            lines->Condition.text = QStringLiteral(" and 0");   // a query run rewrites it
        if (auto* query = qobject_cast<AdvancedQueryDialog*>(f.window.get()))
            query->Condition.text = QStringLiteral(" and 0");
        QVERIFY(f.field->takeText(QStringLiteral("2019-04-30")));
        ui.clear();
        const QString held = f.read();
        const QString before = stateOf(f, db);

        const Command c = commandOf(f, command);
        QVERIFY2(c.widget || !c.key.isEmpty(), qPrintable(command));
        clickAndType(f.field, text);
        QVERIFY(f.field->isTyping());
        if (how == QLatin1String("click through the window")) {
            QWindow* window = c.widget->window()->windowHandle();
            QVERIFY(window);
            QTest::mouseClick(window, c.button, {}, window->mapFromGlobal(c.widget->mapToGlobal(c.widget->rect().center())));
        } else if (how == QLatin1String("click")) {
            QTest::mouseClick(c.widget, c.button, Qt::NoModifier, c.widget->rect().center());
        } else if (how == QLatin1String("run")) {
            auto* button = qobject_cast<QAbstractButton*>(c.widget);
            QVERIFY(button);
            button->click();
        } else {
            QTest::keySequence(QApplication::focusWidget(), c.key);
        }
        QTRY_COMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.lastText(), DateField::RefusalText(captionOf(field), text));
        QTRY_VERIFY(f.field->hasFocus());
        QCOMPARE(f.field->findChild<QLineEdit*>()->text(), text);
        QVERIFY(f.field->isTyping());
        QCOMPARE(f.read(), held);
        QCOMPARE(stateOf(f, db), before);
        // Nothing else follows.
        QCoreApplication::processEvents();
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(stateOf(f, db), before);
    }

    // The clerk's receipt: one line, 开单日期 typed as a day that does not
    // exist, 保存新增 clicked: refused, nothing saved, 保存新增 still there;
    // the date put right, 保存新增 saves one receipt with it.
    void refusedReceiptDateSavesNothing_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::newRow("表格") << true;
        QTest::newRow("单项") << false;
    }
    void refusedReceiptDateSavesNothing()
    {
        QFETCH(bool, grid);
        TestServices ui;
        Database& db = m_db.db();
        db.exec(QStringLiteral("delete from ss_sale"));
        db.exec(QStringLiteral("delete from aa_goods"));
        FeeItem(1).code("XM01").name("学费").unit("期").price(300).add(db);
        OpenField f = receiptFrame(grid);
        auto* frame = static_cast<ReceiptEntryFrame*>(f.window.get());
        frame->resize(1000, 600);
        frame->show();
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame));
        frame->studentBox->setEditText(QStringLiteral("张三"));
        ReceiptEntry& m = frame->model();
        if (grid) {
            m.grid.ensureRows(2);
            m.SetGridCell(m.grid.columnByCaption(QStringLiteral("编号")), 1, QStringLiteral("XM01"));
            m.SetGridCell(m.grid.columnByCaption(QStringLiteral("名称")), 1, QStringLiteral("学费"));
            m.SetGridCell(m.grid.columnByCaption(QStringLiteral("数量")), 1, QStringLiteral("1"));
            m.SetGridCell(m.grid.columnByCaption(QStringLiteral("单价")), 1, QStringLiteral("300"));
        } else {
            m.feeItemName = QStringLiteral("学费");
            m.SetOneItemTotal(QStringLiteral("300"));
            frame->findChild<QComboBox*>(QStringLiteral("BoxGoods"))->setEditText(QStringLiteral("学费"));
            frame->findChild<QLineEdit*>(QStringLiteral("Edit4"))->setText(QStringLiteral("300"));
        }
        QVERIFY(frame->saveButton->isEnabled());

        clickAndType(f.field, QStringLiteral("2027-02-30"));
        QTest::mouseClick(frame->saveButton, Qt::LeftButton);
        QTRY_COMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.lastText(), DateField::RefusalText(QStringLiteral("开单日期"), QStringLiteral("2027-02-30")));
        QTRY_VERIFY(f.field->hasFocus());
        QCOMPARE(f.field->findChild<QLineEdit*>()->text(), QStringLiteral("2027-02-30"));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from ss_sale")).toInt(), 0);
        QVERIFY(frame->saveButton->isEnabled());

        // Put right where it stands, and saved once.
        QTest::keyClicks(f.field, QStringLiteral("2027-02-28"));
        QTest::mouseClick(frame->saveButton, Qt::LeftButton);
        QTRY_COMPARE(db.scalar(QStringLiteral("select count(*) from ss_sale")).toInt(), 1);
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(db.scalar(QStringLiteral("select billdate from ss_sale")).toString().left(10), QStringLiteral("2027-02-28"));
        QVERIFY(!frame->saveButton->isEnabled());
    }

    // 学员目录 → 更新下次交费, the date typed impossible and 确定 clicked:
    // refused, the dialog open, no student's 下次交费 touched.
    void refusedNextPaymentDateClearsNothing()
    {
        TestServices ui;
        Database& db = m_db.db();
        db.exec(QStringLiteral("delete from aa_company"));
        Student(1).code("S1").name("陈一").nextDate(QDate(2019, 5, 1)).add(db);
        StudentListWindow w;
        w.show();
        QCOMPARE(w.list->rowCount(), 1);
        w.list->selectRow(0);
        w.list->setChecked(0, true);
        bool refused = false;
        whenModal([&](QDialog* m) {
            auto* d = qobject_cast<NextPaymentDateDialog*>(m);
            QVERIFY(d);
            clickAndType(d->dateEdit, QStringLiteral("2027-13-01"));
            QTest::mouseClick(d->okButton, Qt::LeftButton);
            QTRY_COMPARE(ui.messages.size(), 1);
            refused = d->isVisible() && !d->Confirmed;
            QCOMPARE(ui.lastText(), DateField::RefusalText(QStringLiteral("下次交费"), QStringLiteral("2027-13-01")));
            QCOMPARE(d->dateEdit->findChild<QLineEdit*>()->text(), QStringLiteral("2027-13-01"));
            d->reject();
        });
        w.onUpdateNextPayment();
        QVERIFY(refused);
        QCOMPARE(db.scalar(QStringLiteral("select nextdate from aa_company where companyid=1")).toString(),
                 QStringLiteral("2019-05-01"));
    }

private:
    TestDb m_db;
};

QTEST_MAIN(TstDateFields)
#include "tst_datefields.moc"
