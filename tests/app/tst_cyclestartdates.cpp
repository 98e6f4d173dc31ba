// Dates a payment cycle starts from (a receipt's 开单日期, a student's 下次交费)
// are refused where they are typed or read when the program cannot carry a
// cycle on from them, with a message naming the field; the data stays as it
// was. One table over every place such a date comes in.
#include "core/clock.h"
#include "import/importcell.h"
#include "import/importmapping.h"
#include "masterdata/students.h"
#include "masterdata/ui/studentbatchdialogs.h"
#include "core/ui/blankdateedit.h"
#include "tests/receipts/tst_entry_fixture.h"
#include "tests/support/dbfiles.h"

#include <QPushButton>
#include <QtTest>

namespace {
enum class Place { ReceiptEntry, StudentDialog, BatchNextDate, ImportReceiptDate, ImportNextDate };

// Takes the date where it comes in; answers the refusal (empty when taken).
QString take(Place place, EntryFixture& f, const QString& date)
{
    switch (place) {
    case Place::ReceiptEntry: {
        ReceiptEntry e(f.db(), EntryLayout::Grid, CurrentAccountSettings);
        NewReceipt(e);
        e.ApplyStudentPick(e.StudentById(1));
        e.header.receiptDate = ParseDateText(date);
        TypeLine(e, 1, QStringLiteral("A"), QStringLiteral("学费"), QStringLiteral("1"), QStringLiteral("100"));
        const ValidationIssue issue = ValidateReceipt(e);
        if (!issue.ok()) {
            if (issue.focus != ReceiptField::Date)
                return QStringLiteral("focus not on the date");
            return issue.message;
        }
        const SaveResult r = SaveReceipt(e, SmsSettings{});
        return r.ok ? QString() : r.message;
    }
    case Place::StudentDialog: {
        Students::Student s;
        s.name = QStringLiteral("陈一");
        s.nextDate = date;
        const Students::SaveResult r = Students::Save(f.db(), EditMode::New, Students::Student(), s, 0);
        if (!r.ok && r.focus != Students::FieldNextDate)
            return QStringLiteral("focus not on the date");
        return r.ok ? QString() : r.message;
    }
    case Place::BatchNextDate: {
        NextPaymentDateDialog d;
        d.dateEdit->setStoredText(date);
        f.ui.clear();
        d.okButton->click();
        return d.Confirmed ? QString() : f.ui.lastText();
    }
    case Place::ImportReceiptDate:
        return ReadImportCell(SheetCell::ofText(date), ColumnKindOf(QStringLiteral("*开单日期")), QStringLiteral("开单日期")).failure;
    case Place::ImportNextDate:
        return ReadImportCell(SheetCell::ofText(date), ColumnKindOf(QStringLiteral("下次交费")), QStringLiteral("下次交费")).failure;
    }
    return {};
}
// A receipt of 100 for student 1 dated the last day a cycle carries on from, saved.
SaveResult receiptOnTheLastDay(EntryFixture& f)
{
    ReceiptEntry e(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    NewReceipt(e);
    e.ApplyStudentPick(e.StudentById(1));
    e.header.receiptDate = QDate(9996, 12, 31);
    TypeLine(e, 1, QStringLiteral("A"), QStringLiteral("学费"), QStringLiteral("1"), QStringLiteral("100"));
    return SaveReceipt(e, SmsSettings{});
}
}  // namespace

class TstCycleStartDates : public QObject {
    Q_OBJECT
private slots:
    void datesBeyondTheLastCycleAreRefused_data()
    {
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("refusal");
        const struct {
            const char* name;
            Place place;
            QString refusal;   // for a date too late
        } places[] = {
            {"收据 开单日期", Place::ReceiptEntry, QStringLiteral("开单日期不能晚于9996-12-31！")},
            {"学员 下次交费", Place::StudentDialog, QStringLiteral("下次交费不能晚于9996-12-31！")},
            {"更新下次交费", Place::BatchNextDate, QStringLiteral("下次交费不能晚于9996-12-31！")},
            {"导入 开单日期", Place::ImportReceiptDate, QStringLiteral("列【开单日期】的值“%1”晚于9996-12-31，无法计算下次交费！")},
            {"导入 下次交费", Place::ImportNextDate, QStringLiteral("列【下次交费】的值“%1”晚于9996-12-31，无法计算下次交费！")},
        };
        for (const auto& p : places) {
            QTest::addRow("%s, the last day carried on from", p.name) << int(p.place) << "9996-12-31" << QString();
            for (const char* late : {"9997-01-01", "9999-12-31"})
                QTest::addRow("%s, %s", p.name, late) << int(p.place) << late << QString(p.refusal).arg(QLatin1String(late));
        }
    }
    void datesBeyondTheLastCycleAreRefused()
    {
        QFETCH(int, place);
        QFETCH(QString, date);
        QFETCH(QString, refusal);
        EntryFixture f;
        QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
        // The student a receipt is for, paying every three years.
        f.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,useflag,chargetype,cycledays)"
                              "values(1,'XY1','陈一',0,15,10)"));
        f.exec(QStringLiteral("insert or replace into xt_tablekey(tablename,maxkey)values('aa_company',1)"));
        const QStringList before = dumpRows(f.db());
        QCOMPARE(take(Place(place), f, date), refusal);
        if (!refusal.isEmpty())
            QCOMPARE(dumpRows(f.db()), before);
    }

    // A next payment date the program computed from a cycle (a receipt on the
    // last day carried on from, a monthly cycle) is stored as computed and
    // never refused at a later save of the student where it was not changed;
    // one an earlier version stored beyond that day stays too. Typed anew it
    // is held to the last day.
    void computedDatesStay()
    {
        EntryFixture f;
        QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
        f.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,useflag,chargetype,cycledays)"
                              "values(1,'XY1','陈一',0,1,5)"));   // monthly, on the 5th
        f.exec(QStringLiteral("insert or replace into xt_tablekey(tablename,maxkey)values('aa_company',1)"));
        const SaveResult saved = receiptOnTheLastDay(f);
        QVERIFY2(saved.ok, qPrintable(saved.message));
        QCOMPARE(f.value(QStringLiteral("select nextdate from aa_company where companyid=1")).toString(), QStringLiteral("9997-01-05"));

        QStringList cells;
        QVERIFY(Students::ReadRow(f.db(), 1, &cells));
        const Students::Student loaded = Students::FromRow(cells);
        Students::Student now = loaded;
        now.phone = QStringLiteral("13800000000");
        Students::SaveResult r = Students::Save(f.db(), EditMode::Change, loaded, now, 1);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(f.value(QStringLiteral("select phone||'|'||nextdate from aa_company where companyid=1")).toString(),
                 QStringLiteral("13800000000|9997-01-05"));
        now.nextDate = QStringLiteral("9997-01-06");
        r = Students::Save(f.db(), EditMode::Change, loaded, now, 1);
        QCOMPARE(r.message, QStringLiteral("下次交费不能晚于9996-12-31！"));
        QCOMPARE(r.focus, Students::FieldNextDate);
    }

    // A next payment date an earlier version stored so late that one more
    // cycle passes the last day of all refuses the receipt with the reason;
    // nothing is written.
    void receiptPastTheLastDayIsRefused()
    {
        EntryFixture f;
        QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
        f.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,useflag,chargetype,cycledays,nextdate,newdate)"
                              "values(1,'XY1','陈一',0,0,30,'9999-12-20','9996-11-20')"));
        f.exec(QStringLiteral("insert or replace into xt_tablekey(tablename,maxkey)values('aa_company',1)"));
        const QStringList before = dumpRows(f.db());
        const SaveResult r = receiptOnTheLastDay(f);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("保存新增失败！\r\n学员的下次交费日期（9999-12-20）再加一个交费周期就晚于9999-12-31，无法计算！"
                                           "请先修改该学员的下次交费日期。"));
        QCOMPARE(dumpRows(f.db()), before);
    }
};

QTEST_MAIN(TstCycleStartDates)
#include "tst_cyclestartdates.moc"
