/*
 * Tests NextNumber, which draws the next code for a numbering rule kept in xt_billconfig, together
 * with its helpers NumericTail and PadNumber. Each test builds a fresh TestDb, rewrites the rule
 * with setRule, fills a code table with addReceipts or addSerials, and compares the drawn code.
 * Drawing reserves nothing, so two calls give the same code until a row holding it is saved. Rows
 * cover prefixes, date parts, separators, widths, restarting per prefix or running on, growth past
 * the width and codes freed again. Two SQLite hooks, ScanWatch and StatementWatch, check that a
 * drawing touches few rows and runs the taken-check only when it can matter.
 */
#include "core/clock.h"
#include "core/database.h"
#include "core/numbering.h"
#include "core/receiptwriter.h"
#include "tests/support/statementwatch.h"
#include "tests/support/testdb.h"

#include <QtTest>
#include <sqlite3.h>

namespace {

// Rewrites rule row id, storing each flag as -1 for true and 0 for false. dateSep also puts the
// separator between date parts. restart makes the serial start again for each prefix instead of
// running on across all codes.
void setRule(Database& db, int id, const QString& mark, const QString& type, const QString& sep, const QString& startNo,
             bool dateSep, bool restart)
{
    db.exec(QStringLiteral("update xt_billconfig set billmark=?,codetype=?,separator=?,startno=?,dateseparator=?,notype=? "
                           "where billconfigid=?"),
            {mark, type, sep, startNo, dateSep ? -1 : 0, restart ? -1 : 0, id});
}

void addReceipts(Database& db, const QStringList& codes)
{
    // New saleids continue after the current highest, so codes can be added across several calls
    // without key clashes.
    int id = db.scalar(QStringLiteral("select ifnull(max(saleid),0) from ss_sale")).toInt();
    for (const QString& c : codes)
        db.exec(QStringLiteral("insert into ss_sale(saleid,billcode,billdate) values(?,?,'2019-04-01')"), {++id, c});
}

// Receipts numbered prefix + 1 .. prefix + count, as the per-day rule hands
// them out with width 4 (0001 … 9999, then 10000 …), in one statement.
void addSerials(Database& db, const QString& prefix, int count)
{
    // The recursive CTE yields n = 1..count. Below 10000 each code is the prefix plus n padded to
    // four digits, so substr('0007',-4) gives 0007; from 10000 on, n is appended as it is.
    db.exec(QStringLiteral("with recursive s(n) as (select 1 union all select n+1 from s where n<?) "
                           "insert into ss_sale(saleid,billcode,billdate) "
                           "select (select ifnull(max(saleid),0) from ss_sale)+n, "
                           "?||case when n<10000 then substr('000'||n,-4) else n end,'2019-04-30' from s"),
            {count, prefix});
}

// Watches every statement of a connection: the most rows any one of them
// stepped through in a scan, and whether any had to sort.
struct ScanWatch {
    // Largest count of rows any single statement stepped through in a full table scan, that is,
    // without an index.
    int maxScanSteps = 0;
    int sorts = 0;
    int statements = 0;
    // SQLITE_TRACE_PROFILE callback, called as each statement finishes with p as the statement.
    // The reset flag 1 reads each counter and sets it back to zero, so a statement run again is
    // not counted twice.
    static int onTrace(unsigned, void* ctx, void* p, void*)
    {
        auto* self = static_cast<ScanWatch*>(ctx);
        auto* stmt = static_cast<sqlite3_stmt*>(p);
        self->maxScanSteps = qMax(self->maxScanSteps, sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1));
        self->sorts += sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_SORT, 1);
        ++self->statements;
        // Summed virtual-machine instructions over all statements, a measure of work that also
        // covers indexed lookups.
        self->vmSteps += sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 1);
        return 0;
    }
    int vmSteps = 0;
    // Sets the counters of every statement the connection holds compiled
    // back to zero, so that what ran before the watch does not count.
    static void resetCounters(sqlite3* h)
    {
        // sqlite3_next_stmt walks every prepared statement of the connection; reading each counter
        // with the reset flag sets it back to zero.
        for (sqlite3_stmt* s = sqlite3_next_stmt(h, nullptr); s; s = sqlite3_next_stmt(h, s))
            for (int op : {SQLITE_STMTSTATUS_FULLSCAN_STEP, SQLITE_STMTSTATUS_SORT, SQLITE_STMTSTATUS_VM_STEP})
                sqlite3_stmt_status(s, op, 1);
    }
};

}  // namespace

