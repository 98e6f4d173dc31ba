// The student's latest and next payment dates after a receipt is saved.
#include "core/clock.h"
#include "receipts/receiptsave.h"
#include "tests/receipts/tst_entry_fixture.h"

// Drives UpdatePayDates both directly inside a transaction and through a full receipt save, then
// reads the student's newdate and nextdate back as text.
class TestPayDate : public QObject {
    Q_OBJECT
private slots:
    void update_data();
    void update();
    void onlyTheMatchingStudentMoves();
    void savedReceiptMovesDates();
    void unreadableDateFailsTheSave();
};

// Charge type 0 counts cycledays as days, 1 reads them as a day of the month, and 13, 14 and 15
// add 18, 24 and 36 months, as the rows below bear out.
void TestPayDate::update_data()
{
    QTest::addColumn<int>("chargetype");
    QTest::addColumn<double>("cycledays");
    QTest::addColumn<QString>("newdate");
    QTest::addColumn<QString>("nextdate");
    QTest::addColumn<QString>("receiptDate");
    QTest::addColumn<QString>("otherReceipt");   // a stored receipt of the student, or empty
    QTest::addColumn<QString>("expectNew");
    QTest::addColumn<QString>("expectNext");

    QTest::newRow("cycle 0, 30 days, first payment")
        << 0 << 30.0 << "" << "" << "2019-04-10" << "" << "2019-04-10" << "2019-05-10";
    // Paid after the stored latest date, the next date runs on from the stored due date (the 31st
    // plus 30 days lands on the 30th of the next month), not from the receipt date.
    QTest::newRow("cycle 0, paid after the latest: from the due date")
        << 0 << 30.0 << "2019-03-01" << "2019-03-31" << "2019-04-05" << "" << "2019-04-05" << "2019-04-30";
    QTest::newRow("monthly day 5, paid late")
        << 1 << 5.0 << "2019-03-05" << "2019-04-05" << "2019-03-20" << "" << "2019-03-20" << "2019-05-05";
    // Day 31 falls back to the last day of a shorter month.
    QTest::newRow("monthly day 31 into February")
        << 1 << 31.0 << "2019-01-10" << "2019-01-31" << "2019-01-20" << "" << "2019-01-20" << "2019-02-28";
    QTest::newRow("18 months")
        << 13 << 10.0 << "" << "" << "2019-05-10" << "" << "2019-05-10" << "2020-11-10";
    QTest::newRow("24 months") << 14 << 10.0 << "" << "" << "2019-05-10" << "" << "2019-05-10" << "2021-05-10";
    QTest::newRow("36 months") << 15 << 10.0 << "" << "" << "2019-05-10" << "" << "2019-05-10" << "2022-05-10";
    // Zero cycle days leave nextdate as stored, while newdate still moves to the receipt date.
    QTest::newRow("cycle days 0 keeps the next date")
        << 1 << 0.0 << "2019-01-01" << "2019-02-01" << "2019-04-10" << "" << "2019-04-10" << "2019-02-01";
    // 9.6 days rounds to 10, so the 10th becomes the 20th.
    QTest::newRow("cycle days rounded to nearest")
        << 0 << 9.6 << "" << "" << "2019-04-10" << "" << "2019-04-10" << "2019-04-20";
    // A stored receipt dated after this one makes it back-dated, so both dates stay as stored.
    QTest::newRow("back-dated receipt changes nothing")
        << 0 << 30.0 << "2019-04-20" << "2019-05-20" << "2019-04-10" << "2019-04-20" << "2019-04-20" << "2019-05-20";
    // Paid on the stored latest date, the next date is computed from the receipt date itself (the
    // 20th plus 30 days), not from the due date.
    QTest::newRow("same day as the latest updates")
        << 0 << 30.0 << "2019-04-20" << "2019-05-20" << "2019-04-20" << "2019-04-20" << "2019-04-20" << "2019-05-20";
    // Monthly on day 15 from a bill dated the 20th gives the 15th of the following month.
    QTest::newRow("same day, monthly, from the bill date")
        << 1 << 15.0 << "2019-04-20" << "2019-05-15" << "2019-04-20" << "2019-04-20" << "2019-04-20" << "2019-05-15";
    // The dates compare as dates up to the last day of all.
    QTest::newRow("the last day carried on from")
        << 0 << 30.0 << "" << "" << "9996-12-31" << "" << "9996-12-31" << "9997-01-30";
    // Adding 36 months reaches exactly the largest date the comparisons cover.
    QTest::newRow("36 months to the last day of all")
        << 15 << 31.0 << "" << "" << "9996-12-31" << "" << "9996-12-31" << "9999-12-31";
    // A stored receipt on the last day of all still counts as later, so nothing changes.
    QTest::newRow("a later receipt on the last day of all")
        << 0 << 30.0 << "2019-04-20" << "2019-05-20" << "2019-04-25" << "9999-12-31" << "2019-04-20" << "2019-05-20";
    // With zero cycle days and no stored next date, nextdate stays NULL and reads back as empty
    // text.
    QTest::newRow("on the last day of all, an earlier receipt stored")
        << 0 << 0.0 << "" << "" << "9999-12-31" << "2019-04-20" << "9999-12-31" << "";
    // A stored billdate carrying a time of day is still compared as a date and found later, so
    // nothing changes.
    QTest::newRow("later receipt stored with a time of day")
        << 0 << 30.0 << "2019-04-20" << "2019-05-20" << "2019-04-10" << "2019-04-11 08:00:00" << "2019-04-20" << "2019-05-20";
}

