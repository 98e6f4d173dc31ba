#pragma once
// Whole database files as tests look at them: every row as text, and
// statements run on a file outside the program's own connection (a backup
// changed by hand).
#include <QString>
#include <QStringList>

class Database;

// Every row of every table, as sorted text: two databases with the same dump hold the same rows.
QStringList dumpRows(Database& db);
// Runs statements on a file through a connection of its own; a statement that
// fails fails the running test.
void alterFile(const QString& file, const QStringList& statements);
