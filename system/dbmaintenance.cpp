#include "system/dbmaintenance.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/oplog.h"
#include "core/safefile.h"
#include "core/schema.h"
#include "core/tempfiles.h"
#include "system/dbcopy.h"
#include "system/gridconfig.h"
#include "system/restorecheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUrl>
#include <QScopeGuard>
#include <cerrno>
#include <cstdio>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {
QString native(const QString& f) { return QDir::toNativeSeparators(f); }

void removeWithCompanions(const QString& file) { RemoveWithCompanions(file); }

bool renameOver(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Copies a database file (which nobody writes) through the backup API into a
// new file that stands on its own: no write-ahead log beside it.
bool copyDatabaseFile(const QString& from, const QString& to, QString* error)
{
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(from).constData(), &src, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_open_v2(QFile::encodeName(to).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString message;
    if (rc == SQLITE_OK) {
        sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
        if (b) {
            rc = sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            rc = rc == SQLITE_DONE ? sqlite3_errcode(dst) : rc;
        } else {
            rc = sqlite3_errcode(dst);
        }
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            message = SqliteText(dst, rc);
    } else {
        message = SqliteText(dst ? dst : src, rc);
    }
    sqlite3_close(dst);
    sqlite3_close(src);
    if (rc != SQLITE_OK) {
        if (error)
            *error = message;
        return false;
    }
    return true;
}

// The file a restore reads its chosen source through, so that nothing is
// left beside the operator's file. A database in rollback-journal mode is read
// where it is: a read-only connection writes nothing there. One in
// write-ahead-log mode would get a "-shm" and a "-wal" beside it from any
// connection, read-only too, unless it has its own there already (a database
// open in a running program, read through them as SQLite reads it alongside
// its writer); otherwise no program has it open, and it is copied with its
// "-wal", if any, into the restore's private folder (MakeTemporaryPlace) and
// read there. Empty, with the cause, when it cannot be copied.
QString readableSource(const QString& source, const QString& fresh, QString* error)
{
    QByteArray header;
    if (QFile f(source); f.open(QIODevice::ReadOnly))
        header = f.read(20);
    // Bytes 18 and 19 of the header: the file format versions, 2 for WAL.
    const bool walMode = header.size() == 20 && header.startsWith(QByteArray("SQLite format 3", 16)) && (header[18] == 2 || header[19] == 2);
    const QString wal = source + QStringLiteral("-wal");
    if (!walMode || (QFileInfo::exists(wal) && QFileInfo::exists(source + QStringLiteral("-shm"))))
        return source;
    const QString copy = QFileInfo(fresh).absolutePath() + QStringLiteral("/chosen.bak");
    for (const auto& [from, to] : {std::pair{source, copy}, std::pair{wal, copy + QStringLiteral("-wal")}}) {
        if (from == wal && !QFileInfo::exists(wal))
            continue;
        if (QFile in(from); !in.copy(to)) {
            *error = QStringLiteral("%1：%2").arg(native(from), in.errorString());
            return {};
        }
    }
    return copy;
}

// Puts a checked file in the place of the live database and opens the
// connection on it. The connection is closed first; when a write-ahead log is
// still there afterwards another connection holds the file, and nothing is
// replaced. The connection is open again in every case.
bool replaceLiveFile(Database& db, const QString& newFile, QString* error)
{
    const QString live = db.fileName();
    db.close();
    bool ok = true;
    if (QFile::exists(live + QStringLiteral("-wal")) || QFile::exists(live + QStringLiteral("-shm"))) {
        ok = false;
        if (error)
            *error = QStringLiteral("数据库文件正被其他程序使用。");
    } else if (!renameOver(newFile, live)) {
        ok = false;
        if (error)
            *error = QStringLiteral("无法替换数据库文件：%1").arg(native(live));
    }
    QString openError;
    if (!db.open(live, &openError)) {
        if (error)
            *error = ok ? openError : *error + QLatin1Char('\n') + openError;
        return false;
    }
    return ok;
}

// Why a name the clerk chose holds no file to read: a link that leads nowhere
// or round in a loop, a folder or something else than a file. Empty for a
// file (a link to one too) and for a name that holds nothing at all.
QString unreadableChoice(const QString& source)
{
    const QByteArray name = QFile::encodeName(source);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0)
        return {};
    const bool link = S_ISLNK(st.st_mode);
    if (::stat(name.constData(), &st) != 0) {
        if (errno == ELOOP)
            return QStringLiteral("所选文件“%1”是一个循环指向的链接，找不到它指向的文件。").arg(native(source));
        if (link && (errno == ENOENT || errno == ENOTDIR))
            return QStringLiteral("所选文件“%1”是一个链接，它指向的文件不存在。").arg(native(source));
        return QStringLiteral("无法打开所选文件“%1”。").arg(native(source));
    }
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("所选的“%1”不是文件。").arg(native(source));
    return {};
}

// The folder of the database file (the program folder).
QString dataFolder(Database& db) { return QFileInfo(db.fileName()).absolutePath(); }

QString quoteName(QString name)
{
    name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}
}

