#include "system/dbmaintenance.h"

#include "core/clock.h"
#include "core/database.h"
#include "system/dbcopy.h"
#include "core/errorlog.h"
#include "core/oplog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <cstdio>
#include <sqlite3.h>

namespace {
// The tables every database of the program has had from the start; a file
// without them is not one of ours.
const char* const kCoreTables[] = {"aa_company", "aa_goods",      "aa_staff", "ss_sale",    "ss_saledetail", "xt_accountset",
                                   "xt_billconfig", "xt_log", "xt_tablekey", "xt_userinfo", "g_config"};

QString native(const QString& f) { return QDir::toNativeSeparators(f); }

void removeWithCompanions(const QString& file)
{
    QFile::remove(file);
    for (const char* s : {"-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(s));
}

bool renameOver(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

QString sqliteText(sqlite3* h, int rc)
{
    return QString::fromUtf8(h ? sqlite3_errmsg(h) : sqlite3_errstr(rc));
}

// Copies a database file (which nobody writes) through the backup API into a
// new file that stands on its own: no write-ahead log beside it.
bool copyDatabaseFile(const QString& from, const QString& to, QString* error)
{
    removeWithCompanions(to);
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
            message = sqliteText(dst, rc);
    } else {
        message = sqliteText(dst ? dst : src, rc);
    }
    sqlite3_close(dst);
    sqlite3_close(src);
    if (rc != SQLITE_OK) {
        removeWithCompanions(to);
        if (error)
            *error = message;
        return false;
    }
    return true;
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

bool CheckDatabaseFile(const QString& file, QString* error)
{
    auto fail = [&](const QString& m) {
        if (error)
            *error = m;
        return false;
    };
    if (!QFileInfo(file).isFile())
        return fail(QStringLiteral("文件不存在：%1").arg(native(file)));
    sqlite3* h = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    QString problem;
    if (rc != SQLITE_OK) {
        problem = sqliteText(h, rc);
    } else {
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(h, "PRAGMA quick_check", -1, &st, nullptr);
        if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            const QString r = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            if (r != QLatin1String("ok"))
                problem = QStringLiteral("文件已损坏：") + r;
        } else {
            problem = sqliteText(h, rc);
        }
        sqlite3_finalize(st);
        if (problem.isEmpty()) {
            rc = sqlite3_prepare_v2(h, "select count(*) from sqlite_master where type='table' and name=?", -1, &st, nullptr);
            for (const char* t : kCoreTables) {
                if (rc != SQLITE_OK)
                    break;
                sqlite3_reset(st);
                sqlite3_bind_text(st, 1, t, -1, SQLITE_STATIC);
                if (sqlite3_step(st) != SQLITE_ROW || sqlite3_column_int(st, 0) != 1) {
                    problem = QStringLiteral("缺少数据表 %1。").arg(QString::fromLatin1(t));
                    break;
                }
            }
            if (rc != SQLITE_OK)
                problem = sqliteText(h, rc);
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(h);
    if (!problem.isEmpty())
        return fail(QStringLiteral("该文件不是本程序的数据库：%1\n%2").arg(native(file), problem));
    return true;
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
    const QString fresh = fi.absoluteFilePath() + QStringLiteral(".new");
    QString error;
    if (!SnapshotDatabase(db, fresh, &error))
        return fail(error);
    if (!CheckDatabaseFile(fresh, &error)) {
        removeWithCompanions(fresh);
        return fail(error);
    }
    if (!renameOver(fresh, fi.absoluteFilePath())) {
        removeWithCompanions(fresh);
        return fail(QStringLiteral("无法写入文件：%1").arg(native(target)));
    }
    r.ok = true;
    r.message = QStringLiteral("备份成功！");
    return r;
}

MaintenanceResult RestoreDatabase(Database& db, const QString& source)
{
    MaintenanceResult r;
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return r;   // nothing chosen: nothing happens
    QString error;
    if (!CheckDatabaseFile(source, &error)) {
        r.error = error;
        r.message = QStringLiteral("恢复失败！所选文件不是有效的数据备份，现有数据没有任何改动。\n") + error;
        return r;
    }
    const QString fresh = dataFolder(db) + QStringLiteral("/restore.tmp");
    bool ok = false;
    if (db.inTransaction())
        error = QStringLiteral("有未完成的事务。");
    else
        ok = copyDatabaseFile(source, fresh, &error) && CheckDatabaseFile(fresh, &error) && replaceLiveFile(db, fresh, &error);
    removeWithCompanions(fresh);
    if (!ok) {
        r.error = error;
        r.message = QStringLiteral("恢复过程中出现异常！请退出系统再试一次。");
        return r;
    }
    r.ok = true;
    r.message = QStringLiteral("恢复成功！系统将退出，请重新打开系统！");
    return r;
}

MaintenanceResult CompactDataFile(Database& db)
{
    MaintenanceResult r;
    const QString folder = dataFolder(db);
    const QString temp = folder + QStringLiteral("/temp.mdb");
    removeWithCompanions(temp);
    QFile::remove(folder + QStringLiteral("/bak"));
    QString error;
    bool ok = false;
    if (!db.isOpen()) {
        error = QStringLiteral("数据库未打开。");
    } else if (db.inTransaction()) {
        error = QStringLiteral("有未完成的事务。");
    } else {
        try {
            db.ShareQuery1().finish();
            db.exec(QStringLiteral("VACUUM INTO ?"), {temp});
            ok = CheckDatabaseFile(temp, &error) && replaceLiveFile(db, temp, &error);
        } catch (const DbError& e) {
            error = e.message();
        }
    }
    removeWithCompanions(temp);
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
            QSqlQuery q = db.select(QStringLiteral("select name from sqlite_master where type='table' "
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
        db.exec(QStringLiteral("update g_config set colwidth=defaultwidth,colcaption=defaultcaption,colno=defaultcolno"));
        // The counters of the cleared tables start again; those of the tables
        // whose rows stay go on, so that a kept message or phrase never sees
        // its key handed out a second time.
        db.exec(QStringLiteral("delete from xt_tablekey where tablename not in ('aa_staff','sm_sms','aa_phrase')"));
        WriteOpLog(db, operatorName, OpLog::DatabaseCleared(), QString(), -1, OpLog::SystemEvent);
        if (db.scalar(QStringLiteral("select count(*) from xt_log")).toInt() != 1)
            throw DbError(QStringLiteral("无法写入操作日志。"));
        t.commit();
    } catch (const DbError& e) {
        db.rollback();
        r.error = e.message();
        r.message = QStringLiteral("清空数据失败！");
        return r;
    }
    r.ok = true;
    r.message = QStringLiteral("清空数据成功！");
    return r;
}
