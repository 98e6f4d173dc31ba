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
#include <QUrl>
#include <algorithm>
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

// What the check reads of a database file's tables.
struct ColumnDef {
    QString name;   // lower case
    QString type;   // the declared type, upper case
    bool notNull = false;
    bool hasDefault = false;
    bool generated = false;
};
struct UniqueIndex {
    QString name;
    QStringList columns;      // the key columns in order (lower case; "<expr>" for an expression)
    QStringList collations;   // the key columns' collations (lower case)
    bool partial = false;
    bool sameKeys(const UniqueIndex& o) const { return columns == o.columns && collations == o.collations && partial == o.partial; }
};
struct TableDef {
    QList<ColumnDef> columns;
    QStringList primaryKey;              // in key order
    bool rowidKey = false;               // the key is the row id (INTEGER PRIMARY KEY of a rowid table)
    QList<UniqueIndex> uniqueIndexes;    // CREATE UNIQUE INDEX and UNIQUE constraints; the primary key is apart
    bool check = false;                  // declares a CHECK constraint
    const ColumnDef* column(const QString& name) const
    {
        for (const ColumnDef& c : columns)
            if (c.name == name)
                return &c;
        return nullptr;
    }
};
// Tables by lower-case name.
using Schema = QMap<QString, TableDef>;

