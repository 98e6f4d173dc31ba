#include "app/programfolder.h"

#include "core/startup.h"
#include "core/tempfiles.h"
#include "system/onlineupdate.h"

#include <QLockFile>

std::unique_ptr<QLockFile> ClaimProgramFolder(const QString& appPath, const QString& databaseFile)
{
    std::unique_ptr<QLockFile> instanceLock = TakeInstanceLock(appPath);
    if (!instanceLock)
        return instanceLock;
    // What a killed run left behind: only this copy works in the folder now.
    if (instanceLock->isLocked()) {
        RemoveLeftoverTemporaryFiles(appPath);
        RemoveLeftoverUpdateFiles(appPath);
    }
    // What an earlier version left readable by every account: the database
    // with its companions, the daily copies, the error log, exports.
    TightenProgramFiles(appPath, databaseFile);
    return instanceLock;
}
