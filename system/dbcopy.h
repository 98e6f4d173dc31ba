#pragma once
// Copies of the live database that never copy the file itself: the SQLite
// backup API writes a consistent snapshot to a temporary name beside the
// target (core/tempfiles.h), which is then renamed over the target.
#include <QDate>
#include <QString>
#include <functional>

class Database;

// Checks a finished copy before it takes the target's name; false with a reason.
using SnapshotCheck = std::function<bool(const QString& file, QString* error)>;

// Snapshot of db into target (replaced when it exists). False on any failure;
// the target is then left as it was and no temporary file remains. The
// temporary file is listed in programFolder (when given) while it exists, so
// that a killed run's copy is removed at the next start.
bool SnapshotDatabase(Database& db, const QString& target, QString* error = nullptr, const QString& programFolder = {},
                      const SnapshotCheck& check = {});

// The daily copy on exit: <appPath>/自动备份数据/<yyyy-mm-dd>_data.bak. The folder
// is expected to exist; when it does not, or the copy fails, nothing is said.
// A folder that is a link leading out of the program folder (core/safefile.h)
// is not written in, and the error log says so.
QString DailyCopyFile(const QString& appPath, const QDate& day);
bool DailyCopy(Database& db, const QString& appPath, const QDate& day);
