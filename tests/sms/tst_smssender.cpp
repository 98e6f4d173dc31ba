// The background sender against a gateway on 127.0.0.1, with short intervals:
// queue order, the send window, the sender state, failed and unsendable rows,
// database errors, stop and restart; every message reaches the gateway at most
// once whatever the gateway does, and a stop ends a request under way at once,
// also when the sending process is killed in the middle of a request.
#include "core/clock.h"
#include "core/database.h"
#include "sms/smsgateway.h"
#include "sms/smsmessagelist.h"
#include "sms/smssender.h"
#include "tests/support/cpuload.h"
#include "tests/support/fakesmsgateway.h"
#include "tests/support/files.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>

Q_DECLARE_METATYPE(FakeSmsGateway::Reply)

namespace {
const QString kOk = QStringLiteral("网关状态：正常");
const QString kOutside = QStringLiteral("网关状态：本时间段停止发送短信");
const QString kFault = QStringLiteral("网关状态：异常");
const QByteArray kAccepted = "num=1&success=1&faile=&err=&errid=0";
const QByteArray kRejected = "num=0&success=&faile=1&err=x&errid=6008";

// How long a test waits for what the sender's thread does: all the time a
// busy machine needs (the sender polls every few milliseconds here).
constexpr int kWaitMs = 60000;

// Short intervals; a request has all the time a busy machine needs, so that
// only the gateway decides how it ends.
SmsSenderTiming fastTiming()
{
    SmsSenderTiming t;
    t.turnWaitMs = 2;
    t.pollIntervalMs = 30;
    t.balanceIntervalMs = 150;
    t.connectTimeoutMs = kWaitMs;
    t.replyTimeoutMs = kWaitMs;
    return t;
}

// The program's own reply bound (5 s), for a gateway that does not answer
// whole within a minute: the deadline ends the request. It starts once the
// request has gone out, so the request reaches the gateway first.
SmsSenderTiming replyBound()
{
    SmsSenderTiming t = fastTiming();
    t.replyTimeoutMs = SmsSenderTiming().replyTimeoutMs;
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

    explicit SenderFixture(SmsGatewayKind kind = SmsGatewayKind::Gateway2, const QDateTime& now = QDateTime(QDate(2019, 4, 30), QTime(10, 0, 0)))
        : tdb(true, now)
    {
        settings.enabled = true;
        settings.accountName = QStringLiteral("school");
        settings.accountPassword = QStringLiteral("secret");
        settings.gatewayKind = kind;
        settings.gateways[0] = settings.gateways[1] = {QStringLiteral("127.0.0.1"), gw.port()};
        settings.operatorName = QStringLiteral("王老师");
        gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Send), kAccepted);
        gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Balance), QByteArray("id=99"));
        gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway1, SmsRequest::Send), QByteArray("<APIResult><Code>0</Code></APIResult>"));
        gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway1, SmsRequest::Balance), QByteArray("<APIResult><Code>99</Code></APIResult>"));
    }

    Database& db() { return tdb.db(); }
    void queue(int smsid, const QString& mobile, const QString& content = QStringLiteral("通知"), int type = 5, int id = 0)
    {
        db().exec(QStringLiteral("insert into sm_sms(smsid,opname,createdate,billstate,sendtimes,billtype,content,mobile,"
                                 "linkman,billcode,referbilltype,referbillid)values(?,'admin','2019-04-30 09:00:00',0,0,0,?,?,"
                                 "'','',?,?)"),
                  {smsid, content, mobile, type, id ? id : smsid});
    }
    int sends() const { return gw.requests(SmsGatewayPath(settings.gatewayKind, SmsRequest::Send)).size(); }
    int balances() const { return gw.requests(SmsGatewayPath(settings.gatewayKind, SmsRequest::Balance)).size(); }
    QString sentTo(int i) const
    {
        const QByteArray body = gw.requests(SmsGatewayPath(settings.gatewayKind, SmsRequest::Send)).value(i).body;
        const QByteArray key = settings.gatewayKind == SmsGatewayKind::Gateway1 ? "mobiles=" : "dst=";
        const int at = body.indexOf(key) + key.size();
        return QString::fromLatin1(body.mid(at, 11));
    }
    // Requests for one number (each message of these tests goes to its own number).
    int arrivals(const QString& mobile) const
    {
        int n = 0;
        for (const auto& r : gw.requests(SmsGatewayPath(settings.gatewayKind, SmsRequest::Send)))
            if (r.body.contains(mobile.toLatin1()))
                ++n;
        return n;
    }
    QString state(int smsid)
    {
        Rows q = db().select(QStringLiteral("select billstate,sendtimes from sm_sms where smsid=?"), {smsid});
        return q.next() ? q.value(0).toString() + QLatin1Char('/') + q.value(1).toString() : QString();
    }
    // What the message list shows for the row.
    QString shown(int smsid)
    {
        Rows q = db().select(QStringLiteral("select billstate,sendtimes from sm_sms where smsid=?"), {smsid});
        return q.next() ? SmsStateText(q.value(0).toInt(), q.value(1).toInt()) : QString();
    }
    bool inFlight(int smsid)
    {
        return !db().scalar(QStringLiteral("select sendstart from sm_sms where smsid=?"), {smsid}).toString().isEmpty();
    }
};

