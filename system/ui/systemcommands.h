#pragma once
// The system tools as the main window's commands: the database maintenance of
// the 系统 menu, 同步标准时间 and 在线升级, and the registration of every
// system-tool window by its id (core/ui/windowids.h).
//
// Backup, restore, compaction and repair stop the SMS sender first (its
// connection must not hold the file) and start it again afterwards, except
// after a restore, which ends the program without the exit sequence.
//
// Clearing, backup, restore and repair are an administrator's: the main window
// asks for the right before it runs them, and they ask again once their
// question or file dialog is answered (a lock may have let another operator
// in meanwhile).
//
// 在线升级 shows the setup's download in a popup that keeps the rest of the
// program out of reach, with the progress and 取消; once the setup runs, the
// program closes without its exit question.
class QWidget;

void ClearDatabaseCommand(QWidget* parent);
void BackupDatabaseCommand(QWidget* parent);
void RestoreDatabaseCommand(QWidget* parent);
void CompactDatabaseCommand(QWidget* parent);
void RepairDatabaseCommand(QWidget* parent);
void SyncStandardTimeCommand(QWidget* parent);
void OnlineUpdateCommand(QWidget* parent);

// Registers the system-tool windows and commands (called by RegisterSystemWindows).
void RegisterSystemToolWindows();
