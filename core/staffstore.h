#pragma once
// Every write of a staff member's row (aa_staff): the staff dialog (a new
// member, the changed columns, the deletion), the login (a clear-text
// password replaced by its hash) and the operator's own settings and password.
// A write of loginpwd belongs inside WritePasswordRows (core/password.h),
// which its callers open. It announces each member it adds, each change of a
// member's columns and each deletion (core/recordevents.h; a password and the
// operator's own settings are no change a list shows).
#include "core/changedcolumns.h"
#include "core/storecolumns.h"

#include <QString>

class Database;

// The columns of a staff member a write sets (aa_staff; described once in
// the store, StaffStore::Columns()).
enum class StaffColumn {
    Key,        // staffid
    Code,       // tablecode
    Name,
    NameCode,
    Type,
    Login,      // loginflag: -1 may log in, 0 not
    Password,   // loginpwd: a hash, NULL for none
    IdleMinutes,    // idlemin
    PrintPreview,   // printpreview
    DefaultPrint,   // defaultprint
};
using StaffChanges = ChangedColumns<StaffColumn>;

// A new staff member as the staff dialog saves him; no password until one is set.
struct StaffRow {
    QString code;
    QString name;
    QString nameCode;
    QString type;
    bool login = false;
};

namespace StaffStore {
// The description of aa_staff: each field's column, caption, rule and the
// StaffRow member an insert reads.
const StoreColumnsOf<StaffColumn, StaffRow>& Columns();
// Inserts the member under staffId, each text as given (an empty one '');
// loginpwd stays NULL (no password until one is set). Runs in the caller's transaction; throws DbError.
void Insert(Database& db, int staffId, const StaffRow& row);
// Writes the changed columns of the member. Runs in the caller's
// transaction; throws DbError.
void Update(Database& db, int staffId, const StaffChanges& set);
// Deletes the member. Throws DbError.
void Delete(Database& db, int staffId);
// The stored password (a hash) of the member, by key or by name. Throws DbError.
void SetPassword(Database& db, qint64 staffId, const QString& stored);
void SetPasswordOf(Database& db, const QString& name, const QString& stored);
// The operator's own settings (idlemin, printpreview, defaultprint) on the
// rows of his name. Throws DbError.
void SetOwnSettings(Database& db, const QString& name, int idleMinutes, bool printPreview, bool defaultPrint);
}   // namespace StaffStore
