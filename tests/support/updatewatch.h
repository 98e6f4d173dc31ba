#pragma once
// Which columns the program's UPDATE statements name: an UPDATE OF trigger a
// watched column records the column in the table upd_log, so that a test can
// tell an edit that writes only what changed from one that writes every column.
#include <QString>
#include <QStringList>

class Database;

enum class EveryUpdate { NotMarked, Marked };

// Watches these columns of the table; with EveryUpdate::Marked each UPDATE of
// the table also records "*", whatever columns it names.
void watchUpdates(Database& db, const QString& table, const QStringList& columns, EveryUpdate every = EveryUpdate::NotMarked);
// What was recorded since the last call, sorted (trigger order is SQLite's business), then forgets it.
QStringList updatedColumns(Database& db);
