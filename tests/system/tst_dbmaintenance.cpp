/*
 * Tests the backup, restore, compaction, repair and clearing routines, each against a throwaway
 * database that TestDb opens in its own folder. A typical test fills business tables with
 * addBusinessRows and snapshots every row with dumpRows. It then runs one maintenance call and
 * checks the MaintenanceResult's ok flag and operator message. It also checks that the rows
 * afterwards match or differ as intended, that the connection is still open, and, through
 * leftovers, that no stray file remains in the folder. Every test except the name check builds its
 * own TestDb, so no state passes between tests.
 */
#include "core/clock.h"
#include "core/database.h"
#include "system/dbmaintenance.h"
#include "core/errorlog.h"
#include "core/globals.h"
#include "core/numbering.h"
#include "core/schema.h"
#include "core/tempfiles.h"
#include "tests/support/dbfiles.h"
#include "tests/support/files.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <sqlite3.h>

namespace {
// Inserts count rows into each of aa_company, ss_sale and ss_saledetail, with ids from `from` to
// from+count-1, then writes the last id into xt_tablekey for all three tables. Example: from=51,
// count=5 adds ids 51 to 55 and writes maxkey 55. Codes are zero-padded, so i=7 gives "XY00007"
// and "SK-20190430-0007". Names carry an apostrophe and Chinese text, linkman is left null, and
// amounts are 100.5+i, so 7 gives 107.5.
void addBusinessRows(Database& db, int from, int count)
{
    // All inserts and the counter updates happen in one transaction, committed only after the last
    // statement.
    Transaction t(db);
    for (int i = from; i < from + count; ++i) {
        db.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,linkman)values(?,?,?,?)"),
                {i, QStringLiteral("XY%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("O'Brien %1").arg(i), QVariant()});
        db.exec(QStringLiteral("insert into ss_sale(saleid,billcode,companyname,billdate,totalamt)values(?,?,?,?,?)"),
                {i, QStringLiteral("SK-20190430-%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("学员%1").arg(i),
                 QStringLiteral("2019-04-30"), 100.5 + i});
        db.exec(QStringLiteral("insert into ss_saledetail(saledetailid,saleid,tablecode,name,amt)values(?,?,?,?,?)"),
                {i, i, QStringLiteral("XM0001"), QStringLiteral("学费"), 100.5 + i});
    }
    // The counter is written once per table after the loop, so it holds only the highest id
    // inserted by this call.
    for (const char* table : {"aa_company", "ss_sale", "ss_saledetail"})
        db.exec(QStringLiteral("insert or replace into xt_tablekey(tablename,maxkey)values(?,?)"),
                {QLatin1String(table), from + count - 1});
    t.commit();
}

// Lists the plain files in a folder, leaving out qivdata18.0.mdb and its SQLite -wal and -shm
// companions. What remains is whatever a test wrote or a maintenance call left behind. Subfolders
// are not listed, because of QDir::Files.
QStringList leftovers(const QString& dir)
{
    QStringList l = QDir(dir).entryList(QDir::Files);
    l.removeAll(QStringLiteral("qivdata18.0.mdb"));
    l.removeAll(QStringLiteral("qivdata18.0.mdb-wal"));
    l.removeAll(QStringLiteral("qivdata18.0.mdb-shm"));
    return l;
}
}

// Each private slot is a QtTest case. A slot whose name ends in _data supplies the table of rows
// for the slot of the same name without that suffix, which runs once per row.
class TstDbMaintenance : public QObject {
    Q_OBJECT
private slots:
    void suggestedName()
    {
        // The date is written as zero-padded year, month and day followed by "_data.bak", so 3
        // April 2019 gives "2019-04-03_data.bak".
        QCOMPARE(SuggestedBackupName(QDate(2019, 4, 3)), QStringLiteral("2019-04-03_data.bak"));
    }

    void backupThenRestoreGivesBackTheSameRows()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        addBusinessRows(t.db(), 1, 50);
        const QStringList before = dumpRows(t.db());
        // The backup is named for today by the same function the program uses, so it is the one
        // file expected to remain in the folder at the end.
        const QString bak = t.dir() + QStringLiteral("/") + SuggestedBackupName(Clock::today());
        // A file already at the target path checks that the backup overwrites it rather than
        // failing.
        writeFile(bak, "an older file of that name is replaced without a question");

        // r.message is the text for the operator, here the fixed success wording; r.error carries
        // the detail printed when the check fails.
        MaintenanceResult r = BackupDatabase(t.db(), bak);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.message, QStringLiteral("备份成功！"));
        QVERIFY(CheckDatabaseFile(bak));

        // Everything changes after the backup ...
        addBusinessRows(t.db(), 51, 5);
        // The changes cover added rows, deleted rows and an updated setting, so the final
        // comparison shows the restore undoing each kind.
        t.db().exec(QStringLiteral("delete from aa_company where companyid<10"));
        t.db().exec(QStringLiteral("update xt_accountset set cfgvalues='99' where cfgkey='rowcnt'"));
        QVERIFY(dumpRows(t.db()) != before);

        // ... and the restore brings back exactly what was saved.
        r = RestoreDatabase(t.db(), bak);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.message, QStringLiteral("恢复成功！系统将退出，请重新打开系统！"));
        // The restore keeps the same connection object usable; the later queries run through it
        // with no reopening by the test.
        QVERIFY(t.db().isOpen());
        QCOMPARE(dumpRows(t.db()), before);
        QCOMPARE(t.db().scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
        // Only the backup file is left, so the restore created no temporary copies beside the live
        // file, or removed those it did create.
        QCOMPARE(leftovers(t.dir()), QStringList{SuggestedBackupName(Clock::today())});
    }