// Runs one statement with text parameters (?1, ?2, ...) and hands over its
// rows; false with SQLite's text on an error.
bool readRows(sqlite3* h, const char* sql, const std::function<void(sqlite3_stmt*)>& row, QString* error,
              const QStringList& binds = {})
{
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    for (int i = 0; rc == SQLITE_OK && i < binds.size(); ++i) {
        const QByteArray text = binds.at(i).toUtf8();
        rc = sqlite3_bind_text(st, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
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

bool isWordCharacter(QChar c)
{
    return c.unicode() >= 0x80 || c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Whether a CREATE TABLE statement declares a CHECK constraint: the word
// CHECK outside quoted names, strings and comments.
bool declaresCheck(const QString& sql)
{
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            for (++i; i < n; ++i) {
                if (sql.at(i) != close)
                    continue;
                // A doubled quote stands for itself.
                if (close != QLatin1Char(']') && i + 1 < n && sql.at(i + 1) == close)
                    ++i;
                else
                    break;
            }
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            i = sql.indexOf(QLatin1Char('\n'), i);
            if (i < 0)
                break;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            i = sql.indexOf(QLatin1String("*/"), i + 2);
            if (i < 0)
                break;
            i += 2;
        } else if (isWordCharacter(c)) {
            const qsizetype start = i;
            while (i < n && isWordCharacter(sql.at(i)))
                ++i;
            if (QStringView(sql).mid(start, i - start).compare(QLatin1String("check"), Qt::CaseInsensitive) == 0)
                return true;
        } else {
            ++i;
        }
    }
    return false;
}

bool readTable(sqlite3* h, const QString& table, const QString& sql, TableDef* out, QString* error)
{
    QMap<int, QString> key;   // key position -> column
    auto column = [&](sqlite3_stmt* st) {
        ColumnDef c;
        c.name = columnText(st, 0).toLower();
        c.type = columnText(st, 1).toUpper();
        c.notNull = sqlite3_column_int(st, 2) != 0;
        c.hasDefault = sqlite3_column_type(st, 3) != SQLITE_NULL && columnText(st, 3).compare(QLatin1String("null"), Qt::CaseInsensitive) != 0;
        c.generated = sqlite3_column_int(st, 4) >= 2;
        if (sqlite3_column_int(st, 5) > 0)
            key.insert(sqlite3_column_int(st, 5), c.name);
        out->columns.append(c);
    };
    if (!readRows(h, "select name,type,\"notnull\",dflt_value,hidden,pk from pragma_table_xinfo(?1)", column, error, {table}))
        return false;
    out->primaryKey = key.values();

    struct IndexRow {
        QString name, origin;
        bool partial;
    };
    QList<IndexRow> unique;
    if (!readRows(h, "select name,origin,partial from pragma_index_list(?1) where \"unique\"",
                  [&](sqlite3_stmt* st) { unique.append({columnText(st, 0), columnText(st, 1), sqlite3_column_int(st, 2) != 0}); },
                  error, {table}))
        return false;
    bool keyIndex = false;   // the primary key has an index of its own: it is not the row id
    for (const IndexRow& i : unique) {
        if (i.origin == QLatin1String("pk")) {
            keyIndex = true;
            continue;
        }
        UniqueIndex u{i.name, {}, {}, i.partial};
        if (!readRows(h, "select ifnull(lower(name),'<expr>'),lower(ifnull(coll,'binary')) from pragma_index_xinfo(?1) where key order by seqno",
                      [&](sqlite3_stmt* st) {
                          u.columns.append(columnText(st, 0));
                          u.collations.append(columnText(st, 1));
                      },
                      error, {i.name}))
            return false;
        out->uniqueIndexes.append(u);
    }
    const ColumnDef* keyColumn = out->primaryKey.size() == 1 ? out->column(out->primaryKey.first()) : nullptr;
    out->rowidKey = keyColumn && keyColumn->type == QLatin1String("INTEGER") && !keyIndex;
    out->check = declaresCheck(sql);
    return true;
}

bool readSchema(sqlite3* h, Schema* out, QString* error)
{
    QList<QPair<QString, QString>> tables;
    if (!readRows(h, "select name,sql from sqlite_master where type='table' and name not like 'sqlite\\_%' escape '\\'",
                  [&](sqlite3_stmt* st) { tables.append({columnText(st, 0), columnText(st, 1)}); }, error))
        return false;
    for (const auto& [name, sql] : tables) {
        TableDef table;
        if (!readTable(h, name, sql, &table, error))
            return false;
        out->insert(name.toLower(), table);
    }
    return true;
}

// The schema of the delivered database (the oldest the program brings up to
// date) and the one this version works with: the delivered database brought
// up to date by the upgrade steps. Each read once.
std::optional<Schema> readReferenceSchema(bool upgraded)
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
    Schema tables;
    QString error;
    if (!readSchema(static_cast<sqlite3*>(reference.sqliteHandle()), &tables, &error))
        return std::nullopt;
    return tables;
}

const Schema* referenceSchema(bool upgraded, QString* error)
{
    static const std::optional<Schema> delivered = readReferenceSchema(false);
    static const std::optional<Schema> current = readReferenceSchema(true);
    const std::optional<Schema>& schema = upgraded ? current : delivered;
    if (!schema) {
        *error = QStringLiteral("无法读取程序的数据结构。");
        return nullptr;
    }
    return &*schema;
}

// What makes a table of the file unfit for the program, compared with the
// table the program creates; empty when nothing does. Extra columns that may
// stay empty and extra plain indexes are allowed.
QString tableProblem(const QString& name, const TableDef& want, const TableDef& have, bool constraints)
{
    for (const ColumnDef& c : want.columns)
        if (!have.column(c.name))
            return QStringLiteral("数据表 %1 缺少字段 %2。").arg(name, c.name);
    if (!constraints)
        return {};
    if (have.primaryKey != want.primaryKey || have.rowidKey != want.rowidKey) {
        if (have.primaryKey.isEmpty())
            return QStringLiteral("数据表 %1 缺少主键 %2。").arg(name, want.primaryKey.join(QLatin1Char(',')));
        return QStringLiteral("数据表 %1 的主键与本程序的不同。").arg(name);
    }
    for (const ColumnDef& c : have.columns) {
        const ColumnDef* w = want.column(c.name);
        if (c.generated && !(w && w->generated))
            return (w ? QStringLiteral("数据表 %1 的字段 %2 是计算字段。") : QStringLiteral("数据表 %1 含有计算字段 %2。")).arg(name, c.name);
        if (w && c.notNull && !w->notNull)
            return QStringLiteral("数据表 %1 的字段 %2 不允许为空。").arg(name, c.name);
        if (!w && c.notNull && !c.hasDefault)
            return QStringLiteral("数据表 %1 含有不允许为空的字段 %2。").arg(name, c.name);
    }
    if (have.check && !want.check)
        return QStringLiteral("数据表 %1 含有检查约束。").arg(name);
    for (const UniqueIndex& u : have.uniqueIndexes) {
        if (std::none_of(want.uniqueIndexes.cbegin(), want.uniqueIndexes.cend(), [&](const UniqueIndex& w) { return w.sameKeys(u); }))
            return QStringLiteral("数据表 %1 含有本程序不建立的唯一索引 %2（%3）。").arg(name, u.name, u.columns.join(QLatin1Char(',')));
    }
    for (const UniqueIndex& w : want.uniqueIndexes) {
        if (std::none_of(have.uniqueIndexes.cbegin(), have.uniqueIndexes.cend(), [&](const UniqueIndex& u) { return u.sameKeys(w); }))
            return QStringLiteral("数据表 %1 缺少唯一索引 %2（%3）。").arg(name, w.name, w.columns.join(QLatin1Char(',')));
    }
    return {};
}

enum class FileCheck {
    Basic,       // a database of ours: quick_check is ok, the core tables are there
    Delivered,   // ... nothing in it runs or stands in a table's place (no triggers, no views),
                 //     and it has every table and column of the delivered database
    Current,     // ... and every table this version uses, with the columns it reads, the primary
                 //     key and UNIQUE indexes the program creates and no other UNIQUE index, no
                 //     CHECK constraint, no column that a save cannot fill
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
    const Schema* expected = nullptr;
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
    Schema tables;
    if (!readSchema(h, &tables, &error))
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
        const QString reason = tableProblem(it.key(), it.value(), tables.value(it.key()), level == FileCheck::Current);
        if (!reason.isEmpty())
            return done(fail(reason));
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

// Readies a checked copy to take the place of the database, in one
// transaction. Every key counter is raised to the largest key in use, as an
// upgrade step would: a counter that is missing or behind would make every
// later save into its table fail. A message of the copy that is unsent there
// takes over the state of the same message (key, number and text) in the
// database being replaced when that one is sent, failed or in flight, so that
// nothing sent since the copy was made goes out again. Returns how many
// messages that were to be sent are no longer. Throws DbError.
int prepareCopy(const QString& file, const QString& liveFile, const Schema& current)
{
    Database copy(QStringLiteral("restore-prepare"));
    QString error;
    if (!copy.open(file, &error))
        throw DbError(error);
    // Read only: the database being replaced is not written by the restore.
    copy.exec(QStringLiteral("attach database ? as live"),
              {QStringLiteral("file:") + QUrl::fromLocalFile(liveFile).path(QUrl::FullyEncoded) + QStringLiteral("?mode=ro")});
    int kept = 0;
    {
        Transaction t(copy);
        for (const QString& table : KeyedTables()) {
            const TableDef def = current.value(table);
            if (!def.rowidKey)
                continue;
            const QVariant largest =
                copy.scalar(QStringLiteral("select max(%1) from main.%2").arg(quoteName(def.primaryKey.first()), quoteName(table)));
            if (largest.isNull())
                continue;
            copy.exec(QStringLiteral("insert into main.xt_tablekey(tablename,maxkey) select ?,0 "
                                     "where not exists (select 1 from main.xt_tablekey where tablename=?)"),
                      {table, table});
            copy.exec(QStringLiteral("update main.xt_tablekey set maxkey=? where tablename=? and ifnull(maxkey,0)<?"),
                      {largest, table, largest});
        }
        if (copy.scalar(QStringLiteral("select count(*) from live.sqlite_master where type='table' and name='sm_sms'")).toInt() > 0) {
            const QString match = QStringLiteral(
                "l.smsid=r.smsid and l.mobile is r.mobile and l.content is r.content and ifnull(r.billstate,0)<>1 "
                "and (l.billstate in (1,2) or l.sendstart is not null)");
            kept = copy.scalar(QStringLiteral("select count(*) from main.sm_sms r join live.sm_sms l on ") + match
                               + QStringLiteral(" where ") + QueuedSmsCondition("r") + QStringLiteral(" and not ")
                               + QueuedSmsCondition("l"))
                       .toInt();
            copy.exec(QStringLiteral("update main.sm_sms as r set billstate=l.billstate,sendtimes=l.sendtimes,senddate=l.senddate,"
                                     "sendstart=l.sendstart from live.sm_sms as l where ")
                      + match);
        }
        t.commit();
    }
    copy.exec(QStringLiteral("detach database live"));
    copy.close();
    return kept;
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
    const QString failed = QStringLiteral("恢复过程中出现异常！请退出系统再试一次。");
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
    // and column this version reads, with its keys and unique indexes and no
    // constraint of another's making. Only then are its key counters and
    // messages made to agree with the database it replaces.
    if (!checkFile(source, FileCheck::Delivered, &problem))
        return refuse();
    const QString fresh = TemporaryNameFor(db.fileName(), QStringLiteral("restore"));
    QString error;
    if (db.inTransaction()) {
        r.error = QStringLiteral("有未完成的事务。");
        r.message = failed;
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
    int kept = 0;
    try {
        kept = prepareCopy(fresh, db.fileName(), *referenceSchema(true, &error));
    } catch (const DbError& e) {
        LogCaughtError(e);
        removeWithCompanions(fresh);
        r.error = e.message();
        r.message = failed;
        return r;
    }
    const bool ok = replaceLiveFile(db, fresh, &error);
    removeWithCompanions(fresh);
    if (!ok) {
        r.error = error;
        r.message = failed;
        LogDbFailure(error);
        return r;
    }
    r.ok = true;
    r.message = QStringLiteral("恢复成功！系统将退出，请重新打开系统！");
    if (kept > 0)
        r.message += QLatin1Char('\n') + QStringLiteral("备份之后已发出或已处理的%1条短信，恢复后不会再次发送。").arg(kept);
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
