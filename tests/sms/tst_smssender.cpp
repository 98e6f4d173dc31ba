// The background sender against a gateway on 127.0.0.1, with short intervals:
// queue order, the send window, the sender state, failed and unsendable rows,
// database errors, stop and restart.
#include "core/clock.h"
#include "core/database.h"
#include "core/globals.h"
#include "sms/smsgateway.h"
#include "sms/smssender.h"
#include "tests/support/fakesmsgateway.h"
#include "tests/support/testdb.h"

#include <QSqlQuery>
#include <QTest>
#include <atomic>
#include <memory>

namespace {
const QString kOk = QStringLiteral("网关状态：正常");
const QString kOutside = QStringLiteral("网关状态：本时间段停止发送短信");
const QString kFault = QStringLiteral("网关状态：异常");
const QByteArray kAccepted = "num=1&success=1&faile=&err=&errid=0";
const QByteArray kRejected = "num=0&success=&faile=1&err=x&errid=6008";

SmsSenderTiming fastTiming()
{
    SmsSenderTiming t;
    t.turnWaitMs = 2;
    t.pollIntervalMs = 30;
    t.balanceIntervalMs = 150;
    t.requestTimeoutMs = 500;
    return t;
}

// The status texts the sender posted, received on the test's thread.
struct StatusLog : QObject {
    QStringList gateway, balance;
    explicit StatusLog(SmsSender& sender)
    {
        connect(&sender, &SmsSender::statusChanged, this, [this](const QString& g, const QString& b) {
            if (!g.isEmpty())
                gateway << g;
            if (!b.isEmpty())
                balance << b;
        });
    }
    QString lastGateway() const { return gateway.isEmpty() ? QString() : gateway.last(); }
};

struct SenderFixture {
    TestDb tdb;
    FakeSmsGateway gw;
    SmsSettings settings;

    explicit SenderFixture(int kind = 1, const QDateTime& now = QDateTime(QDate(2019, 4, 30), QTime(10, 0, 0)))
        : tdb(true, now)
    {
        settings.enabled = true;
        settings.accountName = QStringLiteral("school");
        settings.accountPassword = QStringLiteral("secret");
        settings.gatewayKind = kind;
        settings.gateways[0] = settings.gateways[1] = {QStringLiteral("127.0.0.1"), gw.port()};
        settings.operatorName = QStringLiteral("王老师");
        gw.setReply(SmsGatewayPath(1, SmsGateway::Send), kAccepted);
        gw.setReply(SmsGatewayPath(1, SmsGateway::Balance), QByteArray("id=99"));
        gw.setReply(SmsGatewayPath(0, SmsGateway::Send), QByteArray("<APIResult><Code>0</Code></APIResult>"));
        gw.setReply(SmsGatewayPath(0, SmsGateway::Balance), QByteArray("<APIResult><Code>99</Code></APIResult>"));
        SmsSenderState = 1;
        SmsInSendWindow = 1;
    }
    ~SenderFixture() { SmsSenderState = 0; }

    Database& db() { return tdb.db(); }
    void queue(int smsid, const QString& mobile, const QString& content = QStringLiteral("通知"), int type = 5, int id = 0)
    {
        db().exec(QStringLiteral("insert into sm_sms(smsid,opname,createdate,billstate,sendtimes,billtype,content,mobile,"
                                 "linkman,billcode,referbilltype,referbillid)values(?,'admin','2019-04-30 09:00:00',0,0,0,?,?,"
                                 "'','',?,?)"),
                  {smsid, content, mobile, type, id ? id : smsid});
    }
    int sends() const { return gw.requests(SmsGatewayPath(settings.gatewayKind, SmsGateway::Send)).size(); }
    int balances() const { return gw.requests(SmsGatewayPath(settings.gatewayKind, SmsGateway::Balance)).size(); }
    QString sentTo(int i) const
    {
        const QByteArray body = gw.requests(SmsGatewayPath(settings.gatewayKind, SmsGateway::Send)).value(i).body;
        const QByteArray key = settings.gatewayKind == 0 ? "mobiles=" : "dst=";
        const int at = body.indexOf(key) + key.size();
        return QString::fromLatin1(body.mid(at, 11));
    }
    QString state(int smsid)
    {
        QSqlQuery q = db().select(QStringLiteral("select billstate,sendtimes from sm_sms where smsid=?"), {smsid});
        return q.next() ? q.value(0).toString() + QLatin1Char('/') + q.value(1).toString() : QString();
    }
};
}   // namespace

