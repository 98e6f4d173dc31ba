// The two gateway protocols against a gateway on 127.0.0.1: the exact request
// bodies, escaping, and what every kind of reply and fault shows.
#include "sms/smsgateway.h"
#include "tests/support/cpuload.h"
#include "tests/support/fakesmsgateway.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

// Lets FakeSmsGateway::Reply be a QTest data column in reachAndDeadline_data.
Q_DECLARE_METATYPE(FakeSmsGateway::Reply)

namespace {
// Expected gatewayText values: normal, outside the sending hours, no readable reply, and a reply
// that could not be understood. kNoBalance is the balanceText whenever no count is read.
const QString kOk = QStringLiteral("网关状态：正常");
const QString kOutside = QStringLiteral("网关状态：本时间段停止发送短信");
const QString kUnknown = QStringLiteral("网关状态：未知");
const QString kFault = QStringLiteral("网关状态：异常");
const QString kNoBalance = QStringLiteral("剩余条数：未知");

// Wraps inner elements in the XML envelope that kind-0 gateway replies carry.
QByteArray apiResult(const QByteArray& inner)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<APIResult xmlns=\"http://tempuri.org/\">" + inner + "</APIResult>";
}

using SteadyClock = std::chrono::steady_clock;

// A deadline that a busy machine does not reach before the exchange ends by itself.
constexpr int kRoomyMs = 30000;

// A gateway on 127.0.0.1 that counts the requests it gets whole. It takes one
// connection at a time, in the order they came in, and reads each to its end
// (a whole request, or the client closing); a request's body names its
// exchange ("id=") and whether to answer it ("answer=1"); an unanswered
// connection is held open until the next one comes. Exchanges run one after
// the other, so once a later exchange has been answered every earlier
// connection has been read to its end and counted.
class CountingGateway {
public:
    // Called on the gateway's thread as soon as a request is whole.
    explicit CountingGateway(std::function<void(int id)> onRequest) : m_onRequest(std::move(onRequest))
    {
        // The constructor blocks on the future until serve is listening, so port() is valid once
        // construction ends. The reference to the local promise stays valid because serve uses it
        // only before set_value.
        std::promise<quint16> listening;
        std::future<quint16> port = listening.get_future();
        // QTcpServer is created inside serve, so it and its blocking waits belong to the gateway
        // thread rather than the test thread.
        m_thread.reset(QThread::create([this, &listening] { serve(listening); }));
        m_thread->start();
        m_port = port.get();
    }
    ~CountingGateway()
    {
        // serve checks m_stop between its waits, so wait() returns once the loop next looks at the
        // flag.
        m_stop = true;
        m_thread->wait();
    }
    quint16 port() const { return m_port; }
    // Whole requests seen for an exchange id, 0 for an id never seen (QHash::value default). The
    // mutex is needed because serve writes from its own thread.
    int arrivals(int id) const
    {
        QMutexLocker lock(&m_mutex);
        return m_arrivals.value(id);
    }
    // For an id never seen this returns a default-constructed time point, so callers must only ask
    // about answered exchanges.
    SteadyClock::time_point arrivedAt(int id) const
    {
        QMutexLocker lock(&m_mutex);
        return m_arrivedAt.value(id);
    }

private:
    void serve(std::promise<quint16>& listening)
    {
        QTcpServer server;
        // Port 0 lets the system pick a free port, which set_value hands to the constructor.
        server.listen(QHostAddress::LocalHost, 0);
        listening.set_value(server.serverPort());
        // Holds the last unanswered connection open. Dropping it at once would show the client a
        // closed connection instead of a gateway that has the request but never answers.
        std::unique_ptr<QTcpSocket> held;
        while (!m_stop) {
            // One wait can take in several connections; each is read in turn.
            if (!server.hasPendingConnections() && !server.waitForNewConnection(50))
                continue;
            held.reset();   // its exchange is over: the next one starts only after it
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            QByteArray body;
            // A connection closed before its request was whole is dropped uncounted, so only
            // requests the gateway really has count as arrivals.
            if (!readRequest(*socket, &body))
                continue;   // closed before the request was whole
            // A missing or non-numeric id reads as 0, the id the final check exchange uses.
            const int id = field(body, "id").toInt();
            {
                QMutexLocker lock(&m_mutex);
                // Incremented rather than set, so a request arriving twice shows as 2, which
                // cancelAtAnyMoment counts as "twice".
                ++m_arrivals[id];
                m_arrivedAt.insert(id, SteadyClock::now());
            }
            // Runs before any reply is written and outside the mutex, so a cancel "on arrival"
            // fires while the client can still only be waiting.
            m_onRequest(id);
            if (field(body, "answer") != "1") {
                held = std::move(socket);
                continue;
            }
            // Content-Length 5 is the length of "num=1", the reply the tests compare against.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\nConnection: close\r\n\r\nnum=1");
            socket->waitForBytesWritten(10000);
            // The socket is deleted at the end of this pass, after the write has had up to 10 s to
            // leave.
            socket->disconnectFromHost();
        }
    }

