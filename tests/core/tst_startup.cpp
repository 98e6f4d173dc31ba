// The one-running-copy lock: per program folder, and never blocked by a lock
// that a crashed copy left behind.
#include "core/startup.h"

#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

class TstStartup : public QObject {
    Q_OBJECT
private slots:
    void oneCopyPerFolder()
    {
        QTemporaryDir a, b;
        auto first = TakeInstanceLock(a.path());
        QVERIFY(first && first->isLocked());
        QVERIFY(!TakeInstanceLock(a.path()));          // a second copy in the same folder
        auto other = TakeInstanceLock(b.path());       // a copy in another folder runs
        QVERIFY(other && other->isLocked());
        first.reset();
        QVERIFY(TakeInstanceLock(a.path()));           // free again once the first has ended
    }

    void staleLocksNeverBlock_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Left by a copy whose process has ended: its number, name and machine.
        QTest::newRow("ended process") << QByteArray("2147483000\nfeereceipts\n") + QSysInfo::machineHostName().toUtf8() + "\n";
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("unreadable") << QByteArray("\xff\xfe garbage");
    }
    void staleLocksNeverBlock()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QFile f(InstanceLockFile(dir.path()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        auto lock = TakeInstanceLock(dir.path());
        QVERIFY(lock && lock->isLocked());
    }

    void lockLivesInTheProgramFolder()
    {
        QTemporaryDir dir;
        auto lock = TakeInstanceLock(dir.path());
        QVERIFY(lock);
        QVERIFY(QFile::exists(InstanceLockFile(dir.path())));
        QVERIFY(InstanceLockFile(dir.path()).startsWith(dir.path()));
    }
};

QTEST_GUILESS_MAIN(TstStartup)
#include "tst_startup.moc"