// Writes one student with the row's settings and optionally one stored receipt of that student,
// runs UpdatePayDates, and reads both dates back.
void TestPayDate::update()
{
    QFETCH(int, chargetype);
    QFETCH(double, cycledays);
    QFETCH(QString, newdate);
    QFETCH(QString, nextdate);
    QFETCH(QString, receiptDate);
    QFETCH(QString, otherReceipt);
    QFETCH(QString, expectNew);
    QFETCH(QString, expectNext);
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    // Empty texts become NULL, so the first-payment rows start with no stored dates.
    auto orNull = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    // Sex and class left NULL: an empty sex and class on the receipt match them.
    f.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,useflag,chargetype,cycledays,newdate,nextdate)"
                          "values(1,'XY1','陈一',0,?,?,?,?)"),
           {chargetype, cycledays, orNull(newdate), orNull(nextdate)});
    if (!otherReceipt.isEmpty())
        f.exec(QStringLiteral("insert into ss_sale(saleid,billcode,billdate,companyname)values(50,'OLD',?,'陈一')"), {otherReceipt});
    {
        // UpdatePayDates runs inside a transaction, as it does within a save, and the commit ends
        // it before the checks.
        Transaction t(f.db());
        UpdatePayDates(f.db(), QStringLiteral("陈一"), QString(), QString(), ParseDateText(receiptDate));
        t.commit();
    }
    QCOMPARE(f.value("select newdate from aa_company where companyid=1").toString(), expectNew);
    QCOMPARE(f.value("select nextdate from aa_company where companyid=1").toString(), expectNext);
}

// Four students share one name; only the one matching sex and class with useflag 0 gets dates, the
// next one 10 days after the receipt date, and the useflag -1 row is left alone.
void TestPayDate::onlyTheMatchingStudentMoves()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    f.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,sex,stuclass_name,useflag,chargetype,cycledays)values"
                          "(1,'X1','林','男','一班',0,0,10),(2,'X2','林','女','一班',0,0,10),(3,'X3','林','男','二班',0,0,10),"
                          "(4,'X4','林','男','一班',-1,0,10)"));
    {
        Transaction t(f.db());
        UpdatePayDates(f.db(), QStringLiteral("林"), QStringLiteral("男"), QStringLiteral("一班"), QDate(2019, 4, 1));
        t.commit();
    }
    QCOMPARE(f.value("select nextdate from aa_company where companyid=1").toString(), QStringLiteral("2019-04-11"));
    QCOMPARE(f.count("aa_company", "newdate is not null"), 1);
}

// Saves a receipt for a student picked by id through SaveReceipt, then re-saves it unchanged, to
// see how each save moves the dates.
void TestPayDate::savedReceiptMovesDates()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    f.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,sex,stuclass_name,useflag,chargetype,cycledays,newdate,nextdate)"
                          "values(1,'XY00001','黄二','女','',0,1,31,'2019-03-10','2019-03-31')"));
    f.exec(QStringLiteral("insert into xt_tablekey(tablename,maxkey)values('aa_company',1)"));
    ReceiptEntry e(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    NewReceipt(e);
    // The pick copies the student's details onto the header, sex included, so the save's match on
    // name, sex and class finds this row.
    e.ApplyStudentPick(e.StudentById(1));
    QCOMPARE(e.header.sex, QStringLiteral("女"));
    TypeLine(e, 1, QStringLiteral("A"), QStringLiteral("学费"), QStringLiteral("1"), QStringLiteral("100"));
    QVERIFY(SaveReceipt(e, SmsSettings{}).ok);
    // Paid on 2019-04-30, after the latest payment: the cycle goes on from 2019-03-31.
    QCOMPARE(f.value("select newdate from aa_company where companyid=1").toString(), QStringLiteral("2019-04-30"));
    // Monthly on day 31: the stored due date of the 31st moves one month to the 30th, the last day
    // of that month.
    QCOMPARE(f.value("select nextdate from aa_company where companyid=1").toString(), QStringLiteral("2019-04-30"));
    // Picking an existing student adds no second student row.
    QCOMPARE(f.count("aa_company"), 1);

    // Re-saving the latest receipt unchanged computes from the receipt date itself.
    ReceiptEntry ed(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    // Loading the saved receipt in change mode makes its date equal the stored latest date, so day
    // 31 is counted on from the 30th, giving the 31st of the next month.
    ed.editMode = EditMode::Change;
    ed.ReceiptId = e.ReceiptId;
    ed.FillCombos();
    QVERIFY(ed.ResetOrLoadReceipt());
    QVERIFY(SaveReceipt(ed, SmsSettings{}).ok);
    QCOMPARE(f.value("select nextdate from aa_company where companyid=1").toString(), QStringLiteral("2019-05-31"));
}

// A stored nextdate that is not a date makes the new-receipt save fail with the generic
// save-failed message.
void TestPayDate::unreadableDateFailsTheSave()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    f.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,useflag,chargetype,cycledays,nextdate)"
                          "values(1,'XY00001','白三',0,0,30,'not a date')"));
    f.exec(QStringLiteral("insert into xt_tablekey(tablename,maxkey)values('aa_company',1)"));
    ReceiptEntry e(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    NewReceipt(e);
    e.header.studentName = QStringLiteral("白三");
    TypeLine(e, 1, QStringLiteral("A"), QStringLiteral("学费"), QStringLiteral("1"), QStringLiteral("100"));
    const SaveResult r = SaveReceipt(e, SmsSettings{});
    QVERIFY(!r.ok);
    QCOMPARE(r.message, QStringLiteral("保存新增失败！"));
    // No receipt row and no log row remain, so the save's writes are undone together.
    QCOMPARE(f.count("ss_sale"), 0);
    QCOMPARE(f.count("xt_log"), 0);
}

QTEST_MAIN(TestPayDate)
#include "tst_paydate.moc"