    // Reads until the request is whole (true) or the client has closed (false).
    static bool readRequest(QTcpSocket& socket, QByteArray* body)
    {
        QByteArray bytes;
        for (;;) {
            bytes += socket.readAll();
            // Header and body are split at the first blank line. Content-Length is matched
            // case-insensitively, and mid(15) skips the 15 characters of "content-length:". With
            // no such header the length is 0 and the body is empty as soon as the headers are
            // whole.
            const qsizetype headerEnd = bytes.indexOf("\r\n\r\n");
            if (headerEnd >= 0) {
                qint64 length = 0;
                for (const QByteArray& line : bytes.left(headerEnd).split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                if (bytes.size() - headerEnd - 4 >= length) {
                    *body = bytes.mid(headerEnd + 4, length);
                    return true;
                }
            }
            // Fails only when no more data comes within 30 s and none is buffered; anything that
            // did arrive is appended on the next pass.
            if (!socket.waitForReadyRead(30000) && socket.bytesAvailable() == 0)
                return false;
        }
    }

    // First "name=" pair wins. The '=' in the prefix keeps "id" from matching a longer field name.
    // Absent fields give an empty array, which never equals "1".
    static QByteArray field(const QByteArray& body, const QByteArray& name)
    {
        for (const QByteArray& pair : body.split('&'))
            if (pair.startsWith(name + '='))
                return pair.mid(name.size() + 1);
        return {};
    }

    std::function<void(int)> m_onRequest;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stop{false};
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QHash<int, int> m_arrivals;
    QHash<int, SteadyClock::time_point> m_arrivedAt;
};

// Cancels the exchange under way from a thread of its own, at a moment set for
// each exchange: a time after its start, or the moment the gateway has its
// request whole.
class Canceller {
public:
    // m_thread is declared last, so the polling thread starts only after every other member has
    // been initialised.
    explicit Canceller(SmsRequestCancel& cancel) : m_cancel(cancel), m_thread([this] { run(); }) {}
    ~Canceller()
    {
        m_stop = true;
        m_thread.join();
    }
    // Arms a timed cancel for exchange id; run fires it once now reaches at.
    void atTime(int id, SteadyClock::time_point at)
    {
        std::lock_guard lock(m_mutex);
        m_id = id;
        m_at = at;
        m_onArrival = false;
    }
    // Arms a cancel that arrived fires when the gateway reports this id; run ignores it because
    // m_onArrival is set.
    void onArrival(int id)
    {
        std::lock_guard lock(m_mutex);
        m_id = id;
        m_onArrival = true;
    }
    // The gateway has the request of exchange id.
    void arrived(int id)
    {
        std::lock_guard lock(m_mutex);
        if (m_id == id && m_onArrival)
            fire();
    }
    // No cancel for the exchange that has ended comes after this.
    void disarm()
    {
        // fire, arrived and disarm all take m_mutex, so once disarm returns no cancel meant for
        // the ended exchange can still be set, even when an answered exchange finished before its
        // time came.
        std::lock_guard lock(m_mutex);
        m_id = -1;
    }

private:
    void fire()
    {
        // Callers hold m_mutex. Clearing m_id makes each arming fire at most once.
        m_cancel.cancel();
        m_id = -1;
    }
    void run()
    {
        while (!m_stop) {
            {
                std::lock_guard lock(m_mutex);
                if (m_id >= 0 && !m_onArrival && SteadyClock::now() >= m_at)
                    fire();
            }
            // Yields rather than sleeps, so a cancel time a few microseconds after the start can
            // still be hit.
            std::this_thread::yield();
        }
    }

    SmsRequestCancel& m_cancel;
    std::mutex m_mutex;
    // -1 means nothing is armed.
    int m_id = -1;
    bool m_onArrival = false;
    SteadyClock::time_point m_at;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
}   // namespace

class TestSmsGateway : public QObject {
    Q_OBJECT
private slots:
    void paths();
    void requestBodies_data();
    void requestBodies();
    void postedAsForm();
    void errorTexts();
    void replies_data();
    void replies();
    void faults_data();
    void faults();
    void reachAndDeadline_data();
    void reachAndDeadline();
    void cancelEndsRequest();
    void cancelAtAnyMoment();
};

void TestSmsGateway::paths()
{
    // Each gateway kind has its own send and balance path. The kind-1 paths end in "?".
    QCOMPARE(SmsGatewayPath(SmsGatewayKind::Gateway1, SmsRequest::Send), QStringLiteral("/WebAPI/SmsAPI.asmx/SendSmsExt"));
    QCOMPARE(SmsGatewayPath(SmsGatewayKind::Gateway1, SmsRequest::Balance), QStringLiteral("/WebAPI/SmsAPI.asmx/GetBalance"));
    QCOMPARE(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Send), QStringLiteral("/send/gsend.aspx?"));
    QCOMPARE(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Balance), QStringLiteral("/send/getfee.aspx?"));
}

