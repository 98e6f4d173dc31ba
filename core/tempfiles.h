#pragma once
// The program's own temporary files: a backup, a restore and a compaction each
// write under a name of their own ending in ".qivtmp" (never ".bak" or ".mdb",
// so that no half-written file can be taken for a backup or a database) and
// rename it into place when it is complete. A run that is killed meanwhile
// leaves such a file behind; the next start removes it.
#include <QString>

// The extension of every temporary file the program writes.
QString TemporaryFileSuffix();

// The temporary name for writing `file`: file + "." + purpose + ".qivtmp".
QString TemporaryNameFor(const QString& file, const QString& purpose);

// A copy that SQLite writes (a backup, the daily copy, a restore's copy, a
// compaction) goes into a private folder of its own, TemporaryNameFor(file,
// purpose), made anew with rights for its owner only: a file or link left
// under the name is removed first, never followed, and a folder there makes
// it fail, so that
// neither the copy nor its "-journal", "-wal" and "-shm" is written through a
// link planted beforehand. Answers the file to write inside it (the folder +
// "/" + file's own name), empty when the folder cannot be made or would lie
// in a program folder that is a link leading out (core/safefile.h). The file is
// then renamed over `file`, which replaces a link of that name itself.
QString MakeTemporaryPlace(const QString& file, const QString& purpose);
// What the operator is told when MakeTemporaryPlace(file, purpose) answered
// empty: the program folder that is a link leading out (core/safefile.h:
// LinkLeavesFolderMessage) where that was the cause, else the name that could
// not be made.
QString TemporaryPlaceFailure(const QString& file, const QString& purpose);
// Removes the folder of such a file with the files in it (a link in it is
// removed, not followed; a folder that passes through a link out is not entered).
void RemoveTemporaryPlace(const QString& temp);

// A temporary file outside the program folder (a backup beside the operator's
// chosen file) is listed in the program folder while it exists, so that the
// next start finds it. Forget removes the file (a place of MakeTemporaryPlace
// with its folder), its companions and the entry.
void RememberTemporaryFile(const QString& programFolder, const QString& temp);
void ForgetTemporaryFile(const QString& programFolder, const QString& temp);

// Removes a file with SQLite's companions ("-journal", "-wal", "-shm").
void RemoveWithCompanions(const QString& file);

// At start: removes what a killed run left - every "*.qivtmp" file (with its
// companions) and private folder (with the files in it) in the program folder
// and the folders of ProgramFolders() (core/startup.h: the daily copies'
// folder, Print/, ErrorLog/, ...), those listed as outside it (each a whole
// absolute path: no relative name, no "..", no control character), the
// restore and compaction files of earlier versions ("restore.tmp",
// "temp.mdb"), and a stale "config.ini.lock" and the "config.ini.XXXXXX" files
// (plain files of the user's, with no other name) that QSettings left. Nothing else
// is touched: a folder that passes through a link out of the program folder
// is not entered (core/safefile.h). Answers the removed files' names.
QStringList RemoveLeftoverTemporaryFiles(const QString& programFolder);
