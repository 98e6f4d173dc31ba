#include "core/staffstore.h"

#include "core/database.h"
#include "core/storecolumns.h"

namespace StaffStore {

namespace {
const StoreColumnsOf<StaffColumn>& columns()
{
    using C = StaffColumn;
    constexpr auto text = StoreColumns::Kind::Text;
    static const StoreColumnsOf<StaffColumn> described("aa_staff", {{C::Key, "staffid"},
                                                     {C::Code, "tablecode", text},
                                                     {C::Name, "name", text},
                                                     {C::NameCode, "namecode", text},
                                                     {C::Type, "type", text},
                                                     {C::Login, "loginflag"}});
    return described;
}
}   // namespace

void Insert(Database& db, int staffId, const QString& code, const QString& name, const QString& nameCode, const QString& type,
            bool login)
{
    using C = StaffColumn;
    StaffChanges values;
    values.value(C::Code, code);
    values.value(C::Name, name);
    values.value(C::NameCode, nameCode);
    values.value(C::Type, type);
    values.value(C::Login, login ? -1 : 0);
    values.value(C::Key, staffId);
    columns().insert(db, values);
}

void Update(Database& db, int staffId, const StaffChanges& set) { columns().update(db, set, StaffColumn::Key, staffId); }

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