void TestSmsGateway::requestBodies_data()
{
    // Kind 0 names its fields user/pwd/mobiles/contents and adds chid=0 and an empty sendtime to
    // sends. Kind 1 uses name/pwd/dst/msg. Text is percent-encoded from UTF-8 for kind 0 and GBK
    // for kind 1, so each Chinese character becomes three or two escapes. A blank becomes %20, not
    // '+'.
    QTest::addColumn<SmsGatewayKind>("kind");
    QTest::addColumn<SmsRequest>("mode");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("body");
    const QString chinese = QStringLiteral("你好 世界");
    QTest::newRow("kind 0 send, UTF-8, blank as %20")
        << SmsGatewayKind::Gateway1 << SmsRequest::Send << "school1" << "pw123" << chinese
        << "user=school1&pwd=pw123&mobiles=13800138000&contents=%E4%BD%A0%E5%A5%BD%20%E4%B8%96%E7%95%8C&chid=0&sendtime=";
    QTest::newRow("kind 1 send, GBK") << SmsGatewayKind::Gateway2 << SmsRequest::Send << "school1" << "pw123" << chinese
                                      << "name=school1&pwd=pw123&dst=13800138000&msg=%C4%E3%BA%C3%20%CA%C0%BD%E7";
    QTest::newRow("kind 0 balance") << SmsGatewayKind::Gateway1 << SmsRequest::Balance << "school1" << "pw123" << QString() << "user=school1&pwd=pw123";
    QTest::newRow("kind 1 balance") << SmsGatewayKind::Gateway2 << SmsRequest::Balance << "school1" << "pw123" << QString() << "name=school1&pwd=pw123";
    // No value can add or end a parameter.
    QTest::newRow("separators in the text, kind 0") << SmsGatewayKind::Gateway1 << SmsRequest::Send << "a" << "b" << "x&pwd=y?z"
                                                    << "user=a&pwd=b&mobiles=13800138000&contents=x%26pwd%3Dy%3Fz&chid=0&sendtime=";
    QTest::newRow("separators in the text, kind 1") << SmsGatewayKind::Gateway2 << SmsRequest::Send << "a" << "b" << "1+1=2&"
                                                    << "name=a&pwd=b&dst=13800138000&msg=1%2B1%3D2%26";
    QTest::newRow("specials in account and password") << SmsGatewayKind::Gateway2 << SmsRequest::Balance << "a&dst=1" << "p w%=?" << QString()
                                                      << "name=a%26dst%3D1&pwd=p%20w%25%3D%3F";
    QTest::newRow("Chinese password, kind 0") << SmsGatewayKind::Gateway1 << SmsRequest::Balance << "学校" << "x.y-z_~" << QString()
                                              << "user=%E5%AD%A6%E6%A0%A1&pwd=x.y-z_~";
}

void TestSmsGateway::requestBodies()
{
    QFETCH(SmsGatewayKind, kind);
    QFETCH(SmsRequest, mode);
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, content);
    QFETCH(QString, body);
    // Only sends carry a mobile, so balance bodies have no number field at all.
    const QString mobile = mode == SmsRequest::Send ? QStringLiteral("13800138000") : QString();
    QCOMPARE(SmsRequestBody(kind, mode, account, password, mobile, content), body);
}

void TestSmsGateway::postedAsForm()
{
    FakeSmsGateway gw;
    // FakeSmsGateway answers this path with the given body and records each request's path and
    // body.
    gw.setReply(QStringLiteral("/send/gsend.aspx?"), QByteArray("num=1&success=13800138000&faile=&err=&errid=0"));
    const SmsGatewayAddress at{QStringLiteral("127.0.0.1"), gw.port()};
    const QString body = SmsRequestBody(SmsGatewayKind::Gateway2, SmsRequest::Send, QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("13800138000"),
                                        QStringLiteral("你好 世界"));
    QCOMPARE(SmsGatewayExchange(at, SmsGatewayKind::Gateway2, SmsRequest::Send, body).reply, QStringLiteral("num=1&success=13800138000&faile=&err=&errid=0"));
    const auto seen = gw.requests();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].path, QStringLiteral("/send/gsend.aspx?"));
    // The body reaches the gateway byte for byte as SmsRequestBody built it, GBK escapes included.
    QCOMPARE(seen[0].body, QByteArray("name=u&pwd=p&dst=13800138000&msg=%C4%E3%BA%C3%20%CA%C0%BD%E7"));
}

void TestSmsGateway::errorTexts()
{
    // The lookup is by exact string. 6001 and the empty code are not listed, and 60080 is not
    // taken as 6008 with a digit more; all three give the unknown text.
    const QList<QPair<const char*, const char*>> table{
        {"6002", "用户帐号不正确"}, {"6008", "无效的手机号码"}, {"6009", "手机号码是黑名单"},
        {"6010", "用户密码不正确"}, {"6011", "短信内容超过了最大长度限制"}, {"6012", "该企业用户设置了ip限制"},
        {"6013", "该企业用户余额不足"}, {"6014", "发送短信内容不能为空"}, {"6015", "发送内容中含非法字符"},
        {"6019", "账户已停机，请联系客服"}, {"6021", "扩展号码未备案"}, {"6023", "发送手机号码超过太长，已超过300个号码"},
        {"6024", "定制时间不正确"}, {"6025", "扩展号码太长（总长度超过20位）"}, {"6080", "提交异常，请联系服务商解决"},
        {"6085", "短信内容为空"}, {"6001", "未知"}, {"60080", "未知"}, {"", "未知"}};
    for (const auto& [code, text] : table)
        QCOMPARE(SmsGatewayErrorText(QString::fromUtf8(code)), QString::fromUtf8(text));
}