// A monotonic clock the test moves by hand; reads counts the thread's looks at it.
struct StepClock {
    std::atomic<qint64> now{0};
    std::atomic<int> reads{0};
};
std::function<qint64()> steppedBy(const std::shared_ptr<StepClock>& clock)
{
    return [clock] {
        ++clock->reads;
        return clock->now.load();
    };
}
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
    void settingsDecideTheState();
    void arrivalsPerGatewayBehaviour_data();
    void arrivalsPerGatewayBehaviour();
    void stopEndsRequestInTime_data();
    void stopEndsRequestInTime();
    void stopAsTheGatewayReadsIsNeverResent();
    void leftInFlightIsFailedAtStart();
    void killedMidRequestSendsAtMostOnce();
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
    QTRY_COMPARE_WITH_TIMEOUT(f.sends(), 3, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(f.state(3), QStringLiteral("1/1"), kWaitMs);
    sender.stop();
    QCOMPARE(f.sentTo(0), QStringLiteral("13900000001"));
    QCOMPARE(f.sentTo(1), QStringLiteral("13900000002"));
    QCOMPARE(f.sentTo(2), QStringLiteral("13900000003"));
    QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from sm_sms where billstate=1 and sendtimes=1 and "
                                          "senddate='2019-04-30 10:00:00'")).toInt(), 3);
    QCOMPARE(sender.state(), SmsSender::Ready);
    QTRY_VERIFY_WITH_TIMEOUT(log.gateway.contains(kOk), kWaitMs);
}

void TestSmsSender::sendWindow_data()
{
    QTest::addColumn<SmsGatewayKind>("kind");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<bool>("sends");
    QTest::newRow("kind 0 at 20:00:00") << SmsGatewayKind::Gateway1 << QTime(20, 0, 0) << true;
    QTest::newRow("kind 0 at 20:00:01") << SmsGatewayKind::Gateway1 << QTime(20, 0, 1) << false;
    QTest::newRow("kind 0 at 08:00:00") << SmsGatewayKind::Gateway1 << QTime(8, 0, 0) << true;
    QTest::newRow("kind 0 at 07:59:59") << SmsGatewayKind::Gateway1 << QTime(7, 59, 59) << false;
    QTest::newRow("kind 1 at 23:30:00") << SmsGatewayKind::Gateway2 << QTime(23, 30, 0) << true;
}

void TestSmsSender::sendWindow()
{
    QFETCH(SmsGatewayKind, kind);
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
        QTRY_COMPARE_WITH_TIMEOUT(f.state(1), QStringLiteral("1/1"), kWaitMs);
        QVERIFY(sender.inSendWindow());
    } else {
        // One text per poll interval while outside the hours: three of them
        // are three polls that sent nothing.
        QTRY_VERIFY_WITH_TIMEOUT(log.gateway.count(kOutside) >= 3, kWaitMs);
        QCOMPARE(f.sends(), 0);
        QCOMPARE(f.state(1), QStringLiteral("0/0"));
        QVERIFY(!sender.inSendWindow());
        // The morning comes: sending resumes by itself.
        Clock::setFixed(QDateTime(QDate(2019, 5, 1), QTime(8, 0, 0)));
        QTRY_COMPARE_WITH_TIMEOUT(f.state(1), QStringLiteral("1/1"), kWaitMs);
        QVERIFY(sender.inSendWindow());
    }
    sender.stop();
}