QString SuggestedBackupName(const QDate& day) { return DateText(day) + QStringLiteral("_data.bak"); }

QString BackupFileFilter() { return QStringLiteral("*.bak (*.bak *.BAK)"); }

namespace {
// Brings a copy up to date as the login would; false when a step fails.
bool upgradeCopy(const QString& file, FileProblem* problem)
{
    const QString connection = QStringLiteral("restore-upgrade");
    bool ok = true;
    {
        Database copy(connection);
        QString error;
        if (!copy.open(file, &error)) {
            problem->reason = QStringLiteral("文件已损坏或不是数据库文件。");
            problem->detail = error;
            ok = false;
        } else {
            try {
                RunUpgradeSteps(copy);
            } catch (const DbError& e) {
                problem->reason = QStringLiteral("无法将该文件的数据结构升级到当前版本。");
                problem->detail = e.message();
                ok = false;
            }
            copy.close();
        }
    }
    return ok;
}

// Whether the database being replaced (attached as live) has the table.
bool liveHas(Database& copy, const char* table)
{
    return copy.scalar(QStringLiteral("select count(*) from live.sqlite_master where type='table' and name=?"), {QLatin1String(table)})
               .toInt()
           > 0;
}

// The columns that say which message a row is and what became of it.
const QString kOutcomeColumns = QStringLiteral("smsid,mobile,content,billstate,sendtimes,senddate,sendstart");

// The same message: key, number and text.
QString sameMessage(const char* a, const char* b)
{
    return QStringLiteral("%1.smsid=%2.smsid and %1.mobile is %2.mobile and %1.content is %2.content")
        .arg(QLatin1String(a), QLatin1String(b));
}

// Adds records to the copy's sm_smsdeleted from the rows the select gives
// (kOutcomeColumns and delflag). A record of the same key is replaced, but
// the clerk's deletion of the same message stands whichever side records it.
void mergeIntoDeleted(Database& copy, const QString& select)
{
    copy.exec(QStringLiteral("insert into main.sm_smsdeleted(%1,delflag) %2 on conflict(smsid) do update set "
                             "delflag=case when mobile is excluded.mobile and content is excluded.content "
                             "then min(delflag,excluded.delflag) else excluded.delflag end,"
                             "mobile=excluded.mobile,content=excluded.content,billstate=excluded.billstate,"
                             "sendtimes=excluded.sendtimes,senddate=excluded.senddate,sendstart=excluded.sendstart")
                  .arg(kOutcomeColumns, select));
}

// Into the copy's sm_smsdeleted: what the database being replaced knows of
// messages the copy will not hold as they are there - the messages the clerk
// deleted there (delflag -1; a record of a version before the flag as
// UnflaggedDeletionFlag tells), and its messages that will not be sent
// (again) and that the copy lacks (delflag 0). A later restore of an older
// backup reads them.
void keepOutcomesOfMessagesGone(Database& copy)
{
    if (liveHas(copy, "sm_smsdeleted")) {
        const bool flagged =
            copy.scalar(QStringLiteral("select count(*) from pragma_table_info('sm_smsdeleted','live') where name='delflag'")).toInt() > 0;
        mergeIntoDeleted(copy, QStringLiteral("select %1,%2 from live.sm_smsdeleted as d where true")
                                   .arg(kOutcomeColumns, flagged ? QStringLiteral("delflag") : UnflaggedDeletionFlag("d")));
    }
    mergeIntoDeleted(copy, QStringLiteral("select %1,0 from live.sm_sms as l where %2 and not %3 "
                                          "and not exists (select 1 from main.sm_sms as r where %4)")
                               .arg(kOutcomeColumns, SmsOutcomeCondition("l"), QueuedSmsCondition("l"), sameMessage("r", "l")));
}

// A message the clerk deleted stays deleted, whatever its state in the copy
// or when it was deleted: its row goes from the copy, its record stays for a
// later restore. Returns how many of them the copy held as still to be sent.
int dropMessagesDeleted(Database& copy)
{
    const QString deleted = QStringLiteral("exists (select 1 from main.sm_smsdeleted as m where m.delflag<>0 and %1)").arg(sameMessage("m", "r"));
    const int queued =
        copy.scalar(QStringLiteral("select count(*) from main.sm_sms as r where %1 and %2").arg(QueuedSmsCondition("r"), deleted)).toInt();
    copy.exec(QStringLiteral("delete from main.sm_sms as r where ") + deleted);
    return queued;
}

// A message unsent in the copy takes over the outcome that the database being
// replaced records for the same message, in its rows or among its deleted
// messages. Returns how many messages that were to be sent are no longer.
int takeOverOutcomes(Database& copy)
{
    // Each message once: a row of the database being replaced before its
    // record among the deleted.
    const QString known = QStringLiteral("(select %1 from live.sm_sms union all select %1 from main.sm_smsdeleted as m "
                                         "where not exists (select 1 from live.sm_sms as x where %2))")
                              .arg(kOutcomeColumns, sameMessage("x", "m"));
    const QString match = sameMessage("l", "r") + QStringLiteral(" and ifnull(r.billstate,0)<>1 and ") + SmsOutcomeCondition("l");
    const int kept = copy.scalar(QStringLiteral("select count(*) from main.sm_sms as r join %1 as l on %2 where %3 and not %4")
                                     .arg(known, match, QueuedSmsCondition("r"), QueuedSmsCondition("l")))
                         .toInt();
    copy.exec(QStringLiteral("update main.sm_sms as r set billstate=l.billstate,sendtimes=l.sendtimes,senddate=l.senddate,"
                             "sendstart=l.sendstart from %1 as l where %2")
                  .arg(known, match));
    // A message the copy holds carries its outcome in its row.
    copy.exec(QStringLiteral("delete from main.sm_smsdeleted as m where exists (select 1 from main.sm_sms as r where %1)")
                  .arg(sameMessage("r", "m")));
    return kept;
}

// The largest key of a keyed table to count from: its largest key in use, and
// for messages also every key the database being replaced handed out or
// remembers, so that no key of a message it knows is given to another. Null
// when there is none.
QVariant largestKey(Database& copy, const QString& table, const QString& keyColumn)
{
    QVariant largest = copy.scalar(QStringLiteral("select max(%1) from main.%2").arg(quoteName(keyColumn), quoteName(table)));
    if (table != QLatin1String("sm_sms") || !liveHas(copy, "sm_sms"))
        return largest;
    const qlonglong known =
        copy.scalar(QStringLiteral("select max(ifnull((select max(smsid) from main.sm_smsdeleted),0),"
                                   "ifnull((select max(smsid) from live.sm_sms),0),"
                                   "ifnull((select maxkey from live.xt_tablekey where tablename='sm_sms' and typeof(maxkey)='integer'),0))"))
            .toLongLong();
    return known > 0 && (largest.isNull() || known > largest.toLongLong()) ? QVariant(known) : largest;
}

// Every key counter of a table keyed by its row id is raised to the largest
// key in use, as an upgrade step would: a counter that is missing, behind or
// not an integer would make every later save into its table fail.
void raiseKeyCounters(Database& copy, const Schema& current)
{
    for (const QString& table : KeyedTables()) {
        const TableDef def = current.value(table);
        if (!def.rowidKey)
            continue;
        const QVariant found = largestKey(copy, table, def.primaryKey.first());
        if (!found.isNull())
            copy.exec(QStringLiteral("insert into main.xt_tablekey(tablename,maxkey) select ?,0 "
                                     "where not exists (select 1 from main.xt_tablekey where tablename=?)"),
                      {table, table});
        const QVariant largest = found.isNull() ? QVariant(0) : found;
        copy.exec(QStringLiteral("update main.xt_tablekey set maxkey=? where tablename=? "
                                 "and (typeof(maxkey) not in ('integer','null') or ifnull(maxkey,0)<?)"),
                  {largest, table, largest});
    }
}

// A keyed table whose counter (raised as above) has reached the largest key
// the program hands out: no row could be added to it. Empty when there is none.
QString counterAtItsEnd(Database& copy)
{
    Rows q = copy.select(QStringLiteral("select tablename,maxkey from main.xt_tablekey where maxkey>=? order by tablename"),
                              {LargestTableKey});
    while (q.next()) {
        const QString table = q.value(0).toString();
        if (KeyedTables().contains(table, Qt::CaseInsensitive))
            return KeyCounterAtItsEnd(table, q.value(1).toString());
    }
    return {};
}

// Readies a checked copy to take the place of the database, in one
// transaction: every message the clerk deleted (in the database being
// replaced or before) goes from it, whatever its state, what became of its
// other unsent messages there (sent, failed, in flight) is taken over, so
// that nothing goes out twice and no deleted message comes back, and its key
// counters are raised. *kept says how many messages that were to be
// sent are no longer. False with the reason, and the copy as it was, when a
// key counter cannot go on. Throws DbError.
bool prepareCopy(const QString& file, const QString& liveFile, const Schema& current, int* kept, FileProblem* problem)
{
    Database copy(QStringLiteral("restore-prepare"));
    QString error;
    if (!copy.open(file, &error))
        throw DbError(error);
    // Read only: the database being replaced is not written by the restore.
    copy.exec(QStringLiteral("attach database ? as live"),
              {QStringLiteral("file:") + QUrl::fromLocalFile(liveFile).path(QUrl::FullyEncoded) + QStringLiteral("?mode=ro")});
    *kept = 0;
    {
        Transaction t(copy);
        if (liveHas(copy, "sm_sms")) {
            keepOutcomesOfMessagesGone(copy);
            *kept = dropMessagesDeleted(copy);
            *kept += takeOverOutcomes(copy);
        }
        raiseKeyCounters(copy, current);
        problem->reason = counterAtItsEnd(copy);
        if (problem->reason.isEmpty())
            t.commit();
    }
    copy.exec(QStringLiteral("detach database live"));
    copy.close();
    return problem->reason.isEmpty();
}
}

