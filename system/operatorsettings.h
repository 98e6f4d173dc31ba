#pragma once
// What the logged-in operator changes about themselves in aa_staff: the idle
// lock and the two print options (我的设置), and the login password
// (更改登陆密码). The operator's row is found by name, always bound.
#include <QString>

class Database;

// Idle minutes as typed: a text that is not a whole number, or a negative
// number, counts as 0.
int IdleMinutesFromText(const QString& text);

// Writes the three values in one statement; on success the program-wide
// values (the current operator's idleLockMinutes, printPreview, defaultPrint) take
// them. False when the update failed; the values are then unchanged.
bool SaveOperatorSettings(Database& db, const QString& operatorName, int idleMinutes, bool printPreview,
                          bool defaultPrint);

inline constexpr int kMaxPasswordLength = 50;

enum class PasswordChange { Changed, Mismatch, TooLong, WrongOld, Failed };

// The checks in order (new and repeated differ, new too long, old password
// wrong - tested with the login's own verification), then the new password is
// stored as a hash (the empty password as empty text).
PasswordChange ChangeOwnPassword(Database& db, const QString& operatorName, const QString& oldPassword,
                                 const QString& newPassword, const QString& repeated);
// "修改密码成功！", "两次新密码不一致，请重新输入！", "新密码内容太长，请重新输入！",
// "旧密码错误！" or "修改密码失败！".
QString PasswordChangeMessage(PasswordChange result);

// Sets the password to empty, without asking for the old one. False on failure.
bool ResetOwnPassword(Database& db, const QString& operatorName);
