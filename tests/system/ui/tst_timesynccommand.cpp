// 同步标准时间 while the time server takes its time: the wait popup shows and
// the window keeps working (the server is asked off the GUI thread); the
// answer then sets the clock and the result is shown.
#include "core/globals.h"
#include "system/timesync.h"
#include "core/ui/popups.h"
#include "system/ui/systemcommands.h"
#include "tests/support/files.h"
#include "tests/support/testservices.h"
#include "tests/support/timeserver.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TstTimeSyncCommand : public QObject {
    Q_OBJECT
private slots:
    void waitPopupWhileTheServerAnswers()
    {
        QList<qint64> set;
        SetSystemClockSetter([&set](qint64 offset) {
            set.append(offset);
            return ClockSetStatus::Ok;
        });
        // The server, one hour ahead, holds its answer until the test releases it.
        TestTimeServer server(TestTimeServer::Reply::Good);
        server.holdAnswer();
        QVERIFY(server.startAndWait());
        QTemporaryDir program;
        writeFile(program.filePath(QStringLiteral("config.ini")), "[Other]\nTimeServer=127.0.0.1:" + QByteArray::number(server.port()) + "\n");
        AppPath = program.path();
        CreateSharedPopups();
        TestServices ui;

        // While the command waits for the answer, the GUI thread keeps handling
        // its events: a timer sees the popup and lets the server answer. Were the
        // thread blocked, no answer would come and the sync would fail.
        QString shownText;
        bool textFits = false;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] {
            if (!shownText.isEmpty() || !server.requestReceived() || !AppWaitPopup || !AppWaitPopup->isVisible())
                return;
            shownText = AppWaitPopup->textLabel->text();
            textFits = AppWaitPopup->textLabel->width() >= AppWaitPopup->textLabel->sizeHint().width();
            server.releaseAnswer();
        });
        tick.start(10);
        SyncStandardTimeCommand(nullptr);
        tick.stop();
        server.wait();

        QCOMPARE(shownText, QStringLiteral("正在同步标准时间，请稍候......"));
        QVERIFY(textFits);
        QVERIFY(!AppWaitPopup->isVisible());
        QCOMPARE(AppWaitPopup->textLabel->text(), HintPopup::defaultText());
        QCOMPARE(ui.lastText(), QStringLiteral("同步成功！"));
        // The server's hour (how near the offset comes is the time-sync test's).
        QCOMPARE(set.size(), 1);
        QCOMPARE(qRound(set.first() / 60000.0), 60);
        DestroySharedPopups();
        SetSystemClockSetter({});
        AppPath.clear();
    }
};

QTEST_MAIN(TstTimeSyncCommand)
#include "tst_timesynccommand.moc"