bool CheckDatabaseFile(const QString& file, QString* error)
{
    FileProblem p;
    if (CheckFileSchema(file, FileCheck::Basic, &p))
        return true;
    if (error) {
        *error = QStringLiteral("该文件不是本程序的数据库：%1\n%2").arg(native(file), p.reason);
        if (!p.detail.isEmpty())
            *error += QLatin1Char('\n') + p.detail;
    }
    return false;
}

MaintenanceResult BackupDatabase(Database& db, const QString& target)
{
    MaintenanceResult r;
    auto fail = [&](const QString& e) {
        r.error = e;
        r.message = QStringLiteral("备份失败！\n") + e;
        return r;
    };
    const QFileInfo fi(target);
    if (fi.absoluteFilePath() == QFileInfo(db.fileName()).absoluteFilePath()
        || (fi.exists() && fi.canonicalFilePath() == QFileInfo(db.fileName()).canonicalFilePath()))
        return fail(QStringLiteral("不能备份到数据库文件本身。"));
    // The copy is written and checked under a name of its own; only a good copy
    // replaces a file of the chosen name.
    QString error;
    if (!SnapshotDatabase(db, fi.absoluteFilePath(), &error, dataFolder(db),
                          [](const QString& f, QString* e) { return CheckDatabaseFile(f, e); }))
        return fail(error);
    r.ok = true;
    r.message = QStringLiteral("备份成功！");
    return r;
}

