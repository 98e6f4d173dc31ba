#pragma once
// What the login dialog does, without the dialog: the operator list, the
// remembered login and the login itself (at start-up, for a change of
// operator, or to leave the lock screen).
//
// The remembered login (xt_userloginpwd, one row) keeps the operator's name and
// the operator's stored password hash, never the password. The dialog shows a
// mask in the password box for it; the mask is accepted only while the box is
// untouched and only while the operator's stored hash is still the remembered one.
#include <QString>
#include <QStringList>

class Database;

struct RememberedLogin {
    QString name;   // empty: nothing remembered
    QString pwd;    // the operator's stored hash when it was remembered ('' for none)
};

// The names for the name box: an empty entry first, then every operator whose
// login flag is set, by name. A failing query leaves the list as far as it got.
QStringList LoginOperatorNames(Database& db);
// The remembered pair; empty when there is none or the table cannot be read.
RememberedLogin ReadRememberedLogin(Database& db);

// The remembered login follows the password it stands for. Both run inside the
// write of the password (WritePasswordRows, core/password.h), in its
// transaction, so that no earlier hash stays behind in the file or its log.
// Throw DbError.
// The operators of that name have a new stored password (its hash, or '' for
// the empty one): a remembered login of that name holds it from now on.
void RememberNewPassword(Database& db, const QString& operatorName, const QString& storedPassword);
// The staff member staffId is about to be deleted: a remembered login of that
// name is emptied.
void ForgetRememberedLoginOf(Database& db, int staffId);
// A staff member was renamed: a remembered login of the old name follows.
void RenameRememberedLogin(Database& db, const QString& oldName, const QString& newName);

enum class LoginResult { Ok, EmptyName, Refused };

// Why the login dialog is shown: at start-up, for a change of operator, or to
// leave the lock screen (only the current operator, who is not remembered anew).
enum class LoginMode { StartUp, ChangeOperator, Unlock };

struct LoginRequest {
    LoginMode mode = LoginMode::StartUp;
    QString name;                 // the name box
    QString password;             // the password box (ignored when useRemembered)
    bool useRemembered = false;   // the box still holds the untouched mask of the remembered login
    bool remember = false;        // 记住 ticked (not when unlocking)
};

// Runs the upgrade steps, then tests name and password. On success the
// operator of the row becomes the current operator (SetCurrentOperator,
// core/operator.h) and the remembered login is rewritten (unless unlocking);
// the result is the one answer to whether the login succeeded. Throws DbError
// when an upgrade step or the login query fails.
LoginResult PerformLogin(Database& db, const LoginRequest& request);

// The current operator's staff record was saved or deleted (here or by
// another program on the same file): his values follow the record (a new
// name holds for the status bar, the lock and the log from now on). False
// when the record is gone or may no longer log in: the lock then lets any
// operator log in, as a change of operator does. Throws DbError.
bool FollowOperatorRecord(Database& db);