void TestSmsGateway::replies_data()
{
    // inWindow says whether the current time is within the sending hours. ok means the reply was
    // understood as a success. accepted is true only for a send the gateway took. gateway and
    // balance are the two status texts.
    QTest::addColumn<SmsGatewayKind>("kind");
    QTest::addColumn<SmsRequest>("mode");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("inWindow");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("balance");
    const QString x0 = QString::fromUtf8(apiResult("<Code>0</Code><Result>成功</Result>"));
    QTest::newRow("0 send code 0") << SmsGatewayKind::Gateway1 << SmsRequest::Send << x0 << true << true << true << kOk << QString();
    // Outside the hours a good reply is still ok and accepted; only the gateway text changes.
    QTest::newRow("0 send outside hours") << SmsGatewayKind::Gateway1 << SmsRequest::Send << x0 << false << true << true << kOutside << QString();
    // For kind 0 the Code of a balance reply is the remaining count, so code 0 gives a balance of
    // 0. Balance replies are never "accepted".
    QTest::newRow("0 balance code 0") << SmsGatewayKind::Gateway1 << SmsRequest::Balance << x0 << true << true << false << kOk << "剩余条数：0";
    // The code is trimmed of blanks and line breaks before it is read as a number.
    QTest::newRow("0 balance 120") << SmsGatewayKind::Gateway1 << SmsRequest::Balance << QString::fromUtf8(apiResult("<Code>\n 120 \n</Code>")) << true << true
                                   << false << kOk << "剩余条数：120";
    QTest::newRow("0 error with its text")
        << SmsGatewayKind::Gateway1 << SmsRequest::Send << QString::fromUtf8(apiResult("<Code>-3</Code><Result>密码错误</Result>")) << true << false << false
        << "网关状态：密码错误" << kNoBalance;
    // With two Code nodes the later one (7) is read.
    QTest::newRow("0 later node wins")
        << SmsGatewayKind::Gateway1 << SmsRequest::Balance << QString::fromUtf8(apiResult("<Code>-1</Code><Code>7</Code>")) << true << true << false << kOk
        << "剩余条数：7";
    QTest::newRow("0 no reply") << SmsGatewayKind::Gateway1 << SmsRequest::Send << QString() << true << false << false << kUnknown << kNoBalance;
    // An envelope without its end tag counts as no reply (unknown). A missing code, a non-numeric
    // code or broken XML count as a fault.
    QTest::newRow("0 without end tag") << SmsGatewayKind::Gateway1 << SmsRequest::Balance << "<APIResult><Code>5</Code>" << true << false << false << kUnknown
                                       << kNoBalance;
    QTest::newRow("0 missing code") << SmsGatewayKind::Gateway1 << SmsRequest::Send << QString::fromUtf8(apiResult("<Result>x</Result>")) << true << false
                                    << false << kFault << kNoBalance;
    QTest::newRow("0 non-numeric code") << SmsGatewayKind::Gateway1 << SmsRequest::Balance << QString::fromUtf8(apiResult("<Code>abc</Code>")) << true << false
                                        << false << kFault << kNoBalance;
    QTest::newRow("0 broken XML") << SmsGatewayKind::Gateway1 << SmsRequest::Balance << "<APIResult><Code>1</Cod></APIResult>" << true << false << false << kFault
                                  << kNoBalance;

    QTest::newRow("1 send num=1") << SmsGatewayKind::Gateway2 << SmsRequest::Send << "num=1&success=13800138000&faile=&err=&errid=0" << true << true << true
                                  << kOk << QString();
    // num=1 on its own, even with a trailing CRLF, is an accepted send.
    QTest::newRow("1 send num=1 alone") << SmsGatewayKind::Gateway2 << SmsRequest::Send << "num=1\r\n" << true << true << true << kOk << QString();
    // num=0 needs five '&'-separated items; errid is then looked up in the error table. With three
    // items it is a fault. "errid" without '=' gives the unknown text.
    QTest::newRow("1 send 6008") << SmsGatewayKind::Gateway2 << SmsRequest::Send << "num=0&success=&faile=13800138000&err=无效&errid=6008" << true << false
                                 << false << "网关状态：无效的手机号码" << kNoBalance;
    QTest::newRow("1 send unknown code") << SmsGatewayKind::Gateway2 << SmsRequest::Send << "num=0&success=&faile=1&err=x&errid=6999" << true << false << false
                                         << "网关状态：未知" << kNoBalance;
    QTest::newRow("1 send code too short") << SmsGatewayKind::Gateway2 << SmsRequest::Send << "num=0&success=&faile=1&err=x&errid" << true << false << false
                                           << "网关状态：未知" << kNoBalance;
    QTest::newRow("1 send too few items") << SmsGatewayKind::Gateway2 << SmsRequest::Send << "num=0&success=&faile=1" << true << false << false << kFault
                                          << kNoBalance;
    // Only num=1 accepts and only num=0 reads errid: num=-1 gives the unknown text although errid
    // 6002 is present.
    QTest::newRow("1 send num=-1 is no acceptance") << SmsGatewayKind::Gateway2 << SmsRequest::Send << "num=-1&a&b&c&errid=6002" << true << false << false
                                                    << kUnknown << kNoBalance;
    QTest::newRow("1 send num=abc") << SmsGatewayKind::Gateway2 << SmsRequest::Send << "num=abc" << true << false << false << kUnknown << kNoBalance;
    QTest::newRow("1 send HTML") << SmsGatewayKind::Gateway2 << SmsRequest::Send << "<html><body>Server Error</body></html>" << true << false << false
                                 << kUnknown << kNoBalance;
    QTest::newRow("1 send no reply") << SmsGatewayKind::Gateway2 << SmsRequest::Send << QString() << true << false << false << kUnknown << kNoBalance;
    // For kind 1 a balance reply carries the count after "id=". 0 is a valid count, here shown
    // with the outside-hours text.
    QTest::newRow("1 balance") << SmsGatewayKind::Gateway2 << SmsRequest::Balance << "id=350&x" << true << true << false << kOk << "剩余条数：350";
    QTest::newRow("1 balance outside hours") << SmsGatewayKind::Gateway2 << SmsRequest::Balance << "id=0" << false << true << false << kOutside << "剩余条数：0";
    // A negative id reads errid from the third item. With two items it is a fault. An item too
    // short to hold a code gives the unknown text.
    QTest::newRow("1 balance negative 6010") << SmsGatewayKind::Gateway2 << SmsRequest::Balance << "id=-1&x&errid=6010" << true << false << false
                                             << "网关状态：用户密码不正确" << kNoBalance;
    QTest::newRow("1 balance negative, few items") << SmsGatewayKind::Gateway2 << SmsRequest::Balance << "id=-1&x" << true << false << false << kFault
                                                   << kNoBalance;
    QTest::newRow("1 balance negative, code too short") << SmsGatewayKind::Gateway2 << SmsRequest::Balance << "id=-1&x&err" << true << false << false << kUnknown
                                                        << kNoBalance;
    QTest::newRow("1 balance without id=") << SmsGatewayKind::Gateway2 << SmsRequest::Balance << "num=3" << true << false << false << kUnknown << kNoBalance;
    QTest::newRow("1 balance id not a number") << SmsGatewayKind::Gateway2 << SmsRequest::Balance << "id=ab" << true << false << false << kUnknown << kNoBalance;
}

