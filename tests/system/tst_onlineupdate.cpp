#include "system/onlineupdate.h"
#include "tests/support/testservices.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {
// A small HTTP server on 127.0.0.1 serving fixed answers by path; every other
// path gets 404.
class HttpServer : public QThread {
public:
    void serve(const QByteArray& path, const QByteArray& body)
    {
        QMutexLocker l(&m_mutex);
        m_routes.insert(path, body);
    }
    quint16 port() const { return m_port; }
    QString url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path)); }
    bool startAndWait()
    {
        start();
        for (int i = 0; i < 200 && !m_port; ++i)
            QThread::msleep(10);
        return m_port != 0;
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
        if (!server.listen(QHostAddress::LocalHost, 0))
            return;
        m_port = server.serverPort();
        while (!m_stop) {
            if (!server.waitForNewConnection(50))
                continue;
            QTcpSocket* c = server.nextPendingConnection();
            QByteArray request;
            while (!request.contains("\r\n\r\n") && c->waitForReadyRead(2000))
                request += c->readAll();
            const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
            const QByteArray path = first.size() > 1 ? first.at(1) : QByteArray();
            QByteArray body;
            bool found;
            {
                QMutexLocker l(&m_mutex);
                found = m_routes.contains(path);
                body = m_routes.value(path);
            }
            QByteArray answer = found ? QByteArray("HTTP/1.1 200 OK\r\n") : QByteArray("HTTP/1.1 404 Not Found\r\n");
            if (!found)
                body = "not found";
            answer += "Content-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(body.size())
                + "\r\nConnection: close\r\n\r\n" + body;
            c->write(answer);
            while (c->bytesToWrite() > 0 && c->waitForBytesWritten(2000)) {
            }
            c->disconnectFromHost();
            if (c->state() != QAbstractSocket::UnconnectedState)
                c->waitForDisconnected(1000);
            delete c;
        }
    }

private:
    QMutex m_mutex;
    QMap<QByteArray, QByteArray> m_routes;
    std::atomic<quint16> m_port{0};
    std::atomic<bool> m_stop{false};
};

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
        const QByteArray setup("#!/bin/sh\necho new version\n");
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
        const QByteArray setup("#!/bin/sh\necho new version\n");
        HttpServer server;
        server.serve("/update.ini", infoFile(version, "files/setup-26.run", setup));
        server.serve("/page.html", "<html><body>Update</body></html>");
        if (!setupServed.isEmpty())
            server.serve("/files/setup-26.run", setupServed);
        QVERIFY(server.startAndWait());
        QTemporaryDir program;
        QTemporaryDir downloads;
        writeConfig(program.path(), server.url(infoPath.constData()));
        TestServices ui;
        ui.answers = {answer};

        const UpdateResult r = RunOnlineUpdate(nullptr, program.path(), downloads.path(), 25, 5000);
        QCOMPARE(int(r.outcome), outcome);
        QVERIFY(!ui.messages.isEmpty());
        QVERIFY2(ui.messages.last().text.startsWith(message), qPrintable(ui.messages.last().text));
        const QStringList files = QDir(downloads.path()).entryList(QDir::Files);
        if (r.outcome == UpdateOutcome::Started) {
            QCOMPARE(ui.messages.size(), 1);
            const QString file = downloads.path() + QStringLiteral("/setup-26.run");
            QCOMPARE(ui.opened, QStringList{file});
            QCOMPARE(r.setupFile, file);
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), setup);
            QVERIFY(f.permissions() & QFileDevice::ExeOwner);
        } else {
            // Nothing is run and nothing half-downloaded stays behind.
            QVERIFY(ui.opened.isEmpty());
            QCOMPARE(files, QStringList());
        }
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
