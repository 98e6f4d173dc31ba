#include "system/timesync.h"
#include "tests/support/files.h"
#include "tests/support/timeserver.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
using Reply = TestTimeServer::Reply;

void writeConfig(const QString& dir, const QByteArray& body) { writeFile(dir + QStringLiteral("/config.ini"), body); }

// The wait for an answer that comes: all the time a busy machine needs.
constexpr int kAnswerMs = 30000;

// One synchronisation against a responder that answers the way it is told to.
TimeSyncResult syncWith(Reply how, int timeoutMs = kAnswerMs)
{
    TestTimeServer server(how);
    if (!server.startAndWait())
        return {};
    QTemporaryDir dir;
    writeConfig(dir.path(), QByteArray("[Other]\nTimeServer=127.0.0.1:") + QByteArray::number(server.port()) + "\n");
    const TimeSyncResult r = SyncStandardTime(dir.path(), timeoutMs);
    server.wait();
    return r;
}
}

class TstTimeSync : public QObject {
    Q_OBJECT
private:
    QList<qint64> m_set;
    ClockSetStatus m_answer = ClockSetStatus::Ok;

private slots:
    void init()
    {
        m_set.clear();
        m_answer = ClockSetStatus::Ok;
        // The tests never touch the real clock.
        SetSystemClockSetter([this](qint64 offset) {
            m_set.append(offset);
            return m_answer;
        });
    }
    void cleanup() { SetSystemClockSetter({}); }

    void serverAddressFromConfig_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("none set") << QByteArray("[Other]\n") << QString::fromLatin1(kDefaultTimeServer) << 123;
        QTest::newRow("host") << QByteArray("[Other]\nTimeServer=time.example.org\n") << "time.example.org" << 123;
        QTest::newRow("host and port") << QByteArray("[Other]\nTimeServer=127.0.0.1:12300\n") << "127.0.0.1" << 12300;
        QTest::newRow("bad port") << QByteArray("[Other]\nTimeServer=127.0.0.1:x\n") << "127.0.0.1" << 123;
    }
    void serverAddressFromConfig()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, host);
        QFETCH(int, port);
        QTemporaryDir dir;
        writeConfig(dir.path(), ini);
        QString h;
        quint16 p = 0;
        TimeServerAddress(dir.path(), &h, &p);
        QCOMPARE(h, host);
        QCOMPARE(int(p), port);
    }

    // The server's clock is an hour ahead: the offset set is that hour, off
    // by at most half the round trip (and the milliseconds the stamps round
    // away), however long the trip took.
    void goodAnswerSetsTheClock()
    {
        TestTimeServer server(Reply::Good);
        QVERIFY(server.startAndWait());
        const SntpAnswer a = QuerySntp(QStringLiteral("127.0.0.1"), server.port(), kAnswerMs);
        server.wait();
        QVERIFY2(a.ok, qPrintable(a.error));
        QVERIFY2(qAbs(a.offsetMs - 3600 * 1000) <= a.roundTripMs / 2 + 2,
                 qPrintable(QStringLiteral("offset %1 ms, round trip %2 ms").arg(a.offsetMs).arg(a.roundTripMs)));
        const TimeSyncResult r = SetClockFromAnswer(a);
        QCOMPARE(int(r.status), int(TimeSyncStatus::Ok));
        QCOMPARE(SyncStandardTimeMessage(r), QStringLiteral("同步成功！"));
        QCOMPARE(m_set, QList<qint64>{a.offsetMs});
    }

    void withoutTheRightTheClockStays()
    {
        m_answer = ClockSetStatus::NoPrivilege;
        const TimeSyncResult r = syncWith(Reply::Good);
        QCOMPARE(int(r.status), int(TimeSyncStatus::NoPrivilege));
        QCOMPARE(SyncStandardTimeMessage(r),
                 QStringLiteral("同步失败！\r\n原因：没有修改系统时间的权限，系统时间未改动。"));
    }

    // A server that answers with a time before this program was built is
    // wrong: the clock stays and the operator reads why.
    void timeBeforeTheBuildIsRefused()
    {
        const TimeSyncResult r = syncWith(Reply::In1980);
        QCOMPARE(int(r.status), int(TimeSyncStatus::TooEarly));
        QVERIFY(m_set.isEmpty());
        const QString text = SyncStandardTimeMessage(r);
        QVERIFY2(text.startsWith(QStringLiteral("同步失败！\r\n原因：时间服务器给出的时间（1980-01-01")), qPrintable(text));
        QVERIFY(ProgramBuildDate() > QDate(2019, 1, 1));
        QVERIFY(ProgramBuildDate() <= QDate::currentDate());
    }

    // Every answer that cannot be used is refused, and the operator reads why.
    // Where no usable answer comes (none, or one to another request), the wait
    // is short and ends it; an answer that comes has all the time it needs.
    void unusableAnswersAreRefused_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("reason");
        const QString invalid = QStringLiteral("时间服务器的应答无效。");
        const QString silent = QStringLiteral("时间服务器没有应答。");
        QTest::newRow("broadcast mode") << int(Reply::BroadcastMode) << invalid;
        QTest::newRow("leap indicator 3") << int(Reply::Unsynchronised) << invalid;
        QTest::newRow("stratum 0") << int(Reply::KissOfDeath) << invalid;
        QTest::newRow("stratum 16") << int(Reply::Stratum16) << invalid;
        QTest::newRow("originate not echoed") << int(Reply::WrongOriginate) << silent;
        QTest::newRow("transmit time zero") << int(Reply::ZeroTransmit) << invalid;
        QTest::newRow("no answer") << int(Reply::Silent) << silent;
    }
    void unusableAnswersAreRefused()
    {
        QFETCH(int, how);
        QFETCH(QString, reason);
        const bool answers = reason != QStringLiteral("时间服务器没有应答。");
        const TimeSyncResult r = syncWith(static_cast<Reply>(how), answers ? kAnswerMs : 800);
        QCOMPARE(int(r.status), int(TimeSyncStatus::NoAnswer));
        QCOMPARE(SyncStandardTimeMessage(r), QStringLiteral("同步失败！\r\n原因：") + reason);
        QVERIFY(m_set.isEmpty());
    }

    void unknownHostFails()
    {
        const SntpAnswer a = QuerySntp(QStringLiteral("no-such-host.invalid"), 123, 500);
        QVERIFY(!a.ok);
        QCOMPARE(SyncStandardTimeMessage(SetClockFromAnswer(a)),
                 QStringLiteral("同步失败！\r\n原因：无法解析时间服务器地址：no-such-host.invalid"));
        QVERIFY(m_set.isEmpty());
    }

    // The clock that cannot be set is a failure with its reason too.
    void clockThatCannotBeSetIsReported()
    {
        m_answer = ClockSetStatus::Failed;
        const TimeSyncResult r = syncWith(Reply::Good);
        QCOMPARE(int(r.status), int(TimeSyncStatus::SetFailed));
        QCOMPARE(SyncStandardTimeMessage(r), QStringLiteral("同步失败！\r\n原因：无法设置系统时间。"));
    }
};

QTEST_GUILESS_MAIN(TstTimeSync)
#include "tst_timesync.moc"
