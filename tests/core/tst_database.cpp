/*
 * Qt tests for the Database wrapper over SQLite. They cover opening and refusing files, the
 * per-table key counter in xt_tablekey, transactions and after-commit callbacks, the statement
 * cache and value binding, and errors raised as DbError. Most tests take a database from TestDb
 * and work on its Database. Others build files in a QTemporaryDir with CreateDeliveredDatabase or
 * raw bytes, call Database::open directly, and then check the error text and that the file bytes
 * are unchanged. ImmutablePath sets the Linux immutable flag and SmallDisk mounts a size-limited
 * tmpfs; the tests using them skip when that is not permitted.
 */
#include "core/database.h"
#include "core/globals.h"
#include "core/schema.h"
#include "tests/support/testdb.h"

#include <QFile>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
// Marks a file or folder immutable, so that nobody, root included, may write
// it (as a read-only disk or a copy from a CD refuses root); unmarked on
// destruction. ok() is false where the file system has no such mark.
class ImmutablePath {
public:
    // The mark is set in the constructor, and ok() records whether it took, so the destructor
    // clears only a flag this object set.
    explicit ImmutablePath(const QString& path) : m_path(QFile::encodeName(path)) { m_ok = mark(true); }
    ~ImmutablePath()
    {
        if (m_ok)
            mark(false);
    }
    bool ok() const { return m_ok; }

private:
    // Reads the inode flags, toggles only FS_IMMUTABLE_FL and writes them back, so other
    // attributes are kept. O_NONBLOCK keeps the open from blocking on a special file.
    bool mark(bool on)
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        // done stays false if either ioctl fails, and the descriptor is closed on both paths
        // before returning.
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }
    // Held in the file system's encoding, as the POSIX calls need it.
    QByteArray m_path;
    bool m_ok = false;
};

// A small file system of its own (tmpfs), mounted on a temporary folder for
// one test and unmounted after it. ok() is false where mounting is not allowed.
class SmallDisk {
public:
    // The size option caps the tmpfs at the given number of bytes, so a test can fill it. Mounting
    // usually needs privilege, which is why ok() exists.
    explicit SmallDisk(qint64 bytes)
    {
        const QByteArray target = QFile::encodeName(m_dir.path());
        const QByteArray options = "size=" + QByteArray::number(bytes);
        // m_dir is built before this body runs, so its folder exists to mount on. An invalid
        // temporary folder short-circuits before mount is tried.
        m_ok = m_dir.isValid() && ::mount("tmpfs", target.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        // MNT_DETACH detaches at once even if a file there is still open. Members are destroyed
        // after the destructor body, so the unmount happens before m_dir removes the folder.
        if (m_ok)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    bool ok() const { return m_ok; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

// A missing or unreadable file yields an empty array, which is then compared against a snapshot
// taken earlier.
QByteArray fileBytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}   // namespace
#include <sqlite3.h>

class TstDatabase : public QObject {
    Q_OBJECT
private slots:
    // What waits for the commit runs at once outside a transaction, after
    // the commit inside one, and never when it rolls back.
    void afterCommit()
    {
        TestDb t;
        QVERIFY(t.ok());
        Database& db = t.db();
        QStringList ran;
        // Outside a transaction the callback runs inside afterCommit itself, so the next QCOMPARE
        // already sees it.
        db.afterCommit([&] { ran << QStringLiteral("alone"); });
        QCOMPARE(ran, QStringList{QStringLiteral("alone")});
        {
            Transaction tr(db);
            db.afterCommit([&] { ran << QStringLiteral("first"); });
            db.afterCommit([&] { ran << QStringLiteral("second"); });
            // Callbacks queued inside the transaction have not run yet; only the 'alone' entry is
            // present.
            QCOMPARE(ran.size(), 1);
            tr.commit();
        }
        // After the commit they run in the order they were queued.
        QCOMPARE(ran.join(QLatin1Char(',')), QStringLiteral("alone,first,second"));
        {
            Transaction tr(db);
            // The Transaction leaves scope without commit, so it rolls back and the queued
            // callback is dropped. The empty commit that follows shows it was not carried over to
            // a later transaction.
            db.afterCommit([&] { ran << QStringLiteral("rolled back"); });
        }
        {
            Transaction tr(db);
            tr.commit();
        }
        QCOMPARE(ran.join(QLatin1Char(',')), QStringLiteral("alone,first,second"));
    }

    void missingFileIsNotCreated()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/qivdata18.0.mdb");
        Database db(QStringLiteral("t1"));
        QString error;
        // open must fail instead of creating an empty database, as the exists check below
        // confirms.
        QVERIFY(!db.open(file, &error));
        QVERIFY(error.contains(QStringLiteral("不存在")));
        QVERIFY(!QFile::exists(file));
    }

    void notADatabaseIsRefused()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/qivdata18.0.mdb");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 4096 bytes of 'x' carry no SQLite header, so open fails. The size check shows that
            // nothing was written to the file.
            f.write(QByteArray(4096, 'x'));
        }
        Database db(QStringLiteral("t2"));
        QString error;
        QVERIFY(!db.open(file, &error));
        QVERIFY(error.contains(QStringLiteral("无法打开")));
        QCOMPARE(QFileInfo(file).size(), qint64(4096));
    }