class TstNumbering : public QObject {
    Q_OBJECT
private slots:
    void receiptCodes_data()
    {
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("sep");
        QTest::addColumn<QString>("startNo");
        QTest::addColumn<bool>("dateSep");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        const QStringList none;
        // Date parts, separators and widths on an empty table (30 April 2019).
        QTest::newRow("年") << "SK" << "年" << "-" << "0001" << false << false << none << "SK-2019-0001";
        QTest::newRow("年月 with date separator") << "SK" << "年月" << "-" << "0001" << true << false << none << "SK-2019-04-0001";
        QTest::newRow("年月 without") << "SK" << "年月" << "-" << "0001" << false << false << none << "SK-201904-0001";
        QTest::newRow("月年 with") << "SK" << "月年" << "-" << "0001" << true << false << none << "SK-04-2019-0001";
        QTest::newRow("年月日 without") << "SK" << "年月日" << "-" << "0001" << false << false << none << "SK-20190430-0001";
        QTest::newRow("月日年 with") << "SK" << "月日年" << "-" << "0001" << true << false << none << "SK-04-30-2019-0001";
        QTest::newRow("月年 without") << "SK" << "月年" << "-" << "0001" << false << false << none << "SK-042019-0001";
        QTest::newRow("月日年 without") << "SK" << "月日年" << "-" << "0001" << false << false << none << "SK-04302019-0001";
        QTest::newRow("年月日 with") << "SK" << "年月日" << "-" << "0001" << true << false << none << "SK-2019-04-30-0001";
        QTest::newRow("年 with date separator") << "SK" << "年" << "-" << "0001" << true << false << none << "SK-2019-0001";
        // The 自定义 type has no date part, only mark, separator and serial.
        QTest::newRow("自定义") << "SK" << "自定义" << "-" << "0001" << false << false << none << "SK-0001";
        // A type not among the known ones yields no date part, even with the date separator set.
        QTest::newRow("unknown type is none") << "SK" << "年月份" << "-" << "0001" << true << false << none << "SK-0001";
        // The width comes from startNo, so 001 gives three digits.
        QTest::newRow("dot separator") << "SK" << "年月日" << "." << "001" << true << true << none << "SK.2019.04.30.001";
        QTest::newRow("no separator") << "SK" << "年月日" << "" << "0001" << true << false << none << "SK201904300001";
        QTest::newRow("empty prefix") << "" << "自定义" << "" << "0001" << false << false << none << "0001";
        QTest::newRow("empty prefix runs on") << "" << "自定义" << "" << "0001" << false << false
                                              << QStringList{"0001", "0002"} << "0003";
        // Width 2: after serial 07 comes 08.
        QTest::newRow("width 2") << "SK" << "自定义" << "-" << "01" << false << false << QStringList{"SK-07"} << "SK-08";
        QTest::newRow("width 8") << "SK" << "自定义" << "-" << "00000001" << false << false << none << "SK-00000001";
        // Restart per prefix, or one serial across prefixes.
        QTest::newRow("restart: new day") << "SK" << "年月日" << "-" << "0001" << true << true
                                          << QStringList{"SK-2019-04-29-0005"} << "SK-2019-04-30-0001";
        // Restarting counts only codes with today's prefix, so today's 0002 wins over yesterday's
        // 0005.
        QTest::newRow("restart: same day") << "SK" << "年月日" << "-" << "0001" << true << true
                                           << QStringList{"SK-2019-04-30-0002", "SK-2019-04-29-0005"} << "SK-2019-04-30-0003";
        // Running on, the highest serial of any code counts, yesterday's 0005 included, giving
        // 0006.
        QTest::newRow("runs on across days") << "SK" << "年月日" << "-" << "0001" << true << false
                                             << QStringList{"SK-2019-04-29-0005", "SK-2019-04-30-0002"} << "SK-2019-04-30-0006";
        // AB-0041 belongs to another mark yet sets the serial when running on.
        QTest::newRow("runs on across marks") << "SK" << "自定义" << "-" << "0001" << false << false
                                              << QStringList{"AB-0041", "SK-0003"} << "SK-0042";
        QTest::newRow("restart ignores other marks") << "SK" << "自定义" << "-" << "0001" << false << true
                                                     << QStringList{"AB-0041", "SK-0003"} << "SK-0004";
        // XSK-0050 contains the prefix but does not begin with it, so it is ignored.
        QTest::newRow("restart: prefix inside another code") << "SK" << "自定义" << "-" << "0001" << false << true
                                                             << QStringList{"XSK-0050", "SK-0002"} << "SK-0003";
        // A code holding the prefix further in (another kind's code) neither
        // lowers nor raises the serial: only codes that begin with it count.
        QTest::newRow("restart: prefix in the middle does not count") << "SK" << "自定义" << "-" << "0001" << false << true
                                                                      << QStringList{"SK-0003", "SK-0007", "XXSK-0002", "ABSK-0050"}
                                                                      << "SK-0008";
        QTest::newRow("restart ignores letter case") << "SK" << "自定义" << "-" << "0001" << false << true
                                                     << QStringList{"sk-0007"} << "SK-0008";
        // Growing past the width.
        QTest::newRow("9999 then 10000") << "SK" << "自定义" << "-" << "0001" << false << false
                                         << QStringList{"SK-9999"} << "SK-10000";
        QTest::newRow("restart: 9999 then 10000") << "SK" << "年月日" << "" << "0001" << false << true
                                                  << QStringList{"SK201904309999"} << "SK2019043010000";
        // With SK-10000 present the next code is SK-10001, not SK-10000 again.
        QTest::newRow("grown code is not repeated") << "SK" << "自定义" << "-" << "0001" << false << false
                                                    << QStringList{"SK-9999", "SK-10000"} << "SK-10001";
        // Codes typed by hand whose tail is not a number are skipped.
        QTest::newRow("letters tail skipped") << "SK" << "自定义" << "-" << "0001" << false << false
                                              << QStringList{"SK-0005", "SK-ABCD"} << "SK-0006";
        QTest::newRow("letters tail skipped, restart") << "SK" << "自定义" << "-" << "0001" << false << true
                                                       << QStringList{"SK-0005", "SK-0005X"} << "SK-0006";
        // With no numeric tail at all, the serial starts at 1.
        QTest::newRow("only letters") << "SK" << "自定义" << "-" << "0001" << false << false
                                      << QStringList{"SK-ABCD"} << "SK-0001";
        // Running on, a bare 7 that is shorter than the width still counts as serial 7.
        QTest::newRow("short code") << "SK" << "自定义" << "-" << "0001" << false << false << QStringList{"7"} << "SK-0008";
        // Marks that are special characters in SQL patterns or quotes.
        QTest::newRow("apostrophe mark") << "O'K" << "自定义" << "-" << "0001" << false << true
                                         << QStringList{"O'K-0003"} << "O'K-0004";
        // % and _ must match literally: AB%-0009, AX-0010 and AB0009 would match if they acted as
        // wildcards, yet none of them counts.
        QTest::newRow("percent mark") << "A%" << "自定义" << "-" << "0001" << false << true
                                      << QStringList{"A%-0003", "AB%-0009", "AX-0010"} << "A%-0004";
        QTest::newRow("underscore mark") << "A_" << "自定义" << "" << "0001" << false << true
                                         << QStringList{"A_0003", "AB0009"} << "A_0004";
    }
    void receiptCodes()
    {
        QFETCH(QString, mark);
        QFETCH(QString, type);
        QFETCH(QString, sep);
        QFETCH(QString, startNo);
        QFETCH(bool, dateSep);
        QFETCH(bool, restart);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        // Rule 4 is the receipts rule, as codeColumnFollowsTable shows.
        setRule(t.db(), 4, mark, type, sep, startNo, dateSep, restart);
        addReceipts(t.db(), existing);
        QCOMPARE(NextNumber(t.db(), NumberingRule::Receipts), expected);
        // Nothing is reserved: the same code again.
        QCOMPARE(NextNumber(NumberingRule::Receipts), expected);
    }