void TestSmsSender::offSendsNothing()
{
    SenderFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    f.queue(1, QStringLiteral("13900000001"));
    auto clock = std::make_shared<StepClock>();
    SmsSenderTiming t = fastTiming();
    t.monotonicMs = steppedBy(clock);
    SmsSender sender(f.tdb.file(), t);
    SmsSettings off = f.settings;
    off.enabled = false;
    sender.setSettings(off);
    QCOMPARE(sender.state(), SmsSender::Off);
    sender.start();
    // Past the poll and balance intervals, and many turns looked at the clock.
    clock->now += 10 * t.balanceIntervalMs;
    const int before = clock->reads;
    QTRY_VERIFY_WITH_TIMEOUT(clock->reads > before + 20, kWaitMs);
    sender.stop();
    QCOMPARE(f.gw.requests().size(), 0);
    QCOMPARE(f.state(1), QStringLiteral("0/0"));
}

void TestSmsSender::afterErrorWaitsForGoodBalance()
{
    SenderFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    f.gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Send), kRejected);
    f.gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Balance), QByteArray("id=-1&x&errid=6010"));
    f.queue(1, QStringLiteral("13900000001"));
    f.queue(2, QStringLiteral("13900000002"));
    SmsSender sender(f.tdb.file(), fastTiming());
    StatusLog log(sender);
    sender.setSettings(f.settings);
    sender.start();
    QTRY_COMPARE_WITH_TIMEOUT(f.sends(), 1, kWaitMs);
    // The texts come by queued signals, after the requests have reached the gateway: waited for.
    QTRY_VERIFY_WITH_TIMEOUT(log.gateway.contains(QStringLiteral("网关状态：无效的手机号码")), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(f.state(1), QStringLiteral("2/1"), kWaitMs);   // a refusal: one try booked, still queued
    QTRY_VERIFY_WITH_TIMEOUT(f.balances() >= 2, kWaitMs);   // every balance interval while it fails
    QTRY_VERIFY_WITH_TIMEOUT(log.gateway.contains(QStringLiteral("网关状态：用户密码不正确")), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(log.balance.contains(QStringLiteral("剩余条数：未知")), kWaitMs);
    QCOMPARE(f.sends(), 1);
    QCOMPARE(sender.state(), SmsSender::AfterError);
    QVERIFY(!log.balance.contains(QStringLiteral("剩余条数：88")));

    f.gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Send), kAccepted);
    f.gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Balance), QByteArray("id=88"));
    QTRY_COMPARE_WITH_TIMEOUT(f.state(2), QStringLiteral("1/1"), kWaitMs);
    sender.stop();
    QCOMPARE(f.state(1), QStringLiteral("1/2"));
    QCOMPARE(f.sentTo(1), QStringLiteral("13900000001"));   // the oldest again first
    QCOMPARE(f.sentTo(2), QStringLiteral("13900000002"));
    QTRY_VERIFY_WITH_TIMEOUT(log.balance.contains(QStringLiteral("剩余条数：88")), kWaitMs);
}

void TestSmsSender::rejectedRowGivesWayAfterFourTries()
{
    SenderFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    f.gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Send), kRejected);
    f.queue(1, QStringLiteral("13900000001"));
    f.queue(2, QStringLiteral("13900000002"));
    // The test moves the sender's clock: each step lets exactly one poll and
    // one balance query through, so every try is one step, however slowly the
    // machine runs, and row 2 cannot go out before the gateway accepts.
    auto clock = std::make_shared<StepClock>();
    SmsSenderTiming t = fastTiming();
    t.pollIntervalMs = t.balanceIntervalMs = 1000;
    t.monotonicMs = steppedBy(clock);
    SmsSender sender(f.tdb.file(), t);
    sender.setSettings(f.settings);
    sender.start();
    QTRY_VERIFY_WITH_TIMEOUT(clock->reads > 0, kWaitMs);   // the thread has taken its starting time
    for (int tries = 1; tries <= 4; ++tries) {
        clock->now += 1000;
        QTRY_COMPARE_WITH_TIMEOUT(f.state(1), QStringLiteral("2/%1").arg(tries), kWaitMs);
        // The good balance query after the refusal makes it ready again.
        QTRY_COMPARE_WITH_TIMEOUT(f.balances(), tries, kWaitMs);
        QCOMPARE(f.sends(), tries);
        QCOMPARE(f.state(2), QStringLiteral("0/0"));   // waits behind the oldest
    }
    f.gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Send), kAccepted);
    clock->now += 1000;
    QTRY_COMPARE_WITH_TIMEOUT(f.state(2), QStringLiteral("1/1"), kWaitMs);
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
    QTRY_COMPARE_WITH_TIMEOUT(f.state(3), QStringLiteral("1/1"), kWaitMs);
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
    QTRY_COMPARE_WITH_TIMEOUT(log.lastGateway(), kFault, kWaitMs);
    QCOMPARE(sender.state(), SmsSender::Ready);   // polled again, not stopped
    QVERIFY(sender.isRunning());
    f.db().exec(QStringLiteral("alter table sm_sms_away rename to sm_sms"));
    QTRY_COMPARE_WITH_TIMEOUT(f.state(1), QStringLiteral("1/1"), kWaitMs);
    sender.stop();
    QCOMPARE(f.sends(), 1);
}

