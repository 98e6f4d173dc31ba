#include "system/restorecheck.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <sqlite3.h>

namespace {
// The tables every database of the program has had from the start; a file
// without them is not one of ours.
const char* const kCoreTables[] = {"aa_company", "aa_goods",      "aa_staff", "ss_sale",    "ss_saledetail", "xt_accountset",
                                   "xt_billconfig", "xt_log", "xt_tablekey", "xt_userinfo", "g_config"};

const QString kDamaged = QStringLiteral("文件已损坏或不是数据库文件。");

// The delivered database, brought up to date by the upgrade steps when
// upgraded is true, read into a schema.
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
    if (!ReadSchema(static_cast<sqlite3*>(reference.sqliteHandle()), &tables, &error))
        return std::nullopt;
    return tables;
}

// What keeps the table's key from being the program's; empty when nothing does.
QString keyProblem(const QString& name, const TableDef& want, const TableDef& have)
{
    if (have.primaryKey == want.primaryKey && have.rowidKey == want.rowidKey)
        return {};
    if (have.primaryKey.isEmpty())
        return QStringLiteral("数据表 %1 缺少主键 %2。").arg(name, want.primaryKey.join(QLatin1Char(',')));
    return QStringLiteral("数据表 %1 的主键与本程序的不同。").arg(name);
}

