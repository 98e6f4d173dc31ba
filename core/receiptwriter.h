#pragma once
// Every write of a receipt's rows (ss_sale and ss_saledetail). A new
// receipt: the receipt save and the receipt import. A stored one: an edited
// receipt's changed header columns and its first line's fee item (the
// receipt save), the removal of its lines (an edited receipt's lines
// rewritten) or of the whole receipt (the receipt list), the count of its
// printouts and of the messages sent about it. The writer takes the keys,
// writes each new text as its column holds it (core/storedtext.h) and the
// digit places of every amount. Each path writes the header columns it sets
// in ReceiptRow; a column left unset is not written (NULL). The writer lives
// in core because the message bookkeeping (sms/) counts a receipt's messages
// and may not reach the receipts library. A receipt deleted is announced
// (core/recordevents.h), so that the receipt list follows it.
#include "core/changedcolumns.h"
#include "core/storecolumns.h"
#include "core/kinds.h"

#include <QList>
#include <QString>

#include <optional>

class Database;

// The columns of a receipt's header a write sets (ss_sale; described once in
// the writer, ReceiptWriter::HeaderColumns()).
enum class ReceiptColumn {
    Key,             // saleid
    BillType,
    Date,            // billdate
    Number,          // billcode
    OpName,
    Student,         // companyname
    Sex,
    Class,           // stuclassname
    Contact,         // linkman
    Phone,
    Address,         // adr
    Supervisor,      // zgname
    Accountant,      // kjname
    Payee,           // skrname
    PaymentMethod,   // skfsname
    Remark,
    Total,           // totalamt
    Capital,         // cnamt
    PrintCount,      // printqty
    SmsCount,        // smsqty
    FirstDigit,      // f1, the cents; then the places up to qw1
    LastDigit = FirstDigit + 9,
};
using ReceiptChanges = ChangedColumns<ReceiptColumn>;

// The columns of a receipt line a write sets (ss_saledetail;
// ReceiptWriter::LineColumns()).
enum class LineColumn {
    Receipt,   // saleid
    Key,       // saledetailid
    Code,      // tablecode
    Name,
    Model,     // goodsmodal
    Unit,      // unit_name
    Qty,
    Price,
    Amount,    // amt
    Remark,
    FirstDigit,
    LastDigit = FirstDigit + 9,
};

struct ReceiptRow {
    EntryLayout layout = EntryLayout::Grid;   // billtype
    QString number;                           // billcode
    QString date;                             // billdate, "yyyy-mm-dd"
    QString opName;
    QString studentName;                      // companyname
    std::optional<QString> sex;
    std::optional<QString> className;        // stuclassname
    std::optional<QString> contact;          // linkman
    std::optional<QString> phone;
    std::optional<QString> address;          // adr
    std::optional<QString> supervisor;       // zgname
    std::optional<QString> accountant;       // kjname
    std::optional<QString> payee;            // skrname
    std::optional<QString> paymentMethod;    // skfsname
    std::optional<QString> remark;
    double total = 0;                         // totalamt, with its digit places
    QString capital;                          // cnamt
};

// A receipt line; every text is written as a text (an empty one as '', never NULL).
struct ReceiptLineRow {
    QString code, name, spec, unit, remark;
    double qty = 0, price = 0, amt = 0;
};

namespace ReceiptWriter {
// The descriptions of ss_sale and ss_saledetail: each field's column,
// caption, rule and the row member an insert reads.
const StoreColumnsOf<ReceiptColumn, ReceiptRow>& HeaderColumns();
const StoreColumnsOf<LineColumn, ReceiptLineRow>& LineColumns();
// The key of a new receipt. Runs inside the caller's transaction; throws DbError.
int TakeReceiptKey(Database& db);
// Does a receipt other than exceptReceiptId carry this number? Throws DbError.
bool NumberTaken(Database& db, const QString& number, int exceptReceiptId = 0);
// Does the stored receipt still stand, and does another receipt carry this
// number (NumberTaken)? The second is read only for a number the receipt
// does not hold as it is. Throws DbError.
struct ReceiptStanding {
    bool stands = false;
    bool numberTaken = false;
};
ReceiptStanding Standing(Database& db, int receiptId, const QString& number);
// Inserts the header row under receiptId. Runs inside the caller's
// transaction; throws DbError.
void InsertHeader(Database& db, int receiptId, const ReceiptRow& row);
// Inserts a line of the receipt under a new key. Runs inside the caller's
// transaction; throws DbError.
void InsertLine(Database& db, int receiptId, const ReceiptLineRow& line);
// Inserts the lines of the receipt in their order under new keys, taken at
// once. Runs inside the caller's transaction; throws DbError.
void InsertLines(Database& db, int receiptId, const QList<ReceiptLineRow>& lines);
// The receipt's stored lines replaced by these (an edited receipt): the old
// lines are read once; each new line is written over the old line in its
// place, only in the columns that differ (the ten digit places together; the
// key stays), lines past the old count are inserted under new keys, old
// lines past the new count go. Every
// text is judged while the old lines still stand, so that a text an old line
// held is written again as it is (core/storedtext.h). Runs inside the
// caller's transaction; throws DbError.
void ReplaceLines(Database& db, int receiptId, const QList<ReceiptLineRow>& lines);
// Writes the changed columns of a stored receipt's header (an edited
// receipt) and always its total with its capital words and digit places.
// Runs inside the caller's transaction; throws DbError.
void UpdateHeader(Database& db, int receiptId, const ReceiptChanges& changed, double total, const QString& capital);
// The fee item (code and name) of one stored line (an edited one-item
// receipt of several lines). Runs inside the caller's transaction; throws DbError.
void SetLineItem(Database& db, int lineId, const QString& code, const QString& name);
// One more printout of the receipt (printqty + 1). Throws DbError.
void CountPrint(Database& db, int receiptId);
// One more message sent about the receipt (smsqty + 1, a NULL count read as
// 0). Throws DbError.
void CountSms(Database& db, int receiptId);
// Deletes the receipt and its lines. Runs inside the caller's transaction;
// throws DbError.
void DeleteReceipt(Database& db, int receiptId);
}   // namespace ReceiptWriter
