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
        // The server answers after a pause, one hour ahead.
        TestTimeServer server(TestTimeServer::Reply::Good, 1500);
        QVERIFY(server.startAndWait());
        QTemporaryDir program;
        writeFile(program.filePath(QStringLiteral("config.ini")), "[Other]\nTimeServer=127.0.0.1:" + QByteArray::number(server.port()) + "\n");
        AppPath = program.path();
        CreateSharedPopups();
        TestServices ui;

        // While the command waits, the GUI thread keeps handling its events.
        int ticks = 0;
        bool popupSeen = false;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] {
            ++ticks;
            popupSeen = popupSeen || (AppWaitPopup && AppWaitPopup->isVisible());
        });
        tick.start(50);
        SyncStandardTimeCommand(nullptr);
        tick.stop();
        server.wait();

        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QVERIFY(popupSeen);
        QVERIFY(!AppWaitPopup->isVisible());
        QCOMPARE(AppWaitPopup->textLabel->text(), HintPopup::defaultText());
        QCOMPARE(ui.lastText(), QStringLiteral("同步成功！"));
        QCOMPARE(set.size(), 1);
        QVERIFY(qAbs(set.first() - 3600 * 1000) < 3000);
        DestroySharedPopups();
        SetSystemClockSetter({});
        AppPath.clear();
    }
};

QTEST_MAIN(TstTimeSyncCommand)
#include "tst_timesynccommand.moc"