void TestSmsSender::acceptedMessageIsNotSentTwice()
{
    SenderFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    f.db().exec(QStringLiteral("insert into ss_sale(saleid,billcode,smsqty)values(7,'SK-7',0)"));
    f.queue(1, QStringLiteral("13900000001"), QStringLiteral("通知"), 4, 7);
    f.queue(2, QStringLiteral("13900000002"));
    // The row can be marked in flight, but not as sent.
    f.db().exec(QStringLiteral("create trigger sm_sms_locked before update on sm_sms when new.billstate=1 and new.smsid=1 "
                               "begin select raise(abort,'locked'); end"));
    SmsSender sender(f.tdb.file(), fastTiming());
    StatusLog log(sender);
    sender.setSettings(f.settings);
    sender.start();
    // Counted per message: the next message may follow quickly once the
    // sender is ready again, before a look at the total would see one send.
    QTRY_COMPARE_WITH_TIMEOUT(f.arrivals(QStringLiteral("13900000001")), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(log.gateway.contains(kFault), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(f.balances() >= 1, kWaitMs);   // back to ready after a good balance query
    // Later polls try the booking first and show the fault again; the row
    // in flight is never taken, the next one goes out.
    QTRY_VERIFY_WITH_TIMEOUT(log.gateway.count(kFault) >= 3, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(f.state(2), QStringLiteral("1/1"), kWaitMs);
    QCOMPARE(f.arrivals(QStringLiteral("13900000001")), 1);
    QCOMPARE(f.state(1), QStringLiteral("0/0"));
    QVERIFY(f.inFlight(1));
    f.db().exec(QStringLiteral("drop trigger sm_sms_locked"));
    QTRY_COMPARE_WITH_TIMEOUT(f.state(1), QStringLiteral("1/1"), kWaitMs);
    const int polls = log.gateway.count(kOk);
    QTRY_VERIFY_WITH_TIMEOUT(log.gateway.count(kOk) >= polls + 3, kWaitMs);
    sender.stop();
    QCOMPARE(f.arrivals(QStringLiteral("13900000001")), 1);
    QVERIFY(!f.inFlight(1));
    QCOMPARE(f.db().scalar(QStringLiteral("select smsqty from ss_sale where saleid=7")).toInt(), 1);
    QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from xt_log where billid=7 and logflag=1")).toInt(), 1);
}

void TestSmsSender::balanceQueryOnRequest()
{
    SenderFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    SmsSenderTiming t = fastTiming();
    t.balanceIntervalMs = 60000;   // only the request asks
    SmsSender sender(f.tdb.file(), t);
    StatusLog log(sender);
    const QString path = SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Balance);
    f.gw.setReply(path, FakeSmsGateway::Reply{"", 500});
    sender.setSettings(f.settings);
    sender.requestBalanceQuery();   // before the start: run at the first turn
    sender.start();
    QTRY_COMPARE_WITH_TIMEOUT(log.balance.value(0), QStringLiteral("剩余条数：未知"), kWaitMs);
    QCOMPARE(log.lastGateway(), QStringLiteral("网关状态：未知"));
    QCOMPARE(sender.state(), SmsSender::AfterError);
    QCOMPARE(f.balances(), 1);
    // After an error a good answer makes the sender ready again.
    f.gw.setReply(path, QByteArray("id=99"));
    sender.requestBalanceQuery();
    QTRY_COMPARE_WITH_TIMEOUT(log.balance.value(1), QStringLiteral("剩余条数：99"), kWaitMs);
    QCOMPARE(log.lastGateway(), kOk);
    QCOMPARE(sender.state(), SmsSender::Ready);
    QCOMPARE(f.balances(), 2);
    f.gw.setReply(path, FakeSmsGateway::Reply{"", 500});
    sender.requestBalanceQuery();
    QTRY_COMPARE_WITH_TIMEOUT(log.balance.value(2), QStringLiteral("剩余条数：未知"), kWaitMs);
    QCOMPARE(log.lastGateway(), QStringLiteral("网关状态：未知"));
    QCOMPARE(sender.state(), SmsSender::AfterError);
    QCOMPARE(f.balances(), 3);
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
    QVERIFY(!sender.isRunning());   // nothing left that could send
    QCOMPARE(f.sends(), 0);
    sender.start();
    sender.start();   // already running: nothing more
    QTRY_COMPARE_WITH_TIMEOUT(f.state(1), QStringLiteral("1/1"), kWaitMs);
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
    QTRY_COMPARE_WITH_TIMEOUT(f.state(1), QStringLiteral("1/1"), kWaitMs);
    SmsSettings s = f.settings;
    s.gatewayKind = SmsGatewayKind::Gateway1;
    s.accountName = QStringLiteral("other");
    sender.setSettings(s);
    f.queue(2, QStringLiteral("13900000002"));
    QTRY_COMPARE_WITH_TIMEOUT(f.state(2), QStringLiteral("1/1"), kWaitMs);
    sender.stop();
    const auto kind0 = f.gw.requests(SmsGatewayPath(SmsGatewayKind::Gateway1, SmsRequest::Send));
    QCOMPARE(kind0.size(), 1);
    QVERIFY(kind0[0].body.startsWith("user=other&pwd=secret&mobiles=13900000002&contents="));
}

// What a settings load does to the sender: settings that cannot send switch
// it off and show the gateway as unknown; settings that can send make it
// ready and ask for the balance; a copy handed over without resume (a change
// of operator) leaves a stopped sender stopped.
void TestSmsSender::settingsDecideTheState()
{
    SenderFixture f(SmsGatewayKind::Gateway1, QDateTime(QDate(2019, 4, 30), QTime(20, 0, 1)));   // after its hours
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    SmsSenderTiming t = fastTiming();
    t.balanceIntervalMs = 60000;   // only the requests ask
    SmsSender sender(f.tdb.file(), t);
    StatusLog log(sender);
    SmsSettings off = f.settings;
    off.enabled = false;
    sender.setSettings(off, true);
    QCOMPARE(sender.state(), SmsSender::Off);
    QCOMPARE(log.gateway, QStringList{QStringLiteral("网关状态：未知")});
    QCOMPARE(log.balance, QStringList{QStringLiteral("剩余条数：未知")});
    SmsSettings noAccount = f.settings;
    noAccount.accountPassword.clear();
    sender.setSettings(noAccount, true);
    QCOMPARE(sender.state(), SmsSender::Off);

    sender.setSettings(f.settings, true);
    QCOMPARE(sender.state(), SmsSender::Ready);
    sender.start();
    QTRY_COMPARE_WITH_TIMEOUT(f.balances(), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(log.balance.contains(QStringLiteral("剩余条数：99")), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(log.gateway.contains(kOutside), kWaitMs);   // a good answer outside the hours
    QVERIFY(!sender.inSendWindow());

    // A failed balance query leaves the sender waiting after an error.
    f.gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway1, SmsRequest::Balance), FakeSmsGateway::Reply{"", 500});
    sender.requestBalanceQuery();
    QTRY_COMPARE_WITH_TIMEOUT(sender.state(), SmsSender::AfterError, kWaitMs);
    QCOMPARE(f.balances(), 2);
    SmsSettings otherOperator = f.settings;
    otherOperator.operatorName = QStringLiteral("李老师");
    sender.setSettings(otherOperator);
    QCOMPARE(sender.state(), SmsSender::AfterError);
    QCOMPARE(sender.settings().operatorName, QStringLiteral("李老师"));
    sender.setSettings(off);   // switched off: at once
    QCOMPARE(sender.state(), SmsSender::Off);
    sender.stop();
    QCOMPARE(f.balances(), 2);
}

// Each behaviour of a gateway: how often the message reaches the gateway and
// how its row is booked. Only an acceptance is booked as sent; a refusal with
// one of the gateway's codes may be tried again; a refused connection leaves
// the row queued; everything else is failed at once and never sent again.
// Where no whole answer comes within a minute, the program's own reply bound
// ends the request; everywhere else the gateway does.
void TestSmsSender::arrivalsPerGatewayBehaviour_data()
{
    QTest::addColumn<FakeSmsGateway::Reply>("reply");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<int>("arrivals");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("byDeadline");
    const QString sent = QStringLiteral("发送成功"), failed = QStringLiteral("发送失败"), queued = QStringLiteral("发送队列中");
    FakeSmsGateway::Reply r{kAccepted};
    QTest::newRow("answers normally") << r << false << 1 << "1/1" << sent << false;
    r.delayMs = 2000;
    QTest::newRow("answers after 2 s") << r << false << 1 << "1/1" << sent << false;
    r = FakeSmsGateway::Reply{kAccepted};
    r.silent = true;
    QTest::newRow("no answer") << r << false << 1 << "2/4" << failed << true;
    r = FakeSmsGateway::Reply{kAccepted};
    r.delayMs = 60000;
    QTest::newRow("answers after the reply bound") << r << false << 1 << "2/4" << failed << true;
    r = FakeSmsGateway::Reply{kAccepted};
    r.reset = true;
    QTest::newRow("reset after reading the request") << r << false << 1 << "2/4" << failed << false;
    r = FakeSmsGateway::Reply{kAccepted, 500};
    QTest::newRow("HTTP 500") << r << false << 1 << "2/4" << failed << false;
    r = FakeSmsGateway::Reply{};
    r.raw = "\x16\x03garbage that is no HTTP at all\r\n\r\n";
    QTest::newRow("garbage") << r << false << 1 << "2/4" << failed << false;
    r = FakeSmsGateway::Reply{kAccepted + QByteArray(1100 * 1024, ' ')};
    QTest::newRow("reply over 1 MB") << r << false << 1 << "2/4" << failed << false;
    r = FakeSmsGateway::Reply{kAccepted + QByteArray(100, ' ')};   // whole after more than a minute
    r.trickleMs = 500;
    QTest::newRow("one byte every 0.5 s") << r << false << 1 << "2/4" << failed << true;
    r = FakeSmsGateway::Reply{"<html>Server Error</html>"};
    QTest::newRow("unreadable page") << r << false << 1 << "2/4" << failed << false;
    r = FakeSmsGateway::Reply{kRejected};
    QTest::newRow("refused with code 6008") << r << false << 1 << "2/1" << queued << false;
    QTest::newRow("connection never opens") << FakeSmsGateway::Reply{kAccepted} << true << 0 << "0/0" << queued << false;
}

void TestSmsSender::arrivalsPerGatewayBehaviour()
{
    QFETCH(FakeSmsGateway::Reply, reply);
    QFETCH(bool, closedPort);
    QFETCH(QString, state);
    QFETCH(bool, byDeadline);
    SenderFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    f.gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Send), reply);
    if (closedPort)
        f.settings.gateways[1].port = FakeSmsGateway::closedPort();
    // A refused message is tried again after the next good balance query; the
    // gateway refuses those too here, so the row is looked at between tries
    // however slowly the machine runs (the tries themselves have a test of their own).
    if (state == QLatin1String("2/1"))
        f.gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Balance), QByteArray("id=-1&x&errid=6010"));
    f.queue(1, QStringLiteral("13900000001"));
    SmsSender sender(f.tdb.file(), byDeadline ? replyBound() : fastTiming());
    StatusLog log(sender);
    sender.setSettings(f.settings);
    sender.start();
    if (closedPort) {
        // Each try ends in "no reply" and a balance query; the row stays queued.
        QTRY_VERIFY_WITH_TIMEOUT(log.balance.count(QStringLiteral("剩余条数：未知")) >= 3, kWaitMs);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(f.state(1) == state && !f.inFlight(1), kWaitMs);
        // The gateway is told all is well again: after the balance query the
        // sender polls on, and a later message goes out, but not this one again.
        f.gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Send), kAccepted);
        if (state == QLatin1String("2/4")) {
            f.queue(2, QStringLiteral("13900000002"));
            QTRY_VERIFY_WITH_TIMEOUT(f.state(2) == QLatin1String("1/1"), kWaitMs);
            const int polls = log.gateway.count(kOk);
            QTRY_VERIFY_WITH_TIMEOUT(log.gateway.count(kOk) >= polls + 3, kWaitMs);
        }
    }
    sender.stop();
    const int arrivals = f.arrivals(QStringLiteral("13900000001"));
    qInfo("%s: %d arrival(s), shown %s", QTest::currentDataTag(), arrivals, qPrintable(f.shown(1)));
    QTEST(arrivals, "arrivals");
    QTEST(f.state(1), "state");
    QTEST(f.shown(1), "shown");
    QVERIFY(!f.inFlight(1));
    // The reply bound ended the request where no whole answer came.
    QCOMPARE(errorLogText(f.tdb.dir()).contains(
                 QStringLiteral("第 1 条短信的网关没有答复（no whole reply within %1 ms）").arg(replyBound().replyTimeoutMs)),
             byDeadline);
}