MaintenanceResult RestoreDatabase(Database& db, const QString& source)
{
    MaintenanceResult r;
    const QString unchanged = QStringLiteral("恢复失败！所选文件不是有效的数据备份，现有数据没有任何改动。");
    const QString failed = QStringLiteral("恢复过程中出现异常！请退出系统再试一次。");
    FileProblem problem;
    auto refuse = [&]() {
        r.error = problem.reason;
        r.message = unchanged + QLatin1Char('\n') + problem.reason;
        LogDbFailure(QStringLiteral("%1：%2 %3").arg(native(source), problem.reason, problem.detail).trimmed());
        return r;
    };
    if (source.isEmpty())
        return r;   // nothing chosen: nothing happens
    if (const QString why = unreadableChoice(source); !why.isEmpty()) {
        problem = {why, {}};
        return refuse();
    }
    if (!QFileInfo(source).isFile())
        return r;   // nothing under the name: nothing happens
    // The file as chosen must hold nothing that runs by itself, and what the
    // oldest database of the program had, before anything of it is opened for
    // writing; the copy is then brought up to date and must have every table
    // and column this version reads, with its keys and unique indexes and no
    // constraint of another's making. Only then are its key counters and
    // messages made to agree with the database it replaces.
    if (db.inTransaction()) {
        r.error = QStringLiteral("有未完成的事务。");
        r.message = failed;
        return r;
    }
    const QString fresh = MakeTemporaryPlace(db.fileName(), QStringLiteral("restore"));
    if (fresh.isEmpty()) {
        r.error = TemporaryPlaceFailure(db.fileName(), QStringLiteral("restore"));
        r.message = failed;
        LogDbFailure(r.error);
        return r;
    }
    // The private folder goes on every way out, with what is left in it.
    const auto placeRemoved = qScopeGuard([&fresh] { RemoveTemporaryPlace(fresh); });
    QString error;
    const QString chosen = readableSource(source, fresh, &error);
    if (chosen.isEmpty()) {
        problem = {QStringLiteral("无法读取所选文件。"), error};
        return refuse();
    }
    if (!CheckFileSchema(chosen, FileCheck::Delivered, &problem))
        return refuse();
    if (!copyDatabaseFile(chosen, fresh, &error)) {
        problem = {QStringLiteral("无法读取所选文件。"), error};
        return refuse();
    }
    if (!upgradeCopy(fresh, &problem) || !CheckFileSchema(fresh, FileCheck::Current, &problem))
        return refuse();
    int kept = 0;
    try {
        if (!prepareCopy(fresh, db.fileName(), *ReferenceSchema(true, &error), &kept, &problem))
            return refuse();
    } catch (const DbError& e) {
        LogCaughtError(e);
        r.error = e.message();
        r.message = failed;
        return r;
    }
    if (!replaceLiveFile(db, fresh, &error)) {
        r.error = error;
        r.message = failed;
        LogDbFailure(error);
        return r;
    }
    r.ok = true;
    r.message = QStringLiteral("恢复成功！系统将退出，请重新打开系统！");
    if (kept > 0)
        r.message += QLatin1Char('\n') + QStringLiteral("备份之后已发出、已处理或已删除的%1条短信，恢复后不会再发送。").arg(kept);
    return r;
}

