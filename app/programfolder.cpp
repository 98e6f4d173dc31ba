#include "app/programfolder.h"

#include "core/services.h"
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
    // Said once, here: the commands that would use such a folder are refused
    // with their own message, the daily copy on exit only in the error log.
    if (const QString linked = LinkedProgramFoldersMessage(appPath); !linked.isEmpty())
        MsgWarn(nullptr, linked);
    return instanceLock;
}
