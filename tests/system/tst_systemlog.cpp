/*
 * Checks the log list against a seeded xt_log table. Each range case builds a TestDb whose program
 * clock reads 2019-04-30 10:00 and inserts seven rows at times on both sides of the day and month
 * edges. It then compares the ids LoadLogRows returns, newest first, with the expected list. Other
 * cases check the fields a loaded row carries, that DeleteLogRow removes the row, and that a
 * delete the database refuses returns false, keeps the row and leaves no transaction open.
 */
#include "core/clock.h"
#include "core/database.h"
#include "system/systemlog.h"
#include "tests/support/testdb.h"

#include <QtTest>

namespace {
// Writes straight to xt_log with bound parameters, so apostrophes in the content need no escaping.
// A null receipt number is stored as an empty string, and billid 0 and logflag 1 go into every
// row.
void addLog(Database& db, int id, const QString& when, const QString& content, const QString& receiptNumber = QString(),
            const QString& who = QStringLiteral("admin"))
{
    db.exec(QStringLiteral("insert into xt_log(logid,opname,opdate,opcontent,billcode,billid,logflag)values(?,?,?,?,?,0,1)"),
            {id, who, when, content, receiptNumber.isNull() ? QStringLiteral("") : receiptNumber});
}

// Keeps each row's logId in the order returned, so one comparison checks both which rows came back
// and their order.
QList<qint64> ids(const QList<LogRow>& rows)
{
    QList<qint64> r;
    for (const LogRow& l : rows)
        r.append(l.logId);
    return r;
}
}

class TstSystemLog : public QObject {
    Q_OBJECT
private slots:
    // With today 2019-04-30, Today takes id 5 (00:00:00) and id 6 (23:59:59) but not id 4 (04-29
    // 23:59:59) or id 7 (05-01 00:00:00), and ThisMonth adds ids 3 and 4. A keyword can match
    // content, receipt number, operator or time: "kasse" finds operator Kasse, "2019-03" the March
    // times. "_" stands for the one apostrophe and "%" matches every row.
    void ranges_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::newRow("today, newest first") << int(LogRange::Today) << "" << QList<qint64>{6, 5};
        QTest::newRow("this month") << int(LogRange::ThisMonth) << "" << QList<qint64>{6, 5, 4, 3};
        QTest::newRow("everything") << int(LogRange::All) << "" << QList<qint64>{7, 6, 5, 4, 3, 2, 1};
        QTest::newRow("apostrophe keyword") << int(LogRange::All) << "O'Brien" << QList<qint64>{7, 4};
        QTest::newRow("apostrophe keyword today") << int(LogRange::Today) << "O'Brien" << QList<qint64>{};
        QTest::newRow("receipt number") << int(LogRange::ThisMonth) << "0002" << QList<qint64>{5};
        QTest::newRow("operator") << int(LogRange::Today) << "kasse" << QList<qint64>{6};
        QTest::newRow("time") << int(LogRange::All) << "2019-03" << QList<qint64>{2, 1};
        QTest::newRow("upper and lower case alike") << int(LogRange::All) << "o'brien" << QList<qint64>{7, 4};
        QTest::newRow("underscore matches one character") << int(LogRange::All) << "O_Brien" << QList<qint64>{7, 4};
        QTest::newRow("percent matches every row") << int(LogRange::All) << "%" << QList<qint64>{7, 6, 5, 4, 3, 2, 1};
    }
    void ranges()
    {
        QFETCH(int, range);
        QFETCH(QString, keyword);
        QFETCH(QList<qint64>, expected);
        // The program's clock, not the computer's, says what today is.
        TestDb t(true, QDateTime(QDate(2019, 4, 30), QTime(10, 0, 0)));
        QVERIFY(t.ok());
        Database& db = t.db();
        addLog(db, 1, QStringLiteral("2019-03-31 23:59:59"), QStringLiteral("【新增】单据"));
        addLog(db, 2, QStringLiteral("2019-03-01 00:00:00"), QStringLiteral("【删除】单据"));
        addLog(db, 3, QStringLiteral("2019-04-01 00:00:00"), QStringLiteral("【新增】单据"), QStringLiteral("SK-0001"));
        addLog(db, 4, QStringLiteral("2019-04-29 23:59:59"), QStringLiteral("【修改】单据 O'Brien"));
        addLog(db, 5, QStringLiteral("2019-04-30 00:00:00"), QStringLiteral("【打印】单据【收据】"), QStringLiteral("SK-0002"));
        addLog(db, 6, QStringLiteral("2019-04-30 23:59:59"), QStringLiteral("清空数据"), QString(), QStringLiteral("Kasse"));
        addLog(db, 7, QStringLiteral("2019-05-01 00:00:00"), QStringLiteral("O'Brien"));
        // Range-only cases go through LogRangeFilter, while a keyword or the All range goes
        // through LogQueryFilter, so both builders meet the same expectations.
        const LogFilter f = keyword.isEmpty() && range != int(LogRange::All)
            ? LogRangeFilter(static_cast<LogRange>(range), Clock::today())
            : LogQueryFilter(static_cast<LogRange>(range), keyword, Clock::today());
        QCOMPARE(ids(LoadLogRows(db, f)), expected);
        // 查询 with an empty keyword is the range alone.
        if (keyword.isEmpty())
            QCOMPARE(ids(LoadLogRows(db, LogQueryFilter(static_cast<LogRange>(range), QString(), Clock::today()))), expected);
    }

    void rowsCarryWhatTheListShows()
    {
        TestDb t;
        QVERIFY(t.ok());
        addLog(t.db(), 9, QStringLiteral("2019-04-30 08:00:00"), QStringLiteral("【新增】单据"), QStringLiteral("SK-0009"));
        const QList<LogRow> rows = LoadLogRows(t.db(), LogRangeFilter(LogRange::Today, QDate(2019, 4, 30)));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().opName, QStringLiteral("admin"));
        QCOMPARE(rows.first().opDate, QStringLiteral("2019-04-30 08:00:00"));
        QCOMPARE(rows.first().receiptNumber, QStringLiteral("SK-0009"));
        QCOMPARE(rows.first().opContent, QStringLiteral("【新增】单据"));
        QVERIFY(DeleteLogRow(t.db(), 9));
        QVERIFY(LoadLogRows(t.db(), LogRangeFilter(LogRange::All, QDate(2019, 4, 30))).isEmpty());
    }

    void failedDeleteKeepsTheRow()
    {
        TestDb t;
        QVERIFY(t.ok());
        addLog(t.db(), 1, QStringLiteral("2019-04-30 08:00:00"), QStringLiteral("x"));
        // The trigger makes SQLite abort every delete on xt_log, so DeleteLogRow must report false
        // rather than throw. The row count and the transaction state then show that nothing was
        // left half done.
        t.db().exec(QStringLiteral("create trigger refuse before delete on xt_log begin select raise(abort,'no'); end"));
        QVERIFY(!DeleteLogRow(t.db(), 1));
        QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from xt_log")).toInt(), 1);
        QVERIFY(!t.db().inTransaction());
    }
};

QTEST_GUILESS_MAIN(TstSystemLog)
#include "tst_systemlog.moc"
