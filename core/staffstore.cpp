#include "core/staffstore.h"

#include "core/changedcolumns.h"
#include "core/database.h"

namespace StaffStore {

void Insert(Database& db, int staffId, const QString& code, const QString& name, const QString& nameCode, const QString& type,
            bool login)
{
    db.exec(QStringLiteral("insert into aa_Staff(tablecode,name,namecode,type,loginflag,staffid)values(?,?,?,?,?,?)"),
            {code, name, nameCode, type, login ? -1 : 0, staffId});
}

void Update(Database& db, int staffId, const ChangedColumns& set)
{
    UpdateChangedColumns(db, "aa_staff", set, "staffid=?", {staffId});
}

void Delete(Database& db, int staffId) { db.exec(QStringLiteral("delete from aa_staff where staffid=?"), {staffId}); }

void SetPassword(Database& db, qint64 staffId, const QString& stored)
{
    db.exec(QStringLiteral("update aa_staff set loginpwd=? where staffid=?"), {stored, staffId});
}

void SetPasswordOf(Database& db, const QString& name, const QString& stored)
{
    db.exec(QStringLiteral("update aa_staff set loginpwd=? where name=?"), {stored, name});
}

void SetOwnSettings(Database& db, const QString& name, int idleMinutes, bool printPreview, bool defaultPrint)
{
    db.exec(QStringLiteral("update aa_staff set idlemin=?,printpreview=?,defaultprint=? where name=?"),
            {idleMinutes, printPreview ? -1 : 0, defaultPrint ? -1 : 0, name});
}

}   // namespace StaffStore