class TestSmsSender : public QObject {
    Q_OBJECT
private slots:
    void sendsOldestFirst();
    void sendWindow_data();
    void sendWindow();
    void offSendsNothing();
    void afterErrorWaitsForGoodBalance();
    void rejectedRowGivesWayAfterFourTries();
    void unsendableRowsAreFailed();
    void databaseErrorIsShownAndRetried();
    void acceptedMessageIsNotSentTwice();
    void balanceQueryOnRequest();
    void stopsAndStartsAgain();
    void newSettingsAreUsed();
};

void TestSmsSender::sendsOldestFirst()
{
    SenderFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    f.queue(3, QStringLiteral("13900000003"));
    f.queue(1, QStringLiteral("13900000001"));
    f.queue(2, QStringLiteral("13900000002"));
    SmsSender sender(f.tdb.file(), fastTiming());
    StatusLog log(sender);
    sender.setSettings(f.settings);
    sender.start();
    QTRY_COMPARE_WITH_TIMEOUT(f.sends(), 3, 5000);
    QTRY_COMPARE(f.state(3), QStringLiteral("1/1"));
    sender.stop();
    QCOMPARE(f.sentTo(0), QStringLiteral("13900000001"));
    QCOMPARE(f.sentTo(1), QStringLiteral("13900000002"));
    QCOMPARE(f.sentTo(2), QStringLiteral("13900000003"));
    QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from sm_sms where billstate=1 and sendtimes=1 and "
                                          "senddate='2019-04-30 10:00:00'")).toInt(), 3);
    QCOMPARE(SmsSenderState.load(), 1);
    QTRY_VERIFY(log.gateway.contains(kOk));
}

void TestSmsSender::sendWindow_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<bool>("sends");
    QTest::newRow("kind 0 at 20:00:00") << 0 << QTime(20, 0, 0) << true;
    QTest::newRow("kind 0 at 20:00:01") << 0 << QTime(20, 0, 1) << false;
    QTest::newRow("kind 0 at 08:00:00") << 0 << QTime(8, 0, 0) << true;
    QTest::newRow("kind 0 at 07:59:59") << 0 << QTime(7, 59, 59) << false;
    QTest::newRow("kind 1 at 23:30:00") << 1 << QTime(23, 30, 0) << true;
}

void TestSmsSender::sendWindow()
{
    QFETCH(int, kind);
    QFETCH(QTime, time);
    QFETCH(bool, sends);
    SenderFixture f(kind, QDateTime(QDate(2019, 4, 30), time));
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    f.queue(1, QStringLiteral("13900000001"));
    SmsSender sender(f.tdb.file(), fastTiming());
    StatusLog log(sender);
    sender.setSettings(f.settings);
    sender.start();
    if (sends) {
        QTRY_COMPARE(f.state(1), QStringLiteral("1/1"));
        QCOMPARE(SmsInSendWindow.load(), 1);
    } else {
        QTRY_COMPARE(log.lastGateway(), kOutside);
        QTest::qWait(200);   // several poll intervals
        QCOMPARE(f.sends(), 0);
        QCOMPARE(f.state(1), QStringLiteral("0/0"));
        QCOMPARE(SmsInSendWindow.load(), 0);
        // The morning comes: sending resumes by itself.
        Clock::setFixed(QDateTime(QDate(2019, 5, 1), QTime(8, 0, 0)));
        QTRY_COMPARE(f.state(1), QStringLiteral("1/1"));
        QCOMPARE(SmsInSendWindow.load(), 1);
    }
    sender.stop();
}

void TestSmsSender::offSendsNothing()
{
    SenderFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    SmsSenderState = 0;
    f.queue(1, QStringLiteral("13900000001"));
    SmsSender sender(f.tdb.file(), fastTiming());
    sender.setSettings(f.settings);
    sender.start();
    QTest::qWait(400);   // past poll and balance intervals
    sender.stop();
    QCOMPARE(f.gw.requests().size(), 0);
    QCOMPARE(f.state(1), QStringLiteral("0/0"));
}

