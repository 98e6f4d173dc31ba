#include "system/schemaread.h"

#include <QPair>
#include <sqlite3.h>

// Exact comparison, and readColumns stores names in lower case, so a name is found only when
// passed in lower case. The pointer points into columns and stays valid only while that list is
// unchanged.
const ColumnDef* TableDef::column(const QString& name) const
{
    for (const ColumnDef& c : columns)
        if (c.name == name)
            return &c;
    return nullptr;
}

QString SqliteText(sqlite3* h, int rc)
{
    return QString::fromUtf8(h ? sqlite3_errmsg(h) : sqlite3_errstr(rc));
}

bool ReadRows(sqlite3* h, const char* sql, const std::function<void(sqlite3_stmt*)>& row, QString* error,
              const QStringList& binds)
{
    sqlite3_stmt* st = nullptr;
    // A length of -1 makes SQLite read the statement up to its terminating NUL.
    int rc = sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    // Parameters are 1-based, so binds.at(0) fills ?1. Binding stops at the first failure, and rc
    // then skips the step loop and carries that failure to the error text.
    for (int i = 0; rc == SQLITE_OK && i < binds.size(); ++i) {
        const QByteArray text = binds.at(i).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because text is destroyed at the end of
        // each pass.
        rc = sqlite3_bind_text(st, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    // Each SQLITE_ROW goes to the callback and rc is reset to SQLITE_OK so the loop steps again.
    // The loop ends with SQLITE_DONE on success, or with the failing code.
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        row(st);
        rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    // Any failure in prepare, bind or step arrives here as a code other than SQLITE_DONE, and
    // SqliteText turns it into the handle's message.
    if (rc != SQLITE_DONE) {
        *error = SqliteText(h, rc);
        return false;
    }
    return true;
}

QString ColumnText(sqlite3_stmt* st, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
}

namespace {
bool isWordCharacter(QChar c)
{
    // Every non-ASCII character counts as part of a word, so "check_x", "rechecked" or CHECK
    // followed by a CJK character form one longer word and are not taken for CHECK.
    return c.unicode() >= 0x80 || c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

bool isQuote(QChar c)
{
    // '[' opens a bracketed name that skipQuoted closes with ']'.
    return c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[');
}

// The position after the quoted name or string that opens at i.
qsizetype skipQuoted(const QString& sql, qsizetype i)
{
    const QChar close = sql.at(i) == QLatin1Char('[') ? QLatin1Char(']') : sql.at(i);
    const qsizetype n = sql.size();
    for (++i; i < n; ++i) {
        if (sql.at(i) != close)
            continue;
        // A doubled quote stands for itself.
        if (close != QLatin1Char(']') && i + 1 < n && sql.at(i + 1) == close)
            ++i;
        else
            break;
    }
    // For 'it''s' starting at 0, the doubled quote is stepped over, the close is found at 6, and 7
    // is returned. When no close is found, n+1 is returned, which ends DeclaresCheck's loop.
    return i + 1;
}

// The position after the comment that opens at i ("--" to the line's end,
// "/* */"); -1 when it runs to the end of the text.
qsizetype skipComment(const QString& sql, qsizetype i)
{
    // Returns the index of the newline, which the caller then passes over as an ordinary
    // character. It returns -1 when the comment is on the last line.
    if (sql.mid(i, 2) == QLatin1String("--"))
        return sql.indexOf(QLatin1Char('\n'), i);
    i = sql.indexOf(QLatin1String("*/"), i + 2);
    return i < 0 ? -1 : i + 2;
}

bool opensComment(const QString& sql, qsizetype i)
{
    return sql.mid(i, 2) == QLatin1String("--") || sql.mid(i, 2) == QLatin1String("/*");
}
}   // namespace

bool DeclaresCheck(const QString& sql)
{
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // i becomes -1 when a comment runs to the end of the text, and that ends the scan as well.
    while (i >= 0 && i < n) {
        const QChar c = sql.at(i);
        if (isQuote(c)) {
            i = skipQuoted(sql, i);
        } else if (opensComment(sql, i)) {
            i = skipComment(sql, i);
        } else if (isWordCharacter(c)) {
            const qsizetype start = i;
            while (i < n && isWordCharacter(sql.at(i)))
                ++i;
            // Only a whole word equal to CHECK, in any letter case, counts: in "CHECK (x>0)" it
            // does, while in a string such as 'check' it has already been skipped.
            if (QStringView(sql).mid(start, i - start).compare(QLatin1String("check"), Qt::CaseInsensitive) == 0)
                return true;
        } else {
            ++i;
        }
    }
    return false;
}

namespace {
// The table's columns, and its primary key in key order.
bool readColumns(sqlite3* h, const QString& table, TableDef* out, QString* error)
{
    // The QMap orders entries by key position, so a pk of 2 on b and 1 on a gives a primary key of
    // [a, b].
    QMap<int, QString> key;   // key position -> column
    auto column = [&](sqlite3_stmt* st) {
        ColumnDef c;
        c.name = ColumnText(st, 0).toLower();
        c.type = ColumnText(st, 1).toUpper();
        c.notNull = sqlite3_column_int(st, 2) != 0;
        // A default declared as NULL counts as no default, the same as no DEFAULT clause.
        c.hasDefault = sqlite3_column_type(st, 3) != SQLITE_NULL && ColumnText(st, 3).compare(QLatin1String("null"), Qt::CaseInsensitive) != 0;
        if (c.hasDefault)
            c.defaultValue = ColumnText(st, 3).trimmed();
        // In table_xinfo, hidden values 2 and 3 mark generated columns; 1 marks a hidden column of
        // a virtual table.
        c.generated = sqlite3_column_int(st, 4) >= 2;
        if (sqlite3_column_int(st, 5) > 0)
            key.insert(sqlite3_column_int(st, 5), c.name);
        out->columns.append(c);
    };
    // "notnull" is quoted because NOTNULL is an SQLite keyword.
    if (!ReadRows(h, "select name,type,\"notnull\",dflt_value,hidden,pk from pragma_table_xinfo(?1)", column, error, {table}))
        return false;
    out->primaryKey = key.values();
    // The collation SQLite compares the column's values with.
    const QByteArray tableName = table.toUtf8();
    for (ColumnDef& c : out->columns) {
        const char* collation = nullptr;
        const int rc = sqlite3_table_column_metadata(h, "main", tableName.constData(), c.name.toUtf8().constData(), nullptr,
                                                     &collation, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            *error = SqliteText(h, rc);
            return false;
        }
        // A null collation from the metadata call stands for SQLite's default, BINARY.
        c.collation = QString::fromUtf8(collation ? collation : "BINARY").toUpper();
    }
    return true;
}

// The key columns and their collations of one index.
bool readIndexKeys(sqlite3* h, UniqueIndex* index, QString* error)
{
    // "where key" drops the auxiliary columns that index_xinfo also lists. A key that is an
    // expression has no name and becomes "<expr>".
    return ReadRows(h, "select ifnull(lower(name),'<expr>'),lower(ifnull(coll,'binary')) from pragma_index_xinfo(?1) where key order by seqno",
                    [&](sqlite3_stmt* st) {
                        index->columns.append(ColumnText(st, 0));
                        index->collations.append(ColumnText(st, 1));
                    },
                    error, {index->name});
}

// The table's UNIQUE indexes but the primary key's; *keyIndex tells whether
// the primary key has an index of its own (it is not the row id).
bool readUniqueIndexes(sqlite3* h, const QString& table, TableDef* out, bool* keyIndex, QString* error)
{
    struct IndexRow {
        QString name, origin;
        bool partial;
    };
    QList<IndexRow> unique;
    if (!ReadRows(h, "select name,origin,partial from pragma_index_list(?1) where \"unique\"",
                  [&](sqlite3_stmt* st) { unique.append({ColumnText(st, 0), ColumnText(st, 1), sqlite3_column_int(st, 2) != 0}); },
                  error, {table}))
        return false;
    *keyIndex = false;
    for (const IndexRow& i : unique) {
        // The "pk" index is the one SQLite builds for a primary key that is not the row id. It is
        // left out here because the key is compared on its own, but it decides rowidKey.
        if (i.origin == QLatin1String("pk")) {
            *keyIndex = true;
            continue;
        }
        UniqueIndex u{i.name, {}, {}, i.partial};
        if (!readIndexKeys(h, &u, error))
            return false;
        out->uniqueIndexes.append(u);
    }
    return true;
}

bool readTable(sqlite3* h, const QString& table, const QString& sql, TableDef* out, QString* error)
{
    bool keyIndex = false;
    if (!readColumns(h, table, out, error) || !readUniqueIndexes(h, table, out, &keyIndex, error))
        return false;
    const ColumnDef* keyColumn = out->primaryKey.size() == 1 ? out->column(out->primaryKey.first()) : nullptr;
    // True for "id integer primary key" in a rowid table. It is false for "id int primary key",
    // whose type reads INT, and false when the key has its own index, as in a WITHOUT ROWID table.
    out->rowidKey = keyColumn && keyColumn->type == QLatin1String("INTEGER") && !keyIndex;
    out->check = DeclaresCheck(sql);
    return true;
}
}   // namespace

bool ReadSchema(sqlite3* h, Schema* out, QString* error)
{
    QList<QPair<QString, QString>> tables;
    // The escape makes the underscore literal rather than LIKE's single-character wildcard, so
    // only names beginning with "sqlite_" are skipped.
    if (!ReadRows(h, "select name,sql from sqlite_master where type='table' and name not like 'sqlite\\_%' escape '\\'",
                  [&](sqlite3_stmt* st) { tables.append({ColumnText(st, 0), ColumnText(st, 1)}); }, error))
        return false;
    for (const auto& [name, sql] : tables) {
        TableDef table;
        if (!readTable(h, name, sql, &table, error))
            return false;
        out->insert(name.toLower(), table);
    }
    return true;
}