MaintenanceResult CompactDataFile(Database& db)
{
    MaintenanceResult r;
    const QString folder = dataFolder(db);
    // The names earlier versions compacted through.
    removeWithCompanions(folder + QStringLiteral("/temp.mdb"));
    RemoveFromFolder(folder + QStringLiteral("/bak"));
    QString error;
    bool ok = false;
    if (!db.isOpen()) {
        error = QStringLiteral("数据库未打开。");
    } else if (db.inTransaction()) {
        error = QStringLiteral("有未完成的事务。");
    } else if (const QString temp = MakeTemporaryPlace(db.fileName(), QStringLiteral("compact")); temp.isEmpty()) {
        error = TemporaryPlaceFailure(db.fileName(), QStringLiteral("compact"));
    } else {
        try {
            db.exec(QStringLiteral("VACUUM INTO ?"), {temp});
            ok = CheckDatabaseFile(temp, &error) && replaceLiveFile(db, temp, &error);
        } catch (const DbError& e) {
            error = e.message();
        }
        RemoveTemporaryPlace(temp);
    }
    if (!ok)
        LogDbFailure(error);
    if (!db.isOpen() && !db.fileName().isEmpty()) {
        QString openError;
        if (!db.open(db.fileName(), &openError))
            error += QLatin1Char('\n') + openError;
    }
    r.ok = ok;
    r.error = ok ? QString() : error;
    r.message = ok ? QStringLiteral("压缩成功！") : QStringLiteral("压缩失败！");
    return r;
}

