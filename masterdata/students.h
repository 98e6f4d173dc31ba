#pragma once
// Students (aa_company): the list rows, the list and picker filters, the saves
// of the student dialog and the batch commands of the student list, without
// widgets.
//
// A student row: caption tablecode; cells name, namecode, sex, stuclass_name,
// linkman, phone, adr, indate, newdate, the payment-cycle name, cycledays,
// nextdate, outdate, remark; then the hidden cells companyid, tablecode,
// useflag ("-1" or "0") and chargetype. The student list, the batch updates,
// the dialog and the picker all share it.
#include "core/paycycle.h"
#include "core/recordevents.h"
#include "core/sqlcondition.h"
#include "core/studentstore.h"
#include "masterdata/recordsave.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class Database;
class ListRows;
class Rows;

namespace Students {
inline constexpr int kVisibleColumns = 15;
// Positions of the cells in a row (0 is the caption).
enum Cell {
    CellCode = 0,
    CellName,
    CellNameCode,
    CellSex,
    CellClass,
    CellContact,
    CellPhone,
    CellAddress,
    CellInDate,
    CellNewDate,
    CellCycleName,
    CellCycleDays,
    CellNextDate,
    CellOutDate,
    CellRemark,
    CellStudentId,   // hidden from here on
    CellHiddenCode,
    CellUseFlag,
    CellChargeType,
    CellCount
};
QStringList ColumnCaptions();   // the 15 visible captions of the student list

// The cells of one row of a query over aa_company (column positions looked up once).
struct RowColumns {
    explicit RowColumns(const Rows& q);
    // The columns selected in this order.
    explicit RowColumns(const QList<StudentColumn>& selected);
    // Each column's place as the function gives it (-1: not selected).
    explicit RowColumns(const std::function<int(StudentColumn)>& at);
    int code, name, nameCode, sex, cls, contact, phone, address, inDate, newDate, chargeType, cycleDays, nextDate, outDate,
        remark, studentId, useFlag;
};
QStringList RowCells(const Rows& q, const RowColumns& c);
// A stored date as a list shows it: the text, without a time of midnight.
QString DateCell(const QString& stored);
// The cycle days as a list shows them: the plain number (30, 7.5), empty for none.
QString CycleDaysCell(const QVariant& stored);

// The student list: all rows under the condition (without its leading " and "),
// by student number. False when the query failed.
bool LoadRows(Database& db, const SqlCondition& condition, ListRows* rows);
// The picker: the same rows, students still attending first, each group by number.
bool LoadPickerRows(Database& db, const SqlCondition& condition, ListRows* rows);
// One student's row again (after a save); false when not found or on error.
bool ReadRow(Database& db, int studentId, QStringList* cells);
// One student's row through a list's query: its condition (as LoadRows and
// LoadPickerRows take it) restricted to the student.
RowRead ReadListedRow(Database& db, const SqlCondition& condition, int studentId, QStringList* cells);
// The cells of a listed student that a change of the members (StudentColumn
// as int) shows, read by themselves when the condition names none of the
// members: the cells (none when the list shows no member), Absent, Failed;
// nullopt when the whole row must be read through ReadListedRow.
std::optional<RowRead> ReadChangedCells(Database& db, const SqlCondition& condition, int studentId, const QList<int>& members,
                                        QList<std::pair<int, QString>>* cells);
// The names of the classes (aa_stuclass), by name; empty when the read failed
// (written to the error log).
QStringList ClassNames(Database& db);

// ---- filters
// Every student: "1=1".
SqlCondition AllStudents();
// The condition of a click in the class tree: the root "全部" -> "companyid>0",
// a class -> its students (the name bound): those whose class is that name or
// looks the same (core/visibletext.h VisibleEquals).
SqlCondition TreeCondition(Database& db, bool root, const QString& className);
// What 查询 searches: the choices of the query box (按学号查询 .. 显示全部).
enum class SearchField { Code, Name, Contact, Phone, Address, Anything, ShowAll };
// The condition of 查询: the field chosen, the keyword as typed and the class
// of the selected tree node (empty for none or the root). The keyword is bound
// as a "contains" pattern: its % and _ are wildcards, every other character
// stands for itself. False when the query does nothing (显示全部 with a keyword).
// A stored text is found by its visible form too (VisibleLike), the class as
// the tree finds it. Built when the query runs: it asks the database whether
// any student holds a text with an invisible character.
bool QueryCondition(Database& db, SearchField field, const QString& keyword, const QString& className, SqlCondition* condition);
// The picker's keyword search (built also for an empty keyword), alike.
SqlCondition PickerCondition(Database& db, const QString& keyword, const QString& className);

// ---- the student dialog
struct Student {
    QString code;       // as typed; trimmed by the save
    QString name;
    QString nameCode;
    QString sex;
    QString className;
    QString contact;
    QString phone;
    QString address;
    QString inDate;     // "yyyy-mm-dd" or empty
    PayCycle cycle = PayCycle::FixedDays;   // 交费方式
    QString cycleDays = QStringLiteral("0");   // as typed
    QString nextDate;
    QString outDate;
    QString remark;
    bool left = false;  // 已结业/退学
};
// The values of a row of the list (the snapshot of the dialog).
Student FromRow(const QStringList& cells);

// Leaving 姓名 or 联系人: an empty one takes the other.
void MirrorNameAndContact(QString* name, QString* contact);
// Leaving 天数/日期: a negative number or a text that is no number becomes "0".
QString CycleDaysOnExit(const QString& typed);
// The typed cycle days as a number; false when the text is no number, is
// negative, or (for a monthly cycle) is no whole number from 0 to 31.
bool CycleDaysValid(PayCycle cycle, const QString& typed, double* value = nullptr);

// Does the dialog hold anything else than the snapshot? (code as typed, days as numbers)
bool Differs(const Student& loaded, const Student& now);
// The set clause of the changed fields only (empty when nothing changed).
StudentChanges ChangedSet(const Student& loaded, const Student& now);

enum Field {
    FieldNone,
    FieldCode,
    FieldName,
    FieldCycleDays,
    FieldNextDate,
    FieldNameCode,
    FieldSex,
    FieldClass,
    FieldContact,
    FieldPhone,
    FieldAddress,
    FieldRemark
};
struct SaveResult : RecordSaveAnswer<SaveResult, Field> {
    int studentId = 0;          // the saved student
};
// Saves the dialog's values: a new student is inserted (an empty number takes
// the next student number inside the insert's transaction), a change updates
// the student studentId with the changes against loaded. Checks in the
// dialog's order.
SaveResult Save(Database& db, EditMode mode, const Student& loaded, const Student& now, int studentId);
// How many students carry this number (compared without regard to letter
// case), or one that looks the same.
int CountCode(Database& db, const QString& code);   // throws DbError
// The refusal (message, naming a look-alike: DuplicateRefusal) of a number
// another student has; empty when none has it. self: the student changed.
QString DuplicateCode(Database& db, const QString& code, const QString& message, int self = 0);   // throws DbError

// ---- the batch commands
// The set clauses of 更新班级, 更新性别 and 更新下次交费. The empty first choice
// of the class and sex boxes stores '' (not NULL); an empty date stores NULL.
StudentChanges SetClass(const QString& className);
StudentChanges SetSex(const QString& sex);
StudentChanges SetNextDate(const QString& date);

// One student of a batch command, in a transaction of its own: deleted, or
// the set clause written. Throw DbError (the batch lists the row with its cause).
void DeleteOne(Database& db, int studentId);
void UpdateOne(Database& db, int studentId, const StudentChanges& set);

// ---- payment reminders
// The reminder list's columns: 应交费日期 first, then the student.
QStringList ReminderCaptions();
enum ReminderCell { RemNextDate = 0, RemNewDate, RemSmsDate, RemCode, RemStudentId = 16, RemHiddenCode, RemUseFlag, RemCellCount };
// The students due at today with the days ahead (the one definition of "due"),
// by next payment date, the most overdue first.
bool LoadReminderRows(Database& db, int daysAhead, const QDate& today, ListRows* rows);
}   // namespace Students
