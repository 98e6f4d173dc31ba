/*
 * Checks the pay cycle helpers against fixed tables. names() checks the sixteen names in
 * stored-code order, and checks that a code, its PayCycle, its name and the name lookup all lead
 * back to each other. It also checks that codes outside 0 to 15 keep their number and have no
 * name. nextPayDate() runs NextPayDate on one data row at a time: a cycle code, a day of the month
 * and a base date go in, and the expected date comes back as text, empty where no date is made.
 */
#include "core/paycycle.h"

#include <QStringList>
#include <QtTest>

class TstPayCycle : public QObject {
    Q_OBJECT
private slots:
    void names()
    {
        // Index 0 is the cycle for which NextPayDate makes no date (the code 0 row below); indexes
        // 1 to 15 are the month cycles.
        const QStringList names = PayCycleNames();
        QCOMPARE(names.size(), 16);
        QCOMPARE(names.first(), QStringLiteral("固定天数"));
        QCOMPARE(names[1], QStringLiteral("固定每月日期"));
        QCOMPARE(names[11], QStringLiteral("固定十一月日期"));
        QCOMPARE(names[12], QStringLiteral("固定一年日期"));
        QCOMPARE(names[13], QStringLiteral("固定一年半日期"));
        QCOMPARE(names[14], QStringLiteral("固定两年日期"));
        QCOMPARE(names.last(), QStringLiteral("固定三年日期"));
        QCOMPARE(PayCycles().size(), 16);
        for (int code = 0; code < 16; ++code) {
            // The stored number of a cycle is its place in the list of names.
            const PayCycle cycle = PayCycleOf(code);
            QCOMPARE(PayCycles().at(code), cycle);
            QCOMPARE(StoredPayCycle(cycle), code);
            QCOMPARE(PayCycleName(cycle), names[code]);
            // PayCycleNamed gives back the cycle for a whole name; its result tests false for a
            // name it does not know, as the checks after the loop show.
            QVERIFY(PayCycleNamed(names[code]) == cycle);
        }
        // A stored number that is no cycle has no name, and keeps its number.
        for (int stored : {-1, 16, 1000000}) {
            QCOMPARE(PayCycleName(PayCycleOf(stored)), QString());
            QCOMPARE(StoredPayCycle(PayCycleOf(stored)), stored);
        }
        // A name must match whole: a leading part of a real name is not found.
        QVERIFY(!PayCycleNamed(QStringLiteral("固定每月")));
        QVERIFY(!PayCycleNamed(QString()));
    }

