// The online-update command: once the downloaded setup runs, the window that
// started it closes so that the setup can replace the program; an update
// that does not start leaves the window open.
#include "core/globals.h"
#include "system/onlineupdate.h"
#include "system/ui/systemcommands.h"
#include "tests/support/files.h"
#include "tests/support/testservices.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

namespace {
const QByteArray kSetup("#!/bin/sh\necho started > \"$(dirname \"$0\")/setup-ran.txt\"\n");

// Answers each GET on 127.0.0.1 from the event loop: the information file
// (naming version `version`) and the setup.
class UpdateServer : public QTcpServer {
public:
    int version = 26;
    UpdateServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* c = nextPendingConnection();
            connect(c, &QTcpSocket::readyRead, c, [this, c] {
                const QByteArray request = c->readAll();
                QByteArray body = "not found";
                QByteArray status = "404 Not Found";
                if (request.startsWith("GET /update.ini ")) {
                    body = "[Update]\nVersion=" + QByteArray::number(version) + "\nDate=2019-05-20\nUrl=setup-26.run\nSha256="
                        + QCryptographicHash::hash(kSetup, QCryptographicHash::Sha256).toHex() + "\n";
                    status = "200 OK";
                } else if (request.startsWith("GET /setup-26.run ")) {
                    body = kSetup;
                    status = "200 OK";
                }
                c->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size())
                         + "\r\nConnection: close\r\n\r\n" + body);
                c->disconnectFromHost();
            });
            connect(c, &QTcpSocket::disconnected, c, &QObject::deleteLater);
        });
    }
};
}  // namespace

class TstUpdateCommand : public QObject {
    Q_OBJECT
private slots:
    void windowClosesOnceTheSetupRuns_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("setup started") << 26 << int(MsgYes) << true;
        QTest::newRow("declined") << 26 << int(MsgNo) << false;
        QTest::newRow("no newer version") << 25 << int(MsgYes) << false;
    }
    void windowClosesOnceTheSetupRuns()
    {
        QFETCH(int, version);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        UpdateServer server;
        server.version = version;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QTemporaryDir program;
        writeFile(program.filePath(QStringLiteral("config.ini")), "[Other]\nUpdateInfoUrl=http://127.0.0.1:" + QByteArray::number(server.serverPort()) + "/update.ini\n");
        AppPath = program.path();
        TestServices ui;
        ui.answers = {answer};
        QWidget window;
        window.show();
        OnlineUpdateCommand(&window);
        if (closes) {
            QTRY_VERIFY(!window.isVisible());
            QTRY_VERIFY(QFile::exists(UpdateFolder(program.path()) + QStringLiteral("/setup-ran.txt")));
        } else {
            QCoreApplication::processEvents();
            QVERIFY(window.isVisible());
            QVERIFY(!QFile::exists(UpdateFolder(program.path()) + QStringLiteral("/setup-ran.txt")));
        }
        AppPath.clear();
    }
};

QTEST_MAIN(TstUpdateCommand)
#include "tst_updatecommand.moc"
