// The online-update command: once the downloaded setup runs, the window that
// started it closes so that the setup can replace the program; an update
// that does not start leaves the window open. The download shows its progress
// and can be cancelled.
#include "core/globals.h"
#include "system/onlineupdate.h"
#include "system/ui/systemcommands.h"
#include "tests/support/files.h"
#include "tests/support/httpserver.h"
#include "tests/support/testservices.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

namespace {
const QByteArray kSetup("#!/bin/sh\necho started > \"$(dirname \"$0\")/setup-ran.txt\"\n");

// The information file naming version `version`, its setup setup-26.run beside it.
QByteArray updateInfo(int version)
{
    return "[Update]\nVersion=" + QByteArray::number(version) + "\nDate=2019-05-20\nUrl=setup-26.run\nSha256="
        + QCryptographicHash::hash(kSetup, QCryptographicHash::Sha256).toHex() + "\n";
}

// Around the command: the server with the information file of a version and
// the setup's answer, a program folder whose config.ini points there, the
// answers to the messages and a window on screen.
struct UpdateScene {
    TestHttpServer server;
    QTemporaryDir program;
    TestServices ui;
    QWidget window;

    bool start(int version, const TestHttpServer::Route& setup)
    {
        server.serve("/update.ini", updateInfo(version));
        server.route("/setup-26.run", setup);
        if (!server.startAndWait())
            return false;
        writeFile(program.filePath(QStringLiteral("config.ini")),
                  "[Other]\nUpdateInfoUrl=" + server.url("/update.ini").toUtf8() + "\n");
        AppPath = program.path();
        window.show();
        return true;
    }
    ~UpdateScene() { AppPath.clear(); }
    QString inUpdateFolder(const char* name) const { return UpdateFolder(program.path()) + QLatin1Char('/') + QLatin1String(name); }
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
        UpdateScene s;
        QVERIFY(s.start(version, TestHttpServer::Route{kSetup}));
        s.ui.answers = {answer};
        OnlineUpdateCommand(&s.window);
        if (closes) {
            QTRY_VERIFY(!s.window.isVisible());
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(s.inUpdateFolder("setup-ran.txt")), 60000);   // a process of its own
        } else {
            QCoreApplication::processEvents();
            QVERIFY(s.window.isVisible());
            QVERIFY(!QFile::exists(s.inUpdateFolder("setup-ran.txt")));
        }
    }

    // While the setup downloads, a popup over the program shows how much has
    // arrived of how much; 取消 (or Esc) stops the download and deletes what
    // had arrived, the window stays open and nothing more is said.
    void downloadShowsItsProgressAndCancels_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("取消") << false;
        QTest::newRow("Esc") << true;
    }
    void downloadShowsItsProgressAndCancels()
    {
        QFETCH(bool, escape);
        TestHttpServer::Route slow;
        slow.generated = 64 * TestHttpServer::kBlock;
        slow.pauseMs = 200;   // the first block, then a byte at a time: only 取消 ends it
        UpdateScene s;
        QVERIFY(s.start(26, slow));
        const QString part = s.inUpdateFolder("setup-26.run.part");

        // Once some of the setup has arrived, the popup is read and cancelled.
        QString shown;
        bool modal = false;
        bool partWhileArriving = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            QDialog* popup = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("UpdateDownloadPopup") && w->isVisible())
                    popup = qobject_cast<QDialog*>(w);
            if (!popup || !shown.isEmpty())
                return;
            const QString text = popup->findChild<QLabel*>(QStringLiteral("DownloadText"))->text();
            if (!text.contains(QStringLiteral(" / ")) || text.startsWith(QStringLiteral("已下载 0.0 MB")))
                return;
            shown = text;
            modal = QApplication::activeModalWidget() == popup;
            partWhileArriving = QFile::exists(part);
            if (escape)
                QTest::keyClick(popup, Qt::Key_Escape);
            else
                popup->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
        });
        poll.start(20);
        OnlineUpdateCommand(&s.window);
        poll.stop();

        QVERIFY2(shown.startsWith(QStringLiteral("已下载 ")) && shown.contains(QStringLiteral(" / 64.0 MB（")), qPrintable(shown));
        QVERIFY(modal);
        QVERIFY(partWhileArriving);
        // The cancel ended it: no stall, no failed check, nothing else said.
        QCOMPARE(s.ui.messages.size(), 1);   // the question alone
        QVERIFY(s.window.isVisible());
        QCOMPARE(QDir(UpdateFolder(s.program.path())).entryList(QDir::Files), QStringList());
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(w->objectName() != QLatin1String("UpdateDownloadPopup"));
    }
};

QTEST_MAIN(TstUpdateCommand)
#include "tst_updatecommand.moc"
