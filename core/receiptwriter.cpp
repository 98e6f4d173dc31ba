#include "core/receiptwriter.h"

#include "core/amount.h"
#include "core/database.h"
#include "core/storecolumns.h"
#include "core/storedtext.h"


namespace ReceiptWriter {

namespace {
// The columns of a line a write sets.
enum class LineColumn { Receipt, Key, Code, Name, Model, Unit, Qty, Price, Amount, Remark, FirstDigit, LastDigit = FirstDigit + 9 };

// The digit places of an amount, from the cents up.
const char* const kDigitColumnNames[] = {"f1", "j1", "y1", "s1", "b1", "q1", "w1", "sw1", "bw1", "qw1"};

const StoreColumnsOf<ReceiptColumn>& headerColumns()
{
    using C = ReceiptColumn;
    constexpr auto text = StoreColumns::Kind::Text;
    static const StoreColumnsOf<ReceiptColumn> described("ss_sale",
                                        {{C::Key, "saleid"},
                                         {C::BillType, "billtype"},
                                         {C::Date, "billdate"},
                                         {C::Number, "billcode", text},
                                         {C::OpName, "opname", text},
                                         {C::Student, "companyname", text},
                                         {C::Sex, "sex", text},
                                         {C::Class, "stuclassname", text},
                                         {C::Contact, "linkman", text},
                                         {C::Phone, "phone", text},
                                         {C::Address, "adr", text},
                                         {C::Supervisor, "zgname", text},
                                         {C::Accountant, "kjname", text},
                                         {C::Payee, "skrname", text},
                                         {C::PaymentMethod, "skfsname", text},
                                         {C::Remark, "remark", text},
                                         {C::Total, "totalamt"},
                                         {C::Capital, "cnamt"}},
                                        C::FirstDigit, kDigitColumnNames);
    return described;
}

const StoreColumnsOf<LineColumn>& lineColumns()
{
    using C = LineColumn;
    constexpr auto text = StoreColumns::Kind::Text;
    static const StoreColumnsOf<LineColumn> described("ss_saledetail",
                                        {{C::Receipt, "saleid"},
                                         {C::Key, "saledetailid"},
                                         {C::Code, "tablecode", text},
                                         {C::Name, "name", text},
                                         {C::Model, "goodsmodal", text},
                                         {C::Unit, "unit_name", text},
                                         {C::Qty, "qty"},
                                         {C::Price, "price"},
                                         {C::Amount, "amt"},
                                         {C::Remark, "remark", text}},
                                        C::FirstDigit, kDigitColumnNames);
    return described;
}

// The ten digit texts of an amount into the set's digit columns; above the
// leading digit an empty text, never NULL.
template <typename Member>
void setDigits(ChangedColumns<Member>& set, double amount)
{
    const auto digits = AmountDigits(amount);
    for (int place = 0; place < 10; ++place)
        set.value(Member(int(Member::FirstDigit) + place), BoundText(digits[place]));
}
}   // namespace

const char* ColumnName(ReceiptColumn column) { return headerColumns().name(int(column)); }

int TakeReceiptKey(Database& db) { return db.NextTableKey(QStringLiteral("ss_sale")); }

bool NumberTaken(Database& db, const QString& number, int exceptReceiptId)
{
    return db.scalar(QStringLiteral("select count(saleid) as iCnt from ss_sale where billcode=? and saleid<>?"),
                     {number, exceptReceiptId})
               .toInt()
        > 0;
}

void InsertHeader(Database& db, int receiptId, const ReceiptRow& row)
{
    using C = ReceiptColumn;
    ReceiptChanges values;
    values.value(C::Key, receiptId);
    values.value(C::BillType, int(row.layout));
    values.value(C::Date, row.date);
    values.value(C::Number, row.number);
    values.value(C::OpName, row.opName);
    values.value(C::Student, row.studentName);
    values.value(C::Sex, row.sex);
    values.value(C::Class, row.className);
    values.value(C::Contact, row.contact);
    values.value(C::Phone, row.phone);
    values.value(C::Address, row.address);
    values.value(C::Supervisor, row.supervisor);
    values.value(C::Accountant, row.accountant);
    values.value(C::Payee, row.payee);
    values.value(C::PaymentMethod, row.paymentMethod);
    values.value(C::Remark, row.remark);
    values.value(C::Total, row.total);
    values.value(C::Capital, row.capital);
    setDigits(values, row.total);
    headerColumns().insert(db, values);
}

namespace {
void insertLine(Database& db, int receiptId, int lineId, const ReceiptLineRow& l)
{
    using C = LineColumn;
    ChangedColumns<LineColumn> values;
    values.value(C::Receipt, receiptId);
    values.value(C::Key, lineId);
    values.text(true, C::Code, l.code);
    values.text(true, C::Name, l.name);
    values.text(true, C::Model, l.spec);
    values.text(true, C::Unit, l.unit);
    values.value(C::Qty, l.qty);
    values.value(C::Price, l.price);
    values.value(C::Amount, l.amt);
    values.text(true, C::Remark, l.remark);
    setDigits(values, l.amt);
    lineColumns().insert(db, values);
}

}   // namespace

void InsertLine(Database& db, int receiptId, const ReceiptLineRow& l)
{
    insertLine(db, receiptId, db.NextTableKey(QStringLiteral("ss_saledetail")), l);
}

namespace {
// Inserts the lines under new keys taken at once; the first key, or 0 for none.
int insertLines(Database& db, int receiptId, const QList<ReceiptLineRow>& lines)
{
    if (lines.isEmpty())
        return 0;
    const int first = db.NextTableKeys(QStringLiteral("ss_saledetail"), int(lines.size()));
    for (int i = 0; i < lines.size(); ++i)
        insertLine(db, receiptId, first + i, lines[i]);
    return first;
}

void deleteLines(Database& db, int receiptId)
{
    db.exec(QStringLiteral("delete from ss_saledetail where saleid=?"), {receiptId});
}
}   // namespace

void InsertLines(Database& db, int receiptId, const QList<ReceiptLineRow>& lines) { insertLines(db, receiptId, lines); }

void ReplaceLines(Database& db, int receiptId, const QList<ReceiptLineRow>& lines)
{
    const int first = insertLines(db, receiptId, lines);
    if (first == 0) {
        deleteLines(db, receiptId);
        return;
    }
    db.exec(QStringLiteral("delete from ss_saledetail where saleid=? and saledetailid not between ? and ?"),
            {receiptId, first, first + int(lines.size()) - 1});
}

void UpdateHeader(Database& db, int receiptId, const ReceiptChanges& changed, double total, const QString& capital)
{
    ReceiptChanges set = changed;
    set.value(ReceiptColumn::Total, total);
    set.value(ReceiptColumn::Capital, capital);
    setDigits(set, total);
    headerColumns().update(db, set, ReceiptColumn::Key, receiptId);
}

void SetLineItem(Database& db, int lineId, const QString& code, const QString& name)
{
    ChangedColumns<LineColumn> set;
    set.value(LineColumn::Code, code);
    set.value(LineColumn::Name, name);
    lineColumns().update(db, set, LineColumn::Key, lineId);
}

void CountPrint(Database& db, int receiptId)
{
    db.execCounting(QStringLiteral("update ss_sale set printqty=printqty+1 where saleid=?"), {receiptId});
}

void CountSms(Database& db, int receiptId)
{
    db.execCounting(QStringLiteral("update ss_sale set smsqty=ifnull(smsqty,0)+1 where saleid=?"), {receiptId});
}

void DeleteReceipt(Database& db, int receiptId)
{
    db.exec(QStringLiteral("delete from ss_sale where saleid=?"), {receiptId});
    deleteLines(db, receiptId);
}

}   // namespace ReceiptWriter