// stop() while the gateway holds a request ends the request at once, whatever
// the gateway does, and the row whose request went out is failed, not queued.
void TestSmsSender::stopEndsRequestInTime_data()
{
    QTest::addColumn<FakeSmsGateway::Reply>("reply");
    QTest::addColumn<bool>("databaseLocked");
    FakeSmsGateway::Reply r{kAccepted};
    r.silent = true;
    QTest::newRow("no answer") << r << false;
    // Another program holds the write lock: the outcome cannot be written
    // before the stop returns; it is written at the next start.
    QTest::newRow("no answer, database locked") << r << true;
    r = FakeSmsGateway::Reply{kAccepted};
    r.delayMs = 30000;
    QTest::newRow("answers after 30 s") << r << false;
    r = FakeSmsGateway::Reply{kAccepted + QByteArray(200, ' ')};
    r.trickleMs = 500;
    QTest::newRow("one byte every 0.5 s") << r << false;
}

void TestSmsSender::stopEndsRequestInTime()
{
    QFETCH(FakeSmsGateway::Reply, reply);
    QFETCH(bool, databaseLocked);
    SenderFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    f.gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Send), reply);
    f.queue(1, QStringLiteral("13900000001"));
    SmsSenderTiming t = fastTiming();
    t.replyTimeoutMs = 2 * kWaitMs;   // only the stop can end it
    SmsSender sender(f.tdb.file(), t);
    sender.setSettings(f.settings);
    sender.start();
    QTRY_COMPARE_WITH_TIMEOUT(f.sends(), 1, kWaitMs);
    if (databaseLocked)
        f.db().begin();
    sender.stop();
    QVERIFY(!sender.isRunning());
    // The stop ended the request, not the gateway or a deadline.
    const QString log = errorLogText(f.tdb.dir());
    QVERIFY2(log.contains(QStringLiteral("第 1 条短信的网关没有答复（cancelled）")), qPrintable(log));
    if (databaseLocked) {
        f.db().rollback();
        QVERIFY(f.inFlight(1));   // never taken again meanwhile
        sender.start();
        QTRY_COMPARE_WITH_TIMEOUT(f.state(1), QStringLiteral("2/4"), kWaitMs);
        sender.stop();
    }
    QCOMPARE(f.state(1), QStringLiteral("2/4"));
    QVERIFY(!f.inFlight(1));
    QCOMPARE(f.sends(), 1);
}

