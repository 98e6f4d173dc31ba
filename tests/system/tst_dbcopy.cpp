/*
 * Tests the daily database copy. DailyCopy writes a dated file into the 自动备份数据 folder only when
 * that folder exists, and replaces that day's file on a later call. SnapshotDatabase keeps an
 * earlier copy when writing fails. inspect opens each copy as a database of its own to check it.
 */
#include "core/database.h"
#include "core/globals.h"
#include "core/tempfiles.h"
#include "system/dbcopy.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>

namespace {
// -1 and false stand for values that were not read, as when the copy fails to open.
struct CopyCheck {
    bool ok = false;
    QString quickCheck;
    int staff = -1;
    int marker = -1;
};

CopyCheck inspect(const QString& file)
{
    CopyCheck r;
    // A separate Database under its own name, so the check never goes through the test's open
    // database.
    Database copy(QStringLiteral("copycheck"));
    if (!copy.open(file))
        return r;
    try {
        // quick_check returns the single row "ok" for a sound file.
        r.quickCheck = copy.scalar(QStringLiteral("PRAGMA quick_check")).toString();
        r.staff = copy.scalar(QStringLiteral("select count(*) from aa_staff")).toInt();
        r.marker = copy.scalar(QStringLiteral("select count(*) from aa_unit where name like 'copy%'")).toInt();
        r.ok = copy.tableExists(QStringLiteral("ss_sale")) && copy.tableExists(QStringLiteral("sm_sms"));
    } catch (const DbError& e) {
        qWarning("the copy cannot be read: %s", qPrintable(e.message()));
        r.ok = false;
    }
    copy.close();
    return r;
}
}

class TstDbCopy : public QObject {
    Q_OBJECT
private slots:
    void dailyCopyIsAValidDatabase()
    {
        TestDb t;
        QVERIFY(t.ok());
        QVERIFY(QDir(t.dir()).mkdir(QStringLiteral("自动备份数据")));
        t.db().exec(QStringLiteral("insert into aa_unit(unitid,name)values(1,'copy1')"));

        const QString target = DailyCopyFile(t.dir(), QDate(2019, 4, 30));
        QCOMPARE(target, t.dir() + QStringLiteral("/自动备份数据/2019-04-30_data.bak"));
        QVERIFY(DailyCopy(t.db(), t.dir(), QDate(2019, 4, 30)));
        CopyCheck c = inspect(target);
        QVERIFY(c.ok);
        QCOMPARE(c.quickCheck, QStringLiteral("ok"));
        QCOMPARE(c.staff, 1);
        QCOMPARE(c.marker, 1);
        // No -wal file lies beside the copy: the snapshot stands as one file.
        QVERIFY(!QFile::exists(target + QStringLiteral("-wal")));

        // A later exit on the same day replaces that day's copy.
        t.db().exec(QStringLiteral("insert into aa_unit(unitid,name)values(2,'copy2')"));
        QVERIFY(DailyCopy(t.db(), t.dir(), QDate(2019, 4, 30)));
        c = inspect(target);
        QCOMPARE(c.marker, 2);
        // Still one file: the second call replaced the first instead of adding another.
        QCOMPARE(QDir(t.dir() + QStringLiteral("/自动备份数据")).entryList(QDir::Files), QStringList{QStringLiteral("2019-04-30_data.bak")});
        // The live database is untouched and still usable.
        QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from aa_unit where name like 'copy%'")).toInt(), 2);
    }

    void missingFolderIsSilent()
    {
        TestDb t;
        QVERIFY(t.ok());
        // Without the folder the copy fails quietly, and the folder is not created.
        QVERIFY(!DailyCopy(t.db(), t.dir(), QDate(2019, 4, 30)));
        QVERIFY(!QDir(t.dir() + QStringLiteral("/自动备份数据")).exists());
    }

    void failedSnapshotKeepsTheOldCopy()
    {
        TestDb t;
        QVERIFY(t.ok());
        QVERIFY(QDir(t.dir()).mkdir(QStringLiteral("自动备份数据")));
        const QString target = DailyCopyFile(t.dir(), QDate(2019, 4, 30));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old copy");
        old.close();
        // The temporary name is taken by a folder: the snapshot cannot be written.
        QVERIFY(QDir().mkdir(TemporaryNameFor(target, QStringLiteral("backup"))));
        QString error;
        QVERIFY(!SnapshotDatabase(t.db(), target, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old copy"));
    }
};

QTEST_GUILESS_MAIN(TstDbCopy)
#include "tst_dbcopy.moc"
