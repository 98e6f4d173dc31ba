/*
 * Reads and writes aa_staff rows through one column description. Insert, Update and Delete address
 * a row by staffid and each announces the change to the database's listeners. Password and
 * own-settings writes go through the same description but announce nothing. SetPasswordOf and
 * SetOwnSettings match the row by name rather than by id.
 */
#include "core/staffstore.h"

#include "core/database.h"
#include "core/storecolumns.h"

namespace StaffStore {

const StoreColumnsOf<StaffColumn, StaffRow>& Columns()
{
    using C = StaffColumn;
    using R = StaffRow;
    constexpr auto single = FieldShape::SingleValue;
    // Built once, on the first call. Key, Password, IdleMinutes, PrintPreview and DefaultPrint
    // bind no StaffRow member; the others carry the caption and shape of their column's rule.
    static const StoreColumnsOf<StaffColumn, StaffRow> described(
        "aa_staff", {{C::Key, {.column = "staffid"}},
                     {C::Code, {.column = "tablecode", .caption = "编号", .shape = single, .kind = FieldKind::Code}, &R::code},
                     {C::Name, {.column = "name", .caption = "姓名", .shape = single}, &R::name},
                     {C::NameCode, {.column = "namecode", .caption = "助记码", .shape = single}, &R::nameCode},
                     {C::Type, {.column = "type", .caption = "类型", .shape = single}, &R::type},
                     {C::Login, {.column = "loginflag", .caption = "登陆标志"}, &R::login},
                     // The stored hash: its box takes no more than the column held.
                     {C::Password, {.column = "loginpwd", .caption = "密码", .length = 50}},
                     {C::IdleMinutes, {.column = "idlemin"}},
                     {C::PrintPreview, {.column = "printpreview"}},
                     {C::DefaultPrint, {.column = "defaultprint"}}});
    return described;
}

void Insert(Database& db, int staffId, const StaffRow& row)
{
    StaffChanges values = Columns().rowValues(row);
    // The id is set separately because Key binds no StaffRow member.
    values.value(StaffColumn::Key, staffId);
    Columns().insert(db, values);
    db.announce(RecordKind::StaffMember, RecordAction::Added, staffId);
}

void Update(Database& db, int staffId, const StaffChanges& set)
{
    Columns().update(db, set, StaffColumn::Key, staffId);
    // The announcement lists the members that were set, so listeners can react to only the columns
    // that changed.
    db.announce(RecordKind::StaffMember, RecordAction::Changed, staffId, set.setMembers());
}

void Delete(Database& db, int staffId)
{
    db.exec(QStringLiteral("delete from aa_staff where staffid=?"), {staffId});
    db.announce(RecordKind::StaffMember, RecordAction::Deleted, staffId);
}

void SetPassword(Database& db, qint64 staffId, const QString& stored)
{
    StaffChanges set;
    set.value(StaffColumn::Password, stored);
    // The id is a qint64 here, unlike the int of Insert, Update and Delete.
    Columns().update(db, set, StaffColumn::Key, staffId);
}

void SetPasswordOf(Database& db, const QString& name, const QString& stored)
{
    StaffChanges set;
    set.value(StaffColumn::Password, stored);
    Columns().update(db, set, StaffColumn::Name, name);
}

void SetOwnSettings(Database& db, const QString& name, int idleMinutes, bool printPreview, bool defaultPrint)
{
    StaffChanges set;
    set.value(StaffColumn::IdleMinutes, idleMinutes);
    // The two print flags are stored as -1 for yes and 0 for no.
    set.value(StaffColumn::PrintPreview, printPreview ? -1 : 0);
    set.value(StaffColumn::DefaultPrint, defaultPrint ? -1 : 0);
    Columns().update(db, set, StaffColumn::Name, name);
}

}   // namespace StaffStore