// stop() the moment the gateway has read the request, before the sender's
// thread can have heard that it went out, over and over while every
// processor is busy: each such message is booked as failed, never left
// queued, and no later run sends it again.
void TestSmsSender::stopAsTheGatewayReadsIsNeverResent()
{
    SenderFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    FakeSmsGateway::Reply silent{kAccepted};
    silent.silent = true;
    f.gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Send), silent);
    SmsSenderTiming t = fastTiming();
    t.replyTimeoutMs = 2 * kWaitMs;   // only the stop ends a request
    SmsSender sender(f.tdb.file(), t);
    sender.setSettings(f.settings);
    constexpr int kStops = 40;
    auto mobile = [](int i) { return QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')); };
    {
        CpuLoad load;
        for (int i = 1; i <= kStops; ++i) {
            f.queue(i, mobile(i));
            sender.start();
            // Watched without taking in any event: the stop follows the
            // gateway's read as closely as this thread can.
            const QDeadlineTimer waited(kWaitMs);
            while (f.arrivals(mobile(i)) == 0 && !waited.hasExpired())
                std::this_thread::yield();
            sender.stop();
            QCOMPARE(f.arrivals(mobile(i)), 1);
            QCOMPARE(f.shown(i), QStringLiteral("发送失败"));
            QVERIFY(!f.inFlight(i));
        }
    }
    // A later run with a gateway that accepts sends a new message, and none of these again.
    f.gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Send), kAccepted);
    f.queue(kStops + 1, mobile(kStops + 1));
    sender.start();
    QTRY_COMPARE_WITH_TIMEOUT(f.state(kStops + 1), QStringLiteral("1/1"), kWaitMs);
    sender.stop();
    QCOMPARE(f.sends(), kStops + 1);
    for (int i = 1; i <= kStops; ++i)
        QCOMPARE(f.arrivals(mobile(i)), 1);
}

