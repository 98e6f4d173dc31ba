#include "system/onlineupdate.h"
#include "tests/support/testservices.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {
// A small HTTP server on 127.0.0.1 serving fixed answers by path; every other
// path gets 404. A route may dribble its body (one byte per pause), stall
// after the header, or stream a large generated body (blocks of kBlock bytes).
constexpr qint64 kBlock = 1024 * 1024;
QByteArray block()
{
    QByteArray b(kBlock, '\0');
    for (qsizetype i = 0; i < b.size(); ++i)
        b[i] = char(i % 251);
    return b;
}

class HttpServer : public QThread {
public:
    struct Route {
        QByteArray body;
        int pauseMs = 0;          // between single bytes
        bool stall = false;       // header only, then silence
        qint64 generated = 0;     // blocks() repeated to this size instead of body
    };
    void serve(const QByteArray& path, const QByteArray& body) { route(path, Route{body}); }
    void route(const QByteArray& path, const Route& r)
    {
        QMutexLocker l(&m_mutex);
        m_routes.insert(path, r);
    }
    quint16 port() const { return m_port; }
    QString url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path)); }
    bool startAndWait()
    {
        start();
        return m_started.tryAcquire(1, 60000) && m_port != 0;
    }
    ~HttpServer() override
    {
        m_stop = true;
        wait();
    }

protected:
    void run() override
    {
        QTcpServer server;
        const bool listening = server.listen(QHostAddress::LocalHost, 0);
        if (listening)
            m_port = server.serverPort();
        m_started.release();
        if (!listening)
            return;
        const QByteArray data = block();
        while (!m_stop) {
            if (!server.waitForNewConnection(50))
                continue;
            QTcpSocket* c = server.nextPendingConnection();
            QByteArray request;
            while (!request.contains("\r\n\r\n") && c->waitForReadyRead(2000))
                request += c->readAll();
            const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
            const QByteArray path = first.size() > 1 ? first.at(1) : QByteArray();
            Route r;
            bool found;
            {
                QMutexLocker l(&m_mutex);
                found = m_routes.contains(path);
                r = m_routes.value(path);
            }
            if (!found)
                r.body = "not found";
            const qint64 length = r.generated ? r.generated : r.body.size();
            QByteArray answer = found ? QByteArray("HTTP/1.1 200 OK\r\n") : QByteArray("HTTP/1.1 404 Not Found\r\n");
            answer += "Content-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(length)
                + "\r\nConnection: close\r\n\r\n";
            const auto send = [&](const QByteArray& bytes) {
                c->write(bytes);
                while (c->bytesToWrite() > 0 && c->state() == QAbstractSocket::ConnectedState && c->waitForBytesWritten(2000)) {
                }
                return c->state() == QAbstractSocket::ConnectedState && !m_stop;
            };
            bool open = send(answer);
            if (r.stall) {
                while (open && !m_stop && c->state() == QAbstractSocket::ConnectedState)
                    c->waitForReadyRead(50);   // notices the client closing
            } else if (r.generated) {
                for (qint64 sent = 0; open && sent < r.generated; sent += kBlock)
                    open = send(data.left(qMin(kBlock, r.generated - sent)));
            } else if (r.pauseMs) {
                for (qsizetype i = 0; open && i < r.body.size(); ++i) {
                    open = send(r.body.mid(i, 1));
                    c->waitForReadyRead(r.pauseMs);
                }
            } else {
                send(r.body);
            }
            c->disconnectFromHost();
            if (c->state() != QAbstractSocket::UnconnectedState)
                c->waitForDisconnected(1000);
            delete c;
        }
    }

private:
    QMutex m_mutex;
    QMap<QByteArray, Route> m_routes;
    std::atomic<quint16> m_port{0};
    std::atomic<bool> m_stop{false};
    QSemaphore m_started;   // released once the server listens, or listening failed
};