    void foreignFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        // SQLite treats a zero-length file as an empty database, so this row checks that such a
        // file is refused as foreign too.
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("text") << QByteArray("hello, not a database\n");
    }
    void foreignFilesAreRefused()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/qivdata18.0.mdb");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        Database db(QStringLiteral("t3"));
        QString error;
        QVERIFY(!db.open(file, &error));
        QVERIFY(error.contains(QStringLiteral("无法打开")));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }

    void folderWithUnusualCharacters()
    {
        QTemporaryDir dir;
        // The folder name holds blanks, '#', '%20', '?' and non-ASCII text, characters that have
        // special meaning in a file: URI or need encoding. The database must still open at exactly
        // this path.
        const QString folder = dir.path() + QStringLiteral("/收费 #1 %20?");
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/qivdata18.0.mdb");
        QString error;
        QVERIFY2(CreateDeliveredDatabase(file, &error), qPrintable(error));
        Database db(QStringLiteral("t4"));
        QVERIFY2(db.open(file, &error), qPrintable(error));
        // The delivered operator admin is read back, which shows the intended file was opened.
        QCOMPARE(db.scalar(QStringLiteral("select name from aa_staff")).toString(), QStringLiteral("admin"));
        // The folder still holds a single .mdb, so no second file was created under an altered
        // name.
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*.mdb")}, QDir::Files), QStringList{QStringLiteral("qivdata18.0.mdb")});
    }

    void openDatabaseReportsAMissingFile()
    {
        QTemporaryDir dir;
        // OpenDatabase takes no path, so the test sets the global ConnectionString first and
        // inspects the global AppDb afterwards.
        ConnectionString = dir.path() + QStringLiteral("/qivdata18.0.mdb");
        // Unlike Database::open, which reports through a bool and an error string, OpenDatabase
        // throws DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, OpenDatabase());
        QVERIFY(!QFile::exists(ConnectionString));
        QVERIFY(!AppDb->isOpen());
    }

    void firstKeyCreatesItsCounter()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        Transaction tr(db);
        // The first key for a table with no counter row is 1, and the row is created inside the
        // same transaction.
        QCOMPARE(db.NextTableKey(QStringLiteral("aa_unit")), 1);
        QCOMPARE(db.NextTableKey(QStringLiteral("aa_unit")), 2);
        tr.commit();
        // After the commit the counter row holds the last key handed out, 2.
        QCOMPARE(db.scalar(QStringLiteral("select maxkey from xt_tablekey where tablename='aa_unit'")).toInt(), 2);
        // The delivered operator's counter goes on after its key.
        Transaction tr2(db);
        // tr2 is never committed, so this key is rolled back when the slot ends.
        QCOMPARE(db.NextTableKey(QStringLiteral("aa_staff")), 2);
    }

    void nullCounterCountsAsZero()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        // Inserted outside any transaction, so the row is committed before keys are taken.
        db.exec(QStringLiteral("insert into xt_tablekey(tablename,maxkey) values('aa_unit',null)"));
        Transaction tr(db);
        // A NULL maxkey counts as 0, so the first key is 0 + 1 = 1.
        QCOMPARE(db.NextTableKey(QStringLiteral("aa_unit")), 1);
        QCOMPARE(db.NextTableKey(QStringLiteral("aa_unit")), 2);
        tr.commit();
        // The existing row is updated in place, and no second row is added.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from xt_tablekey where tablename='aa_unit'")).toInt(), 1);
    }

    // The last key the program can hand out is handed out; past it the
    // counter gives none and stays as it was.
    void counterStopsAtTheLargestKey_data()
    {
        QTest::addColumn<QString>("counter");
        QTest::addColumn<int>("next");   // 0: no key
        // With the counter at 2147483646 the next key is 2147483647, INT_MAX. It is still handed
        // out and equals LargestTableKey.
        QTest::newRow("one short of the end") << QStringLiteral("2147483646") << 2147483647;
        QTest::newRow("at the end") << QStringLiteral("2147483647") << 0;
        QTest::newRow("past the end") << QStringLiteral("2147483648") << 0;
        // Counters at SQLite's 64-bit maximum, or stored as a real, must throw rather than wrap or
        // truncate into a small key.
        QTest::newRow("largest integer") << QStringLiteral("9223372036854775807") << 0;
        QTest::newRow("real past the end") << QStringLiteral("1e19") << 0;
    }
    void counterStopsAtTheLargestKey()
    {
        QFETCH(QString, counter);
        QFETCH(int, next);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        // The counter text is spliced in as an SQL literal, so 1e19 is stored as REAL and the
        // others as INTEGER.
        db.exec(QStringLiteral("insert into xt_tablekey(tablename,maxkey) values('ss_sale',") + counter + QLatin1Char(')'));
        // quote() shows both the value and its storage class, so the comparison after a failure
        // catches a change to either.
        const QString before = db.scalar(QStringLiteral("select quote(maxkey) from xt_tablekey where tablename='ss_sale'")).toString();
        Transaction tr(db);
        if (next) {
            QCOMPARE(db.NextTableKey(QStringLiteral("ss_sale")), next);
            // Ties the one row that reaches the end to the declared LargestTableKey.
            QCOMPARE(qint64(next), LargestTableKey);
        } else {
            // The transaction is never committed; the counter must already be unchanged at this
            // point, before the rollback.
            QVERIFY_THROWS_EXCEPTION(DbError, db.NextTableKey(QStringLiteral("ss_sale")));
            QCOMPARE(db.scalar(QStringLiteral("select quote(maxkey) from xt_tablekey where tablename='ss_sale'")).toString(), before);
        }
    }

    // Several keys taken at once: the first of them is returned, the counter
    // stands on the last, and a single key goes on from there; also for a
    // table without a counter yet and one whose counter is NULL.
    void severalKeysAtOnce_data()
    {
        QTest::addColumn<QString>("counter");   // the row inserted first ("" none)
        QTest::addColumn<int>("first");
        QTest::newRow("no counter") << QString() << 1;
        QTest::newRow("null counter") << QStringLiteral("insert into xt_tablekey(tablename,maxkey) values('aa_unit',null)") << 1;
        // With the counter at 41, the three keys are 42, 43 and 44, the counter stands on 44, and
        // the next single key is 45, which is first + 3.
        QTest::newRow("counter at 41") << QStringLiteral("insert into xt_tablekey(tablename,maxkey) values('aa_unit',41)") << 42;
    }

    void severalKeysAtOnce()
    {
        QFETCH(QString, counter);
        QFETCH(int, first);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        if (!counter.isEmpty())
            db.exec(counter);
        Transaction tr(db);
        // NextTableKeys reserves a block of keys and returns the first of them.
        QCOMPARE(db.NextTableKeys(QStringLiteral("aa_unit"), 3), first);
        QCOMPARE(db.NextTableKey(QStringLiteral("aa_unit")), first + 3);
        tr.commit();
        QCOMPARE(db.scalar(QStringLiteral("select maxkey from xt_tablekey where tablename='aa_unit'")).toInt(), first + 3);
        // One row holds the counter, whether it started absent, NULL or at a value.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from xt_tablekey where tablename='aa_unit'")).toInt(), 1);
    }

    void keyNeedsATransaction()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        // Outside a transaction the key request is refused with DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, t.db().NextTableKey(QStringLiteral("aa_unit")));
    }

    void rolledBackKeyIsGivenBack()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        {
            Transaction tr(db);
            // The Transaction is destroyed without commit at the closing brace, which rolls back
            // the counter row it created.
            QCOMPARE(db.NextTableKey(QStringLiteral("ss_sale")), 1);
        }
        QVERIFY(!db.inTransaction());
        // No counter row remains, so scalar returns an invalid QVariant.
        QVERIFY(!db.scalar(QStringLiteral("select maxkey from xt_tablekey where tablename='ss_sale'")).isValid());
        Transaction tr(db);
        // After the rollback, key 1 is handed out again.
        QCOMPARE(db.NextTableKey(QStringLiteral("ss_sale")), 1);
    }

    void keysAreDistinctAcrossConnections()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database other(QStringLiteral("other"));
        // A second connection on the same file, under its own connection name, uses the same
        // counter row.
        QVERIFY(other.open(t.file()));
        QList<int> keys;
        for (int i = 0; i < 5; ++i) {
            // The connections alternate and each commits after one key, yet the keys must run 1 to
            // 10 with no repeat.
            for (Database* db : {&t.db(), &other}) {
                Transaction tr(*db);
                keys << db->NextTableKey(QStringLiteral("xt_log"));
                tr.commit();
            }
        }
        QCOMPARE(keys, QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        // While one connection holds a write transaction the other cannot start one.
        Transaction hold(t.db());
        // Cuts the wait on the held lock to 50 ms, so begin fails quickly instead of waiting.
        other.exec(QStringLiteral("PRAGMA busy_timeout=50"));
        // The throw shows that begin takes the write lock when it starts, not at the first write.
        QVERIFY_THROWS_EXCEPTION(DbError, other.begin());
    }

    // Values bind and read back as through Qt's driver: a null text is NULL,
    // an empty one is '', a NULL reads as a valid null variant, no row as an
    // invalid one.
    void cachedStatementsBindLikeQt_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("quoted");
        // A null QString must bind as NULL and an empty one as '', the distinction Qt's SQLite
        // driver keeps.
        QTest::newRow("null text") << QVariant(QString()) << "NULL";
        QTest::newRow("empty text") << QVariant(QStringLiteral("")) << "''";
        // quote doubles the single quote, and the Chinese text must come back unchanged.
        QTest::newRow("text") << QVariant(QStringLiteral("张'三")) << "'张''三'";
        QTest::newRow("int") << QVariant(7) << "7";
        // A bool binds as the integer 1.
        QTest::newRow("bool") << QVariant(true) << "1";
        QTest::newRow("long") << QVariant(qint64(1) << 40) << "1099511627776";
        QTest::newRow("double") << QVariant(2.5) << "2.5";
        // A null QDate and an invalid QVariant both bind as NULL.
        QTest::newRow("null date") << QVariant(QDate()) << "NULL";
        QTest::newRow("invalid") << QVariant() << "NULL";
    }
    void cachedStatementsBindLikeQt()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, quoted);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        QCOMPARE(db.scalar(QStringLiteral("select quote(?)"), {value}).toString(), quoted);
        // A QSqlQuery on the ShareConn connection gives the reference results from Qt's own driver
        // for the same value.
        QSqlQuery viaQt(QSqlDatabase::database(QStringLiteral("ShareConn")));   // the connection of AppDb
        QVERIFY(viaQt.prepare(QStringLiteral("select quote(?), ?")));
        viaQt.bindValue(0, value);
        viaQt.bindValue(1, value);
        QVERIFY(viaQt.exec() && viaQt.next());
        QCOMPARE(viaQt.value(0).toString(), quoted);
        // Column 1 reads back the bound value itself, so its null state, type and text can be
        // compared with Qt's.
        const QVariantList cached = db.firstRow(QStringLiteral("select quote(?), ?"), {value, value});
        QCOMPARE(cached.size(), 2);
        QVERIFY(cached.at(1).isValid());
        QCOMPARE(cached.at(1).isNull(), viaQt.value(1).isNull());
        QCOMPARE(cached.at(1).typeId(), viaQt.value(1).typeId());
        QCOMPARE(cached.at(1).toString(), viaQt.value(1).toString());
        viaQt.finish();
        // No row with unitid 2 is expected, so scalar gives an invalid QVariant and firstRow an
        // empty list, unlike a row that holds NULL.
        QVERIFY(!db.scalar(QStringLiteral("select name from aa_unit where unitid=2")).isValid());
        QVERIFY(db.firstRow(QStringLiteral("select name from aa_unit where unitid=2")).isEmpty());
    }

    // The cache keeps a bounded number of compiled statements however many
    // texts run, and a text in use can run again inside its own use.
    void statementCacheIsBounded()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        // The raw handle lets the test count live prepared statements with sqlite3_next_stmt,
        // which walks every statement on the connection.
        auto* h = static_cast<sqlite3*>(db.sqliteHandle());
        auto statements = [&] {
            int n = 0;
            for (sqlite3_stmt* s = sqlite3_next_stmt(h, nullptr); s; s = sqlite3_next_stmt(h, s))
                ++n;
            return n;
        };
        // With 1000 distinct texts, at most 140 statements may remain, so older cached statements
        // must be finalized as new ones are added.
        for (int i = 0; i < 1000; ++i)
            QCOMPARE(db.scalar(QStringLiteral("select %1").arg(i)).toInt(), i);
        QVERIFY2(statements() <= 140, qPrintable(QString::number(statements())));
        const int before = statements();
        // Repeating one text reuses its cached statement, so the count is unchanged after 50 runs.
        for (int i = 0; i < 50; ++i)
            db.scalar(QStringLiteral("select 999"));
        QCOMPARE(statements(), before);

        // outer holds the 'select ?' statement, bound and stepped. Running the same text through
        // scalar while outer is live must not rebind or reset it.
        Statement outer(db, QStringLiteral("select ?"));
        outer.bind(0, QStringLiteral("outer"));
        QVERIFY(outer.next());
        QCOMPARE(db.scalar(QStringLiteral("select ?"), {QStringLiteral("inner")}).toString(), QStringLiteral("inner"));
        // outer still reads its own bound value after the inner run.
        QCOMPARE(outer.text(0), QStringLiteral("outer"));
    }

    void statementFailuresAreErrors_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("binds");
        QTest::addColumn<int>("code");
        QTest::newRow("syntax") << "selec 1" << QVariantList() << SQLITE_ERROR;
        // These rows expect code 0 rather than an SQLite result code, but still a non-empty
        // message.
        QTest::newRow("too few values") << "select ?,?" << QVariantList{1} << 0;
        QTest::newRow("too many values") << "select ?" << QVariantList{1, 2} << 0;
        QTest::newRow("two statements") << "select 1; select 2" << QVariantList() << 0;
        // A row with staffid 1 already exists, so the insert must fail with the extended
        // primary-key code, not plain SQLITE_CONSTRAINT.
        QTest::newRow("unique") << "insert into aa_staff(staffid,name) values(1,'x')" << QVariantList() << SQLITE_CONSTRAINT_PRIMARYKEY;
    }
    void statementFailuresAreErrors()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, binds);
        QFETCH(int, code);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        try {
            t.db().exec(sql, binds);
            // Reaching this line means exec accepted the statement, which fails the row.
            QFAIL("no error");
        } catch (const DbError& e) {
            QCOMPARE(e.code(), code);
            QVERIFY(!e.message().isEmpty());
        }
        // The connection goes on working.
        QCOMPARE(t.db().scalar(QStringLiteral("select 5")).toInt(), 5);
    }
    // A database that cannot take a write is refused at opening with its
    // cause in Chinese, and the file is left as it was.
    void unwritableDatabaseIsRefusedAtOpening_data()
    {
        QTest::addColumn<bool>("readOnlyFile");
        QTest::addColumn<QString>("cause");
        QTest::newRow("read-only file") << true << "数据库文件是只读的";
        QTest::newRow("read-only folder") << false << "数据库所在的文件夹不允许写入";
    }
    void unwritableDatabaseIsRefusedAtOpening()
    {
        QFETCH(bool, readOnlyFile);
        QFETCH(QString, cause);
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/qivdata18.0.mdb");
        QVERIFY(CreateDeliveredDatabase(file));
        const QByteArray before = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // Read and execute bits only. In the folder row the execute bits keep the file reachable,
        // while creating files in the folder is denied.
        const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        const QString target = readOnlyFile ? file : dir.path();
        // The saved permissions are put back right after open, before any QVERIFY can return
        // early, so QTemporaryDir can still remove the folder.
        const auto saved = QFile::permissions(target);
        QVERIFY(QFile::setPermissions(target, readOnlyFile ? (QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther) : readOnly));
        Database db(QStringLiteral("readonly"));
        QString error;
        const bool opened = db.open(file, &error);
        QFile::setPermissions(target, saved);
        QVERIFY(!opened);
        QVERIFY2(error.contains(cause), qPrintable(error));
        // Besides the cause, the message must carry the fixed phrase that every refusal of an
        // unwritable database in these tests shares.
        QVERIFY(error.contains(QStringLiteral("未作任何改动")));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // No -wal file appears, so the refused open did not leave the file in WAL mode.
        QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
    }

    // A database on a disk with too little room left for a save is refused at
    // opening with its cause in Chinese and left as it was; with room made, it opens.
    void nearlyFullDiskIsRefusedAtOpening()
    {
        // A 4 MB tmpfs holds the delivered database plus a filler sized to leave 1 MB free.
        SmallDisk disk(4 * 1024 * 1024);
        if (!disk.ok())
            QSKIP("mounting a small file system is not allowed here");
        const QString file = disk.path() + QStringLiteral("/qivdata18.0.mdb");
        QVERIFY(CreateDeliveredDatabase(file));
        const QByteArray before = fileBytes(file);
        // Fill the disk up to 1 MB short of full: below the room a save needs.
        const QString filler = disk.path() + QStringLiteral("/filler.bin");
        {
            const qint64 room = QStorageInfo(disk.path()).bytesAvailable();
            // More than kMinimumFreeBytes must be free at first, so the refusal below is caused by
            // the filler.
            QVERIFY(room > kMinimumFreeBytes);
            QFile f(filler);
            QVERIFY(f.open(QIODevice::WriteOnly));
            const QByteArray block(64 * 1024, 'x');
            // Writes 64 KB blocks until room minus 1 MB is used, with std::min trimming the last
            // block. For example, with 3 MB free, 2 MB of filler are written in 32 blocks.
            for (qint64 left = room - 1024 * 1024; left > 0; left -= block.size())
                QVERIFY(f.write(block.constData(), std::min<qint64>(left, block.size())) > 0);
        }
        // The check depends on kMinimumFreeBytes being above the roughly 1 MB left.
        QVERIFY(QStorageInfo(disk.path()).bytesAvailable() < kMinimumFreeBytes);

        Database db(QStringLiteral("fulldisk"));
        QString error;
        QVERIFY(!db.open(file, &error));
        QVERIFY2(error.contains(QStringLiteral("数据库所在的磁盘空间已满")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("未作任何改动")), qPrintable(error));
        // The failed open leaves the Database closed, and the same object opens again further
        // down.
        QVERIFY(!db.isOpen());
        QCOMPARE(fileBytes(file), before);
        QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));

        // Removing the filler frees the space, so the same Database object can now open the file.
        QVERIFY(QFile::remove(filler));
        QVERIFY2(db.open(file, &error), qPrintable(error));
        db.close();
    }

    // A database in use (kept in WAL mode) that nobody may write, as on a
    // read-only disk: reading it would need its -wal and -shm files, yet it is
    // refused with its cause in Chinese and left exactly as it was.
    void unwritableDatabaseInUseIsRefusedUnchanged_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("cause");
        QTest::newRow("read-only file") << false << "数据库文件是只读的";
        QTest::newRow("read-only folder") << true << "数据库所在的文件夹不允许写入";
    }
    void unwritableDatabaseInUseIsRefusedUnchanged()
    {
        QFETCH(bool, folder);
        QFETCH(QString, cause);
        QTemporaryDir dir;
        const QString sub = dir.path() + QStringLiteral("/data");
        QVERIFY(QDir().mkpath(sub));
        const QString file = sub + QStringLiteral("/qivdata18.0.mdb");
        QVERIFY(CreateDeliveredDatabase(file));
        {
            Database used(QStringLiteral("used"));   // leaves the file in WAL mode
            QVERIFY(used.open(file));
            // journal_mode reads wal while this connection is open. Closing it at the brace leaves
            // only the main file, as the next check shows.
            QCOMPARE(used.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        }
        QCOMPARE(QDir(sub).entryList(QDir::Files), QStringList{QStringLiteral("qivdata18.0.mdb")});
        const QByteArray before = fileBytes(file);
        // Locks the folder or the file, depending on the row. Unlike the permission bits in the
        // earlier test, the immutable flag holds even for root.
        ImmutablePath lock(folder ? sub : file);
        if (!lock.ok())
            QSKIP("this file system cannot mark a file read-only for every user");
        Database db(QStringLiteral("readonly"));
        QString error;
        // open is attempted while the lock is set; the lock is released only when the slot
        // returns, after the checks.
        QVERIFY(!db.open(file, &error));
        QVERIFY2(error.contains(cause), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("未作任何改动")), qPrintable(error));
        QVERIFY(!db.isOpen());
        QCOMPARE(fileBytes(file), before);
        // No -wal or -shm file was left beside the database.
        QCOMPARE(QDir(sub).entryList(QDir::Files), QStringList{QStringLiteral("qivdata18.0.mdb")});
    }
};

QTEST_GUILESS_MAIN(TstDatabase)
#include "tst_database.moc"