void TestSmsGateway::replies()
{
    QFETCH(SmsGatewayKind, kind);
    QFETCH(SmsRequest, mode);
    QFETCH(QString, reply);
    QFETCH(bool, inWindow);
    const SmsGatewayOutcome o = ReadSmsGatewayReply(kind, mode, reply, inWindow);
    QTEST(o.ok, "ok");
    QTEST(o.accepted, "accepted");
    QTEST(o.gatewayText, "gateway");
    QTEST(o.balanceText, "balance");
}

// Each fault as the gateway server produces it, end to end through the HTTP exchange.
void TestSmsGateway::faults_data()
{
    // status is the HTTP status the fake sends. silent means it never answers. closedPort points
    // the exchange at a port where nothing listens.
    QTest::addColumn<SmsGatewayKind>("kind");
    QTest::addColumn<SmsRequest>("mode");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("balance");
    const QByteArray html = "<html><head><title>500</title></head><body>error</body></html>";
    for (SmsGatewayKind kind : {SmsGatewayKind::Gateway1, SmsGatewayKind::Gateway2}) {
        // Tags become "kind 0 good balance" and so on. faults() tells the good rows apart by the
        // tag's ending.
        auto row = [kind](const char* name) -> QTestData& { return QTest::addRow("kind %d %s", int(kind), name); };
        const QByteArray good = kind == SmsGatewayKind::Gateway1 ? apiResult("<Code>42</Code>") : QByteArray("id=42");
        row("good balance") << kind << SmsRequest::Balance << good << 200 << false << false << kOk << "剩余条数：42";
        // A good body under HTTP 500 is not read at all and shows as no reply.
        row("HTTP 500") << kind << SmsRequest::Balance << good << 500 << false << false << kUnknown << kNoBalance;
        row("HTML page") << kind << SmsRequest::Send << html << 200 << false << false << kUnknown << kNoBalance;
        row("no reply in time") << kind << SmsRequest::Send << good << 200 << true << false << kUnknown << kNoBalance;
        row("closed port") << kind << SmsRequest::Balance << good << 200 << false << true << kUnknown << kNoBalance;
    }
    QTest::newRow("kind 0 XML without end tag") << SmsGatewayKind::Gateway1 << SmsRequest::Balance << QByteArray("<APIResult><Code>1</Code>") << 200 << false
                                                << false << kUnknown << kNoBalance;
    QTest::newRow("kind 0 missing code") << SmsGatewayKind::Gateway1 << SmsRequest::Send << apiResult("<Result>ok</Result>") << 200 << false << false << kFault
                                         << kNoBalance;
    QTest::newRow("kind 0 non-numeric code") << SmsGatewayKind::Gateway1 << SmsRequest::Send << apiResult("<Code>x1</Code>") << 200 << false << false << kFault
                                             << kNoBalance;
    QTest::newRow("kind 1 unknown code") << SmsGatewayKind::Gateway2 << SmsRequest::Send << QByteArray("num=0&a=&b=&c=&errid=6001") << 200 << false << false
                                         << kUnknown << kNoBalance;
    QTest::newRow("kind 1 too few items") << SmsGatewayKind::Gateway2 << SmsRequest::Send << QByteArray("num=0&a=1") << 200 << false << false << kFault
                                          << kNoBalance;
    // The reply is plain ASCII; its errid 6013 maps to the balance-short text.
    QTest::newRow("kind 1 GBK reply") << SmsGatewayKind::Gateway2 << SmsRequest::Send << QByteArray("num=0&a&b&c&errid=6013") << 200 << false << false
                                      << "网关状态：该企业用户余额不足" << kNoBalance;
}