    void nextDayRunsOn()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        setRule(t.db(), 4, QStringLiteral("SK"), QStringLiteral("年月日"), QStringLiteral("-"), QStringLiteral("0001"), true, false);
        addReceipts(t.db(), {QStringLiteral("SK-2019-04-30-0005")});
        // Moving today to 1 May: running on continues from yesterday's 0005, while restarting
        // begins the new day's prefix at 0001.
        Clock::setFixed(QDateTime(QDate(2019, 5, 1), QTime(8, 0)));
        QCOMPARE(NextNumber(t.db(), NumberingRule::Receipts), QStringLiteral("SK-2019-05-01-0006"));
        setRule(t.db(), 4, QStringLiteral("SK"), QStringLiteral("年月日"), QStringLiteral("-"), QStringLiteral("0001"), true, true);
        QCOMPARE(NextNumber(t.db(), NumberingRule::Receipts), QStringLiteral("SK-2019-05-01-0001"));
    }

    void codeColumnFollowsTable_data()
    {
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("expected");
        // Rules 1 to 4 each read their own table and code column: tablecode for aa_goods and
        // aa_company, billcode for ss_sale. The staff row inserts nothing and expects the code
        // that follows the test database as TestDb creates it.
        QTest::newRow("fee items") << 1 << "insert into aa_goods(goodsid,tablecode,name) values(1,'XM0041','a')" << "XM0042";
        QTest::newRow("students") << 2 << "insert into aa_company(companyid,tablecode,name) values(1,'XY00007','a')" << "XY00008";
        QTest::newRow("staff") << 3 << "" << "YG002";
        QTest::newRow("receipts") << 4 << "insert into ss_sale(saleid,billcode) values(1,'SK-20190430-0009')" << "SK-20190430-0010";
    }
    void codeColumnFollowsTable()
    {
        QFETCH(int, rule);
        QFETCH(QString, insert);
        QFETCH(QString, expected);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        if (!insert.isEmpty())
            t.db().exec(insert);
        QCOMPARE(NextNumber(t.db(), NumberingRule(rule)), expected);
    }

    void drawingReadsOnlyAFewRows_data()
    {
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<QString>("mark");
        QTest::newRow("receipts, per day") << 4 << "年月日" << true << "SK";
        QTest::newRow("receipts, running on") << 4 << "年月日" << false << "SK";
        QTest::newRow("receipts, no prefix") << 4 << "自定义" << false << "";
        QTest::newRow("students, per prefix") << 2 << "自定义" << true << "XY";
        QTest::newRow("students, running on") << 2 << "自定义" << false << "XY";
    }
    void drawingReadsOnlyAFewRows()
    {
        QFETCH(int, rule);
        QFETCH(QString, type);
        QFETCH(bool, restart);
        QFETCH(QString, mark);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        {
            Transaction tr(db);
            // 3000 receipts and 3000 students, so any table scan would show up; i=25 gives receipt
            // SK-20191002-0006 and student XY00025. All rows go in one transaction, committed
            // once.
            for (int i = 1; i <= 3000; ++i) {
                db.exec(QStringLiteral("insert into ss_sale(saleid,billcode) values(?,?)"),
                        {i, QStringLiteral("SK-2019%1-%2").arg(1000 + i / 10).arg(i % 10 + 1, 4, 10, QLatin1Char('0'))});
                db.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name) values(?,?,'x')"),
                        {i, QStringLiteral("XY%1").arg(i, 5, 10, QLatin1Char('0'))});
            }
            tr.commit();
        }
        // With an empty mark the separator is emptied too; mark is bound twice, once as the value
        // and once for the test.
        db.exec(QStringLiteral("update xt_billconfig set codetype=?,notype=?,billmark=?,separator=case when ?='' then '' else separator end "
                               "where billconfigid=?"),
                {type, restart ? -1 : 0, mark, mark, rule});
        NextNumber(db, NumberingRule(rule));   // prepares the statements
        // The earlier call has already prepared the statements, so only this second drawing is
        // traced and measured.
        ScanWatch watch;
        auto* h = static_cast<sqlite3*>(db.sqliteHandle());
        sqlite3_trace_v2(h, SQLITE_TRACE_PROFILE, &ScanWatch::onTrace, &watch);
        const QString code = NextNumber(db, NumberingRule(rule));
        sqlite3_trace_v2(h, 0, nullptr, nullptr);
        QVERIFY(!code.isEmpty());
        QVERIFY(watch.statements > 0);
        // Fewer than 20 full-scan steps over 3000 rows, and no sort, mean the lookups and their
        // ordering come from indexes.
        QVERIFY2(watch.maxScanSteps < 20, qPrintable(QString::number(watch.maxScanSteps)));
        QCOMPARE(watch.sorts, 0);
    }


    // Past the width the codes go on with more digits (9999, 10000, …,
    // 99999, 100000, …), never one twice. A code typed by hand above the
    // highest counts within the width; past it, the serial moves on to the
    // first code no receipt has, passing over the typed ones.
    void pastTheWidth_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("expected");
        // 9997 serials, restarting per day: drawing gives 9998 and 9999, then grows to five
        // digits.
        QTest::newRow("past 9999") << true << 9997 << QStringList{} << QStringList{"9998", "9999", "10000", "10001", "10002"};
        QTest::newRow("past 99999") << true << 99997 << QStringList{}
                                    << QStringList{"99998", "99999", "100000", "100001", "100002"};
        QTest::newRow("past 9999, running on") << false << 9998 << QStringList{} << QStringList{"9999", "10000", "10001"};
        // Within the width, a typed 0500 counts as the highest, so drawing goes on from 0501.
        QTest::newRow("typed above within the width") << true << 100 << QStringList{"0500"} << QStringList{"0501", "0502"};
        // Past the width the first free serial is taken. After 10003 come 10004 and 10005; 10006
        // is typed, so next is 10007; 10008 is typed, so then 10009 and 10010.
        QTest::newRow("typed ahead past the width") << true << 10003 << QStringList{"10006", "10008"}
                                                    << QStringList{"10004", "10005", "10007", "10009", "10010"};
        QTest::newRow("typed ahead past 99999") << true << 100003 << QStringList{"100005"}
                                                << QStringList{"100004", "100006", "100007"};
        // Typed codes far ahead, or with a letter tail, neither block nor move the run, which goes
        // on at 10004 as if they were absent.
        QTest::newRow("typed far ahead") << true << 10003 << QStringList{"100000", "100040", "10004X"}
                                         << QStringList{"10004", "10005", "10006"};
        // A typed code in lower case still counts as taken, so 10004 is passed over.
        QTest::newRow("typed in small letters") << true << 10003 << QStringList{"sk-20190430-10004"}
                                                << QStringList{"10005", "10006"};
    }
    void pastTheWidth()
    {
        QFETCH(bool, restart);
        QFETCH(int, count);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, expected);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        setRule(db, 4, QStringLiteral("SK"), QStringLiteral("年月日"), QStringLiteral("-"), QStringLiteral("0001"), false, restart);
        // With dateSep off and separator '-', the prefix is mark, separator, date, separator.
        const QString prefix = QStringLiteral("SK-20190430-");
        addSerials(db, prefix, count);
        for (const QString& code : std::as_const(typed))
            addReceipts(db, {code.startsWith(QStringLiteral("sk")) ? code : prefix + code});
        for (const QString& serial : std::as_const(expected)) {
            const QString code = NextNumber(db, NumberingRule::Receipts);
            QCOMPARE(code, prefix + serial);
            QCOMPARE(NextNumber(db, NumberingRule::Receipts), code);   // nothing reserved
            addReceipts(db, {code});   // the unique index refuses a code handed out twice
        }
    }

    // Codes that become free again past the width are handed out again, as
    // the first free ones: a deleted receipt's, one rolled back, one whose
    // receipt got another number; a code another connection took meanwhile
    // is passed over.
    void pastTheWidthFollowsChanges()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        setRule(db, 4, QStringLiteral("SK"), QStringLiteral("年月日"), QStringLiteral("-"), QStringLiteral("0001"), false, true);
        const QString prefix = QStringLiteral("SK-20190430-");
        // 10010 serials put the day past the width before the first drawing.
        addSerials(db, prefix, 10010);
        auto draw = [&] { return NextNumber(db, NumberingRule::Receipts).mid(prefix.size()); };
        auto drawAndSave = [&] {
            const QString serial = draw();
            addReceipts(db, {prefix + serial});
            return serial;
        };
        QCOMPARE(drawAndSave(), QStringLiteral("10011"));
        QCOMPARE(drawAndSave(), QStringLiteral("10012"));
        db.exec(QStringLiteral("delete from ss_sale where billcode=?"), {prefix + QStringLiteral("10005")});
        // Deleting 10005 frees it, and being below the running point it is handed out first;
        // drawing then resumes at 10013.
        QCOMPARE(drawAndSave(), QStringLiteral("10005"));
        QCOMPARE(drawAndSave(), QStringLiteral("10013"));
        // Changing a receipt's code frees the old code just as deleting the receipt does.
        db.exec(QStringLiteral("update ss_sale set billcode='X' where billcode=?"), {prefix + QStringLiteral("10007")});
        QCOMPARE(drawAndSave(), QStringLiteral("10007"));
        QCOMPARE(drawAndSave(), QStringLiteral("10014"));
        {
            // The Transaction is left without a commit, and its end rolls back both saved
            // receipts. The next drawing must therefore see 10015 free again instead of continuing
            // from 10017.
            Transaction tr(db);
            QCOMPARE(drawAndSave(), QStringLiteral("10015"));
            QCOMPARE(drawAndSave(), QStringLiteral("10016"));
            QCOMPARE(draw(), QStringLiteral("10017"));
        }   // rolled back
        QCOMPARE(draw(), QStringLiteral("10015"));
        {
            // A second connection on the same file takes 10015 and 10016; this connection's next
            // drawing must pass over both to 10017.
            Database other(QStringLiteral("other"));
            QVERIFY(other.open(t.file()));
            addReceipts(other, {prefix + QStringLiteral("10015"), prefix + QStringLiteral("10016")});
        }
        QCOMPARE(drawAndSave(), QStringLiteral("10017"));
        // A new day starts again at 0001.
        Clock::setFixed(QDateTime(QDate(2019, 5, 1), QTime(8, 0)));
        QCOMPARE(NextNumber(db, NumberingRule::Receipts), QStringLiteral("SK-20190501-0001"));
    }

    // Drawing past the width reads a few rows, however many codes the day
    // has: the serials found taken are not read again at the next drawing.
    void pastTheWidthReadsOnlyAFewRows_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<bool>("printed");   // each receipt printed and its notice sent before the next drawing
        // Counts from 30000 to 120000 show that the cost of a drawing does not grow with the day's
        // receipts.
        QTest::newRow("30000 a day") << 30000 << true << false;
        QTest::newRow("30000 a day, running on") << 30000 << false << false;
        QTest::newRow("120000 a day") << 120000 << true << false;
        QTest::newRow("30000 a day, each printed") << 30000 << true << true;
    }
    void pastTheWidthReadsOnlyAFewRows()
    {
        QFETCH(int, count);
        QFETCH(bool, restart);
        QFETCH(bool, printed);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        setRule(db, 4, QStringLiteral("SK"), QStringLiteral("年月日"), QStringLiteral("-"), QStringLiteral("0001"), false, restart);
        addSerials(db, QStringLiteral("SK-20190430-"), count);
        auto* h = static_cast<sqlite3*>(db.sqliteHandle());
        // Three rounds, each of which saves a code, optionally records a print and a notice for
        // it, then traces one drawing. For count 30000 and i=1, 30001 is saved and 30002 is
        // expected.
        for (int i = 1; i <= 3; ++i) {
            const QString code = NextNumber(db, NumberingRule::Receipts);
            addReceipts(db, {code});
            if (printed) {
                const int id = db.scalar(QStringLiteral("select max(saleid) from ss_sale")).toInt();
                ReceiptWriter::CountPrint(db, id);
                ReceiptWriter::CountSms(db, id);
            }
            ScanWatch watch;
            // Counters are zeroed before tracing, so earlier runs of the cached statements do not
            // count.
            ScanWatch::resetCounters(h);
            sqlite3_trace_v2(h, SQLITE_TRACE_PROFILE, &ScanWatch::onTrace, &watch);
            const QString next = NextNumber(db, NumberingRule::Receipts);
            sqlite3_trace_v2(h, 0, nullptr, nullptr);
            QCOMPARE(next, QStringLiteral("SK-20190430-%1").arg(count + i + 1));
            // At most three statements, under 400 VM steps, no full-scan step and no sort: the
            // next free serial must be found through indexes alone, however many codes the day
            // has.
            QVERIFY2(watch.statements <= 3, qPrintable(QString::number(watch.statements)));
            QVERIFY2(watch.vmSteps < 400, qPrintable(QString::number(watch.vmSteps)));
            QCOMPARE(watch.maxScanSteps, 0);
            QCOMPARE(watch.sorts, 0);
        }
    }

    // The rules are kept per connection; a rule changed by another connection
    // (another program on the same file) or after InvalidateNumberingRules is
    // read again.
    void changedRulesAreReadAgain()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        // On an empty table the rule gives SK-0001, and the rule is now kept by this connection.
        setRule(t.db(), 4, QStringLiteral("SK"), QStringLiteral("自定义"), QStringLiteral("-"), QStringLiteral("0001"), false, true);
        QCOMPARE(NextNumber(t.db(), NumberingRule::Receipts), QStringLiteral("SK-0001"));
        {
            Database other(QStringLiteral("other"));
            QVERIFY(other.open(t.file()));
            // The rule is changed through a separate connection, which closes at the end of the
            // block.
            setRule(other, 4, QStringLiteral("SF"), QStringLiteral("自定义"), QStringLiteral("-"), QStringLiteral("0001"), false, true);
        }
        // The kept rule must be found out of date, so SF is used.
        QCOMPARE(NextNumber(t.db(), NumberingRule::Receipts), QStringLiteral("SF-0001"));
        InvalidateNumberingRules();
        QCOMPARE(NextNumber(t.db(), NumberingRule::Receipts), QStringLiteral("SF-0001"));
        // A new day gives a new prefix without a rule change.
        setRule(t.db(), 4, QStringLiteral("SK"), QStringLiteral("年月日"), QString(), QStringLiteral("0001"), false, true);
        QCOMPARE(NextNumber(t.db(), NumberingRule::Receipts), QStringLiteral("SK201904300001"));
        Clock::setFixed(QDateTime(QDate(2019, 5, 1), QTime(8, 0)));
        QCOMPARE(NextNumber(t.db(), NumberingRule::Receipts), QStringLiteral("SK201905010001"));
    }

    // Whether a row holds the candidate is asked only when one can: when the
    // highest code is not the prefix and exactly W digits, or the next serial
    // outgrows W digits.
    void takenCheckOnlyWhenItCanHit_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("checked");
        // Digit tails within the width, and an empty table, need no taken-check.
        QTest::newRow("per prefix, digits") << true << QStringList{"SK-0005"} << "SK-0006" << false;
        QTest::newRow("per prefix, none") << true << QStringList{} << "SK-0001" << false;
        // Once the serial outgrows the width, the check runs, since longer codes may already
        // exist.
        QTest::newRow("per prefix, outgrown") << true << QStringList{"SK-9999"} << "SK-10000" << true;
        QTest::newRow("per prefix, grown") << true << QStringList{"SK-9999", "SK-10000"} << "SK-10001" << true;
        // After SK-0004 the candidate SK-0005 is checked, because the highest code SK-0005A does
        // not end in digits.
        QTest::newRow("per prefix, letter") << true << QStringList{"SK-0004", "SK-0005A"} << "SK-0005" << true;
        QTest::newRow("running on, digits") << false << QStringList{"SF-0007", "SK-0003"} << "SK-0008" << false;
        // Running on, 77 is shorter than the width, so the candidate SK-0078 is checked.
        QTest::newRow("running on, short") << false << QStringList{"SK-0003", "77"} << "SK-0078" << true;
    }
    void takenCheckOnlyWhenItCanHit()
    {
        QFETCH(bool, restart);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        QFETCH(bool, checked);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        setRule(t.db(), 4, QStringLiteral("SK"), QStringLiteral("自定义"), QStringLiteral("-"), QStringLiteral("0001"), false, restart);
        addReceipts(t.db(), existing);
        StatementWatch watch(t.db());
        QCOMPARE(NextNumber(t.db(), NumberingRule::Receipts), expected);
        bool ran = false;
        // Searches the SQL texts StatementWatch collected during the drawing for the taken-check
        // query.
        for (const QString& sql : std::as_const(watch.texts))
            ran = ran || sql.startsWith(QStringLiteral("select 1 from ss_sale where billcode=?"));
        QCOMPARE(ran, checked);
    }

    void missingRuleIsAnError()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        // Rule 5 has no row and throws DbError; so does a tablename that is not a plain table
        // name.
        QVERIFY_THROWS_EXCEPTION(DbError, NextNumber(t.db(), NumberingRule(5)));
        t.db().exec(QStringLiteral("update xt_billconfig set tablename='ss_sale;drop table x' where billconfigid=4"));
        QVERIFY_THROWS_EXCEPTION(DbError, NextNumber(t.db(), NumberingRule::Receipts));
    }

    void numericTail_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("width");
        QTest::addColumn<qint64>("expected");
        // The width is passed as text. The result is the value of the trailing digits, or 0 when
        // the whole code is shorter than the width. It is -1 when the tail is not a number or the
        // width is zero or not a number.
        QTest::newRow("digits") << "SK-0042" << "4" << qint64(42);
        QTest::newRow("shorter than width") << "42" << "4" << qint64(0);
        QTest::newRow("trailing run only") << "SKA12" << "4" << qint64(12);
        QTest::newRow("zeros") << "0000" << "4" << qint64(0);
        QTest::newRow("not a number") << "SK-00A" << "4" << qint64(-1);
        QTest::newRow("width zero") << "SK-0042" << "0" << qint64(-1);
        QTest::newRow("width not a number") << "SK-0042" << "x" << qint64(-1);
        // Fifteen digits still read; twenty give -1 instead of an overflowed value.
        QTest::newRow("fifteen digits") << "999999999999999" << "15" << qint64(999999999999999);
        QTest::newRow("too long to read") << "99999999999999999999" << "20" << qint64(-1);
    }
    void numericTail()
    {
        QFETCH(QString, code);
        QFETCH(QString, width);
        QFETCH(qint64, expected);
        QCOMPARE(NumericTail(code, width), expected);
    }

    void padNumber_data()
    {
        QTest::addColumn<QString>("zeros");
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("expected");
        // The number is left-padded with zeros to the length of the zeros argument and is never
        // truncated; with empty zeros it is written plainly.
        QTest::newRow("fill") << "0000" << qint64(12) << "0012";
        QTest::newRow("exact") << "0000" << qint64(1234) << "1234";
        QTest::newRow("longer") << "0000" << qint64(12345) << "12345";
        QTest::newRow("fifteen") << "000000000000000" << qint64(7) << "000000000000007";
        QTest::newRow("empty zeros") << "" << qint64(7) << "7";
    }
    void padNumber()
    {
        QFETCH(QString, zeros);
        QFETCH(qint64, n);
        QFETCH(QString, expected);
        QCOMPARE(PadNumber(zeros, n), expected);
    }
};

QTEST_GUILESS_MAIN(TstNumbering)
#include "tst_numbering.moc"