// The setup the tests serve: a shell script that leaves a marker beside itself.
const QByteArray kSetup("#!/bin/sh\necho started > \"$(dirname \"$0\")/setup-ran.txt\"\n");

// Memory in use by this process, in bytes: the bytes allocated and not freed
// under AddressSanitizer (whose quarantine keeps freed memory resident),
// else the resident size.
#if defined(__SANITIZE_ADDRESS__)
#define FEE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FEE_ASAN 1
#endif
#endif
#ifdef FEE_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes();   // the AddressSanitizer runtime's
qint64 residentBytes() { return qint64(__sanitizer_get_current_allocated_bytes()); }
#else
qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toLongLong() * 4096 : 0;
}
#endif

QByteArray infoFile(int version, const QByteArray& url, const QByteArray& setup)
{
    return "[Update]\nVersion=" + QByteArray::number(version) + "\nDate=2019-05-20\nUrl=" + url
        + "\nSha256=" + QCryptographicHash::hash(setup, QCryptographicHash::Sha256).toHex() + "\n";
}

void writeConfig(const QString& dir, const QString& infoUrl)
{
    QFile f(dir + QStringLiteral("/config.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Other]\nUpdateInfoUrl=" + infoUrl.toUtf8() + "\n");
}
}

UpdateLimits fastLimits()
{
    UpdateLimits l;
    l.stallMs = 5000;
    l.infoDeadlineMs = 10000;
    l.setupDeadlineMs = 60000;
    return l;
}

