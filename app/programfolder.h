#pragma once
// The program folder taken at start: one running copy per folder, what a
// killed run left removed, the files made the owner's alone.
#include <QString>
#include <memory>

class QLockFile;

// Takes the folder's lock (core/startup.h: TakeInstanceLock); null when
// another copy holds it. With the lock held, only this copy works in the
// folder: the sweeps of what a killed run left follow (core/tempfiles.h:
// RemoveLeftoverTemporaryFiles, system/onlineupdate.h:
// RemoveLeftoverUpdateFiles), then the rights of what an earlier version left
// readable are tightened (TightenProgramFiles). Each walks the folders through
// the one check of core/safefile.h: a program folder that is a link leading out
// of the program folder is not entered. The clerk is then told once which
// folders are such links and what is not done (LinkedProgramFoldersMessage,
// a warning through the message seam); the start goes on.
std::unique_ptr<QLockFile> ClaimProgramFolder(const QString& appPath, const QString& databaseFile);
