/*
 * Stores an operator's own preferences and password. SaveOperatorSettings writes the idle-lock and
 * print preferences in a transaction and only then copies them into the current operator held in
 * memory. ChangeOwnPassword checks the new entries and the old password before hashing the new
 * one, and both password paths write through WritePasswordRows together with the remembered login.
 */
#include "system/operatorsettings.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/globals.h"
#include "core/login.h"
#include "core/password.h"
#include "core/settings.h"
#include "core/staffstore.h"
#include "core/operator.h"

#include <QSqlQuery>

int IdleMinutesFromText(const QString& text)
{
    int v = 0;
    // Unparsable or negative text gives 0: "15" gives 15, while "-5" and "abc" both give 0.
    return ParseSettingInt(text, &v) && v >= 0 ? v : 0;
}

namespace {
// The operator's own settings in a transaction of their own.
bool storeOwnSettings(Database& db, const QString& operatorName, int idleMinutes, bool printPreview, bool defaultPrint)
{
    try {
        Transaction t(db);
        StaffStore::SetOwnSettings(db, operatorName, idleMinutes, printPreview, defaultPrint);
        t.commit();
        return true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        return false;
    }
}

// The operator's new stored password, and the remembered login with it, in one
// write that leaves no earlier hash in the file.
bool storePassword(Database& db, const QString& operatorName, const QString& stored)
{
    return WritePasswordRows(db, [&] {
        StaffStore::SetPasswordOf(db, operatorName, stored);
        RememberNewPassword(db, operatorName, stored);
    });
}
}

bool SaveOperatorSettings(Database& db, const QString& operatorName, int idleMinutes, bool printPreview, bool defaultPrint)
{
    // The in-memory operator is changed only after the write succeeds, so a failed save leaves the
    // settings the program runs with unchanged.
    if (!storeOwnSettings(db, operatorName, idleMinutes, printPreview, defaultPrint))
        return false;
    Operator op = CurrentOperator();
    op.idleLockMinutes = idleMinutes;
    op.printPreview = printPreview;
    op.defaultPrint = defaultPrint;
    SetCurrentOperator(op);
    return true;
}

PasswordChange ChangeOwnPassword(Database& db, const QString& operatorName, const QString& oldPassword,
                                 const QString& newPassword, const QString& repeated)
{
    // Mismatch is checked before length, so two differing overlong entries report Mismatch.
    if (newPassword != repeated)
        return PasswordChange::Mismatch;
    if (newPassword.size() > kMaxPasswordLength)
        return PasswordChange::TooLong;
    bool oldOk = false;
    try {
        Rows q = db.select(QStringLiteral("select loginpwd from aa_staff where name=?"), {operatorName});
        // Any row with this name whose stored value verifies the old password is enough; with no
        // row at all the result is WrongOld.
        while (!oldOk && q.next())
            oldOk = VerifyPassword(q.value(0), oldPassword);
    } catch (const DbError& e) {
        LogCaughtError(e);
        return PasswordChange::Failed;
    }
    if (!oldOk)
        return PasswordChange::WrongOld;
    const QString hash = HashPassword(newPassword);
    return storePassword(db, operatorName, hash) ? PasswordChange::Changed : PasswordChange::Failed;
}

QString PasswordChangeMessage(PasswordChange result)
{
    switch (result) {
    case PasswordChange::Changed: return QStringLiteral("修改密码成功！");
    case PasswordChange::Mismatch: return QStringLiteral("两次新密码不一致，请重新输入！");
    case PasswordChange::TooLong: return QStringLiteral("新密码内容太长，请重新输入！");
    case PasswordChange::WrongOld: return QStringLiteral("旧密码错误！");
    // Failed, like any value outside the listed ones, falls through to the generic failure
    // message.
    case PasswordChange::Failed: break;
    }
    return QStringLiteral("修改密码失败！");
}

bool ResetOwnPassword(Database& db, const QString& operatorName)
{
    // Goes through the same write as a password change, so the remembered login is updated along
    // with the stored value.
    return storePassword(db, operatorName, QStringLiteral(""));
}