class TstOnlineUpdate : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("url");
        const QByteArray hash(64, 'a');
        QTest::newRow("relative address") << QByteArray("[Update]\nVersion=26\nDate=2019-05-20\nUrl=setup.run\nSha256=" + hash) << true
                                          << "http://h/update/setup.run";
        QTest::newRow("absolute address") << QByteArray("Version=26\r\nUrl=http://x/s.run\r\nSha256=" + hash + "\r\n") << true
                                          << "http://x/s.run";
        QTest::newRow("no version") << QByteArray("Url=s.run\nSha256=" + hash) << false << "";
        QTest::newRow("version not a number") << QByteArray("Version=2x\nUrl=s.run\nSha256=" + hash) << false << "";
        QTest::newRow("short hash") << QByteArray("Version=26\nUrl=s.run\nSha256=abcd") << false << "";
        QTest::newRow("hash not hex") << QByteArray("Version=26\nUrl=s.run\nSha256=" + QByteArray(64, 'g')) << false << "";
        QTest::newRow("no address") << QByteArray("Version=26\nSha256=" + hash) << false << "";
        QTest::newRow("a web page") << QByteArray("<html><body>hello</body></html>") << false << "";
    }
    void parse()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(QString, url);
        UpdateInfo info;
        QCOMPARE(ParseUpdateInfo(text, QUrl(QStringLiteral("http://h/update/info.ini")), &info), ok);
        if (ok)
            QCOMPARE(info.setupUrl.toString(), url);
    }

    void outcomes_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QByteArray>("infoPath");     // where the config points
        QTest::addColumn<QByteArray>("setupServed");  // what the setup address serves (empty: 404)
        QTest::addColumn<int>("answer");              // to the question
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");         // the last message's beginning
        const QByteArray setup = kSetup;
        QTest::newRow("update found") << 26 << QByteArray("/update.ini") << setup << int(MsgYes) << int(UpdateOutcome::Started)
                                      << "发现新版本（版本号：26，发布日期：2019-05-20）";
        QTest::newRow("same version") << 25 << QByteArray("/update.ini") << setup << int(MsgYes) << int(UpdateOutcome::NoUpdate)
                                      << "当前已是最新版本，无需升级！";
        QTest::newRow("older version") << 24 << QByteArray("/update.ini") << setup << int(MsgYes) << int(UpdateOutcome::NoUpdate)
                                       << "当前已是最新版本，无需升级！";
        QTest::newRow("information file missing") << 26 << QByteArray("/missing.ini") << setup << int(MsgYes)
                                                  << int(UpdateOutcome::InfoMissing) << "找不到升级信息文件";
        QTest::newRow("hash does not match") << 26 << QByteArray("/update.ini") << QByteArray("#!/bin/sh\necho tampered\n")
                                             << int(MsgYes) << int(UpdateOutcome::HashMismatch) << "下载的升级文件校验不符";
        QTest::newRow("download fails") << 26 << QByteArray("/update.ini") << QByteArray() << int(MsgYes)
                                        << int(UpdateOutcome::DownloadFailed) << "下载升级文件失败";
        QTest::newRow("declined") << 26 << QByteArray("/update.ini") << setup << int(MsgNo) << int(UpdateOutcome::Declined)
                                  << "发现新版本";
        QTest::newRow("not an information file") << 26 << QByteArray("/page.html") << setup << int(MsgYes)
                                                 << int(UpdateOutcome::InfoInvalid) << "升级信息文件的内容不正确";
    }
    void outcomes()
    {
        QFETCH(int, version);
        QFETCH(QByteArray, infoPath);
        QFETCH(QByteArray, setupServed);
        QFETCH(int, answer);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        HttpServer server;
        server.serve("/update.ini", infoFile(version, "files/setup-26.run", kSetup));
        server.serve("/page.html", "<html><body>Update</body></html>");
        if (!setupServed.isEmpty())
            server.serve("/files/setup-26.run", setupServed);
        QVERIFY(server.startAndWait());
        QTemporaryDir program;
        writeConfig(program.path(), server.url(infoPath.constData()));
        TestServices ui;
        ui.answers = {answer};

        // The download goes into the program's own folder.
        const UpdateResult r = RunOnlineUpdate(nullptr, program.path(), QString(), 25, fastLimits());
        QCOMPARE(int(r.outcome), outcome);
        QVERIFY(!ui.messages.isEmpty());
        QVERIFY2(ui.messages.last().text.startsWith(message), qPrintable(ui.messages.last().text));
        const QString folder = UpdateFolder(program.path());
        QCOMPARE(folder, program.path() + QStringLiteral("/Update"));
        QVERIFY(ui.opened.isEmpty());   // a setup is no document to open
        if (r.outcome == UpdateOutcome::Started) {
            QCOMPARE(ui.messages.size(), 1);
            const QString file = folder + QStringLiteral("/setup-26.run");
            QCOMPARE(r.setupFile, file);
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), kSetup);
            QVERIFY(f.permissions() & QFileDevice::ExeOwner);
            QCOMPARE(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup
                                                        | QFileDevice::WriteGroup),
                     QFileDevice::Permissions());
            // It ran as a program of its own.
            QTRY_VERIFY(QFile::exists(folder + QStringLiteral("/setup-ran.txt")));
        } else {
            // Nothing is run and nothing half-downloaded stays behind.
            QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
        }
    }

    // Downloads that would never end, or end too big, stop with their reason;
    // nothing says the operation was cancelled, nothing stays behind.
    void downloadsAreBounded_data()
    {
        QTest::addColumn<QByteArray>("what");       // which file misbehaves
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("reason");
        QTest::newRow("setup trickles one byte at a time") << QByteArray("slow setup") << int(UpdateOutcome::DownloadFailed)
                                                            << "下载超时";
        QTest::newRow("setup server falls silent") << QByteArray("stalled setup") << int(UpdateOutcome::DownloadFailed)
                                                   << "没有传来数据";
        QTest::newRow("setup over its cap") << QByteArray("big setup") << int(UpdateOutcome::DownloadFailed) << "文件超过2 KB";
        QTest::newRow("information file over 64 KB") << QByteArray("big info") << int(UpdateOutcome::InfoMissing)
                                                     << "文件超过64 KB";
        QTest::newRow("information file trickles") << QByteArray("slow info") << int(UpdateOutcome::InfoMissing) << "下载超时";
    }
    void downloadsAreBounded()
    {
        QFETCH(QByteArray, what);
        QFETCH(int, outcome);
        QFETCH(QString, reason);
        const QByteArray bigSetup = kSetup + QByteArray(4096, '#');
        const QByteArray setup = what == "big setup" ? bigSetup : kSetup;
        QByteArray info = infoFile(26, "files/setup-26.run", setup);
        HttpServer server;
        HttpServer::Route infoRoute{info};
        if (what == "big info")
            infoRoute.body = info + QByteArray(70 * 1024, ';');
        if (what == "slow info")
            infoRoute.pauseMs = 100;
        server.route("/update.ini", infoRoute);
        HttpServer::Route setupRoute{setup};
        if (what == "slow setup")
            setupRoute.pauseMs = 100;
        if (what == "stalled setup")
            setupRoute.stall = true;
        server.route("/files/setup-26.run", setupRoute);
        QVERIFY(server.startAndWait());
        QTemporaryDir program;
        writeConfig(program.path(), server.url("/update.ini"));
        TestServices ui;
        UpdateLimits limits = fastLimits();
        limits.stallMs = 1000;
        limits.infoDeadlineMs = 2000;
        limits.setupDeadlineMs = 2000;
        limits.maxSetupBytes = 2048;
        QElapsedTimer t;
        t.start();
        const UpdateResult r = RunOnlineUpdate(nullptr, program.path(), QString(), 25, limits);
        QVERIFY(t.elapsed() < 10000);
        QCOMPARE(int(r.outcome), outcome);
        const QString text = ui.lastText();
        QVERIFY2(text.contains(reason), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("取消")) && !text.contains(QStringLiteral("cancel"), Qt::CaseInsensitive),
                 qPrintable(text));
        QCOMPARE(QDir(UpdateFolder(program.path())).entryList(QDir::Files), QStringList());
    }

    // A large setup goes to disk as it arrives: memory does not grow with its size.
    void largeSetupIsStreamed()
    {
        const qint64 size = 96 * kBlock;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        const QByteArray b = block();
        for (qint64 n = 0; n < size; n += kBlock)
            hash.addData(b);
        HttpServer server;
        server.serve("/update.ini", "[Update]\nVersion=26\nDate=2019-05-20\nUrl=big.run\nSha256=" + hash.result().toHex() + "\n");
        HttpServer::Route big;
        big.generated = size;
        server.route("/big.run", big);
        QVERIFY(server.startAndWait());
        QTemporaryDir program;
        writeConfig(program.path(), server.url("/update.ini"));
        TestServices ui;
        const qint64 before = residentBytes();
        qint64 peak = before;
        QTimer sample;
        QObject::connect(&sample, &QTimer::timeout, [&] { peak = qMax(peak, residentBytes()); });
        sample.start(5);
        const UpdateResult r = RunOnlineUpdate(nullptr, program.path(), QString(), 25, fastLimits());
        sample.stop();
        // The file is no program, so it does not start; it arrived whole and checked.
        QCOMPARE(int(r.outcome), int(UpdateOutcome::SetupFailed));
        QCOMPARE(QFileInfo(r.setupFile).size(), size);
        QVERIFY2(peak - before < 32 * kBlock, qPrintable(QStringLiteral("grew by %1 MB").arg((peak - before) / kBlock)));
    }

    void addressFromConfig()
    {
        QTemporaryDir program;
        QCOMPARE(UpdateInfoAddress(program.path()).toString(), QString::fromLatin1(kDefaultUpdateInfoUrl));
        writeConfig(program.path(), QStringLiteral("http://127.0.0.1:8080/u.ini"));
        QCOMPARE(UpdateInfoAddress(program.path()).toString(), QStringLiteral("http://127.0.0.1:8080/u.ini"));
    }
};

QTEST_GUILESS_MAIN(TstOnlineUpdate)
#include "tst_onlineupdate.moc"
