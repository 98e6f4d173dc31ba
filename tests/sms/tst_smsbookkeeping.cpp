// What a sent message writes: the queue row, the counter of its receipt or
// student and the operation-log row, by source type; and a failed send.
#include "core/database.h"
#include "sms/smsbookkeeping.h"
#include "tests/support/testdb.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

// Qt Test case for what the send outcome writes; each data-driven slot takes its rows from the
// `_data` slot of the same name, and QTEST_GUILESS_MAIN runs the slots in the order declared.
class TestSmsBookkeeping : public QObject {
    Q_OBJECT
private slots:
    void sent_data();
    void sent();
    void vanishedRow();
    void failedCountingKeepsRowSent();
    void failedTries();
    void oldestToSend();
};

// Seeds one receipt (saleid 3, code SK-3, smsqty 2) and one student (companyid 5, code XS-5,
// jf_smsqty 1). The expected counters in sent_data are these starting values plus one for the
// source types that count: smsqty 2→3 or jf_smsqty 1→2.
static void seed(Database& db)
{
    db.exec(QStringLiteral("insert into ss_sale(saleid,billcode,smsqty)values(3,'SK-3',2)"));
    db.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,jf_smsqty)values(5,'XS-5','李四',1)"));
}

// Queues one pending row: billstate 0 and sendtimes 0, with fixed content and mobile. The source
// type goes into referbilltype, the source record into referbillid and the receipt or student code
// into billcode; the bookkeeping picks its counter and log text from these three.
static void queue(Database& db, int smsid, int type, int id, const QString& receiptNumber)
{
    db.exec(QStringLiteral("insert into sm_sms(smsid,opname,createdate,billstate,sendtimes,billtype,content,mobile,linkman,"
                           "billcode,referbilltype,referbillid)values(?,'admin','2019-04-29 08:00:00',0,0,0,'x','13900000001',"
                           "'',?,?,?)"),
            {smsid, receiptNumber, type, id});
}

// Column meanings: type is the referbilltype queued; logText is the expected xt_log opcontent,
// where an empty value means no log row at all; logKind is the expected logflag; smsqty and
// jfSmsqty are the counters after the send; jfSmsdate is the expected jf_smsdate, null where it
// must stay untouched.
void TestSmsBookkeeping::sent_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("logText");
    QTest::addColumn<int>("logKind");
    QTest::addColumn<int>("smsqty");
    QTest::addColumn<int>("jfSmsqty");
    QTest::addColumn<QString>("jfSmsdate");
    // Types 1 to 4 raise the receipt counter and log with logflag 1. Type 5 raises no counter and
    // logs with flag 2. Type 6 raises the student counter, stamps jf_smsdate with the send day and
    // logs with flag 3. Type 9 only marks the row.
    QTest::newRow("1 after saving") << 1 << "【单据保存】后自动发送短信通知" << 1 << 3 << 1 << QString();
    QTest::newRow("2 after printing") << 2 << "【单据打印】后自动发送短信通知" << 1 << 3 << 1 << QString();
    QTest::newRow("3 one receipt") << 3 << "【单条业务】手工发送短信通知" << 1 << 3 << 1 << QString();
    QTest::newRow("4 batch of receipts") << 4 << "【批量业务】手工发送短信通知" << 1 << 3 << 1 << QString();
    QTest::newRow("5 free message") << 5 << "【其它】手工发送短信通知" << 2 << 2 << 1 << QString();
    QTest::newRow("6 payment reminder") << 6 << "【批量交费提醒】手工发送短信通知" << 3 << 2 << 2 << "2019-04-30";
    QTest::newRow("9 unknown source") << 9 << QString() << 0 << 2 << 1 << QString();
}

void TestSmsBookkeeping::sent()
{
    QFETCH(int, type);
    QFETCH(QString, logText);
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    seed(t.db());
    // Picks the record each type points at: student 5 for the payment reminder, 11 (the row's own
    // smsid, no seeded record) for a free message, receipt 3 for the rest. The code matches: XS-5,
    // null, or SK-3.
    const int id = type == 6 ? 5 : type == 5 ? 11 : 3;
    const QString code = type == 6 ? QStringLiteral("XS-5") : type == 5 ? QString() : QStringLiteral("SK-3");
    queue(t.db(), 11, type, id, code);
    // Arguments are the queued row's smsid and the name of whoever is logged in now. Success must
    // leave no transaction open, as must every failure path below.
    SmsSendResult(t.db(), 11, QStringLiteral("王老师"));
    QVERIFY(!t.db().inTransaction());

    Rows q = t.db().select(QStringLiteral("select billstate,sendtimes,senddate from sm_sms where smsid=11"));
    QVERIFY(q.next());
    // billstate 1 means sent, sendtimes counts this first try, and senddate carries the same time
    // stamp as the log row's opdate.
    QCOMPARE(q.value(0).toInt(), 1);
    QCOMPARE(q.value(1).toInt(), 1);
    QCOMPARE(q.value(2).toString(), QStringLiteral("2019-04-30 10:00:00"));
    QTEST(t.db().scalar(QStringLiteral("select smsqty from ss_sale where saleid=3")).toInt(), "smsqty");
    QTEST(t.db().scalar(QStringLiteral("select jf_smsqty from aa_company where companyid=5")).toInt(), "jfSmsqty");
    QTEST(t.db().scalar(QStringLiteral("select jf_smsdate from aa_company where companyid=5")).toString(), "jfSmsdate");

    Rows log = t.db().select(QStringLiteral("select opname,opdate,opcontent,billcode,billid,logflag from xt_log"));
    // For the unknown type 9 the row is still marked sent (checked above), but nothing is logged.
    if (logText.isEmpty()) {
        QVERIFY(!log.next());
        return;
    }
    QVERIFY(log.next());
    QCOMPARE(log.value(0).toString(), QStringLiteral("王老师"));   // who is logged in now, not who queued it
    QCOMPARE(log.value(1).toString(), QStringLiteral("2019-04-30 10:00:00"));
    QCOMPARE(log.value(2).toString(), logText);
    // A free message has no code, so the log's billcode is empty rather than a copy of the id.
    QCOMPARE(log.value(3).toString(), code.isNull() ? QStringLiteral("") : code);
    QCOMPARE(log.value(4).toInt(), id);
    QTEST(log.value(5).toInt(), "logKind");
    QVERIFY(!log.next());
}

