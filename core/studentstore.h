#pragma once
// Every write of a student (aa_company). A new student: the student dialog,
// the receipt save (a student named on a receipt) and both imports. A stored
// one: the dialog's and the batch commands' changed columns, the payment dates
// a receipt save sets, the count of payment reminders sent, the deletion. The store takes the
// key and, for an empty code, the next number of the student numbering; it
// writes each text as its column holds it (core/storedtext.h: control
// characters refused, free text kept, declared lengths). Each path writes
// the columns it sets in StudentRow; a column left unset is not written (the
// table's default stays). It announces each student it adds, each change
// of a student's columns and payment dates, and each deletion
// (core/recordevents.h; the count of reminders is no change a list shows).
#include "core/changedcolumns.h"
#include "core/foundrecords.h"
#include "core/paycycle.h"
#include "core/storecolumns.h"

#include <QString>
#include <QVariant>

#include <optional>

class Database;

// The columns of a student a write sets (aa_company; described once in the
// store, StudentStore::Columns()).
enum class StudentColumn {
    Key,          // companyid
    Code,         // tablecode
    Name,
    NameCode,
    Sex,
    Class,        // stuclass_name
    Contact,      // linkman
    Phone,
    Address,      // adr
    InDate,
    ChargeType,
    CycleDays,
    NextDate,
    OutDate,
    Left,         // useflag: -1 left, 0 attending
    Remark,
    PaidDate,         // newdate: the latest payment
    ReminderCount,    // jf_smsqty: payment reminders sent
    ReminderDate,     // jf_smsdate: the day the last one went
};
using StudentChanges = ChangedColumns<StudentColumn>;

struct StudentRow {
    QString code;                         // tablecode, trimmed by the store; empty: the next number
    QString name;
    std::optional<QString> nameCode;      // unset: made from the name
    std::optional<QString> sex;
    std::optional<QString> className;     // stuclass_name
    std::optional<QString> contact;       // linkman
    std::optional<QString> phone;
    std::optional<QString> address;       // adr
    std::optional<QVariant> inDate;       // "yyyy-mm-dd" or NULL
    std::optional<int> chargeType;
    std::optional<double> cycleDays;
    std::optional<QVariant> nextDate;
    std::optional<QVariant> outDate;
    std::optional<bool> left;             // useflag: -1 left, 0 attending
    std::optional<QString> remark;
};

// A new student as the paths that add one know him (the student dialog, the
// import, a receipt), each in its own words: StudentStore::RowOf fills the
// StudentRow from it in one place.
struct NewStudent {
    QString code = {};                    // empty: the next number
    QString name = {}, sex = {}, className = {}, contact = {}, phone = {}, address = {};   // bound as empty text, never NULL
    std::optional<QString> nameCode = {};      // unset: made from the name
    std::optional<QVariant> inDate = {};       // a bindable date (text or NULL)
    std::optional<PayCycle> cycle = {};
    std::optional<double> cycleDays = {};
    std::optional<QVariant> nextDate = {};
    std::optional<QVariant> outDate = {};
    std::optional<bool> left = {};
    std::optional<QString> remark = {};        // bound as empty text, never NULL
};

namespace StudentStore {
// The row an insert writes for a new student (unset members not written).
StudentRow RowOf(const NewStudent& student);
// The description of aa_company: each field's column, caption, rule and the
// StudentRow member an insert reads.
const StoreColumnsOf<StudentColumn, StudentRow>& Columns();
// How many students carry this student number, or one that looks the same
// (core/foundrecords.h; at most ten counted). Throws DbError.
int CountCode(Database& db, const QString& code);
// Those students: the number as stored, with the student's name. Throws DbError.
QList<FoundRecord> FindCode(Database& db, const QString& code);
// Inserts the student; returns the key, *written (when given) the number
// written. Runs inside the caller's transaction; throws DbError.
int Insert(Database& db, const StudentRow& row, QString* written = nullptr);
// Does a student attend under this name, sex and class (an empty sex or
// class matches a NULL one)? Throws DbError.
bool Attending(Database& db, const QString& name, const QString& sex, const QString& className);
// A new student as a receipt knows him: its name, sex, class, contact, phone
// and address (empty texts bound as empty, not NULL), nothing else.
StudentRow FromReceiptTexts(const QString& name, const QString& sex, const QString& className, const QString& contact,
                            const QString& phone, const QString& address);
// Inserts the student unless one attends under its name, sex and class.
// Runs inside the caller's transaction; throws DbError.
void EnsureAttending(Database& db, const StudentRow& row);

// Writes the changed columns of the student (the dialog's save, the batch
// commands). Runs in the caller's transaction; throws DbError.
void Update(Database& db, int studentId, const StudentChanges& set);
// Deletes the student. Runs in the caller's transaction; throws DbError.
void Delete(Database& db, int studentId);
// The date of the latest payment (newdate, "yyyy-mm-dd"), alone or with the
// next payment date (nextdate). Runs in the caller's transaction; throws DbError.
void SetPaidDate(Database& db, int studentId, const QString& paidDate);
void SetPayDates(Database& db, int studentId, const QString& paidDate, const QString& nextDate);
// A payment reminder went out to the student: jf_smsqty + 1, jf_smsdate the
// day it went. Runs in the caller's transaction; throws DbError.
void CountReminderSms(Database& db, int studentId, const QString& sentDate);
}   // namespace StudentStore