void TestSmsSender::leftInFlightIsFailedAtStart()
{
    SenderFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    f.queue(1, QStringLiteral("13900000001"));
    f.queue(2, QStringLiteral("13900000002"));
    f.db().exec(QStringLiteral("update sm_sms set sendstart='2019-04-30 09:59:58' where smsid=1"));
    SmsSender sender(f.tdb.file(), fastTiming());
    sender.setSettings(f.settings);
    sender.start();
    QTRY_COMPARE_WITH_TIMEOUT(f.state(2), QStringLiteral("1/1"), kWaitMs);
    sender.stop();
    QCOMPARE(f.state(1), QStringLiteral("2/4"));
    QCOMPARE(f.shown(1), QStringLiteral("发送失败"));
    QCOMPARE(f.arrivals(QStringLiteral("13900000001")), 0);
}

namespace {
// The child process of the kill test: a sender on the given database and
// gateway port that runs until it is killed.
int runSenderChild(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    SmsSettings s;
    s.enabled = true;
    s.accountName = QStringLiteral("school");
    s.accountPassword = QStringLiteral("secret");
    s.gatewayKind = SmsGatewayKind::Gateway2;
    s.gateways[1] = {QStringLiteral("127.0.0.1"), args.value(3).toInt()};
    s.operatorName = QStringLiteral("王老师");
    // A request the test kills stays open long enough, however slowly the machine runs.
    SmsSenderTiming t = fastTiming();
    t.replyTimeoutMs = 10 * kWaitMs;
    SmsSender sender(args.value(2), t);
    sender.setSettings(s);
    sender.start();
    return app.exec();
}
}   // namespace

