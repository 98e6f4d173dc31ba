// The one-running-copy lock: per program folder, and never blocked by a lock
// that a crashed copy left behind. The rights on the program's files: its
// user's alone, also for what an earlier run left readable.
#include "core/startup.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/schema.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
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

struct Tightened {
    QString entry;   // inside the program folder
    bool folder;
    int before;
    int after;
};

// What an earlier run may have left readable, and what the start leaves of it.
QList<Tightened> tightenedEntries()
{
    QList<Tightened> rows{
        {QStringLiteral("qivdata18.0.mdb"), false, 0644, 0600},
        {QStringLiteral("qivdata18.0.mdb-wal"), false, 0644, 0600},
        {QStringLiteral("qivdata18.0.mdb-shm"), false, 0664, 0600},
        {QStringLiteral("qivdata18.0.mdb-journal"), false, 0644, 0600},
        {QStringLiteral("config.ini"), false, 0644, 0600},
        {QStringLiteral("导出数据.xlsx"), false, 0644, 0600},
        {QStringLiteral("导出数据3.csv"), false, 0644, 0600},
        {QStringLiteral("InDataSuccess.txt"), false, 0644, 0600},
        {QStringLiteral("InDataError.txt"), false, 0666, 0600},
        {QStringLiteral("自动备份数据/old.bak"), false, 0444, 0400},   // read-only stays read-only
        {QStringLiteral("Print/ss_sale1.fr3"), false, 0644, 0600},
        {QStringLiteral("Print/ss_sale7.fr3"), false, 0444, 0400},
        {QStringLiteral("Print_bak/Sample.fr3"), false, 0644, 0600},
        {QStringLiteral("Template/学员资料导入模板.xlsx"), false, 0644, 0600},
        {QStringLiteral("自动备份数据/2019-04-30_data.bak"), false, 0644, 0600},
        {QStringLiteral("ErrorLog/2019-04-30.txt"), false, 0666, 0600},
        {QStringLiteral("PrintOut/job-0001.pdf"), false, 0644, 0600},
        {QStringLiteral("Update/setup-26.run"), false, 0755, 0700},
        // Not the program's data: as they were.
        {QStringLiteral("notes.txt"), false, 0644, 0644},
        {QStringLiteral("Other"), true, 0755, 0755},
    };
    for (const char* name : ProgramFolders())
        rows.append({QString::fromUtf8(name), true, 0755, 0700});
    return rows;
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
    // account: the start (as main() runs it) leaves each file and folder the
    // program lays down or writes to the owner alone and touches nothing else.
    // One row per kind of file or folder: where it lies, whether a folder, its
    // mode before the start and after it.
    void startTightensWhatAnEarlierRunLeftReadable_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        for (const Tightened& t : tightenedEntries())
            QTest::newRow(qPrintable(t.entry)) << t.entry << t.folder << t.before << t.after;
    }
    void startTightensWhatAnEarlierRunLeftReadable()
    {
        QFETCH(QString, entry);
        QFETCH(bool, folder);
        QFETCH(int, before);
        QFETCH(int, after);
        const UsualUmask umask;
        QTemporaryDir dir;
        const QString p = dir.path() + QLatin1Char('/');
        const QString db = p + QStringLiteral("qivdata18.0.mdb");
        QString error;
        QVERIFY2(CreateDeliveredDatabase(db, &error), qPrintable(error));
        QCOMPARE(::chmod(QFile::encodeName(db).constData(), 0644), 0);
        const QString path = p + entry;
        const QString parent = QFileInfo(path).absolutePath();
        QVERIFY(QDir().mkpath(parent));
        if (parent != dir.path())
            QCOMPARE(::chmod(QFile::encodeName(parent).constData(), 0755), 0);
        if (folder) {
            QVERIFY(QDir().mkpath(path));
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(before)), 0);
        } else if (entry != QLatin1String("qivdata18.0.mdb")) {
            QVERIFY2(makeFile(path, before), qPrintable(path));
        }

        RestrictNewFilesToOwner();
        TightenProgramFiles(dir.path(), db);

        QVERIFY2(modeOf(path) == after, qPrintable(QStringLiteral("%1: %2, expected %3")
                                                        .arg(entry, QString::number(modeOf(path), 8), QString::number(after, 8))));
        QCOMPARE(QString::number(modeOf(db), 8), QStringLiteral("600"));
    }

    // Every folder the program lays down or writes has its rows above.
    void everyProgramFolderHasItsRows()
    {
        QStringList folders, files;
        for (const Tightened& t : tightenedEntries())
            (t.folder ? folders : files) << t.entry;
        for (const char* name : ProgramFolders()) {
            const QString folder = QString::fromUtf8(name);
            QVERIFY2(folders.contains(folder), qPrintable(folder));
            QVERIFY2(std::any_of(files.cbegin(), files.cend(),
                                 [&](const QString& f) { return f.startsWith(folder + QLatin1Char('/')); }),
                     qPrintable(folder));
        }
    }

    // A symbolic link inside a program folder is not followed: what it points
    // to outside keeps its rights, and so does the link itself. One row per
    // program folder that is itself a link to a folder outside, left alone
    // with what it holds.
    void linksInProgramFoldersAreNotFollowed_data()
    {
        QTest::addColumn<QString>("linkedProgramFolder");
        for (const char* name : ProgramFolders())
            QTest::newRow(name) << QString::fromUtf8(name);
    }
    void linksInProgramFoldersAreNotFollowed()
    {
        QFETCH(QString, linkedProgramFolder);
        const UsualUmask umask;
        QTemporaryDir dir, outside;
        const QString p = dir.path() + QLatin1Char('/');
        const QString db = p + QStringLiteral("qivdata18.0.mdb");
        QString error;
        QVERIFY2(CreateDeliveredDatabase(db, &error), qPrintable(error));
        const QString linkedFolder = outside.filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkpath(linkedFolder));
        QCOMPARE(::chmod(QFile::encodeName(linkedFolder).constData(), 0755), 0);
        const QString inLinkedFolder = linkedFolder + QStringLiteral("/held.fr3");
        QVERIFY(makeFile(inLinkedFolder, 0644));
        QStringList outsideFiles{inLinkedFolder};
        for (const char* name : ProgramFolders()) {
            const QString folder = p + QString::fromUtf8(name);
            if (QString::fromUtf8(name) == linkedProgramFolder) {
                QVERIFY(QFile::link(linkedFolder, folder));
                continue;
            }
            QVERIFY(QDir().mkpath(folder));
            const QString linked = outside.filePath(QString::fromUtf8(name) + QStringLiteral(".txt"));
            QVERIFY(makeFile(linked, 0644));
            QVERIFY(QFile::link(linked, folder + QStringLiteral("/link.fr3")));
            outsideFiles << linked;
        }
        const QString linkedIni = outside.filePath(QStringLiteral("config.ini"));
        QVERIFY(makeFile(linkedIni, 0644));
        QVERIFY(QFile::link(linkedIni, p + QStringLiteral("config.ini")));
        outsideFiles << linkedIni;

        RestrictNewFilesToOwner();
        TightenProgramFiles(dir.path(), db);

        for (const QString& f : outsideFiles)
            QVERIFY2(modeOf(f) == 0644, qPrintable(f));
        QCOMPARE(QString::number(modeOf(linkedFolder), 8), QStringLiteral("755"));
    }

    // A file of the program's that is a hard link to a file outside the
    // program folder: the start never changes the rights in place, which would
    // change the file outside. A program file gets an owner-only copy of its
    // own under its name (the same bytes and time); the database, never
    // copied, is left as it is. The file outside keeps its rights and bytes.
    void hardLinkedFilesAreNotChangedInPlace_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("a daily copy") << QStringLiteral("自动备份数据/2019-04-30_data.bak") << true;
        QTest::newRow("a print style") << QStringLiteral("Print/ss_sale1.fr3") << true;
        QTest::newRow("the error log") << QStringLiteral("ErrorLog/2019-04-30.txt") << true;
        QTest::newRow("config.ini") << QStringLiteral("config.ini") << true;
        QTest::newRow("an export") << QStringLiteral("导出数据.xlsx") << true;
        QTest::newRow("the database") << QStringLiteral("qivdata18.0.mdb") << false;
        QTest::newRow("its write-ahead log") << QStringLiteral("qivdata18.0.mdb-wal") << false;
    }
    void hardLinkedFilesAreNotChangedInPlace()
    {
        QFETCH(QString, entry);
        QFETCH(bool, replaced);
        const UsualUmask umask;
        QTemporaryDir dir, outside;
        const QString db = dir.filePath(QStringLiteral("qivdata18.0.mdb"));
        for (const char* name : ProgramFolders())
            QVERIFY(QDir().mkpath(dir.filePath(QString::fromUtf8(name))));
        const QString file = dir.filePath(entry);
        const QString held = outside.filePath(QStringLiteral("held"));
        QVERIFY(makeFile(held, 0644));
        const QByteArray bytes = entry.startsWith(QLatin1String("qivdata")) ? QByteArray("x") : QByteArray(200000, 'b');
        {
            QFile f(held);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(bytes), bytes.size());
        }
        QVERIFY(QFileInfo(file).absoluteDir().exists());
        QCOMPARE(::link(QFile::encodeName(held).constData(), QFile::encodeName(file).constData()), 0);
        QFileInfo before(held);

        RestrictNewFilesToOwner();
        TightenProgramFiles(dir.path(), db);

        QCOMPARE(QString::number(modeOf(held), 8), QStringLiteral("644"));
        QFile outsideFile(held);
        QVERIFY(outsideFile.open(QIODevice::ReadOnly));
        QCOMPARE(outsideFile.readAll(), bytes);
        struct stat a, b;
        QCOMPARE(::stat(QFile::encodeName(held).constData(), &a), 0);
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &b), 0);
        if (!replaced) {
            QCOMPARE(a.st_ino, b.st_ino);
            QCOMPARE(int(a.st_nlink), 2);
            return;
        }
        QVERIFY(a.st_ino != b.st_ino);
        QCOMPARE(int(a.st_nlink), 1);
        QCOMPARE(int(b.st_nlink), 1);
        QCOMPARE(QString::number(modeOf(file), 8), QStringLiteral("600"));
        QFile inside(file);
        QVERIFY(inside.open(QIODevice::ReadOnly));
        QCOMPARE(inside.readAll(), bytes);
        QCOMPARE(QFileInfo(file).lastModified(), before.lastModified());
        // No temporary file of the copy stays.
        QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList({QStringLiteral("*.qivtmp")}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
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