    void nextPayDate_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("day");
        QTest::addColumn<QDate>("base");
        QTest::addColumn<QString>("next");
        // the worked examples
        QTest::newRow("month end to February") << 1 << 31 << QDate(2019, 1, 15) << "2019-2-28";
        // Code 3 adds three months: November 2019 plus 3 is February 2020, a leap year, so 31
        // clamps to 29.
        QTest::newRow("three months into leap February") << 3 << 31 << QDate(2019, 11, 20) << "2020-2-29";
        // Code 13 adds 18 months: May 2019 plus 18 is November 2020.
        QTest::newRow("eighteen months") << 13 << 10 << QDate(2019, 5, 10) << "2020-11-10";
        // A day larger than any month still clamps: 45 in May 2020 gives 31.
        QTest::newRow("day above month length") << 12 << 45 << QDate(2019, 5, 10) << "2020-5-31";
        QTest::newRow("day 0") << 1 << 0 << QDate(2019, 5, 10) << "";
        QTest::newRow("negative day") << 1 << -3 << QDate(2019, 5, 10) << "";
        // month ends and leap years
        QTest::newRow("31 into a 30-day month") << 1 << 31 << QDate(2019, 3, 31) << "2019-4-30";
        QTest::newRow("29 into February") << 1 << 29 << QDate(2019, 1, 1) << "2019-2-28";
        QTest::newRow("30 into leap February") << 1 << 30 << QDate(2024, 1, 30) << "2024-2-29";
        // 2100 is divisible by 100 and not by 400, so its February has 28 days; 2000 is divisible
        // by 400.
        QTest::newRow("2100 is no leap year") << 1 << 29 << QDate(2100, 1, 29) << "2100-2-28";
        QTest::newRow("2000 is a leap year") << 1 << 31 << QDate(2000, 1, 31) << "2000-2-29";
        // Only the base's year and month count; the day comes from the day column, here 15 from a
        // base of 31 January.
        QTest::newRow("base day does not matter") << 1 << 15 << QDate(2019, 1, 31) << "2019-2-15";
        QTest::newRow("year end") << 1 << 5 << QDate(2019, 12, 5) << "2020-1-5";
        // Month and day are written without leading zeros.
        QTest::newRow("no leading zeros") << 1 << 1 << QDate(2019, 8, 20) << "2019-9-1";
        // every cycle code from 2019-12-31 with day 31
        QTest::newRow("code 1") << 1 << 31 << QDate(2019, 12, 31) << "2020-1-31";
        QTest::newRow("code 2") << 2 << 31 << QDate(2019, 12, 31) << "2020-2-29";
        QTest::newRow("code 3") << 3 << 31 << QDate(2019, 12, 31) << "2020-3-31";
        QTest::newRow("code 4") << 4 << 31 << QDate(2019, 12, 31) << "2020-4-30";
        QTest::newRow("code 5") << 5 << 31 << QDate(2019, 12, 31) << "2020-5-31";
        QTest::newRow("code 6") << 6 << 31 << QDate(2019, 12, 31) << "2020-6-30";
        QTest::newRow("code 7") << 7 << 31 << QDate(2019, 12, 31) << "2020-7-31";
        QTest::newRow("code 8") << 8 << 31 << QDate(2019, 12, 31) << "2020-8-31";
        QTest::newRow("code 9") << 9 << 31 << QDate(2019, 12, 31) << "2020-9-30";
        QTest::newRow("code 10") << 10 << 31 << QDate(2019, 12, 31) << "2020-10-31";
        QTest::newRow("code 11") << 11 << 31 << QDate(2019, 12, 31) << "2020-11-30";
        QTest::newRow("code 12") << 12 << 31 << QDate(2019, 12, 31) << "2020-12-31";
        QTest::newRow("code 13") << 13 << 31 << QDate(2019, 12, 31) << "2021-6-30";
        QTest::newRow("code 14") << 14 << 31 << QDate(2019, 12, 31) << "2021-12-31";
        QTest::newRow("code 15") << 15 << 31 << QDate(2019, 12, 31) << "2022-12-31";
        // February targets of the long cycles
        QTest::newRow("code 12 leap to common") << 12 << 29 << QDate(2020, 2, 29) << "2021-2-28";
        QTest::newRow("code 14 to leap") << 14 << 29 << QDate(2022, 2, 1) << "2024-2-29";
        QTest::newRow("code 13 to February") << 13 << 30 << QDate(2022, 8, 30) << "2024-2-29";
        // Thirty-six months from February 2021 is February 2024, a leap month, so 31 becomes 29.
        QTest::newRow("code 15 to common") << 15 << 31 << QDate(2021, 2, 10) << "2024-2-29";
        QTest::newRow("code 6 from August") << 6 << 31 << QDate(2018, 8, 31) << "2019-2-28";
        // codes that are not month cycles
        QTest::newRow("code 0") << 0 << 10 << QDate(2019, 5, 10) << "";
        QTest::newRow("code 16") << 16 << 10 << QDate(2019, 5, 10) << "";
        QTest::newRow("invalid base") << 1 << 10 << QDate() << "";
    }
    void nextPayDate()
    {
        QFETCH(int, code);
        QFETCH(int, day);
        QFETCH(QDate, base);
        QFETCH(QString, next);
        // NextPayDate returns text, so this comparison also checks the written format.
        QCOMPARE(NextPayDate(PayCycleOf(code), day, base), next);
    }
};

QTEST_GUILESS_MAIN(TstPayCycle)
#include "tst_paycycle.moc"