    // A restore reads the chosen file without leaving anything beside it: a
    // backup of the program's (rollback journal), a copy of a database in
    // write-ahead-log mode with or without its log (rows only in the log are
    // restored), and a database another program has open.
    void restoreLeavesNothingBesideTheChosenFile_data()
    {
        QTest::addColumn<QString>("kind");
        // students is the expected count of aa_company rows after the restore: the 5 rows from
        // addBusinessRows, plus row 6 when that row reaches the restored data.
        QTest::addColumn<int>("students");   // in the restored data
        // The file exactly as BackupDatabase wrote it, never opened by anything else.
        QTest::newRow("backup of the program") << QStringLiteral("backup") << 5;
        // Switched to WAL by another connection and closed again with no row added, so the count
        // stays at 5.
        QTest::newRow("WAL mode, no log beside it") << QStringLiteral("wal") << 5;
        // Row 6 is only in the -wal file; the main file and its log are copied side by side as
        // y.bak and y.bak-wal, and the restore must read both to find 6 rows.
        QTest::newRow("WAL mode, copied with its log") << QStringLiteral("wal with log") << 6;
        // Row 6 sits in the log while the other connection still holds the file open during the
        // restore.
        QTest::newRow("open in another program") << QStringLiteral("open") << 6;
    }
    void restoreLeavesNothingBesideTheChosenFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, students);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        addBusinessRows(t.db(), 1, 5);
        const QString folder = t.dir() + QStringLiteral("/chosen");
        QVERIFY(QDir().mkpath(folder));
        QString chosen = folder + QStringLiteral("/x.bak");
        // The source lives in its own subfolder, so the before-and-after listing sees only the
        // source and its companions, apart from the live database files.
        QVERIFY(BackupDatabase(t.db(), chosen).ok);
        sqlite3* other = nullptr;
        // Runs one statement on the raw handle and reports only whether SQLite returned SQLITE_OK;
        // any error text is discarded.
        auto run = [&](const char* sql) { return sqlite3_exec(other, sql, nullptr, nullptr, nullptr) == SQLITE_OK; };
        if (kind != QLatin1String("backup")) {
            // Opened through the plain SQLite API rather than the program's Database class,
            // standing for another program working on the same file.
            QCOMPARE(sqlite3_open_v2(QFile::encodeName(chosen).constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
            // With automatic checkpoints off, later inserts stay in the -wal file instead of being
            // folded into the main file.
            QVERIFY(run("PRAGMA journal_mode=WAL") && run("PRAGMA wal_autocheckpoint=0"));
            if (kind != QLatin1String("wal"))
                QVERIFY(run("insert into aa_company(companyid,tablecode,name)values(6,'XY00006','后来的学员')"));
            if (kind == QLatin1String("wal with log")) {
                // Copied as it stands, the new row only in the log.
                const QString copy = folder + QStringLiteral("/y.bak");
                // The open handle still belongs to x.bak; only the copies are restored from, so
                // what happens to x.bak later does not touch y.bak.
                QVERIFY(QFile::copy(chosen, copy) && QFile::copy(chosen + QStringLiteral("-wal"), copy + QStringLiteral("-wal")));
                chosen = copy;
            }
            // Closing the last connection on a WAL database normally checkpoints it and deletes
            // its log. In the "wal" case this leaves a main file still marked as WAL with no log
            // beside it. In the "open" case the handle is kept open until after the restore.
            if (kind != QLatin1String("open")) {
                sqlite3_close(other);
                other = nullptr;
            }
        }
        // Records every entry in the folder, hidden and system ones included, with its size. A
        // created -shm or -wal file, a deleted log, or a checkpoint that changes a file's size
        // therefore all show up as a difference.
        const auto listing = [&] {
            QStringList files;
            for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                files << f.fileName() + QLatin1Char(' ') + QString::number(f.size());
            return files;
        };
        const QStringList before = listing();

        const MaintenanceResult r = RestoreDatabase(t.db(), chosen);
        QVERIFY2(r.ok, qPrintable(r.message));
        // The restore must leave the source folder exactly as it found it: no companion file
        // created, removed or resized.
        QCOMPARE(listing(), before);
        // The other connection is closed only after the folder comparison, so during the restore
        // the file really was held open elsewhere.
        if (other)
            sqlite3_close(other);
        QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from aa_company")).toInt(), students);
        // Nothing remains beside the live database; the "chosen" subfolder is not a plain file, so
        // leftovers does not list it.
        QCOMPARE(leftovers(t.dir()), QStringList());
    }

    void restoreOfABadFileChangesNothing_data()
    {
        // Five ways a chosen file can be unusable: not a database, zero bytes, a valid SQLite file
        // with unrelated tables, or a real backup that was cut short or overwritten.
        QTest::addColumn<QByteArray>("kind");
        QTest::newRow("text file") << QByteArray("text");
        QTest::newRow("empty file") << QByteArray("empty");
        QTest::newRow("foreign database") << QByteArray("foreign");
        QTest::newRow("truncated backup") << QByteArray("truncated");
        QTest::newRow("damaged backup") << QByteArray("damaged");
    }
    void restoreOfABadFileChangesNothing()
    {
        QFETCH(QByteArray, kind);
        TestDb t;
        QVERIFY(t.ok());
        // 200 rows make the backup span several pages, so halving it or overwriting everything
        // past offset 4096 damages table data while the header at the start stays intact.
        addBusinessRows(t.db(), 1, 200);
        const QString source = t.dir() + QStringLiteral("/chosen.bak");
        if (kind == "text") {
            writeFile(source, "这不是数据库，只是一个文本文件。\n");
        } else if (kind == "empty") {
            writeFile(source, QByteArray());
        } else if (kind == "foreign") {
            // A separate named Qt connection creates a well-formed database that holds only one
            // unrelated table.
            QSqlDatabase f = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreignmaker"));
            f.setDatabaseName(source);
            QVERIFY(f.open());
            QSqlQuery(f).exec(QStringLiteral("create table notes(a text)"));
            QSqlQuery(f).exec(QStringLiteral("insert into notes values('x')"));
            f.close();
            // The handle is dropped before removeDatabase, since Qt warns when a connection is
            // removed while a QSqlDatabase still refers to it.
            f = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("foreignmaker"));
        } else {
            QVERIFY(BackupDatabase(t.db(), source).ok);
            QFile f(source);
            QVERIFY(f.open(QIODevice::ReadWrite));
            if (kind == "truncated") {
                // Halving the size cuts off the later pages while the header still describes the
                // full database.
                QVERIFY(f.resize(f.size() / 2));
            } else {
                // Scribble over the pages after the first: the header still says SQLite.
                f.seek(4096);
                // Every byte from offset 4096 to the end is replaced with one repeated filler
                // byte.
                f.write(QByteArray(int(f.size() - 4096), '\x5a'));
            }
        }
        const QStringList before = dumpRows(t.db());
        // The live file's raw bytes are kept so the end of the test can show that the failed
        // restore rewrote nothing, not even one page. If the file cannot be read here, the array
        // is empty and the later comparison fails.
        const QByteArray liveBytes = [&] {
            QFile f(t.file());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        const MaintenanceResult r = RestoreDatabase(t.db(), source);
        QVERIFY(!r.ok);
        QVERIFY2(r.message.startsWith(QStringLiteral("恢复失败！")), qPrintable(r.message));
        // SQLite's own words go to the error log, never into the message.
        for (const char* english : {"database", "malformed", "file", "no such"})
            QVERIFY2(!r.message.contains(QLatin1String(english), Qt::CaseInsensitive), qPrintable(r.message));
        // The error log must hold an entry with code 10003 naming the maintenance source file,
        // whatever the kind of bad file.
        QVERIFY(errorLogText(t.dir()).contains(QStringLiteral("错误代码：10003\t错误信息：system/dbmaintenance.cpp")));
        QVERIFY(t.db().isOpen());
        QCOMPARE(dumpRows(t.db()), before);
        QFile live(t.file());
        QVERIFY(live.open(QIODevice::ReadOnly));
        // Comparing bytes, not just rows, catches a rewrite that left the same contents.
        QCOMPARE(live.readAll(), liveBytes);
        // Only the source file the test wrote is left in the folder.
        QCOMPARE(leftovers(t.dir()), QStringList{QStringLiteral("chosen.bak")});
    }

    void restoreOfAMissingFileDoesNothing()
    {
        TestDb t;
        QVERIFY(t.ok());
        const MaintenanceResult r = RestoreDatabase(t.db(), t.dir() + QStringLiteral("/nothing.bak"));
        QVERIFY(!r.ok);
        // A missing file fails with an empty message, unlike the bad-file cases whose message
        // starts with the failure wording.
        QVERIFY(r.message.isEmpty());
        QVERIFY(t.db().isOpen());
    }

    void restoreRefusesAFileThatWouldHarmTheData_data()
    {
        // Each row lists SQL statements applied to a fresh backup, plus a fragment the refusal
        // message must contain.
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("reason");
        QTest::newRow("ss_sale with other columns")
            << QStringList{QStringLiteral("drop table ss_sale"),
                           QStringLiteral("create table ss_sale(id integer primary key, billcode text, amount real)")}
            << QStringLiteral("数据表 ss_sale 缺少字段");
        QTest::newRow("trigger deleting receipt lines")
            << QStringList{QStringLiteral("create trigger wipe after insert on ss_sale begin delete from ss_saledetail; end")}
            << QStringLiteral("文件含有触发器 wipe。");
        QTest::newRow("trigger refusing log rows")
            << QStringList{QStringLiteral("create trigger nolog before insert on xt_log begin select raise(abort,'no log'); end")}
            << QStringLiteral("文件含有触发器 nolog。");
        QTest::newRow("view in place of sm_sms")
            << QStringList{QStringLiteral("create table sm_sms_keep as select * from sm_sms"), QStringLiteral("drop table sm_sms"),
                           QStringLiteral("create view sm_sms as select * from sm_sms_keep")}
            << QStringLiteral("文件含有视图 sm_sms。");
        QTest::newRow("a column the program reads missing")
            << QStringList{QStringLiteral("drop index ix_ss_saledetail_unseen"),   // as an older version's file holds no such index
                           QStringLiteral("alter table ss_saledetail drop column goodsmodal")}
            << QStringLiteral("数据表 ss_saledetail 缺少字段 goodsmodal。");
        QTest::newRow("unique index the program does not create")
            << QStringList{QStringLiteral("create unique index ux_student_name on aa_company(name)")}
            << QStringLiteral("数据表 aa_company 含有本程序不建立的唯一索引 ux_student_name（name）。");
        // A column-level UNIQUE makes SQLite build an automatic index named
        // sqlite_autoindex_aa_unit_1, and the check reports it by that name.
        QTest::newRow("unique constraint of a rebuilt table")
            << QStringList{QStringLiteral("alter table aa_unit rename to aa_unit_old"),
                           QStringLiteral("create table aa_unit(unitid integer primary key, name text collate nocase unique, namecode text collate nocase)"),
                           QStringLiteral("drop table aa_unit_old")}
            << QStringLiteral("数据表 aa_unit 含有本程序不建立的唯一索引 sqlite_autoindex_aa_unit_1（name）。");
        // Same name and column, but the replacement index is not unique.
        QTest::newRow("receipt numbers no longer unique")
            << QStringList{QStringLiteral("drop index ux_ss_sale_billcode"),
                           QStringLiteral("create index ux_ss_sale_billcode on ss_sale(billcode)")}
            << QStringLiteral("数据表 ss_sale 缺少唯一索引 ux_ss_sale_billcode（billcode）。");
        // A partial unique index with the expected name and column still counts as one the program
        // does not create, because of its WHERE clause.
        QTest::newRow("receipt numbers unique only in part")
            << QStringList{QStringLiteral("drop index ux_ss_sale_billcode"),
                           QStringLiteral("create unique index ux_ss_sale_billcode on ss_sale(billcode) where saleid<0")}
            << QStringLiteral("数据表 ss_sale 含有本程序不建立的唯一索引 ux_ss_sale_billcode（billcode）。");
        // A unique index on the same column with a different collation is also reported as
        // foreign.
        QTest::newRow("receipt numbers unique with letter case")
            << QStringList{QStringLiteral("drop index ux_ss_sale_billcode"),
                           QStringLiteral("create unique index ux_ss_sale_billcode on ss_sale(billcode collate binary)")}
            << QStringLiteral("数据表 ss_sale 含有本程序不建立的唯一索引 ux_ss_sale_billcode（billcode）。");
        // Declaring the key as "int primary key" instead of "integer primary key" makes SQLite
        // keep unitid as an ordinary column with its own key index rather than as the row id.
        QTest::newRow("key that is not the row id")
            << QStringList{QStringLiteral("alter table aa_unit rename to aa_unit_old"),
                           QStringLiteral("create table aa_unit(unitid int primary key, name text collate nocase, namecode text)"),
                           QStringLiteral("drop table aa_unit_old")}
            << QStringLiteral("数据表 aa_unit 的主键与本程序的不同。");
        // A WITHOUT ROWID table keeps its rows by the declared key, so its key differs from the
        // program's even with the same column.
        QTest::newRow("table without row id")
            << QStringList{QStringLiteral("alter table aa_remark rename to aa_remark_old"),
                           QStringLiteral("create table aa_remark(remarkid integer primary key, name text, namecode text) without rowid"),
                           QStringLiteral("drop table aa_remark_old")}
            << QStringLiteral("数据表 aa_remark 的主键与本程序的不同。");
        QTest::newRow("key where the program has none")
            << QStringList{QStringLiteral("drop table xt_userloginpwd"),
                           QStringLiteral("create table xt_userloginpwd(name text collate nocase primary key, pwd text)")}
            << QStringLiteral("数据表 xt_userloginpwd 的主键与本程序的不同。");
        // The constraint is named and spelled in mixed case, and the refusal is expected all the
        // same.
        QTest::newRow("check constraint on a column")
            << QStringList{QStringLiteral("alter table aa_unit rename to aa_unit_old"),
                           QStringLiteral("create table aa_unit(unitid integer primary key, name text collate nocase "
                                          "CONSTRAINT short Check (length(name)<2), namecode text collate nocase)"),
                           QStringLiteral("drop table aa_unit_old")}
            << QStringLiteral("数据表 aa_unit 含有检查约束。");
        QTest::newRow("column the program leaves empty made required")
            << QStringList{QStringLiteral("alter table aa_unit rename to aa_unit_old"),
                           QStringLiteral("create table aa_unit(unitid integer primary key, name text collate nocase, namecode text not null)"),
                           QStringLiteral("drop table aa_unit_old")}
            << QStringLiteral("数据表 aa_unit 的字段 namecode 不允许为空。");
        // A NOT NULL column with no default cannot be filled by an insert that names only the
        // program's columns.
        QTest::newRow("extra column that a save cannot fill")
            << QStringList{QStringLiteral("alter table aa_unit rename to aa_unit_old"),
                           QStringLiteral("create table aa_unit(unitid integer primary key, name text collate nocase, namecode text collate nocase, "
                                          "owner text not null)"),
                           QStringLiteral("drop table aa_unit_old")}
            << QStringLiteral("数据表 aa_unit 含有不允许为空的字段 owner。");
        QTest::newRow("computed column")
            << QStringList{QStringLiteral("alter table xt_log add column body text as (json(opcontent))")}
            << QStringLiteral("数据表 xt_log 含有计算字段 body。");
        // Declared otherwise than the program declares them: a student number
        // stored as a number ("007" becomes 7), a message that is in flight
        // from the moment it is queued.
        QTest::newRow("student numbers declared as numbers")
            << QStringList{QStringLiteral("PRAGMA writable_schema=ON"),
                           QStringLiteral("update sqlite_master set sql=replace(sql,'tablecode      TEXT','tablecode      INTEGER') "
                                          "where type='table' and name='aa_company'")}
            << QStringLiteral("数据表 aa_company 的字段 tablecode 的类型为 INTEGER，本程序为 TEXT。");
        // Renaming keeps the old column's data; the column added under the original name carries
        // the new declared type.
        QTest::newRow("amounts declared as text")
            << QStringList{QStringLiteral("alter table ss_sale rename column totalamt to totalamt_old"),
                           QStringLiteral("alter table ss_sale add column totalamt varchar(20) default 0")}
            << QStringLiteral("数据表 ss_sale 的字段 totalamt 的类型为 VARCHAR(20)，本程序为 REAL。");
        QTest::newRow("request start with a default")
            << QStringList{QStringLiteral("alter table sm_sms drop column sendstart"),
                           QStringLiteral("alter table sm_sms add column sendstart TEXT default '2019-04-30 09:00:00'")}
            << QStringLiteral("数据表 sm_sms 的字段 sendstart 有默认值 '2019-04-30 09:00:00'，本程序没有默认值。");
        QTest::newRow("another default")
            << QStringList{QStringLiteral("alter table xt_log rename column logflag to logflag_old"),
                           QStringLiteral("alter table xt_log add column logflag INTEGER DEFAULT 1")}
            << QStringLiteral("数据表 xt_log 的字段 logflag 的默认值为 1，本程序为 0。");
        QTest::newRow("default dropped")
            << QStringList{QStringLiteral("alter table ss_sale rename column printqty to printqty_old"),
                           QStringLiteral("alter table ss_sale add column printqty INTEGER")}
            << QStringLiteral("数据表 ss_sale 的字段 printqty 没有默认值，本程序为 0。");
    }
    void restoreRefusesAFileThatWouldHarmTheData()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, reason);
        TestDb t;
        QVERIFY(t.ok());
        addBusinessRows(t.db(), 1, 20);
        const QString source = t.dir() + QStringLiteral("/crafted.bak");
        QVERIFY(BackupDatabase(t.db(), source).ok);
        // The row's statements change the copied backup, never the live database.
        alterFile(source, statements);
        QVERIFY(CheckDatabaseFile(source));   // quick_check and the table names alone let it through
        const QStringList before = dumpRows(t.db());

        const MaintenanceResult r = RestoreDatabase(t.db(), source);
        QVERIFY(!r.ok);
        // The message opens with a fixed sentence saying the file is not a valid backup and no
        // data was changed, and the specific reason follows it.
        QVERIFY2(r.message.startsWith(QStringLiteral("恢复失败！所选文件不是有效的数据备份，现有数据没有任何改动。")),
                 qPrintable(r.message));
        QVERIFY2(r.message.contains(reason), qPrintable(r.message));
        QVERIFY(t.db().isOpen());
        QCOMPARE(dumpRows(t.db()), before);
        // Schema refusals are logged under the same code 10003 as unreadable files.
        QVERIFY(errorLogText(t.dir()).contains(QStringLiteral("错误代码：10003\t错误信息：system/dbmaintenance.cpp")));
        // The crafted source is the only file left in the folder.
        QCOMPARE(leftovers(t.dir()), QStringList{QStringLiteral("crafted.bak")});
    }

    // What the program never reads or writes does not stand in the way, nor
    // does a word "check" that is a name or a text, nor a type declared in
    // other words that stores alike (varchar for text).
    void restoreAcceptsWhatTheProgramLeavesAlone()
    {
        TestDb t;
        QVERIFY(t.ok());
        addBusinessRows(t.db(), 1, 20);
        const QString source = t.dir() + QStringLiteral("/extended.bak");
        QVERIFY(BackupDatabase(t.db(), source).ok);
        // The additions include an unrelated table with its own unique, check and unique-index
        // rules, and a nullable extra column. aa_unit is rebuilt with comments and quoted names
        // containing "check", varchar in place of text, and a NOT NULL column that has a default,
        // unlike the refused owner column. A non-unique index is also added.
        alterFile(source, {QStringLiteral("create table notes(id integer primary key, code text unique, n int check (n>0))"),
                           QStringLiteral("create unique index ux_notes_n on notes(n)"),
                           QStringLiteral("alter table aa_company add column nickname text"),
                           QStringLiteral("alter table aa_unit rename to aa_unit_old"),
                           QStringLiteral("create table aa_unit(unitid integer primary key, -- check\n"
                                          "name text collate nocase /* check */, namecode varchar(50) collate nocase, note text default 'check (1)', "
                                          "\"check\" integer not null default 0, [check (x)] text, `check it` text)"),
                           QStringLiteral("drop table aa_unit_old"),
                           QStringLiteral("create index ix_office_linkman on aa_company(linkman)")});
        const MaintenanceResult r = RestoreDatabase(t.db(), source);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from ss_sale")).toInt(), 20);
        // The extra table arrives with the restored data, still empty.
        QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from notes")).toInt(), 0);
    }

    // A database whose text is stored as UTF-16 (which SQLite cannot join to
    // the program's UTF-8 file) is refused with the reason in the operator's
    // words before anything of it is copied.
    void restoreRefusesAFileInAnotherTextEncoding()
    {
        TestDb t;
        QVERIFY(t.ok());
        addBusinessRows(t.db(), 1, 20);
        const QString source = t.dir() + QStringLiteral("/utf16.bak");
        {
            sqlite3* h = nullptr;
            // The encoding can only be chosen before a database has any content, so it is set
            // through the raw API ahead of the program's script in the same exec.
            QCOMPARE(sqlite3_open(QFile::encodeName(source).constData(), &h), SQLITE_OK);
            const QByteArray script = QByteArrayLiteral("PRAGMA encoding='UTF-16le';\n") + DeliveredScript();
            const int rc = sqlite3_exec(h, script.constData(), nullptr, nullptr, nullptr);
            sqlite3_close(h);
            QCOMPARE(rc, SQLITE_OK);
        }
        {
            Database old(QStringLiteral("utf16"));
            QVERIFY(old.open(source));
            // The upgrade steps bring the tables up to date, so the exact message compared below
            // names only the encoding as the reason.
            RunUpgradeSteps(old);
            QCOMPARE(old.scalar(QStringLiteral("PRAGMA encoding")).toString(), QStringLiteral("UTF-16le"));
            // A file on its own, as a backup is written.
            old.scalar(QStringLiteral("PRAGMA journal_mode=DELETE"));
            old.close();
        }
        // CheckDatabaseFile accepts the file, so the refusal comes from the restore's own checks.
        QVERIFY(CheckDatabaseFile(source));
        const QStringList before = dumpRows(t.db());

        const MaintenanceResult r = RestoreDatabase(t.db(), source);
        QVERIFY(!r.ok);
        // The whole message is compared: the fixed refusal sentence, a newline, then the encoding
        // found and the one the program requires.
        QCOMPARE(r.message, QStringLiteral("恢复失败！所选文件不是有效的数据备份，现有数据没有任何改动。\n"
                                           "文件的文字编码为 UTF-16le，本程序只能使用 UTF-8 编码的数据库文件。"));
        QVERIFY(t.db().isOpen());
        QCOMPARE(dumpRows(t.db()), before);
        QCOMPARE(leftovers(t.dir()), QStringList{QStringLiteral("utf16.bak")});
    }

    void olderBackupRestoresAndIsBroughtUpToDate()
    {
        TestDb t;
        QVERIFY(t.ok());
        // A backup made by an older version: the delivered tables without the upgrades' columns.
        const QString source = t.dir() + QStringLiteral("/old.bak");
        // The source holds only the delivered tables, without columns that the upgrade steps add.
        QVERIFY(CreateDeliveredDatabase(source));
        alterFile(source, {QStringLiteral("insert into aa_company(companyid,tablecode,name)values(7,'S007','旧学员')")});
        const MaintenanceResult r = RestoreDatabase(t.db(), source);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(t.db().scalar(QStringLiteral("select name from aa_company where companyid=7")).toString(), QStringLiteral("旧学员"));
        // smsqty and useflag exist after the restore, which shows the restored data was upgraded
        // to the current columns.
        QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from pragma_table_info('ss_sale') where name='smsqty'")).toInt(), 1);
        QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from pragma_table_info('aa_company') where name='useflag'")).toInt(), 1);
        QCOMPARE(leftovers(t.dir()), QStringList{QStringLiteral("old.bak")});
    }

    void failedBackupSaysSoAndKeepsTheOldFile()
    {
        TestDb t;
        QVERIFY(t.ok());
        const QString bak = t.dir() + QStringLiteral("/old.bak");
        writeFile(bak, "old");
        // The name the copy is written under is taken by a folder.
        QVERIFY(QDir().mkdir(TemporaryNameFor(bak, QStringLiteral("backup"))));
        MaintenanceResult r = BackupDatabase(t.db(), bak);
        QVERIFY(!r.ok);
        QVERIFY(r.message.startsWith(QStringLiteral("备份失败！")));
        QFile f(bak);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old"));

        // A target in a folder that does not exist fails; the folder is not created.
        r = BackupDatabase(t.db(), t.dir() + QStringLiteral("/no such folder/x.bak"));
        QVERIFY(!r.ok);
        QVERIFY(r.message.startsWith(QStringLiteral("备份失败！")));

        // The database file itself is never a backup target.
        r = BackupDatabase(t.db(), t.file());
        // Besides refusing, the call leaves the connection open and the file passing quick_check.
        QVERIFY(!r.ok);
        QVERIFY(t.db().isOpen());
        QCOMPARE(t.db().scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
    }

    void compactionKeepsEveryRowAndLeavesNoTemporaryFile()
    {
        TestDb t;
        QVERIFY(t.ok());
        // 3000 rows followed by deleting all but 100 detail lines leave many free pages, which
        // compaction should remove.
        addBusinessRows(t.db(), 1, 3000);
        t.db().exec(QStringLiteral("delete from ss_saledetail where saledetailid>100"));
        // The TRUNCATE checkpoint moves the log's contents into the main file and empties the log,
        // so sizeBefore measures the whole database in one file.
        t.db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const qint64 sizeBefore = QFileInfo(t.file()).size();
        const QStringList before = dumpRows(t.db());
        // Leftovers of an earlier attempt are removed first.
        writeFile(t.dir() + QStringLiteral("/temp.mdb"), "left over");
        writeFile(t.dir() + QStringLiteral("/bak"), "left over");

        const MaintenanceResult r = CompactDataFile(t.db());
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.message, QStringLiteral("压缩成功！"));
        QVERIFY(t.db().isOpen());
        QCOMPARE(dumpRows(t.db()), before);
        QCOMPARE(leftovers(t.dir()), QStringList());
        QVERIFY(QFileInfo(t.file()).size() < sizeBefore);
        // Compaction reopens the file and must put it back into WAL mode.
        QCOMPARE(t.db().scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        // The reopened connection writes as before.
        t.db().exec(QStringLiteral("insert into aa_unit(unitid,name)values(1,'个')"));
        QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from aa_unit")).toInt(), 1);
    }

    void compactionWhileAnotherConnectionHoldsTheFileFails()
    {
        TestDb t;
        QVERIFY(t.ok());
        addBusinessRows(t.db(), 1, 20);
        const QStringList before = dumpRows(t.db());
        // A second Database connection on the same file is enough to make compaction fail.
        Database sender(QStringLiteral("stillrunning"));
        QVERIFY(sender.open(t.file()));
        const MaintenanceResult r = CompactDataFile(t.db());
        QVERIFY(!r.ok);
        // The failure message is exactly the fixed wording, with no detail appended.
        QCOMPARE(r.message, QStringLiteral("压缩失败！"));
        QVERIFY(t.db().isOpen());
        QCOMPARE(dumpRows(t.db()), before);
        // Both connections still see one and the same file.
        sender.exec(QStringLiteral("insert into aa_unit(unitid,name)values(7,'箱')"));
        // A row written through the other connection is visible to the test connection, so the
        // file was not swapped out underneath it.
        QCOMPARE(t.db().scalar(QStringLiteral("select name from aa_unit where unitid=7")).toString(), QStringLiteral("箱"));
        sender.close();
        QCOMPARE(leftovers(t.dir()), QStringList());
    }

    void repairRewritesTablesButThePastedErrors()
    {
        TestDb t;
        QVERIFY(t.ok());
        addBusinessRows(t.db(), 1, 30);
        // Two extra tables, one named with the prefix the program gives to tables of pasted
        // errors.
        for (const char* table : {"notes", "导入粘贴错误1"}) {
            t.db().exec(QStringLiteral("create table \"%1\"(a text)").arg(QString::fromUtf8(table)));
            // Explicit row ids 5 and 7 leave a gap, so a table that repair rewrites shows
            // renumbered ids, while one left alone keeps them.
            t.db().exec(QStringLiteral("insert into \"%1\"(rowid,a)values(5,'x'),(7,'y')").arg(QString::fromUtf8(table)));
        }
        const QStringList before = dumpRows(t.db());
        // Repair must keep every row of every table, as the dumpRows comparison shows.
        const MaintenanceResult r = RepairDatabase(t.db());
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.message, QStringLiteral("修复成功！"));
        QVERIFY(t.db().isOpen());
        QCOMPARE(dumpRows(t.db()), before);
        // A rewritten table got its rows anew; the pasted-errors table was not touched.
        QCOMPARE(t.db().scalar(QStringLiteral("select group_concat(rowid) from notes")).toString(), QStringLiteral("1,2"));
        QCOMPARE(t.db().scalar(QStringLiteral("select group_concat(rowid) from \"导入粘贴错误1\"")).toString(),
                 QStringLiteral("5,7"));
        QCOMPARE(leftovers(t.dir()), QStringList());
    }

    void failedRepairRollsBackAndLogs10001()
    {
        TestDb t;
        QVERIFY(t.ok());
        t.db().exec(QStringLiteral("insert into aa_unit(unitid,name)values(1,'个'),(2,'本')"));
        // The trigger aborts every insert into aa_unit, so repair fails when it copies that
        // table's two rows back.
        t.db().exec(QStringLiteral("create trigger refuse before insert on aa_unit begin select raise(abort,'refused'); end"));
        const QStringList before = dumpRows(t.db());
        const MaintenanceResult r = RepairDatabase(t.db());
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("修复失败！"));
        // Nothing is lost: the rows are exactly as before the failed repair.
        QCOMPARE(dumpRows(t.db()), before);
        QFile log(ErrorLogFile(t.dir()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray bytes = log.readAll();
        // The log is decoded as UTF-16 in host byte order after skipping its first two bytes; for
        // example, a 10-byte file yields 4 characters.
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
        // The entry carries code 10001 after the closing bracket of its prefix, and the trigger's
        // own text "refused" follows in the message part.
        QVERIFY2(text.contains(QStringLiteral("]\t错误代码：10001\t错误信息：")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("refused")));
    }

    void clearingKeepsStaffSettingsAndMessages()
    {
        TestDb t;
        QVERIFY(t.ok());
        Database& db = t.db();
        addBusinessRows(db, 1, 20);
        db.exec(QStringLiteral("insert into aa_unit(unitid,name)values(1,'个')"));
        // Two log rows that clearing replaces with a single entry of its own.
        db.exec(QStringLiteral("insert into xt_log(logid,opname,opdate,opcontent)values(1,'admin','2019-04-29 10:00:00','x'),"
                               "(2,'admin','2019-04-29 10:00:00','y')"));
        db.exec(QStringLiteral("insert into sm_sms(smsid,content,billstate)values(7,'kept',0)"));
        // Counters for three tables, only one of which (sm_sms) is expected to survive.
        db.exec(QStringLiteral("insert into xt_tablekey(tablename,maxkey)values('sm_sms',7),('xt_log',2),('aa_unit',1)"));
        // A column layout change in g_config that clearing must reset to the default caption,
        // width and position.
        db.exec(QStringLiteral("update g_config set colcaption='品名',colwidth=-1,colno=9 where defaultcaption='名称'"));
        // A setting that clearing must leave as it is.
        db.exec(QStringLiteral("update xt_accountset set cfgvalues='12' where cfgkey='rowcnt'"));

        // The operator's name is written into the log entry that clearing adds.
        const MaintenanceResult r = ClearDatabase(db, CurrentOperator().name);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.message, QStringLiteral("清空数据成功！"));
        // Each of these nine tables must be empty afterwards.
        for (const char* table : {"aa_chargetype", "aa_company", "aa_goods", "aa_goodstype", "aa_remark", "aa_stuclass", "aa_unit",
                                  "ss_sale", "ss_saledetail"})
            QCOMPARE(db.scalar(QStringLiteral("select count(*) from ") + QLatin1String(table)).toInt(), 0);
        // aa_staff is left with one row; its counter is checked below.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from aa_staff")).toInt(), 1);
        QCOMPARE(db.scalar(QStringLiteral("select cfgvalues from xt_accountset where cfgkey='rowcnt'")).toString(), QStringLiteral("12"));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from g_config where colcaption<>defaultcaption or colwidth<>defaultwidth "
                                          "or colno<>defaultcolno")).toInt(), 0);
        // Exactly one log row must remain: id 1, content meaning "clear data", an empty but
        // non-null bill code, bill id -1, flag 0 and the operator admin. The earlier ids 1 and 2
        // are gone, and numbering starts again at 1.
        Rows log = db.select(QStringLiteral("select logid,opcontent,billcode,billid,logflag,opname from xt_log"));
        QVERIFY(log.next());
        QCOMPARE(log.value(0).toInt(), 1);
        QCOMPARE(log.value(1).toString(), QStringLiteral("清空数据"));
        QCOMPARE(log.value(2).toString(), QString());
        QVERIFY(!log.value(2).isNull());
        QCOMPARE(log.value(3).toInt(), -1);
        QCOMPARE(log.value(4).toInt(), 0);
        QCOMPARE(log.value(5).toString(), QStringLiteral("admin"));
        QVERIFY(!log.next());
        // The kept message keeps its counter; the cleared tables start again.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from sm_sms")).toInt(), 1);
        // The kept message's counter stays at 7, so the next message id does not collide with it.
        QCOMPARE(db.scalar(QStringLiteral("select maxkey from xt_tablekey where tablename='sm_sms'")).toInt(), 7);
        QCOMPARE(db.scalar(QStringLiteral("select maxkey from xt_tablekey where tablename='aa_staff'")).toInt(), 1);
        // No counters other than aa_staff, sm_sms and xt_log may remain. group_concat over no rows
        // gives NULL, which reads as an empty string.
        QCOMPARE(db.scalar(QStringLiteral("select group_concat(tablename) from xt_tablekey where tablename not in "
                                          "('aa_staff','sm_sms','xt_log')")).toString(), QString());
        {
            // Inside a transaction, the next ss_sale key starts again at 1 while sm_sms continues
            // from 7 to 8.
            Transaction tr(db);
            QCOMPARE(db.NextTableKey(QStringLiteral("ss_sale")), 1);
            QCOMPARE(db.NextTableKey(QStringLiteral("sm_sms")), 8);
        }
        // The first receipt number after clearing ends in 0001.
        QCOMPARE(NextNumber(db, NumberingRule::Receipts), QStringLiteral("SK-20190430-0001"));
    }

    void failedClearingChangesNothing()
    {
        TestDb t;
        QVERIFY(t.ok());
        addBusinessRows(t.db(), 1, 5);
        t.db().exec(QStringLiteral("insert into aa_unit(unitid,name)values(1,'个')"));
        // The trigger aborts any delete from aa_unit, so clearing fails partway.
        t.db().exec(QStringLiteral("create trigger refuse before delete on aa_unit begin select raise(abort,'refused'); end"));
        const QStringList before = dumpRows(t.db());
        const MaintenanceResult r = ClearDatabase(t.db(), CurrentOperator().name);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("清空数据失败！"));
        QCOMPARE(dumpRows(t.db()), before);
        // After the failure no transaction is left open on the connection, so later writes are not
        // held in an unfinished transaction.
        QVERIFY(!t.db().inTransaction());
    }
};

// Provides main() without a GUI application object; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstDbMaintenance)
#include "tst_dbmaintenance.moc"
