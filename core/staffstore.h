#pragma once
// Every write of a staff member's row (aa_staff): the staff dialog (a new
// member, the changed columns, the deletion), the login (a clear-text
// password replaced by its hash) and the operator's own settings and password.
// A write of loginpwd belongs inside WritePasswordRows (core/password.h),
// which its callers open.
#include "core/changedcolumns.h"

#include <QString>

class Database;

// The columns of a staff member the dialog's update sets (aa_staff;
// described once in the store, with each text column's rule).
enum class StaffColumn {
    Key,        // staffid
    Code,       // tablecode
    Name,
    NameCode,
    Type,
    Login,      // loginflag: -1 may log in, 0 not
};
using StaffChanges = ChangedColumns<StaffColumn>;

namespace StaffStore {
// Inserts the member under staffId, each text as given (a null one NULL);
// loginpwd stays NULL (no password until one is set). Runs in the caller's transaction; throws DbError.
void Insert(Database& db, int staffId, const QString& code, const QString& name, const QString& nameCode, const QString& type,
            bool login);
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