// smsid 42 was never queued: the call writes no log and touches no counter (smsqty stays at the
// seeded 2), and it does not throw.
void TestSmsBookkeeping::vanishedRow()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    seed(t.db());
    SmsSendResult(t.db(), 42, QStringLiteral("王老师"));
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from xt_log")).toInt(), 0);
    QCOMPARE(t.db().scalar(QStringLiteral("select smsqty from ss_sale where saleid=3")).toInt(), 2);
}

void TestSmsBookkeeping::failedCountingKeepsRowSent()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    seed(t.db());
    queue(t.db(), 1, 4, 3, QStringLiteral("SK-3"));
    // The trigger makes every update of ss_sale abort, so the counter step of this type-4 send
    // fails.
    t.db().exec(QStringLiteral("create trigger no_count before update on ss_sale begin select raise(abort,'no'); end"));
    SmsSendResult(t.db(), 1, QStringLiteral("王老师"));
    QVERIFY(!t.db().inTransaction());
    // The row stays marked sent even though counting failed, so the mark does not depend on the
    // counter step.
    QCOMPARE(t.db().scalar(QStringLiteral("select billstate from sm_sms where smsid=1")).toInt(), 1);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from xt_log")).toInt(), 0);   // rolled back with the counter

    // The row cannot be marked: nothing is written and the caller hears of it.
    queue(t.db(), 2, 5, 2, QString());
    // Now the mark itself is blocked: SmsSendResult throws DbError instead of returning, row 2
    // stays pending with billstate 0, and still no log row exists.
    t.db().exec(QStringLiteral("create trigger no_mark before update on sm_sms begin select raise(abort,'no'); end"));
    QVERIFY_THROWS_EXCEPTION(DbError, SmsSendResult(t.db(), 2, QStringLiteral("王老师")));
    QCOMPARE(t.db().scalar(QStringLiteral("select billstate from sm_sms where smsid=2")).toInt(), 0);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from xt_log")).toInt(), 0);
}

// Each failed try sets billstate 2 and adds one to sendtimes up to 4. The fifth call leaves 2/4,
// so the count stops at four tries.
void TestSmsBookkeeping::failedTries()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    queue(t.db(), 1, 5, 1, QString());
    const QStringList expected{"2/1", "2/2", "2/3", "2/4", "2/4"};
    for (const QString& e : expected) {
        SmsSendFailed(t.db(), 1);
        Rows q = t.db().select(QStringLiteral("select billstate,sendtimes from sm_sms where smsid=1"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString() + QLatin1Char('/') + q.value(1).toString(), e);
    }
    queue(t.db(), 2, 5, 2, QString());
    // SmsSendImpossible puts a fresh row straight at billstate 2 with sendtimes 4, the same state
    // that four failed tries reach, so it is never picked again.
    SmsSendImpossible(t.db(), 2);
    QCOMPARE(t.db().scalar(QStringLiteral("select sendtimes from sm_sms where smsid=2 and billstate=2")).toInt(), 4);
}

void TestSmsBookkeeping::oldestToSend()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // With nothing queued, the returned QueuedSms has smsid -1.
    QCOMPARE(TakeOldestQueuedSms(t.db()).smsid, -1);
    // Queued out of id order with equal createdate values, so "oldest" can only be told apart here
    // by smsid.
    for (int id : {4, 2, 3, 1})
        queue(t.db(), id, 5, id, QString());
    t.db().exec(QStringLiteral("update sm_sms set billstate=1 where smsid=1"));            // sent
    t.db().exec(QStringLiteral("update sm_sms set billstate=2,sendtimes=4 where smsid=2"));   // failed for good
    t.db().exec(QStringLiteral("update sm_sms set billstate=2,sendtimes=3 where smsid=3"));   // one more try
    // Row 1 is sent and row 2 has used its four tries. Row 3 (failed, 3 tries) is picked ahead of
    // the still-pending row 4, so the choice goes by lowest smsid among pending rows and rows with
    // fewer than four tries.
    const QueuedSms row = TakeOldestQueuedSms(t.db());
    QCOMPARE(row.smsid, 3);
    QCOMPARE(row.mobile, QStringLiteral("13900000001"));
    QCOMPARE(row.content, QStringLiteral("x"));
}

QTEST_GUILESS_MAIN(TestSmsBookkeeping)
#include "tst_smsbookkeeping.moc"
