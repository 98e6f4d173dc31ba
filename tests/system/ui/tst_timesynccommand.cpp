// 同步标准时间 while the time server takes its time: the wait popup shows and
// the window keeps working (the server is asked off the GUI thread); the
// answer then sets the clock and the result is shown.
#include "core/globals.h"
#include "system/timesync.h"
#include "core/ui/popups.h"
#include "system/ui/systemcommands.h"
#include "tests/support/testservices.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>
#include <QtTest>

#include <atomic>

namespace {
// A time server on 127.0.0.1, one hour ahead, that answers after a pause (or never).
class SlowServer : public QThread {
public:
    SlowServer(int pauseMs, bool answer) : m_pause(pauseMs), m_answer(answer) {}
    quint16 port() const { return m_port; }
    bool waitReady()
    {
        for (int i = 0; i < 200 && !m_ready; ++i)
            QThread::msleep(10);
        return m_ready;
    }

protected:
    void run() override
    {
        QUdpSocket s;
        if (!s.bind(QHostAddress::LocalHost, 0))
            return;
        m_port = s.localPort();
        m_ready = true;
        if (!s.waitForReadyRead(5000))
            return;
        QByteArray req(int(s.pendingDatagramSize()), '\0');
        QHostAddress from;
        quint16 fromPort = 0;
        s.readDatagram(req.data(), req.size(), &from, &fromPort);
        if (!m_answer)
            return;
        QThread::msleep(m_pause);
        QByteArray r(48, '\0');
        const qint64 ms = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
        const quint64 stamp = (quint64(quint32(ms / 1000 + 2208988800LL)) << 32) | ((quint64(ms % 1000) << 32) / 1000);
        r[0] = char((4 << 3) | 4);
        r[1] = char(2);
        r.replace(24, 8, req.mid(40, 8));
        qToBigEndian<quint64>(stamp, r.data() + 32);
        qToBigEndian<quint64>(stamp, r.data() + 40);
        s.writeDatagram(r, from, fromPort);
    }

private:
    int m_pause;
    bool m_answer;
    std::atomic<quint16> m_port{0};
    std::atomic<bool> m_ready{false};
};
}  // namespace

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
        SlowServer server(1500, true);
        server.start();
        QVERIFY(server.waitReady());
        QTemporaryDir program;
        QFile config(program.filePath(QStringLiteral("config.ini")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[Other]\nTimeServer=127.0.0.1:" + QByteArray::number(server.port()) + "\n");
        config.close();
        AppPath = program.path();
        CreateSharedPopups();
        TestServices ui;

        // While the command waits, the GUI thread keeps handling its events.
        int ticks = 0;
        bool popupSeen = false;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] {
            ++ticks;
            popupSeen = popupSeen || (Form_XT_MyHint && Form_XT_MyHint->isVisible());
        });
        tick.start(50);
        SyncStandardTimeCommand(nullptr);
        tick.stop();
        server.wait();

        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QVERIFY(popupSeen);
        QVERIFY(!Form_XT_MyHint->isVisible());
        QCOMPARE(Form_XT_MyHint->textLabel->text(), HintPopup::defaultText());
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