void TestSmsGateway::faults()
{
    QFETCH(SmsGatewayKind, kind);
    QFETCH(SmsRequest, mode);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(bool, silent);
    QFETCH(bool, closedPort);
    FakeSmsGateway gw;
    FakeSmsGateway::Reply r{body, status};
    r.silent = silent;
    gw.setReply(SmsGatewayPath(kind, mode), r);
    // FakeSmsGateway::closedPort() gives a port with no listener, so nothing can arrive.
    const SmsGatewayAddress at{QStringLiteral("127.0.0.1"), closedPort ? FakeSmsGateway::closedPort() : gw.port()};
    const QString request = SmsRequestBody(kind, mode, QStringLiteral("u"), QStringLiteral("p"),
                                           QStringLiteral("13800138000"), QStringLiteral("通知"));
    // The request has all the time a busy machine needs to go out, and a
    // reply that comes has all the time it needs to come. Where none comes,
    // the reply's deadline is short: it starts once the request has gone out,
    // so it passes only after the gateway can have it.
    SmsGatewayLimits limits;
    limits.connectMs = kRoomyMs;
    limits.replyMs = silent ? 300 : kRoomyMs;
    const SmsExchange x = SmsGatewayExchange(at, kind, mode, request, limits);
    if (silent)
        QCOMPARE(x.failure, QStringLiteral("no whole reply within 300 ms"));
    const SmsGatewayOutcome o = ReadSmsGatewayReply(kind, mode, x.reply, true);
    QTEST(o.gatewayText, "gateway");
    QTEST(o.balanceText, "balance");
    // Only the "good balance" rows may come out ok.
    QCOMPARE(o.ok, QString(QTest::currentDataTag()).endsWith(QLatin1String("good balance")));
    // The gateway runs on a thread of its own: a request that got no answer
    // in time may be recorded a moment later.
    if (!closedPort)
        QTRY_COMPARE_WITH_TIMEOUT(gw.requests().size(), 1, kRoomyMs);
}

// One exchange per gateway behaviour: the request reaches the gateway once
// (Qt Network does not send it again when the connection breaks), the
// exchange ends by what the gateway does or by its reply deadline, and it
// says whether the request may have arrived. Where the deadline is to end
// it, the deadline is a second and the gateway has not answered whole within
// a minute; everywhere else the deadline leaves a busy machine all the time
// it needs.
void TestSmsGateway::reachAndDeadline_data()
{
    QTest::addColumn<FakeSmsGateway::Reply>("reply");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("mayHaveArrived");
    QTest::addColumn<int>("arrivals");
    QTest::addColumn<bool>("byDeadline");   // ended by the reply deadline
    const QByteArray good = "num=1&success=1&faile=&err=&errid=0";
    // good is a 35-byte accepting reply. Each row below changes one aspect of how the fake
    // delivers it.
    FakeSmsGateway::Reply r{good};
    QTest::newRow("answers") << r << false << true << true << 1 << false;
    r.delayMs = 300;
    QTest::newRow("answers after a while") << r << false << true << true << 1 << false;
    r.delayMs = 60000;
    // The reply would come after 60 s but the deadline is 1 s, so the exchange ends unanswered
    // while the request has arrived.
    QTest::newRow("answers after the deadline") << r << false << false << true << 1 << true;
    r = FakeSmsGateway::Reply{good};
    r.silent = true;
    QTest::newRow("no answer") << r << false << false << true << 1 << true;
    r = FakeSmsGateway::Reply{good};
    r.reset = true;
    // A connection reset after the request ends the exchange at once, unanswered, and not by the
    // deadline.
    QTest::newRow("reset after the request") << r << false << false << true << 1 << false;
    r = FakeSmsGateway::Reply{};
    r.raw = "garbage\r\n\r\n";
    QTest::newRow("garbage") << r << false << false << true << 1 << false;
    r = FakeSmsGateway::Reply{good, 500};
    QTest::newRow("HTTP 500") << r << false << false << true << 1 << false;
    // A 1100 KiB body counts as no answer although the gateway sent it whole.
    r = FakeSmsGateway::Reply{QByteArray(1100 * 1024, 'x')};
    QTest::newRow("over 1 MB") << r << false << false << true << 1 << false;
    // At one byte every 0.2 s, the 335-byte body alone takes 67 s, so the 1 s deadline ends it.
    r = FakeSmsGateway::Reply{good + QByteArray(300, ' ')};   // whole after more than a minute
    r.trickleMs = 200;
    QTest::newRow("one byte every 0.2 s") << r << false << false << true << 1 << true;
    // Nothing listens, so the request cannot have arrived and the gateway counts none.
    QTest::newRow("closed port") << FakeSmsGateway::Reply{good} << true << false << false << 0 << false;
}

