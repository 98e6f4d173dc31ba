// The one-running-copy lock: per program folder, and never blocked by a lock
// that a crashed copy left behind. The rights on the program's files: its
// user's alone, also for what an earlier run left readable.
#include "core/startup.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/schema.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// The file's permission bits (of the link itself for a symbolic link).
int modeOf(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

bool makeFile(const QString& path, int mode)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write("x") != 1)
        return false;
    f.close();
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

// A desktop's usual umask while a test lays down the files of "an earlier run".
struct UsualUmask {
    mode_t old = ::umask(022);
    ~UsualUmask() { ::umask(old); }
};
}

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

    // The build lays the delivered database down for its owner alone, whatever
    // the umask of the shell that built it.
    void deliveredDatabaseIsTheOwnersAlone()
    {
        const UsualUmask umask;
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("qivdata18.0.mdb"));
        QString error;
        QVERIFY2(CreateDeliveredDatabase(db, &error), qPrintable(error));
        QCOMPARE(QString::number(modeOf(db), 8), QStringLiteral("600"));
    }

    // A program folder of an earlier version, its data readable by every
    // account: the start (as main() runs it) leaves it to the owner alone and
    // touches nothing else.
    void startTightensWhatAnEarlierRunLeftReadable()
    {
        const UsualUmask umask;
        QTemporaryDir dir, outside;
        const QString p = dir.path() + QLatin1Char('/');
        const QString db = p + QStringLiteral("qivdata18.0.mdb");
        QString error;
        QVERIFY2(CreateDeliveredDatabase(db, &error), qPrintable(error));
        QVERIFY(QDir().mkpath(p + QStringLiteral("自动备份数据")));
        QVERIFY(QDir().mkpath(p + QStringLiteral("ErrorLog")));
        QVERIFY(QDir().mkpath(p + QStringLiteral("PrintOut")));
        QVERIFY(QDir().mkpath(p + QStringLiteral("Print")));
        const QString linked = outside.filePath(QStringLiteral("elsewhere.bak"));
        QVERIFY(makeFile(linked, 0644));
        QVERIFY(QFile::link(linked, p + QStringLiteral("自动备份数据/link.bak")));
        const QList<QPair<QString, int>> before{
            {db, 0644},
            {db + QStringLiteral("-wal"), 0644},
            {db + QStringLiteral("-shm"), 0664},
            {p + QStringLiteral("自动备份数据/2019-04-30_data.bak"), 0644},
            {p + QStringLiteral("自动备份数据/old.bak"), 0444},
            {p + QStringLiteral("ErrorLog/2019-04-30.txt"), 0666},
            {p + QStringLiteral("PrintOut/job-0001.pdf"), 0644},
            {p + QStringLiteral("导出数据.xlsx"), 0644},
            {p + QStringLiteral("导出数据3.csv"), 0644},
            {p + QStringLiteral("InDataError.txt"), 0644},
            {p + QStringLiteral("notes.txt"), 0644},
            {p + QStringLiteral("Print/ss_sale1.fr3"), 0644}};
        for (const auto& [file, mode] : before)
            if (file != db)
                QVERIFY2(makeFile(file, mode), qPrintable(file));
        QCOMPARE(::chmod(QFile::encodeName(db).constData(), 0644), 0);
        for (const char* folder : {"自动备份数据", "ErrorLog", "PrintOut", "Print"})
            QCOMPARE(::chmod(QFile::encodeName(p + QString::fromUtf8(folder)).constData(), 0755), 0);

        RestrictNewFilesToOwner();
        TightenProgramFiles(dir.path(), db);

        const QList<QPair<QString, int>> after{
            {db, 0600},
            {db + QStringLiteral("-wal"), 0600},
            {db + QStringLiteral("-shm"), 0600},
            {p + QStringLiteral("自动备份数据"), 0700},
            {p + QStringLiteral("自动备份数据/2019-04-30_data.bak"), 0600},
            {p + QStringLiteral("自动备份数据/old.bak"), 0400},   // read-only stays read-only
            {p + QStringLiteral("ErrorLog"), 0700},
            {p + QStringLiteral("ErrorLog/2019-04-30.txt"), 0600},
            {p + QStringLiteral("PrintOut"), 0700},
            {p + QStringLiteral("PrintOut/job-0001.pdf"), 0600},
            {p + QStringLiteral("导出数据.xlsx"), 0600},
            {p + QStringLiteral("导出数据3.csv"), 0600},
            {p + QStringLiteral("InDataError.txt"), 0600},
            // Not the program's data: as they were.
            {p + QStringLiteral("notes.txt"), 0644},
            {p + QStringLiteral("Print"), 0755},
            {p + QStringLiteral("Print/ss_sale1.fr3"), 0644},
            {linked, 0644}};
        for (const auto& [file, mode] : after)
            QVERIFY2(modeOf(file) == mode, qPrintable(QStringLiteral("%1: %2, expected %3")
                                                          .arg(file, QString::number(modeOf(file), 8), QString::number(mode, 8))));
    }

    // What the program creates once it has started has no rights for the
    // group or others: the lock, the error log and its folder, the database's
    // write-ahead log.
    void newFilesAreTheOwnersAlone()
    {
        const UsualUmask umask;
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("qivdata18.0.mdb"));
        QString error;
        QVERIFY2(CreateDeliveredDatabase(db, &error), qPrintable(error));
        RestrictNewFilesToOwner();
        TightenProgramFiles(dir.path(), db);
        auto lock = TakeInstanceLock(dir.path());
        QVERIFY(lock && lock->isLocked());
        WriteErrorLog(dir.path(), QStringLiteral("x"));
        {
            Database d(QStringLiteral("rights"));
            QVERIFY2(d.open(db, &error), qPrintable(error));
            d.exec(QStringLiteral("update xt_userinfo set remark='x'"));
            QVERIFY(QFile::exists(db + QStringLiteral("-wal")));
            for (const QString& f : {InstanceLockFile(dir.path()), ErrorLogFile(dir.path()), db + QStringLiteral("-wal"),
                                     db + QStringLiteral("-shm")})
                QVERIFY2((modeOf(f) & 077) == 0, qPrintable(f + QLatin1Char(' ') + QString::number(modeOf(f), 8)));
            QCOMPARE(QString::number(modeOf(dir.filePath(QStringLiteral("ErrorLog"))), 8), QStringLiteral("700"));
            d.close();
        }
    }
};

QTEST_GUILESS_MAIN(TstStartup)
#include "tst_startup.moc"
