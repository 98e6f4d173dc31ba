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
#include "receipts/ui/oneitemreceiptframe.h"
#include "receipts/ui/receiptgridframe.h"
#include "receipts/ui/receiptlineswindow.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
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

// Every date field of the screens, by its place and caption.
const QStringList& fieldNames()
{
    static const QStringList names{
        QStringLiteral("单据录入(表格) 开单日期"), QStringLiteral("单据录入(单项) 开单日期"),
        QStringLiteral("单据明细 开单日期 起"),    QStringLiteral("单据明细 开单日期 至"),
        QStringLiteral("单据汇总 开单日期 起"),    QStringLiteral("单据汇总 开单日期 至"),
        QStringLiteral("高级查询 开单日期 起"),    QStringLiteral("高级查询 开单日期 至"),
        QStringLiteral("学员资料 入学日期"),       QStringLiteral("学员资料 下次交费"),
        QStringLiteral("学员资料 结业日期"),       QStringLiteral("更新下次交费"),
    };
    return names;
}

OpenField openField(const QString& name)
{
    switch (fieldNames().indexOf(name)) {
    case 0: return receiptFrame(true);
    case 1: return receiptFrame(false);
    case 2: return linesWindow(false, false);
    case 3: return linesWindow(false, true);
    case 4: return linesWindow(true, false);
    case 5: return linesWindow(true, true);
    case 6: return advancedQuery(false);
    case 7: return advancedQuery(true);
    case 8: return studentDialog(&StudentDialog::enrolDateEdit);
    case 9: return studentDialog(&StudentDialog::nextPaymentDateEdit);
    case 10: return studentDialog(&StudentDialog::leaveDateEdit);
    case 11: return nextPaymentDialog();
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
            const bool mayBeBlank = field.startsWith(QLatin1String("学员资料")) || field == QLatin1String("更新下次交费");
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
        QCOMPARE(f.field->caption(), field.section(QLatin1Char(' '), 1, 1).isEmpty() ? QStringLiteral("下次交费")
                                                                                     : field.section(QLatin1Char(' '), 1, 1));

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
        QVERIFY(!f.field->isTyping());
        if (read.isEmpty()) {
            QTRY_COMPARE(ui.messages.size(), 1);
            QCOMPARE(ui.lastText(), DateField::RefusalText(f.field->caption(), text));
            QCOMPARE(f.read(), held);
        } else {
            QCOMPARE(f.read(), read);
            QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.lastText()));
        }
        QCOMPARE(f.field->text(), held.isEmpty() && read.isEmpty() ? QStringLiteral("    -  -") : f.read());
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

private:
    TestDb m_db;
};

QTEST_MAIN(TstDateFields)
#include "tst_datefields.moc"