void TestSmsGateway::reachAndDeadline()
{
    QFETCH(FakeSmsGateway::Reply, reply);
    QFETCH(bool, closedPort);
    FakeSmsGateway gw;
    gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Send), reply);
    const SmsGatewayAddress at{QStringLiteral("127.0.0.1"), closedPort ? FakeSmsGateway::closedPort() : gw.port()};
    QFETCH(int, arrivals);
    QFETCH(bool, byDeadline);
    SmsGatewayLimits limits;
    limits.connectMs = kRoomyMs;
    // Only rows meant to end by the deadline get the short limit, so no other row can end by it on
    // a slow machine.
    limits.replyMs = byDeadline ? 1000 : kRoomyMs;
    const SmsExchange x = SmsGatewayExchange(at, SmsGatewayKind::Gateway2, SmsRequest::Send, QStringLiteral("name=u&pwd=p&dst=13800138000&msg=x"), limits);
    QTEST(x.answered, "answered");
    QTEST(x.mayHaveArrived, "mayHaveArrived");
    // These two checks hold for every row: answered exactly when a reply text came back, and a
    // failure text exactly when it did not.
    QCOMPARE(x.answered, !x.reply.isEmpty());
    QCOMPARE(x.failure.isEmpty(), x.answered);
    // Either failure prefix counts as ending by the deadline; it must happen exactly on the rows
    // marked byDeadline.
    const bool deadlinePassed = x.failure.startsWith(QLatin1String("no whole reply within")) || x.failure.startsWith(QLatin1String("request not seen"));
    QVERIFY2(deadlinePassed == byDeadline, qPrintable(x.failure));
    if (byDeadline)
        QCOMPARE(x.failure, QStringLiteral("no whole reply within 1000 ms"));
    // The gateway runs on a thread of its own: it may count the request a moment later.
    if (arrivals > 0)
        QTRY_COMPARE_WITH_TIMEOUT(int(gw.requests().size()), arrivals, kRoomyMs);
    // After the wait the count must be exact, so a request sent again would show here as 2.
    QCOMPARE(int(gw.requests().size()), arrivals);
}

void TestSmsGateway::cancelEndsRequest()
{
    FakeSmsGateway gw;
    FakeSmsGateway::Reply r{"num=1"};
    // The gateway never answers and the reply limit is 60 s, so only the cancel can end this
    // exchange soon.
    r.silent = true;
    gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Send), r);
    const SmsGatewayAddress at{QStringLiteral("127.0.0.1"), gw.port()};
    SmsRequestCancel cancel;
    SmsGatewayLimits limits;
    limits.replyMs = 60000;
    // Cancelled from another thread once the gateway has the request.
    std::thread canceller([&] {
        // Polls the fake's recorded requests until the first one has arrived.
        while (gw.requests().isEmpty())
            std::this_thread::yield();
        cancel.cancel();
    });
    const SmsExchange x = SmsGatewayExchange(at, SmsGatewayKind::Gateway2, SmsRequest::Send, QStringLiteral("name=u"), limits, &cancel);
    canceller.join();
    QCOMPARE(x.failure, QStringLiteral("cancelled"));   // not the reply's own 60 s
    QVERIFY(!x.answered);
    QVERIFY(x.mayHaveArrived);
    // Cancelled before it starts: nothing goes out.
    const SmsExchange before = SmsGatewayExchange(at, SmsGatewayKind::Gateway2, SmsRequest::Send, QStringLiteral("name=u"), limits, &cancel);
    QVERIFY(!before.mayHaveArrived);
    QCOMPARE(gw.requests().size(), 1);
    // reset makes the same cancel object usable again; the next exchange runs to its answer.
    cancel.reset();
    gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Send), QByteArray("num=1"));
    QCOMPARE(SmsGatewayExchange(at, SmsGatewayKind::Gateway2, SmsRequest::Send, QStringLiteral("name=u"), limits, &cancel).reply, QStringLiteral("num=1"));
}

