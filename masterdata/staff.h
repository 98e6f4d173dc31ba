#pragma once
// Staff (aa_staff): the list rows and the rules of the staff list and the staff
// dialog, without widgets. Staff are the people named on receipts and the
// operators who log in; an operator whose type contains "管理员" is an
// administrator, and at least one administrator must always remain.
//
// A staff row: caption tablecode; cells name, namecode, type; then the hidden
// cells staffid and the login flag ("-1" or "0").
#include "core/staffstore.h"
#include "masterdata/recordsave.h"

#include <QList>
#include <QString>
#include <QStringList>

class Database;

namespace Staff {
inline constexpr int kVisibleColumns = 4;
enum Cell { CellCode = 0, CellName, CellNameCode, CellType, CellStaffId, CellLoginFlag, CellCount };
QStringList ColumnCaptions();   // 编号, 姓名, 助记码, 类型

// The refusals of the administrator rule.
QString LastAdminDeleteText();     // deleting the last administrator
QString LastAdminSaveText();       // saving the last administrator without "管理员"

// Every staff member by code. False when the query failed.
bool LoadRows(Database& db, QList<QStringList>* rows);
// One member's row again (after a save); false when not found or on error.
bool ReadRow(Database& db, int staffId, QStringList* cells);
// How many staff members other than staffId are administrators. Throws DbError.
int OtherAdministrators(Database& db, int staffId);

// May this row be deleted? Empty when yes, else the refusal. Throws DbError.
QString DeleteRefusal(Database& db, int staffId, const QString& type);
// Deletes one staff member in a transaction of its own.
bool Delete(Database& db, int staffId);

struct Member {
    QString code;   // as typed; trimmed by the save
    QString name;
    QString nameCode;
    QString type = QStringLiteral("管理员");
    bool login = true;
};
Member FromRow(const QStringList& cells);
bool Differs(const Member& loaded, const Member& now);
StaffChanges ChangedSet(const Member& loaded, const Member& now);

enum Field { FieldNone, FieldCode, FieldName, FieldType, FieldNameCode };
struct SaveResult : RecordSaveAnswer<SaveResult, Field> {
    int staffId = 0;
};
// Saves the dialog's values: a new member is inserted (an empty code takes the
// next staff code; the new operator has no password), a change updates
// staffId. The last administrator keeps his type; this is checked before the
// test for changes.
SaveResult Save(Database& db, EditMode mode, const Member& loaded, const Member& now, int staffId);
// How many staff members carry this code, or one that looks the same
// (core/foundrecords.h), and which (with their names). Throw DbError.
int CountCode(Database& db, const QString& code);
QList<FoundRecord> FindCode(Database& db, const QString& code);
}   // namespace Staff
