#include "system/dbcopy.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/safefile.h"
#include "core/tempfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <sqlite3.h>

bool SnapshotDatabase(Database& db, const QString& target, QString* error, const QString& programFolder, const SnapshotCheck& check)
{
    auto fail = [&](const QString& msg) {
        if (error)
            *error = msg;
        return false;
    };
    auto* src = static_cast<sqlite3*>(db.sqliteHandle());
    if (!src)
        return fail(QStringLiteral("数据库未打开"));
    const QFileInfo fi(target);
    // One of the program's folders that is a link leading out of the program
    // folder is not written in; the message names it.
    if (InFolderLeadingOut(fi.absoluteFilePath()))
        return fail(LinkLeavesFolderMessage(fi.absoluteFilePath()));
    if (!fi.absoluteDir().exists())
        return fail(QStringLiteral("目录不存在：%1").arg(QDir::toNativeSeparators(fi.absolutePath())));

    // Listed before it exists, so that a run killed at any moment leaves nothing for long.
    const QString place = TemporaryNameFor(fi.absoluteFilePath(), QStringLiteral("backup"));
    RememberTemporaryFile(programFolder, place);
    const QString temp = MakeTemporaryPlace(fi.absoluteFilePath(), QStringLiteral("backup"));
    if (temp.isEmpty()) {
        ForgetTemporaryFile(programFolder, place);
        return fail(TemporaryPlaceFailure(fi.absoluteFilePath(), QStringLiteral("backup")));
    }
    const QByteArray tempName = QFile::encodeName(temp);
    sqlite3* dst = nullptr;
    int rc = sqlite3_open_v2(tempName.constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString message;
    if (rc == SQLITE_OK) {
        sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
        if (b) {
            do {
                rc = sqlite3_backup_step(b, -1);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                    sqlite3_sleep(50);
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            sqlite3_backup_finish(b);
            if (rc == SQLITE_DONE)
                rc = sqlite3_errcode(dst);
        } else {
            rc = sqlite3_errcode(dst);
        }
        if (rc == SQLITE_OK) {
            // The copy stands on its own: one file, no write-ahead log beside it.
            rc = sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        }
        if (rc != SQLITE_OK)
            message = QString::fromUtf8(sqlite3_errmsg(dst));
    } else {
        message = QString::fromUtf8(dst ? sqlite3_errmsg(dst) : sqlite3_errstr(rc));
    }
    if (dst)
        sqlite3_close(dst);
    if (rc == SQLITE_OK && check && !check(temp, &message))
        rc = SQLITE_ERROR;
    if (rc != SQLITE_OK) {
        ForgetTemporaryFile(programFolder, temp);
        return fail(message);
    }
    // rename() replaces the target in one step, a link of its name itself.
    if (std::rename(tempName.constData(), QFile::encodeName(fi.absoluteFilePath()).constData()) != 0) {
        ForgetTemporaryFile(programFolder, temp);
        return fail(QStringLiteral("无法替换文件：%1").arg(QDir::toNativeSeparators(target)));
    }
    ForgetTemporaryFile(programFolder, temp);
    return true;
}

QString DailyCopyFile(const QString& appPath, const QDate& day)
{
    return appPath + QStringLiteral("/自动备份数据/") + DateText(day) + QStringLiteral("_data.bak");
}

bool DailyCopy(Database& db, const QString& appPath, const QDate& day)
{
    const QString target = DailyCopyFile(appPath, day);
    // A folder of that name that is a link out of the program folder is not
    // written in; the error log says why the day has no copy.
    if (InFolderLeadingOut(target)) {
        WriteErrorLog(appPath, ErrorLogEntry(kLinkOutCode, QStringLiteral("没有保存当天的数据备份：") + LinkLeavesFolderMessage(target)));
        return false;
    }
    if (!QDir(appPath + QStringLiteral("/自动备份数据")).exists())
        return false;
    return SnapshotDatabase(db, target, nullptr, appPath);
}