// A cancel at any moment, from before the connection opens to after the
// gateway has read the request, while every processor is busy: an exchange
// whose request the gateway has never says that it cannot have arrived, and
// no request arrives twice.
void TestSmsGateway::cancelAtAnyMoment()
{
    SmsRequestCancel cancel;
    Canceller canceller(cancel);
    // Arrivals are passed to the canceller, so an on-arrival cancel fires on the gateway thread as
    // soon as the request is whole.
    CountingGateway gw([&canceller](int id) { canceller.arrived(id); });
    const SmsGatewayAddress at{QStringLiteral("127.0.0.1"), gw.port()};
    SmsGatewayLimits limits;
    limits.connectMs = limits.replyMs = 60000;   // only the cancel ends an exchange
    // The seed is printed at the end, so the same sequence of moments can be drawn again with it.
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    auto body = [](int id, bool answer) { return QStringLiteral("name=u&id=%1&answer=%2").arg(id).arg(answer ? 1 : 0); };

    // Keeps processors busy while the exchanges run; load.threads() is reported as their count.
    CpuLoad load;
    // How long a request takes to reach the gateway here and now, from a few
    // answered exchanges: the cancel times are spread over that span and a
    // half beyond it.
    constexpr int kWarmUp = 10;
    SteadyClock::duration toGateway{};
    // Warm-up exchanges are answered, so each returns only after the gateway has stamped its
    // arrival. Arrival minus start, averaged over ten, is the time a request takes to reach the
    // gateway.
    for (int id = 1; id <= kWarmUp; ++id) {
        const auto start = SteadyClock::now();
        QCOMPARE(SmsGatewayExchange(at, SmsGatewayKind::Gateway2, SmsRequest::Send, body(id, true), limits).reply, QStringLiteral("num=1"));
        toGateway += gw.arrivedAt(id) - start;
    }
    toGateway /= kWarmUp;

    constexpr int kExchanges = 1000;
    enum Moment { BeforeStart, AtTime, OnArrival, AtTimeAnswered };
    struct Result {
        Moment moment;
        SmsExchange x;
    };
    std::vector<Result> results;
    results.reserve(kExchanges);
    QElapsedTimer took;
    took.start();
    for (int i = 0; i < kExchanges; ++i) {
        const int id = kWarmUp + 1 + i;
        const int pick = int(random.bounded(100));
        // From a pick in 0..99: 0–4 cancel before start (5%), 5–44 on arrival (40%), 45–84 at a
        // time (40%), 85–99 at a time with an answer asked for (15%).
        const Moment moment = pick < 5 ? BeforeStart : pick < 45 ? OnArrival : pick < 85 ? AtTime : AtTimeAnswered;
        // Cancel times are spread over 1.5 times the measured reach time. For example, a 400 µs
        // reach gives times uniform from 0 to 600 µs after the start; bounded(count + 1) includes
        // the end.
        const auto span = std::chrono::duration_cast<std::chrono::nanoseconds>(toGateway * 3 / 2);
        const auto start = SteadyClock::now();
        if (moment == BeforeStart)
            cancel.cancel();
        else if (moment == OnArrival)
            canceller.onArrival(id);
        else
            canceller.atTime(id, start + std::chrono::nanoseconds(random.bounded(qint64(span.count()) + 1)));
        // Only AtTimeAnswered asks for an answer. Every other exchange is held open by the gateway
        // until the cancel ends it, since both limits are 60 s.
        const SmsExchange x = SmsGatewayExchange(at, SmsGatewayKind::Gateway2, SmsRequest::Send, body(id, moment == AtTimeAnswered), limits, &cancel);
        // Disarm comes before reset, so a timed cancel that has not fired yet cannot set the flag
        // again for the next exchange.
        canceller.disarm();
        cancel.reset();
        results.push_back({moment, x});
    }
    const qint64 ms = took.elapsed();
    // Answered, it tells that the gateway has read and counted every request before it.
    QCOMPARE(SmsGatewayExchange(at, SmsGatewayKind::Gateway2, SmsRequest::Send, body(0, true), limits).reply, QStringLiteral("num=1"));

    // wrong: arrived while the exchange said it could not have. twice: counted more than once.
    // answeredUnseen: an answer for a request never counted. earlyArrived: cancelled before the
    // start yet arrived.
    int arrived = 0, saidMayHave = 0, wrong = 0, twice = 0, answeredUnseen = 0, earlyArrived = 0;
    for (int i = 0; i < kExchanges; ++i) {
        const Result& r = results[size_t(i)];
        const int n = gw.arrivals(kWarmUp + 1 + i);
        arrived += n > 0;
        saidMayHave += r.x.mayHaveArrived;
        // Saying "may have arrived" for a request that never came is allowed. Only the opposite
        // counts as wrong.
        wrong += n > 0 && !r.x.mayHaveArrived;
        twice += n > 1;
        answeredUnseen += r.x.answered && n == 0;
        earlyArrived += r.moment == BeforeStart && n > 0;
    }
    qInfo("seed %u, %d processors kept busy, %d exchanges in %lld ms (a request reached the gateway in %lld us): "
          "%d reached the gateway, %d said they may have; %d that the gateway has said it cannot have",
          seed, load.threads(), kExchanges, ms,
          qint64(std::chrono::duration_cast<std::chrono::microseconds>(toGateway).count()), arrived, saidMayHave, wrong);
    // Only these four counts must be zero; arrived and saidMayHave are just reported.
    QCOMPARE(wrong, 0);
    QCOMPARE(twice, 0);
    QCOMPARE(answeredUnseen, 0);
    QCOMPARE(earlyArrived, 0);
}

QTEST_GUILESS_MAIN(TestSmsGateway)
#include "tst_smsgateway.moc"
