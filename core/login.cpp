#include "core/login.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/globals.h"
#include "core/password.h"
#include "core/staffstore.h"
#include "core/schema.h"
#include "core/visibletext.h"
#include "core/operator.h"

#include <QSqlQuery>

QStringList LoginOperatorNames(Database& db)
{
    QStringList names{QString()};
    try {
        Rows q = db.select(QStringLiteral("select name from aa_staff where 1=1 and loginflag<>0 order by name asc"));
        while (q.next())
            names.append(q.value(0).toString());
    } catch (const DbError& e) {
        LogCaughtError(e);
        // the list stays as far as it got
    }
    return names;
}

RememberedLogin ReadRememberedLogin(Database& db)
{
    RememberedLogin r;
    try {
        Rows q = db.select(QStringLiteral("select name,pwd from xt_userloginpwd order by name asc"));
        if (q.next()) {
            r.name = q.value(0).toString();
            r.pwd = q.value(1).toString();
        }
    } catch (const DbError& e) {
        LogCaughtError(e);
        return {};
    }
    if (r.name.isEmpty())
        return {};
    return r;
}

void RememberNewPassword(Database& db, const QString& operatorName, const QString& storedPassword)
{
    db.exec(QStringLiteral("update xt_userloginpwd set pwd=? where name=? and name<>''"), {storedPassword, operatorName});
}

void RenameRememberedLogin(Database& db, const QString& oldName, const QString& newName)
{
    db.exec(QStringLiteral("update xt_userloginpwd set name=? where name=? and name<>''"), {newName, oldName});
}

void ForgetRememberedLoginOf(Database& db, int staffId)
{
    db.exec(QStringLiteral("update xt_userloginpwd set name='',pwd='' where name in (select name from aa_staff where staffid=?)"),
            {staffId});
}

namespace {
// The operator of a row "staffid,name,type,idlemin,printpreview,defaultprint,...".
Operator operatorFrom(const Rows& q)
{
    Operator op;
    op.staffId = q.value(0).toLongLong();
    op.name = q.value(1).toString();
    op.type = q.value(2).toString();
    op.idleLockMinutes = q.value(3).toInt();
    op.printPreview = q.value(4).toInt() != 0;
    op.defaultPrint = q.value(5).toInt() != 0;
    return op;
}

void writeRemembered(Database& db, const QString& name, const QString& pwd)
{
    // A failure here is not the login's concern: remembering the name only
    // fills the box next time (it is logged).
    WritePasswordRows(db, [&] {
        if (db.exec(QStringLiteral("update xt_userloginpwd set name=?,pwd=? where 1=1"), {name, pwd}) == 0)
            db.exec(QStringLiteral("insert into xt_userloginpwd(name,pwd)values(?,?)"), {name, pwd});
    });
}

void upgradeClearPassword(Database& db, qint64 staffId, const QString& password)
{
    // On a failure (logged) the clear text stays and is hashed at the next
    // login; this login is not held up by it.
    WritePasswordRows(db, [&] {
        StaffStore::SetPassword(db, staffId, HashPassword(password));
    });
}
}

LoginResult PerformLogin(Database& db, const LoginRequest& request)
{
    RunUpgradeSteps(db);

    const QString name = request.name;
    if (name.isEmpty())
        return LoginResult::EmptyName;

    RememberedLogin remembered;
    if (request.useRemembered) {
        remembered = ReadRememberedLogin(db);
        if (remembered.name.isEmpty() || remembered.name != name)
            return LoginResult::Refused;
    }

    // The staff members of that name: the very text first, and, when none
    // holds it, those whose name looks the same (core/visibletext.h), so
    // that a name typed as it shows finds a name an earlier version stored.
    const SqlCondition byName = VisibleEquals(db, "aa_staff", "name", name);
    Rows q = db.select(QStringLiteral("select staffid,name,type,idlemin,printpreview,defaultprint,loginpwd,name=? collate binary "
                                      "from aa_staff where ")
                           + byName.text + QStringLiteral(" order by 8 desc,staffid"),
                       QVariantList{name} + byName.binds);
    bool exactSeen = false;
    while (q.next()) {
        const bool exact = q.value(7).toInt() != 0;
        if (exactSeen && !exact)
            break;   // a name stored as typed is never taken for a look-alike
        exactSeen = exactSeen || exact;
        const QVariant stored = q.value(6);
        bool match;
        if (request.useRemembered)
            match = stored.isNull() || stored.toString() == remembered.pwd;
        else
            match = VerifyPassword(stored, request.password);
        if (!match)
            continue;

        const qint64 staffId = q.value(0).toLongLong();
        const Operator loggedIn = operatorFrom(q);
        QString storedText = stored.isNull() ? QString(QLatin1String("")) : stored.toString();
        q.finish();

        if (!request.useRemembered && !storedText.isEmpty() && !IsPasswordHash(storedText)) {
            upgradeClearPassword(db, staffId, request.password);
            try {
                storedText = db.scalar(QStringLiteral("select loginpwd from aa_staff where staffid=?"), {staffId}).toString();
            } catch (const DbError& e) {
                LogCaughtError(e);
                // Not read back: the typed password was just checked against the clear text, so the login goes on.
            }
        }
        if (request.mode != LoginMode::Unlock) {
            if (request.remember)
                writeRemembered(db, name, storedText);
            else
                writeRemembered(db, QString(QLatin1String("")), QString(QLatin1String("")));
        }
        SetCurrentOperator(loggedIn);
        return LoginResult::Ok;
    }
    return LoginResult::Refused;
}

bool FollowOperatorRecord(Database& db)
{
    const Operator& current = CurrentOperator();
    if (current.staffId == 0)
        return true;
    Rows q = db.select(QStringLiteral("select staffid,name,type,idlemin,printpreview,defaultprint "
                                           "from aa_staff where staffid=? and loginflag<>0"),
                            {current.staffId});
    if (!q.next())
        return false;
    SetCurrentOperator(operatorFrom(q));
    return true;
}
