#pragma once
// Start-up pieces of the program that tests drive: Qt's own texts in Chinese,
// the rights on the program's files and the one-running-copy lock of a
// program folder.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QCoreApplication;
class QLockFile;

// Makes Chinese the program's locale: the default QLocale, and the system
// locale Qt's file dialogs write dates and sizes with (read from the
// environment once, so this runs first, before the application object is
// made; the environment itself is left as it was).
void UseChineseLocale();

// Installs Qt's Chinese translations (dialog buttons, file dialogs) from
// Qt's translations folder, and the few texts of file dialogs they lack;
// false when they are not installed.
bool InstallQtChineseTexts(QCoreApplication* app);

// Every file and folder the process creates from here on is its user's
// alone (umask 077): the database and its companions, backups and daily
// copies, the error log, exports, print files, the lock file. Called first
// thing in main() and by the build helpers that lay down the program folder.
void RestrictNewFilesToOwner();

// Takes the group's and the others' rights off what an earlier version (or a
// copy laid down by hand) left readable in a program folder: the database file
// and its "-wal", "-shm" and "-journal" (0644 becomes 0600), the folders of
// ProgramFolders() (0755 becomes 0700) and the files in them, and config.ini,
// the exports and import result files beside the database. The
// owner's own rights are kept as they are; a symbolic link inside those
// folders is not followed, nor a program folder that is itself a link (each is
// changed through what was opened without following links), and what cannot
// be changed (another owner's file) is left as it is. A file with more than
// one link (a hard link to a file elsewhere) is never changed in place: its
// name is given to an owner-only copy of it, and the file under its other
// names keeps its rights (a database file so linked is left as it is).
// The folders the program lays down or writes in its program folder:
// 自动备份数据, ErrorLog, PrintOut, Update, Print, Print_bak and Template.
const std::vector<const char*>& ProgramFolders();
void TightenProgramFiles(const QString& programFolder, const QString& databaseFile);

// What the start tells the clerk when folders of ProgramFolders() in
// programFolder are links leading out of it (core/safefile.h): one line for
// each, naming it and what the program does not do while it is so (the daily
// copy, the error log, printing to a file, updates, print styles, import
// templates). Empty when there is none.
QString LinkedProgramFoldersMessage(const QString& programFolder);

// The lock that keeps one copy of the program running per program folder
// (copies in other folders run side by side). Null when a running copy of
// this folder holds it. A lock left behind by a crash (its process gone, or
// its file unreadable) is taken over; a folder where no lock can be written
// does not stop the program (opening the database reports that folder).
std::unique_ptr<QLockFile> TakeInstanceLock(const QString& programFolder);
QString InstanceLockFile(const QString& programFolder);

// Calls handler on the GUI thread when the process receives SIGTERM, SIGHUP or
// SIGINT (Ctrl+C in the terminal that started it). The signal handler itself
// sets the request (below) and writes a byte to a socket the event loop
// watches. Installed once per process; a later call replaces the handler.
void WatchTerminationSignals(std::function<void()> handler);
// True once one of those signals has arrived, also while the event loop does
// not run: a long operation asks it at each safe point (between two receipts
// or records, two rows of a list, two runs of a batch) and ends there, its
// finished work kept, so that the exit sequence follows at once.
bool TerminationRequested();
// Forgets the request (tests that stop one operation after another).
void ClearTerminationRequest();
