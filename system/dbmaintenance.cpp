#include "system/dbmaintenance.h"

#include "core/clock.h"
#include "core/database.h"
#include "system/dbcopy.h"
#include "core/errorlog.h"
#include "core/oplog.h"
#include "core/schema.h"
#include "core/tempfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <optional>
#include <sqlite3.h>

namespace {
// The tables every database of the program has had from the start; a file
// without them is not one of ours.
const char* const kCoreTables[] = {"aa_company", "aa_goods",      "aa_staff", "ss_sale",    "ss_saledetail", "xt_accountset",
                                   "xt_billconfig", "xt_log", "xt_tablekey", "xt_userinfo", "g_config"};

QString native(const QString& f) { return QDir::toNativeSeparators(f); }

void removeWithCompanions(const QString& file) { RemoveWithCompanions(file); }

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

namespace {
// Why a file was refused: the operator's words, and the technical detail
// (SQLite's own text) for the error log.
struct FileProblem {
    QString reason;
    QString detail;
};

// The tables of a database file and the columns of each.
using TableColumns = QMap<QString, QStringList>;

// Runs one statement that answers rows of text columns; false on an error.
bool readRows(sqlite3* h, const char* sql, const std::function<void(sqlite3_stmt*)>& row, QString* error)
{
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        row(st);
        rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        *error = sqliteText(h, rc);
        return false;
    }
    return true;
}

QString columnText(sqlite3_stmt* st, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
}

bool readTableColumns(sqlite3* h, TableColumns* out, QString* error)
{
    QStringList tables;
    if (!readRows(h, "select name from sqlite_master where type='table' and name not like 'sqlite\\_%' escape '\\'",
                  [&](sqlite3_stmt* st) { tables.append(columnText(st, 0)); }, error))
        return false;
    for (const QString& table : tables) {
        QStringList columns;
        const QByteArray sql = "select name from pragma_table_info('" + SqlQuote(table).toUtf8() + "')";
        if (!readRows(h, sql.constData(), [&](sqlite3_stmt* st) { columns.append(columnText(st, 0).toLower()); }, error))
            return false;
        out->insert(table.toLower(), columns);
    }
    return true;
}

// The schema of the delivered database (the oldest the program brings up to
// date) and the one this version works with: the delivered database brought
// up to date by the upgrade steps. Each read once.
std::optional<TableColumns> readReferenceSchema(bool upgraded)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("schema.mdb"));
    if (!dir.isValid() || !CreateDeliveredDatabase(file))
        return std::nullopt;
    Database reference(QStringLiteral("schema-reference"));
    if (!reference.open(file))
        return std::nullopt;
    try {
        if (upgraded)
            RunUpgradeSteps(reference);
    } catch (const DbError& e) {
        LogCaughtError(e);
        return std::nullopt;
    }
    TableColumns tables;
    QString error;
    if (!readTableColumns(static_cast<sqlite3*>(reference.sqliteHandle()), &tables, &error))
        return std::nullopt;
    return tables;
}

const TableColumns* referenceSchema(bool upgraded, QString* error)
{
    static const std::optional<TableColumns> delivered = readReferenceSchema(false);
    static const std::optional<TableColumns> current = readReferenceSchema(true);
    const std::optional<TableColumns>& schema = upgraded ? current : delivered;
    if (!schema) {
        *error = QStringLiteral("无法读取程序的数据结构。");
        return nullptr;
    }
    return &*schema;
}

enum class FileCheck {
    Basic,       // a database of ours: quick_check is ok, the core tables are there
    Delivered,   // ... nothing in it runs or stands in a table's place (no triggers, no views),
                 //     and it has every table and column of the delivered database
    Current,     // ... and every table this version uses, with the columns it reads
};

