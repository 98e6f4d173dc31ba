#pragma once
// Copies of the live database that never copy the file itself: the SQLite
// backup API writes a consistent snapshot to a temporary name beside the
// target, which is then renamed over the target.
#include <QDate>
#include <QString>

class Database;

// Snapshot of db into target (replaced when it exists). False on any failure;
// the target is then left as it was and no temporary file remains.
bool SnapshotDatabase(Database& db, const QString& target, QString* error = nullptr);

// The daily copy on exit: <appPath>/自动备份数据/<yyyy-mm-dd>_data.bak. The folder
// is expected to exist; when it does not, or the copy fails, nothing is said.
QString DailyCopyFile(const QString& appPath, const QDate& day);
bool DailyCopy(Database& db, const QString& appPath, const QDate& day);