// A scratch database in memory in which SQLite itself shows what it does with
// a column's declaration: how a column of the declared type stores what is
// written into it (its type affinity), and what a row inserted without the
// column holds (its default, evaluated and stored as that column stores it).
// Only constant expressions can be a default; the size limit keeps one such
// as zeroblob() of a file made by hand from taking the memory.
class DeclarationTrial {
public:
    DeclarationTrial()
    {
        if (sqlite3_open_v2(":memory:", &h_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK)
            sqlite3_limit(h_, SQLITE_LIMIT_LENGTH, 1 << 16);
    }
    ~DeclarationTrial() { sqlite3_close(h_); }
    DeclarationTrial(const DeclarationTrial&) = delete;
    DeclarationTrial& operator=(const DeclarationTrial&) = delete;

    // The type and value SQLite stores for the text '1', the integer 1 and
    // the real 1.0 in a column of the declared type: "integer:1,..." for
    // INTEGER and NUMERIC affinity alike. Empty when SQLite refuses the type.
    QString storage(const QString& type) { return tryOut(type, QString(), {"'1'", "1", "1.0"}); }

    // What a row inserted without the column holds in a column of the
    // declared type with that default ("null:NULL" without one); empty when
    // SQLite refuses the default.
    QString defaultStored(const QString& type, const ColumnDef& c) { return tryOut(type, c.hasDefault ? c.defaultValue : QString(), {}); }

private:
    QString tryOut(const QString& type, const QString& defaultValue, const QList<const char*>& values)
    {
        if (!h_)
            return {};
        // SQLite shows a default expression without its parentheses: it is
        // tried as shown (a bare word is a text) and then in parentheses.
        const QString create = QStringLiteral("create table trial(c ") + type;
        const QString close = QStringLiteral(")");
        if (defaultValue.isEmpty() ? !runOne((create + close).toUtf8())
                                   : !runOne((create + QStringLiteral(" default ") + defaultValue + close).toUtf8())
                                         && !runOne((create + QStringLiteral(" default (") + defaultValue + close + close).toUtf8()))
            return {};
        QString stored;
        bool ok = runOne("insert into trial default values");
        for (const char* v : values)
            ok = ok && runOne(QByteArray("insert into trial(c) values(") + v + ')');
        QString error;
        ok = ok && ReadRows(h_, "select typeof(c)||':'||quote(c) from trial order by rowid",
                            [&](sqlite3_stmt* st) { stored += (stored.isEmpty() ? QString() : QStringLiteral(",")) + ColumnText(st, 0); },
                            &error);
        runOne("drop table trial");
        return ok ? stored : QString();
    }
    // One statement, nothing after it.
    bool runOne(const QByteArray& sql)
    {
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(h_, sql.constData(), int(sql.size()), &st, &tail);
        const bool alone = rc == SQLITE_OK && st && QByteArray(tail).trimmed().isEmpty();
        if (alone)
            rc = sqlite3_step(st);
        sqlite3_finalize(st);
        return alone && rc == SQLITE_DONE;
    }
    sqlite3* h_ = nullptr;
};

QString declaredTypeText(const QString& type) { return type.isEmpty() ? QStringLiteral("（未声明）") : type; }

// A program column whose declared type stores its values otherwise than the
// program's (a student number kept as a number loses its leading zeros),
// whose default is another value (a row the program inserts without the
// column gets another value than the program's), or whose values compare
// otherwise (a name that no longer matches without letter case). Declarations
// are compared by what SQLite does with them, not by their words.
QString declarationProblem(const QString& name, const ColumnDef& w, const ColumnDef& c, DeclarationTrial& trial)
{
    if (c.type != w.type) {
        const QString stored = trial.storage(c.type);
        if (stored.isEmpty() || stored != trial.storage(w.type))
            return QStringLiteral("数据表 %1 的字段 %2 的类型为 %3，本程序为 %4。").arg(name, c.name, declaredTypeText(c.type), declaredTypeText(w.type));
    }
    if (c.defaultValue != w.defaultValue) {
        // Both defaults as a column of the program's type stores them: the
        // types store alike by now.
        const QString have = trial.defaultStored(w.type, c);
        const QString want = trial.defaultStored(w.type, w);
        if (have.isEmpty() || have != want) {
            if (!w.hasDefault)
                return QStringLiteral("数据表 %1 的字段 %2 有默认值 %3，本程序没有默认值。").arg(name, c.name, c.defaultValue);
            if (!c.hasDefault)
                return QStringLiteral("数据表 %1 的字段 %2 没有默认值，本程序为 %3。").arg(name, c.name, w.defaultValue);
            return QStringLiteral("数据表 %1 的字段 %2 的默认值为 %3，本程序为 %4。").arg(name, c.name, c.defaultValue, w.defaultValue);
        }
    }
    if (c.collation != w.collation)
        return QStringLiteral("数据表 %1 的字段 %2 的排序规则为 %3，本程序为 %4。").arg(name, c.name, c.collation, w.collation);
    return {};
}

// A column of the file that a save of the program could not fill or write,
// or that would store what the program writes otherwise than it expects.
QString columnProblem(const QString& name, const TableDef& want, const TableDef& have, DeclarationTrial& trial)
{
    for (const ColumnDef& c : have.columns) {
        const ColumnDef* w = want.column(c.name);
        if (c.generated && !(w && w->generated))
            return (w ? QStringLiteral("数据表 %1 的字段 %2 是计算字段。") : QStringLiteral("数据表 %1 含有计算字段 %2。")).arg(name, c.name);
        if (w && c.notNull && !w->notNull)
            return QStringLiteral("数据表 %1 的字段 %2 不允许为空。").arg(name, c.name);
        if (!w && c.notNull && !c.hasDefault)
            return QStringLiteral("数据表 %1 含有不允许为空的字段 %2。").arg(name, c.name);
        const QString declared = w ? declarationProblem(name, *w, c, trial) : QString();
        if (!declared.isEmpty())
            return declared;
    }
    return {};
}

// A UNIQUE index the program does not create, or one it creates that is missing.
QString uniqueIndexProblem(const QString& name, const TableDef& want, const TableDef& have)
{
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

// What makes a table of the file unfit for the program, compared with the
// table the program creates; empty when nothing does. Extra columns that may
// stay empty and extra plain indexes are allowed.
QString tableProblem(const QString& name, const TableDef& want, const TableDef& have, bool constraints, DeclarationTrial& trial)
{
    for (const ColumnDef& c : want.columns)
        if (!have.column(c.name))
            return QStringLiteral("数据表 %1 缺少字段 %2。").arg(name, c.name);
    if (!constraints)
        return {};
    QString reason = keyProblem(name, want, have);
    if (reason.isEmpty())
        reason = columnProblem(name, want, have, trial);
    if (reason.isEmpty() && have.check && !want.check)
        reason = QStringLiteral("数据表 %1 含有检查约束。").arg(name);
    if (reason.isEmpty())
        reason = uniqueIndexProblem(name, want, have);
    return reason;
}

// A read-only SQLite handle on a file, closed with it.
struct ReadOnlyFile {
    sqlite3* h = nullptr;
    int rc = SQLITE_OK;
    explicit ReadOnlyFile(const QString& file)
    {
        rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    }
    ~ReadOnlyFile() { sqlite3_close(h); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
};

bool fail(FileProblem* problem, const QString& reason, const QString& detail = {})
{
    problem->reason = reason;
    problem->detail = detail;
    return false;
}

// The file's tables, once quick_check is ok and the core tables are there.
bool readOwnSchema(const ReadOnlyFile& f, Schema* tables, FileProblem* problem)
{
    if (f.rc != SQLITE_OK)
        return fail(problem, kDamaged, SqliteText(f.h, f.rc));
    QString error;
    QStringList check;
    if (!ReadRows(f.h, "PRAGMA quick_check", [&](sqlite3_stmt* st) { check.append(ColumnText(st, 0)); }, &error))
        return fail(problem, kDamaged, error);
    if (check != QStringList{QStringLiteral("ok")})
        return fail(problem, QStringLiteral("文件已损坏。"), check.join(QLatin1Char('\n')));
    if (!ReadSchema(f.h, tables, &error))
        return fail(problem, kDamaged, error);
    for (const char* t : kCoreTables)
        if (!tables->contains(QLatin1String(t)))
            return fail(problem, QStringLiteral("缺少数据表 %1。").arg(QLatin1String(t)));
    return true;
}

// False when the file's text is not stored as UTF-8: the program's database
// is, and SQLite joins only files of one text encoding.
bool usesUtf8(const ReadOnlyFile& f, FileProblem* problem)
{
    QString encoding;
    QString error;
    if (!ReadRows(f.h, "PRAGMA encoding", [&](sqlite3_stmt* st) { encoding = ColumnText(st, 0); }, &error))
        return fail(problem, kDamaged, error);
    if (encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0)
        return true;
    return fail(problem, QStringLiteral("文件的文字编码为 %1，本程序只能使用 UTF-8 编码的数据库文件。").arg(encoding));
}

// False when the file holds a trigger or a view.
bool holdsNoCode(const ReadOnlyFile& f, FileProblem* problem)
{
    QString code;
    QString error;
    if (!ReadRows(f.h, "select type,name from sqlite_master where type in ('trigger','view') order by type,name",
                  [&](sqlite3_stmt* st) {
                      if (code.isEmpty())
                          code = (ColumnText(st, 0) == QLatin1String("trigger") ? QStringLiteral("文件含有触发器 %1。")
                                                                                 : QStringLiteral("文件含有视图 %1。"))
                                     .arg(ColumnText(st, 1));
                  },
                  &error))
        return fail(problem, kDamaged, error);
    return code.isEmpty() || fail(problem, code);
}

// Every table of the reference is in the file and fit for the program.
bool matchesReference(const Schema& expected, const Schema& tables, bool constraints, FileProblem* problem)
{
    DeclarationTrial trial;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!tables.contains(it.key()))
            return fail(problem, QStringLiteral("缺少数据表 %1。").arg(it.key()));
        const QString reason = tableProblem(it.key(), it.value(), tables.value(it.key()), constraints, trial);
        if (!reason.isEmpty())
            return fail(problem, reason);
    }
    return true;
}
}   // namespace

const Schema* ReferenceSchema(bool upgraded, QString* error)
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

bool CheckFileSchema(const QString& file, FileCheck level, FileProblem* problem)
{
    if (!QFileInfo(file).isFile())
        return fail(problem, QStringLiteral("文件不存在：%1").arg(QDir::toNativeSeparators(file)));
    const Schema* expected = nullptr;
    QString error;
    if (level != FileCheck::Basic && !(expected = ReferenceSchema(level == FileCheck::Current, &error)))
        return fail(problem, error);
    const ReadOnlyFile f(file);
    Schema tables;
    if (!readOwnSchema(f, &tables, problem))
        return false;
    if (level == FileCheck::Basic)
        return true;
    return usesUtf8(f, problem) && holdsNoCode(f, problem)
           && matchesReference(*expected, tables, level == FileCheck::Current, problem);
}
