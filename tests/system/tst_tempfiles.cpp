// The program's own temporary files: a backup, a restore and a compaction
// killed half-way leave files of their own names only, and the next start
// removes exactly those.
#include "core/database.h"
#include "system/dbmaintenance.h"
#include "core/startup.h"
#include "core/tempfiles.h"
#include "tests/support/files.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {
// The child: runs one maintenance command over and over until it is killed.
int runChild(const QString& op, const QString& dbFile, const QString& argument)
{
    if (op == QLatin1String("settings")) {
        // config.ini written as the SMS settings write it, under QSettings' lock file.
        QSettings ini(argument, QSettings::IniFormat);
        for (int i = 0;; ++i) {
            ini.setValue(QStringLiteral("Other/SM_WebType"), i % 3);
            ini.sync();
        }
    }
    Database db(QStringLiteral("child"));
    QString error;
    if (!db.open(dbFile, &error))
        return 2;
    for (;;) {
        if (op == QLatin1String("backup"))
            BackupDatabase(db, argument);
        else if (op == QLatin1String("restore"))
            RestoreDatabase(db, argument);
        else
            CompactDataFile(db);
    }
}

QStringList ourFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.qivtmp*")}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}
}

class TstTempFiles : public QObject {
    Q_OBJECT
private slots:
    void namesAreNoBackupsAndNoDatabases()
    {
        const QString name = TemporaryNameFor(QStringLiteral("/x/2019-04-30_data.bak"), QStringLiteral("backup"));
        QVERIFY(name.endsWith(QStringLiteral(".qivtmp")));
        QVERIFY(!name.endsWith(QStringLiteral(".bak"), Qt::CaseInsensitive));
        QVERIFY(!name.endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive));
    }

    void startRemovesOnlyTheProgramsOwnFiles()
    {
        QTemporaryDir program;
        QTemporaryDir elsewhere;
        QVERIFY(QDir(program.path()).mkdir(QStringLiteral("自动备份数据")));
        const QString p = program.path() + QLatin1Char('/');
        const QString e = elsewhere.path() + QLatin1Char('/');
        // A file written in one of the program's folders, cut off before its rename.
        QStringList written;
        for (const char* folder : ProgramFolders()) {
            QVERIFY(QDir(program.path()).mkpath(QString::fromUtf8(folder)));
            written << p + QString::fromUtf8(folder) + QStringLiteral("/ss_sale1.fr3.0badf00d.qivtmp");
        }
        const QStringList ours = written + QStringList{p + QStringLiteral("qivdata18.0.mdb.restore.qivtmp"),
                               p + QStringLiteral("qivdata18.0.mdb.restore.qivtmp-wal"),
                               p + QStringLiteral("qivdata18.0.mdb.compact.qivtmp"),
                               p + QStringLiteral("自动备份数据/2019-04-30_data.bak.backup.qivtmp"),
                               p + QStringLiteral("restore.tmp"),
                               p + QStringLiteral("temp.mdb"),
                               p + QStringLiteral("temp.mdb-journal"),
                               e + QStringLiteral("x.bak.backup.qivtmp"),
                               e + QStringLiteral("x.bak.backup.qivtmp-journal")};
        const QStringList kept{p + QStringLiteral("Print/ss_sale1.fr3"), p + QStringLiteral("qivdata18.0.mdb"),     p + QStringLiteral("bak"),
                               p + QStringLiteral("notes.tmp"),           p + QStringLiteral("自动备份数据/2019-04-29_data.bak"),
                               e + QStringLiteral("x.bak"),               e + QStringLiteral("x.bak.new"),
                               e + QStringLiteral("other.qivtmp")};
        for (const QString& f : ours + kept)
            writeFile(f, "x");
        RememberTemporaryFile(program.path(), e + QStringLiteral("x.bak.backup.qivtmp"));
        // A list entry that is not one of our names is never removed.
        RememberTemporaryFile(program.path(), e + QStringLiteral("x.bak"));

        const QStringList removed = RemoveLeftoverTemporaryFiles(program.path());
        for (const QString& f : ours)
            QVERIFY2(!QFile::exists(f), qPrintable(f));
        for (const QString& f : kept)
            QVERIFY2(QFile::exists(f), qPrintable(f));
        QCOMPARE(removed.size(), ours.size());
        QVERIFY(ourFiles(program.path()).isEmpty());
    }

    // The list of temporary files outside the program folder is a file anyone
    // with the folder could edit: an entry that is no whole absolute path
    // (relative, with "..", a drive name, a control character) is no file
    // the program wrote, and the start removes nothing for it.
    void listEntriesThatAreNoWholePathsRemoveNothing_data()
    {
        QTest::addColumn<QString>("entry");   // as the list holds it; "<e>" is the folder elsewhere
        QTest::addColumn<QString>("file");    // the file such an entry would reach, relative to <e>
        QTest::newRow("parent folder") << QStringLiteral("../x.bak.backup.qivtmp") << QStringLiteral("x.bak.backup.qivtmp");
        QTest::newRow("relative path") << QStringLiteral("a/b.bak.backup.qivtmp") << QStringLiteral("cwd/a/b.bak.backup.qivtmp");
        QTest::newRow("relative name") << QStringLiteral("c.bak.backup.qivtmp") << QStringLiteral("cwd/c.bak.backup.qivtmp");
        QTest::newRow("drive name") << QStringLiteral("C:\\d.bak.backup.qivtmp") << QStringLiteral("cwd/C:\\d.bak.backup.qivtmp");
        QTest::newRow("dot-dot inside") << QStringLiteral("<e>/cwd/../f.bak.backup.qivtmp") << QStringLiteral("f.bak.backup.qivtmp");
        QTest::newRow("dot inside") << QStringLiteral("<e>/./g.bak.backup.qivtmp") << QStringLiteral("g.bak.backup.qivtmp");
        QTest::newRow("control character") << QStringLiteral("<e>/h.bak\x01.backup.qivtmp") << QStringLiteral("h.bak\x01.backup.qivtmp");
        QTest::newRow("NUL") << QStringLiteral("<e>/i.bak.backup.qivtmp") + QChar(0) + QStringLiteral(".qivtmp")
                             << QStringLiteral("i.bak.backup.qivtmp");
        QTest::newRow("not ours") << QStringLiteral("/etc/passwd") << QStringLiteral("passwd");
    }
    void listEntriesThatAreNoWholePathsRemoveNothing()
    {
        QFETCH(QString, entry);
        QFETCH(QString, file);
        QTemporaryDir program;
        QTemporaryDir elsewhere;
        const QString e = elsewhere.path();
        QVERIFY(QDir(e).mkpath(QStringLiteral("cwd/a")));
        const QString target = e + QLatin1Char('/') + file;
        writeFile(target, "x");
        entry.replace(QStringLiteral("<e>"), e);
        writeFile(program.path() + QStringLiteral("/temporary-files.qivtmp.list"), entry.toUtf8() + '\n');
        const QString cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(e + QStringLiteral("/cwd")));
        const QStringList removed = RemoveLeftoverTemporaryFiles(program.path());
        QVERIFY(QDir::setCurrent(cwd));
        QVERIFY2(QFile::exists(target), qPrintable(target));
        QVERIFY2(removed.isEmpty(), qPrintable(removed.join(QLatin1Char(' '))));
        // The list itself is gone, read once.
        QVERIFY(!QFile::exists(program.path() + QStringLiteral("/temporary-files.qivtmp.list")));
    }

    void killedCommandLeavesNothingAfterTheNextStart_data()
    {
        QTest::addColumn<QString>("op");
        QTest::newRow("backup") << QStringLiteral("backup");
        QTest::newRow("restore") << QStringLiteral("restore");
        QTest::newRow("compact") << QStringLiteral("compact");
    }
    void killedCommandLeavesNothingAfterTheNextStart()
    {
        QFETCH(QString, op);
        TestDb t;
        QVERIFY(t.ok());
        {
            // Enough rows that each copy takes a while.
            Transaction tr(t.db());
            const QString filler(400, QChar(u'费'));
            for (int i = 1; i <= 20000; ++i)
                t.db().exec(QStringLiteral("insert into ss_saledetail(saledetailid,saleid,name,remark)values(?,?,?,?)"),
                            {i, i, QStringLiteral("学费"), filler});
            tr.commit();
        }
        const QString backups = t.dir() + QStringLiteral("/chosen folder");
        QVERIFY(QDir().mkdir(backups));
        const QString target = backups + QStringLiteral("/2019-04-30_data.bak");
        QVERIFY(BackupDatabase(t.db(), target).ok);
        const QString watched = op == QLatin1String("backup") ? backups : t.dir();
        const QStringList before = QDir(watched).entryList(QDir::Files);

        // The child is killed the moment a file of ours appears; a run that
        // happens to end between two copies is tried again.
        QStringList left;
        for (int attempt = 0; attempt < 10 && left.isEmpty(); ++attempt) {
            QProcess child;
            QFileSystemWatcher watcher({watched});
            connect(&watcher, &QFileSystemWatcher::directoryChanged, &child, [&] {
                if (!ourFiles(watched).isEmpty() && child.processId() > 0)
                    ::kill(pid_t(child.processId()), SIGKILL);
            });
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), op, t.file(), target});
            QVERIFY(child.waitForStarted());
            QTRY_COMPARE_WITH_TIMEOUT(child.state(), QProcess::NotRunning, 60000);
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            left = ourFiles(watched);
        }
        QVERIFY2(!left.isEmpty(), "the child was never caught in the middle of its work");

        RemoveLeftoverTemporaryFiles(t.dir());
        QVERIFY(ourFiles(watched).isEmpty());
        QVERIFY(ourFiles(t.dir()).isEmpty());
        QStringList after = QDir(watched).entryList(QDir::Files);
        after.removeAll(QStringLiteral("qivdata18.0.mdb-wal"));
        after.removeAll(QStringLiteral("qivdata18.0.mdb-shm"));
        QStringList expected = before;
        expected.removeAll(QStringLiteral("qivdata18.0.mdb-wal"));
        expected.removeAll(QStringLiteral("qivdata18.0.mdb-shm"));
        QCOMPARE(after, expected);
        QVERIFY(CheckDatabaseFile(target));
        QCOMPARE(t.db().scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from ss_saledetail")).toInt(), 20000);
    }

    // QSettings writes config.ini under a lock file of its own: a run killed
    // while it writes leaves "config.ini.lock", which the next start removes.
    // A lock that a running writer holds, and a link of that name, stay.
    void killedSettingsWriteLeavesNoLockAfterTheNextStart()
    {
        TestDb t;
        QVERIFY(t.ok());
        const QString ini = t.dir() + QStringLiteral("/config.ini");
        const QString lock = ini + QStringLiteral(".lock");
        bool caught = false;
        for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
            QProcess child;
            QFileSystemWatcher watcher({t.dir()});
            connect(&watcher, &QFileSystemWatcher::directoryChanged, &child, [&] {
                if (QFile::exists(lock) && child.processId() > 0)
                    ::kill(pid_t(child.processId()), SIGKILL);
            });
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QStringLiteral("settings"), t.file(), ini});
            QVERIFY(child.waitForStarted());
            QTRY_COMPARE_WITH_TIMEOUT(child.state(), QProcess::NotRunning, 60000);
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            caught = QFile::exists(lock);
        }
        QVERIFY2(caught, "the child was never killed while it wrote config.ini");

        QVERIFY(RemoveLeftoverTemporaryFiles(t.dir()).contains(lock));
        QVERIFY(!QFile::exists(lock));
        // Killed between making the lock file and writing who holds it.
        writeFile(lock, QByteArray());
        QVERIFY(RemoveLeftoverTemporaryFiles(t.dir()).contains(lock));
        QVERIFY(!QFile::exists(lock));

        // A writer holds the lock right now: it stays.
        {
            QLockFile held(lock);
            QVERIFY(held.tryLock(0));
            QVERIFY(!RemoveLeftoverTemporaryFiles(t.dir()).contains(lock));
            QVERIFY(QFile::exists(lock));
        }
        // A link of that name is no lock of the program's: it and what it leads to stay.
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("target"));
        writeFile(target, "not a lock");
        QVERIFY(QFile::link(target, lock));
        QVERIFY(!RemoveLeftoverTemporaryFiles(t.dir()).contains(lock));
        QVERIFY(QFileInfo(lock).isSymLink());
        QCOMPARE(readAll(target), QByteArray("not a lock"));
    }

    // A run killed while QSettings wrote config.ini can leave the file it
    // wrote through ("config.ini." and six random letters, which QSaveFile
    // names when it puts the new content in place) beside it: the next start
    // removes it. Only such plain files of the user's go: a link, a folder, a
    // file with another name elsewhere (a hard link) and files of other names stay.
    void killedSettingsWriteLeavesNoFileAfterTheNextStart()
    {
        TestDb t;
        QVERIFY(t.ok());
        const QString ini = t.dir() + QStringLiteral("/config.ini");
        writeFile(ini, "[Other]\nSM_WebType=0\n");
        // The leftover under a name of Qt's own making, as the kill leaves it.
        QTemporaryFile left(ini + QStringLiteral(".XXXXXX"));
        left.setAutoRemove(false);
        QVERIFY(left.open());
        left.write("[Other]\nSM_WebType=1\n");
        left.close();
        const QString leftover = left.fileName();
        QVERIFY2(QRegularExpression(QStringLiteral("/config\\.ini\\.[A-Za-z]{6}$")).match(leftover).hasMatch(), qPrintable(leftover));

        // Beside it, names alike that are not the program's to remove.
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.filePath(QStringLiteral("outside.ini"));
        writeFile(outside, "outside");
        const QString link = ini + QStringLiteral(".LnkAbc");
        QVERIFY(QFile::link(outside, link));
        const QString hardLinked = ini + QStringLiteral(".HrdAbc");
        QCOMPARE(::link(QFile::encodeName(outside).constData(), QFile::encodeName(hardLinked).constData()), 0);
        const QString folder = ini + QStringLiteral(".FldAbc");
        QVERIFY(QDir().mkdir(folder));
        const QStringList otherNames{ini + QStringLiteral(".bak"), ini + QStringLiteral(".123456"), ini + QStringLiteral(".AbCdEfG"),
                                     t.dir() + QStringLiteral("/Config.ini.AbCdEf"), ini + QStringLiteral("AbCdEf")};
        for (const QString& f : otherNames)
            writeFile(f, "keep");

        const QStringList removed = RemoveLeftoverTemporaryFiles(t.dir());
        QCOMPARE(removed, QStringList{leftover});
        QVERIFY(!QFile::exists(leftover));
        QCOMPARE(readAll(ini), QByteArray("[Other]\nSM_WebType=0\n"));
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo(hardLinked).isFile());
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(readAll(outside), QByteArray("outside"));
        for (const QString& f : otherNames)
            QCOMPARE(readAll(f), QByteArray("keep"));
    }
};

int main(int argc, char** argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    }
    QCoreApplication app(argc, argv);
    TstTempFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tempfiles.moc"
