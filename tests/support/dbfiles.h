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
// Changes a table's declaration in a file as a tool that writes its own
// CREATE TABLE statements would leave it: the text from (found once in the
// table's statement) becomes to, the rows stay, each value written again as
// the new declaration stores it, and the indexes are built again by it. A step that fails fails the running
// test.
void redeclareInFile(const QString& file, const QString& table, const QString& from, const QString& to);
