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

// A temporary file outside the program folder (a backup beside the operator's
// chosen file) is listed in the program folder while it exists, so that the
// next start finds it. Forget removes the file, its companions and the entry.
void RememberTemporaryFile(const QString& programFolder, const QString& temp);
void ForgetTemporaryFile(const QString& programFolder, const QString& temp);

// Removes a file with SQLite's companions ("-journal", "-wal", "-shm").
void RemoveWithCompanions(const QString& file);

// At start: removes what a killed run left - every "*.qivtmp" file (with its
// companions) in the program folder and the folders of ProgramFolders()
// (core/startup.h: the daily copies' folder, Print/, ErrorLog/, ...), those listed
// as outside it (each a whole absolute path: no relative name, no "..", no
// control character), and the restore and compaction files of earlier versions
// ("restore.tmp", "temp.mdb"). Nothing else is touched. Answers the removed
// files' names.
QStringList RemoveLeftoverTemporaryFiles(const QString& programFolder);