void TestSmsSender::afterErrorWaitsForGoodBalance()
{
    SenderFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    f.gw.setReply(SmsGatewayPath(1, SmsGateway::Send), kRejected);
    f.gw.setReply(SmsGatewayPath(1, SmsGateway::Balance), QByteArray("id=-1&x&errid=6010"));
    f.queue(1, QStringLiteral("13900000001"));
    f.queue(2, QStringLiteral("13900000002"));
    SmsSender sender(f.tdb.file(), fastTiming());
    StatusLog log(sender);
    sender.setSettings(f.settings);
    sender.start();
    QTRY_COMPARE(f.sends(), 1);
    QTRY_VERIFY(log.gateway.contains(QStringLiteral("网关状态：无效的手机号码")));
    QCOMPARE(f.state(1), QStringLiteral("2/1"));   // one try booked, still queued
    QTRY_VERIFY_WITH_TIMEOUT(f.balances() >= 2, 3000);   // every balance interval while it fails
    QCOMPARE(f.sends(), 1);
    QCOMPARE(SmsSenderState.load(), 3);
    QVERIFY(log.gateway.contains(QStringLiteral("网关状态：用户密码不正确")));
    QCOMPARE(log.balance.last(), QStringLiteral("剩余条数：未知"));

    f.gw.setReply(SmsGatewayPath(1, SmsGateway::Send), kAccepted);
    f.gw.setReply(SmsGatewayPath(1, SmsGateway::Balance), QByteArray("id=88"));
    QTRY_COMPARE(f.state(2), QStringLiteral("1/1"));
    sender.stop();
    QCOMPARE(f.state(1), QStringLiteral("1/2"));
    QCOMPARE(f.sentTo(1), QStringLiteral("13900000001"));   // the oldest again first
    QCOMPARE(f.sentTo(2), QStringLiteral("13900000002"));
    QVERIFY(log.balance.contains(QStringLiteral("剩余条数：88")));
}

void TestSmsSender::rejectedRowGivesWayAfterFourTries()
{
    SenderFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    f.gw.setReply(SmsGatewayPath(1, SmsGateway::Send), kRejected);
    f.queue(1, QStringLiteral("13900000001"));
    f.queue(2, QStringLiteral("13900000002"));
    // The test moves the sender's clock: each step lets exactly one poll and
    // one balance query through, so every try is one step, however slowly the
    // machine runs, and row 2 cannot go out before the gateway accepts.
    struct StepClock {
        std::atomic<qint64> now{0};
        std::atomic<int> reads{0};
    };
    auto clock = std::make_shared<StepClock>();
    SmsSenderTiming t = fastTiming();
    t.pollIntervalMs = t.balanceIntervalMs = 1000;
    t.monotonicMs = [clock] {
        ++clock->reads;
        return clock->now.load();
    };
    SmsSender sender(f.tdb.file(), t);
    sender.setSettings(f.settings);
    sender.start();
    QTRY_VERIFY_WITH_TIMEOUT(clock->reads > 0, 30000);   // the thread has taken its starting time
    for (int tries = 1; tries <= 4; ++tries) {
        clock->now += 1000;
        QTRY_COMPARE_WITH_TIMEOUT(f.state(1), QStringLiteral("2/%1").arg(tries), 30000);
        // The good balance query after the refusal makes it ready again.
        QTRY_COMPARE_WITH_TIMEOUT(f.balances(), tries, 30000);
        QCOMPARE(f.sends(), tries);
        QCOMPARE(f.state(2), QStringLiteral("0/0"));   // waits behind the oldest
    }
    f.gw.setReply(SmsGatewayPath(1, SmsGateway::Send), kAccepted);
    clock->now += 1000;
    QTRY_COMPARE_WITH_TIMEOUT(f.state(2), QStringLiteral("1/1"), 30000);
    sender.stop();
    QCOMPARE(f.sends(), 5);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(f.sentTo(i), QStringLiteral("13900000001"));
    QCOMPARE(f.sentTo(4), QStringLiteral("13900000002"));
    QCOMPARE(f.state(1), QStringLiteral("2/4"));   // failed for good
}

void TestSmsSender::unsendableRowsAreFailed()
{
    SenderFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    f.queue(1, QString());
    f.queue(2, QStringLiteral("13900000002"), QString());
    f.queue(3, QStringLiteral("13900000003"));
    SmsSender sender(f.tdb.file(), fastTiming());
    sender.setSettings(f.settings);
    sender.start();
    QTRY_COMPARE(f.state(3), QStringLiteral("1/1"));
    sender.stop();
    QCOMPARE(f.state(1), QStringLiteral("2/4"));
    QCOMPARE(f.state(2), QStringLiteral("2/4"));
    QCOMPARE(f.sends(), 1);
}

void TestSmsSender::databaseErrorIsShownAndRetried()
{
    SenderFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    f.queue(1, QStringLiteral("13900000001"));
    f.db().exec(QStringLiteral("alter table sm_sms rename to sm_sms_away"));
    SmsSender sender(f.tdb.file(), fastTiming());
    StatusLog log(sender);
    sender.setSettings(f.settings);
    sender.start();
    QTRY_COMPARE(log.lastGateway(), kFault);
    QCOMPARE(SmsSenderState.load(), 1);   // polled again, not stopped
    QVERIFY(sender.isRunning());
    f.db().exec(QStringLiteral("alter table sm_sms_away rename to sm_sms"));
    QTRY_COMPARE(f.state(1), QStringLiteral("1/1"));
    sender.stop();
    QCOMPARE(f.sends(), 1);
}

