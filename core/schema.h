#pragma once
// The delivered database and the upgrade steps that the login runs.
#include <QString>

class Database;

// Creates a new database file at path holding the delivered base tables and
// rows (the resources/ script). Fails when the file exists already.
bool CreateDeliveredDatabase(const QString& path, QString* error = nullptr);
// Runs the upgrade steps in order; each step is one transaction and is
// skipped when the schema already has what it adds. Throws DbError.
void RunUpgradeSteps(Database& db);
