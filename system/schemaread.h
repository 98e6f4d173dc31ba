#pragma once
// What a restore reads of a database file's tables before it trusts the file:
// columns (declared type, default, collation), primary key, UNIQUE indexes and CHECK constraints, read through
// SQLite's own interface on a read-only handle (a file not yet known to be ours
// is never opened as the program's Database).
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

struct ColumnDef {
    QString name;   // lower case
    QString type;   // the declared type, upper case
    bool notNull = false;
    bool hasDefault = false;
    QString defaultValue;   // the default as declared (trimmed), empty without one
    QString collation;      // the collation of its comparisons, upper case (BINARY when none is declared)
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
    const ColumnDef* column(const QString& name) const;
};

// Tables by lower-case name.
using Schema = QMap<QString, TableDef>;

// SQLite's text for the handle's last error, or for the result code when
// there is no handle.
QString SqliteText(sqlite3* h, int rc);

// Runs one statement with text parameters (?1, ?2, ...) and hands over its
// rows; false with SQLite's text on an error.
bool ReadRows(sqlite3* h, const char* sql, const std::function<void(sqlite3_stmt*)>& row, QString* error,
              const QStringList& binds = {});

// A result column as text (empty for NULL).
QString ColumnText(sqlite3_stmt* st, int i);

// Whether a CREATE TABLE statement declares a CHECK constraint: the word
// CHECK outside quoted names, strings and comments.
bool DeclaresCheck(const QString& createTableSql);

// Every table of the file but SQLite's own, by lower-case name.
bool ReadSchema(sqlite3* h, Schema* out, QString* error);
