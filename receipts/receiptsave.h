#pragma once
// Validating and saving a receipt of either entry layout, and moving the
// student's payment dates on. All writes of one save run in one transaction
// (BEGIN IMMEDIATE) on the given connection; nothing of a failed save remains.
#include <QDate>
#include <QString>

#include "sms/smssettings.h"

class Database;
class ReceiptEntry;

// The field of the entry a refusal points at: the focus goes there after its
// message. FeeItem is the one-item layout's 收费项目, Total its 总金额; Cell a
// cell of the grid layout.
enum class ReceiptField {
    None, Date, ReceiptNumber, Student, Sex, Class, Contact, Phone, Address, Operator,
    Supervisor, Accountant, Payee, PaymentMethod, Remark, FeeItem, Total, Cell
};

struct ValidationIssue {
    QString message;          // empty: the receipt may be saved
    ReceiptField focus = ReceiptField::None;
    int col = -1;             // grid cell to point at (ReceiptField::Cell)
    int row = -1;
    bool ok() const { return message.isEmpty(); }
};

// The checks before anything is written, in the order the operator meets
// them; the first failure is returned. A text is looked up only when it holds
// a character its column refuses (a text the database holds passes). Throws
// DbError.
ValidationIssue ValidateReceipt(const ReceiptEntry& entry);

struct SaveResult {
    bool ok = false;
    QString message;          // failure text to show ("保存新增失败！", "保存失败！", ...)
    // The refused field, for the focus after the message: the validation's
    // field (with the grid cell for ReceiptField::Cell), or ReceiptNumber for
    // a number another receipt carries; None for a failure of no one field.
    ReceiptField focus = ReceiptField::None;
    int col = -1;
    int row = -1;
    // A typed name that several stored records look like: the field's
    // lookup list offers them.
    bool offerLookAlikes = false;
};

// Saves the receipt (new or edited) with everything it creates on the way,
// after validating it. A number another receipt carries (typed by hand, or
// changed when editing) is refused with the failure text and the reason,
// written to the error log, focus ReceiptNumber. New mode: on success
// ReceiptId and SavedReceiptNumber hold the stored receipt, the save is
// disabled and the receipt notice is queued with sms when the entry's
// settings say so. Edit mode: on success ChangeSaved is set.
// A name typed without picking refers to the stored record that looks the
// same (its texts are saved, nothing is created beside it); several such
// records refuse the save, naming them by code, focus on the field.
// Never throws.
SaveResult SaveReceipt(ReceiptEntry& entry, const SmsSettings& sms);

// Moves the latest and next payment date of the student matched by name, sex
// and class (an empty sex or class matches a NULL one; without one stored as
// given, the first whose texts look the same) on by the receipt date,
// unless the student has a receipt dated later. Runs inside the caller's
// transaction; throws DbError. False when no student matches.
bool UpdatePayDates(Database& db, const QString& name, const QString& sex, const QString& className, const QDate& receiptDate);
