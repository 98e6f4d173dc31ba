#pragma once
// The four name tables (units, receipt remarks, classes, payment methods):
// each row holds a key, a name and a mnemonic code; other records refer to
// the rows by name. Every row of them is written here: by their own list
// windows, and found or created by the receipt save and the imports. Each row
// added, each change of a row and each row deleted is announced
// (core/recordevents.h).
#include "core/changedcolumns.h"
#include "core/foundrecords.h"
#include "core/storecolumns.h"
#include "core/recordevents.h"

#include <QString>

class Database;

enum class SimpleKind { Unit, Remark, StuClass, Chargetype };

struct SimpleTable {
    SimpleKind kind;
    QString table;           // aa_unit ...
    QString keyColumn;       // unitid ...
};
const SimpleTable& SimpleTableOf(SimpleKind kind);
// The kind a row of the table is announced as (core/recordevents.h).
RecordKind RecordKindOf(SimpleKind kind);

// The columns of a name row a write sets (described once in the store,
// NamedRows::Columns()).
enum class NamedRowColumn {
    Key,        // unitid ...
    Name,
    NameCode,
};
using NamedRowChanges = ChangedColumns<NamedRowColumn>;

namespace NamedRows {
// The description of the kind's table: each field's column, caption and rule.
const StoreColumnsOf<NamedRowColumn>& Columns(SimpleKind kind);
// How many rows carry this name (the column compares without regard to
// letter case), or one that looks the same (core/foundrecords.h; at most ten
// counted). Throws DbError.
int CountName(Database& db, SimpleKind kind, const QString& name);
// Those rows: the name as stored (the code of a row is its name). Throws DbError.
QList<FoundRecord> FindName(Database& db, SimpleKind kind, const QString& name);
// Inserts a row with the table's next key; returns the key. Runs inside the
// caller's transaction; throws DbError (also for a name the column refuses,
// core/storedtext.h).
int Insert(Database& db, SimpleKind kind, const QString& name, const QString& nameCode);
// The row of this name, created with the name's mnemonic code when no row has
// it. Runs inside the caller's transaction; throws DbError.
void Ensure(Database& db, SimpleKind kind, const QString& name);
// Writes the changed columns (name, namecode) of the row key. Runs in the
// caller's transaction; throws DbError.
void Update(Database& db, SimpleKind kind, int key, const NamedRowChanges& set);
// Deletes the row key, or every row of the table. Throw DbError.
void Delete(Database& db, SimpleKind kind, int key);
void DeleteAll(Database& db, SimpleKind kind);
}   // namespace NamedRows