bool checkFile(const QString& file, FileCheck level, FileProblem* problem)
{
    auto fail = [&](const QString& reason, const QString& detail = {}) {
        problem->reason = reason;
        problem->detail = detail;
        return false;
    };
    if (!QFileInfo(file).isFile())
        return fail(QStringLiteral("文件不存在：%1").arg(native(file)));
    const TableColumns* expected = nullptr;
    QString error;
    if (level != FileCheck::Basic && !(expected = referenceSchema(level == FileCheck::Current, &error)))
        return fail(error);

    sqlite3* h = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    const QString damaged = QStringLiteral("文件已损坏或不是数据库文件。");
    auto done = [&](bool ok) {
        sqlite3_close(h);
        return ok;
    };
    if (rc != SQLITE_OK)
        return done(fail(damaged, sqliteText(h, rc)));
    QStringList check;
    if (!readRows(h, "PRAGMA quick_check", [&](sqlite3_stmt* st) { check.append(columnText(st, 0)); }, &error))
        return done(fail(damaged, error));
    if (check != QStringList{QStringLiteral("ok")})
        return done(fail(QStringLiteral("文件已损坏。"), check.join(QLatin1Char('\n'))));
    TableColumns tables;
    if (!readTableColumns(h, &tables, &error))
        return done(fail(damaged, error));
    for (const char* t : kCoreTables)
        if (!tables.contains(QLatin1String(t)))
            return done(fail(QStringLiteral("缺少数据表 %1。").arg(QLatin1String(t))));
    if (level == FileCheck::Basic)
        return done(true);

    QString code;
    if (!readRows(h, "select type,name from sqlite_master where type in ('trigger','view') order by type,name",
                  [&](sqlite3_stmt* st) {
                      if (code.isEmpty())
                          code = (columnText(st, 0) == QLatin1String("trigger") ? QStringLiteral("文件含有触发器 %1。")
                                                                                 : QStringLiteral("文件含有视图 %1。"))
                                     .arg(columnText(st, 1));
                  },
                  &error))
        return done(fail(damaged, error));
    if (!code.isEmpty())
        return done(fail(code));
    for (auto it = expected->cbegin(); it != expected->cend(); ++it) {
        if (!tables.contains(it.key()))
            return done(fail(QStringLiteral("缺少数据表 %1。").arg(it.key())));
        const QStringList& have = tables.value(it.key());
        for (const QString& column : it.value())
            if (!have.contains(column))
                return done(fail(QStringLiteral("数据表 %1 缺少字段 %2。").arg(it.key(), column)));
    }
    return done(true);
}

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
}

bool CheckDatabaseFile(const QString& file, QString* error)
{
    FileProblem p;
    if (checkFile(file, FileCheck::Basic, &p))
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
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return r;   // nothing chosen: nothing happens
    const QString unchanged = QStringLiteral("恢复失败！所选文件不是有效的数据备份，现有数据没有任何改动。");
    FileProblem problem;
    auto refuse = [&]() {
        r.error = problem.reason;
        r.message = unchanged + QLatin1Char('\n') + problem.reason;
        LogDbFailure(QStringLiteral("%1：%2 %3").arg(native(source), problem.reason, problem.detail).trimmed());
        return r;
    };
    // The file as chosen must hold nothing that runs by itself, and what the
    // oldest database of the program had, before anything of it is opened for
    // writing; the copy is then brought up to date and must have every table
    // and column this version reads.
    if (!checkFile(source, FileCheck::Delivered, &problem))
        return refuse();
    const QString fresh = TemporaryNameFor(db.fileName(), QStringLiteral("restore"));
    QString error;
    if (db.inTransaction()) {
        r.error = QStringLiteral("有未完成的事务。");
        r.message = QStringLiteral("恢复过程中出现异常！请退出系统再试一次。");
        return r;
    }
    if (!copyDatabaseFile(source, fresh, &error)) {
        removeWithCompanions(fresh);
        problem = {QStringLiteral("无法读取所选文件。"), error};
        return refuse();
    }
    if (!upgradeCopy(fresh, &problem) || !checkFile(fresh, FileCheck::Current, &problem)) {
        removeWithCompanions(fresh);
        return refuse();
    }
    const bool ok = replaceLiveFile(db, fresh, &error);
    removeWithCompanions(fresh);
    if (!ok) {
        r.error = error;
        r.message = QStringLiteral("恢复过程中出现异常！请退出系统再试一次。");
        LogDbFailure(error);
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
    const QString temp = TemporaryNameFor(db.fileName(), QStringLiteral("compact"));
    removeWithCompanions(temp);
    // The names earlier versions compacted through.
    removeWithCompanions(folder + QStringLiteral("/temp.mdb"));
    QFile::remove(folder + QStringLiteral("/bak"));
    QString error;
    bool ok = false;
    if (!db.isOpen()) {
        error = QStringLiteral("数据库未打开。");
    } else if (db.inTransaction()) {
        error = QStringLiteral("有未完成的事务。");
    } else {
        try {
            db.exec(QStringLiteral("VACUUM INTO ?"), {temp});
            ok = CheckDatabaseFile(temp, &error) && replaceLiveFile(db, temp, &error);
        } catch (const DbError& e) {
            error = e.message();
        }
    }
    if (!ok)
        LogDbFailure(error);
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
