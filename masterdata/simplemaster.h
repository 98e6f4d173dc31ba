#pragma once
// The four simple master tables (units, receipt remarks, classes, payment
// methods). Each table holds a key, a name and a mnemonic code; other records
// refer to the rows by name. Their rows are written by core/namedrows.h.
#include "core/namedrows.h"

#include <QList>
#include <QString>
#include <QStringList>

class Database;

namespace SimpleMaster {
// Every row ordered by name: cells name, namecode, key. False when the query failed.
bool LoadRows(Database& db, const SimpleTable& c, QList<QStringList>* rows);
// One row again (after a save); false when not found or on error.
bool ReadRow(Database& db, const SimpleTable& c, int key, QStringList* cells);
// How many rows carry this name (the column compares without regard to letter case).
// Rows whose name only looks the same count too.
int CountName(Database& db, const SimpleTable& c, const QString& name);   // throws DbError
// The refusal (message, naming a look-alike: DuplicateRefusal) of a name
// another row has; empty when none has it. self: the row changed.
QString DuplicateName(Database& db, const SimpleTable& c, const QString& name, const QString& message, int self = 0);   // throws DbError
// Inserts a row; returns its key, 0 on failure (cause: DbFailureCause).
int Insert(Database& db, const SimpleTable& c, const QString& name, const QString& nameCode, QString* cause = nullptr);
// Writes only the given changes; true also when nothing matched.
bool Update(Database& db, const SimpleTable& c, int key, const QString* name, const QString* nameCode,
            QString* cause = nullptr);
bool DeleteOne(Database& db, const SimpleTable& c, const QString& keyText);
bool DeleteAll(Database& db, const SimpleTable& c);
// The names of one table ordered by name (empty when the query failed).
QStringList Names(Database& db, SimpleKind kind);
}   // namespace SimpleMaster