MaintenanceResult RepairDatabase(Database& db)
{
    MaintenanceResult r;
    try {
        Transaction t(db);
        QStringList tables;
        {
            Rows q = db.select(QStringLiteral("select name from sqlite_master where type='table' "
                                                   "and name not like 'sqlite\\_%' escape '\\' order by name"));
            while (q.next())
                tables.append(q.value(0).toString());
        }
        for (const QString& x : tables) {
            if (x.contains(QStringLiteral("粘贴错误")))
                continue;
            const QString table = QStringLiteral("main.") + quoteName(x);
            const QString copy = QStringLiteral("temp.") + quoteName(QStringLiteral("tmp_") + x);
            db.exec(QStringLiteral("create table ") + copy + QStringLiteral(" as select * from ") + table);
            db.exec(QStringLiteral("delete from ") + table);
            db.exec(QStringLiteral("insert into ") + table + QStringLiteral(" select * from ") + copy);
            db.exec(QStringLiteral("drop table ") + copy);
        }
        t.commit();
    } catch (const DbError& e) {
        db.rollback();
        WriteErrorLog(ErrorLogEntry(10001, e.message()));
        r.error = e.message();
        r.message = QStringLiteral("修复失败！");
        return r;
    }
    // The rewrite stands; a compaction that fails after it does not undo it.
    CompactDataFile(db);
    r.ok = true;
    r.message = QStringLiteral("修复成功！");
    return r;
}

MaintenanceResult ClearDatabase(Database& db, const QString& operatorName)
{
    MaintenanceResult r;
    try {
        Transaction t(db);
        for (const char* table : {"aa_chargetype", "aa_company", "aa_goods", "aa_goodstype", "aa_remark", "aa_stuclass",
                                  "aa_unit", "ss_sale", "ss_saledetail", "xt_log"})
            db.exec(QStringLiteral("delete from ") + QLatin1String(table));
        RestoreGridDefaults(db);
        // The counters of the cleared tables start again; those of the tables
        // whose rows stay go on, so that a kept message or phrase never sees
        // its key handed out a second time.
        db.RestartTableKeys({QStringLiteral("aa_staff"), QStringLiteral("sm_sms"), QStringLiteral("aa_phrase")});
        WriteOpLog(db, operatorName, OpLog::DatabaseCleared(), QString(), -1, OpLogKind::SystemEvent);
        if (db.scalar(QStringLiteral("select count(*) from xt_log")).toInt() != 1)
            throw DbError(QStringLiteral("无法写入操作日志。"));
        t.commit();
    } catch (const DbError& e) {
        LogCaughtError(e);
        db.rollback();
        r.error = e.message();
        r.message = QStringLiteral("清空数据失败！");
        return r;
    }
    r.ok = true;
    r.message = QStringLiteral("清空数据成功！");
    return r;
}