void TestSmsSender::acceptedMessageIsNotSentTwice()
{
    SenderFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    f.db().exec(QStringLiteral("insert into ss_sale(saleid,billcode,smsqty)values(7,'SK-7',0)"));
    f.queue(1, QStringLiteral("13900000001"), QStringLiteral("通知"), 4, 7);
    f.db().exec(QStringLiteral("create trigger sm_sms_locked before update on sm_sms begin select raise(abort,'locked'); end"));
    SmsSender sender(f.tdb.file(), fastTiming());
    StatusLog log(sender);
    sender.setSettings(f.settings);
    sender.start();
    QTRY_COMPARE(f.sends(), 1);
    QTRY_VERIFY(log.gateway.contains(kFault));
    QTRY_COMPARE(f.balances(), 1);   // back to ready after a good balance query
    QTRY_COMPARE(SmsSenderState.load(), 1);
    QTest::qWait(200);   // several polls, each trying the booking first
    QCOMPARE(log.lastGateway(), kFault);
    QCOMPARE(f.sends(), 1);
    QCOMPARE(f.state(1), QStringLiteral("0/0"));
    f.db().exec(QStringLiteral("drop trigger sm_sms_locked"));
    QTRY_COMPARE(f.state(1), QStringLiteral("1/1"));
    QTest::qWait(200);
    sender.stop();
    QCOMPARE(f.sends(), 1);
    QCOMPARE(f.db().scalar(QStringLiteral("select smsqty from ss_sale where saleid=7")).toInt(), 1);
    QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from xt_log where billid=7 and logflag=1")).toInt(), 1);
}

void TestSmsSender::balanceQueryOnRequest()
{
    SenderFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    SmsSenderState = 3;
    SmsSenderTiming t = fastTiming();
    t.balanceIntervalMs = 60000;   // only the request asks
    SmsSender sender(f.tdb.file(), t);
    StatusLog log(sender);
    sender.setSettings(f.settings);
    sender.requestBalanceQuery();   // before the start: run at the first turn
    sender.start();
    QTRY_COMPARE(log.balance.value(0), QStringLiteral("剩余条数：99"));
    QCOMPARE(log.gateway.value(0), kOk);
    QCOMPARE(SmsSenderState.load(), 1);
    QCOMPARE(f.balances(), 1);
    f.gw.setReply(SmsGatewayPath(1, SmsGateway::Balance), FakeSmsGateway::Reply{"", 500});
    sender.requestBalanceQuery();
    QTRY_COMPARE(log.balance.value(1), QStringLiteral("剩余条数：未知"));
    QCOMPARE(log.lastGateway(), QStringLiteral("网关状态：未知"));
    QCOMPARE(SmsSenderState.load(), 3);
    sender.stop();
}

void TestSmsSender::stopsAndStartsAgain()
{
    SenderFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    SmsSender sender(f.tdb.file(), fastTiming());
    sender.setSettings(f.settings);
    sender.start();
    QVERIFY(sender.isRunning());
    sender.stop();
    QVERIFY(!sender.isRunning());
    sender.stop();   // twice is harmless
    f.queue(1, QStringLiteral("13900000001"));
    QTest::qWait(100);
    QCOMPARE(f.sends(), 0);
    sender.start();
    sender.start();   // already running: nothing more
    QTRY_COMPARE(f.state(1), QStringLiteral("1/1"));
    QCOMPARE(f.sends(), 1);
}   // the destructor stops and joins a running sender

void TestSmsSender::newSettingsAreUsed()
{
    SenderFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    SmsSender sender(f.tdb.file(), fastTiming());
    sender.setSettings(f.settings);
    sender.start();
    f.queue(1, QStringLiteral("13900000001"));
    QTRY_COMPARE(f.state(1), QStringLiteral("1/1"));
    SmsSettings s = f.settings;
    s.gatewayKind = 0;
    s.accountName = QStringLiteral("other");
    sender.setSettings(s);
    f.queue(2, QStringLiteral("13900000002"));
    QTRY_COMPARE(f.state(2), QStringLiteral("1/1"));
    sender.stop();
    const auto kind0 = f.gw.requests(SmsGatewayPath(0, SmsGateway::Send));
    QCOMPARE(kind0.size(), 1);
    QVERIFY(kind0[0].body.startsWith("user=other&pwd=secret&mobiles=13900000002&contents="));
}

QTEST_GUILESS_MAIN(TestSmsSender)
#include "tst_smssender.moc"