// A sending process killed (SIGKILL) while its request is at the gateway,
// then started again, several times over: every message arrives at most once
// and the killed ones are booked as failed.
void TestSmsSender::killedMidRequestSendsAtMostOnce()
{
    SenderFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    const QStringList args{QStringLiteral("--sender-child"), f.tdb.file(), QString::number(f.gw.port())};
    constexpr int kKills = 20;
    for (int i = 1; i <= kKills; ++i) {
        // Half the kills while the gateway keeps silent, half while it is
        // about to accept.
        FakeSmsGateway::Reply r{kAccepted};
        if (i % 2)
            r.silent = true;
        else
            r.delayMs = 10 * kWaitMs;
        f.gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Send), r);
        const QString mobile = QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'));
        f.queue(i, mobile);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), args);
        QVERIFY(child.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(f.arrivals(mobile), 1, kWaitMs);
        QVERIFY(f.inFlight(i));
        child.kill();   // SIGKILL: no stop, no booking
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(f.state(i), QStringLiteral("0/0"));
    }
    // Started again with a gateway that accepts: the killed messages are
    // booked as failed and none goes out again; a new one does.
    f.gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Send), kAccepted);
    f.queue(100, QStringLiteral("13900000100"));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    QVERIFY(child.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(f.state(100), QStringLiteral("1/1"), kWaitMs);
    f.queue(101, QStringLiteral("13900000101"));
    QTRY_COMPARE_WITH_TIMEOUT(f.state(101), QStringLiteral("1/1"), kWaitMs);
    child.kill();
    QVERIFY(child.waitForFinished());
    for (int i = 1; i <= kKills; ++i) {
        QCOMPARE(f.arrivals(QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'))), 1);
        QCOMPARE(f.shown(i), QStringLiteral("发送失败"));
    }
    QCOMPARE(f.arrivals(QStringLiteral("13900000100")), 1);
    QCOMPARE(f.arrivals(QStringLiteral("13900000101")), 1);
    qInfo("%d kills in the middle of a request: %d arrivals in all for the %d killed messages", kKills,
          [&] {
              int n = 0;
              for (int i = 1; i <= kKills; ++i)
                  n += f.arrivals(QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
              return n;
          }(),
          kKills);
}

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--sender-child") == 0)
        return runSenderChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestSmsSender test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_smssender.moc"
