#pragma once
// Maintenance of the database file as a whole: backup, restore, compaction,
// repair and clearing. Plain logic on a Database; the main window's commands
// ask, show the wait popup, stop the SMS sender around them and show the
// message these functions return.
//
// No file of a live database is ever copied or renamed. Backups are written
// with the SQLite backup API, compaction with VACUUM INTO, each to a temporary
// name that is checked (quick_check, core tables) before it is renamed into
// place. Replacing the live file (restore, compaction) first takes the
// connection out of write-ahead logging - which SQLite refuses while any other
// connection is open, so a sender still running makes the command fail instead
// of losing its writes - then closes it, renames the checked file over the
// database and opens the connection again.
#include <QDate>
#include <QString>

class Database;

struct MaintenanceResult {
    bool ok = false;
    QString message;   // what the command shows
    QString error;     // the cause of a failure (empty on success)
};

// "yyyy-mm-dd_data.bak" for the given day.
QString SuggestedBackupName(const QDate& day);
// The file dialogs' filter for backups ("*.bak" matching "*.BAK" too).
QString BackupFileFilter();

// Opens the file read-only as SQLite and checks it: quick_check is "ok" and
// the core tables of the program exist. False with a reason otherwise.
bool CheckDatabaseFile(const QString& file, QString* error = nullptr);

// "备份成功！" only when the copy was written and checks out; otherwise
// "备份失败！" with the cause, and an existing file of that name is left as it was.
MaintenanceResult BackupDatabase(Database& db, const QString& target);

// Replaces the database with a backup or a daily copy. The source is checked
// first (a SQLite file in UTF-8, no triggers or views), and a copy of it,
// brought up to date, is compared with the schema this version creates
// (system/restorecheck.h); a file that fails changes nothing and is refused
// with the reason. The copy's key counters are raised to the largest key in
// use (also when they are not whole numbers); one that then stands at the
// largest key the program hands out refuses the file. A message the clerk
// deleted (recorded in sm_smsdeleted, in the database being replaced or in the
// copy) goes from the copy whatever its state, and stays recorded; a message
// unsent in the copy but sent, failed or in flight in the database being
// replaced - in its rows or among the messages a restore took away - keeps
// that state, so that it is not sent again. The chosen file is read without
// leaving anything beside it (one in write-ahead-log mode without its own
// "-shm" is copied into the restore's private folder first). On
// success the connection is open on the restored file and the program is to
// end ("恢复成功！系统将退出，请重新打开系统！", with a line that says how many
// messages sent, handled or deleted since were kept from going out). A missing
// source is no error: ok false, empty message; a link that leads nowhere or
// round in a loop, or a name that is no file, is refused with the reason.
MaintenanceResult RestoreDatabase(Database& db, const QString& source);

// Compacts the database into <folder>/temp.mdb and renames it over the
// database file; "压缩成功！" or "压缩失败！". Leftovers "temp.mdb" and "bak" of
// an earlier attempt are removed first. The connection is open again afterwards
// in every case.
MaintenanceResult CompactDataFile(Database& db);

// Rewrites every user table through a temporary copy in one transaction (a
// table whose name contains "粘贴错误" is left alone), then compacts.
// "修复成功！", or "修复失败！" with an error-log entry of code 10001.
MaintenanceResult RepairDatabase(Database& db);

// Deletes the business data in one transaction: students, classes, units,
// payment methods, remarks, fee items and categories, receipts and their lines,
// and the operator log; resets the entry-grid columns; drops the key counters
// of the cleared tables (the counters of tables whose rows stay - staff,
// phrases, messages - are kept); writes the log row "清空数据".
// "清空数据成功！" or "清空数据失败！".
MaintenanceResult ClearDatabase(Database& db, const QString& operatorName);
