#include "core/receiptwriter.h"

#include "core/amount.h"
#include "core/database.h"
#include "core/storecolumns.h"
#include "core/storedtext.h"


namespace ReceiptWriter {

namespace {
// The digit places of an amount, from the cents up.
const char* const kDigitColumnNames[] = {"f1", "j1", "y1", "s1", "b1", "q1", "w1", "sw1", "bw1", "qw1"};
}   // namespace

const StoreColumnsOf<ReceiptColumn, ReceiptRow>& HeaderColumns()
{
    using C = ReceiptColumn;
    using R = ReceiptRow;
    constexpr auto single = FieldShape::SingleValue;
    constexpr auto free = FieldShape::FreeText;
    // A receipt's texts are picked from the records they name: the student
    // and his class, the staff members, the payment method, the remark.
    static const StoreColumnsOf<ReceiptColumn, ReceiptRow> described(
        "ss_sale",
        {{C::Key, {.column = "saleid"}},
         {C::BillType, {.column = "billtype"}},
         {C::Date, {.column = "billdate", .caption = "开单日期", .kind = FieldKind::CycleStartDateTime}, &R::date},
         {C::Number, {.column = "billcode", .caption = "单据编号", .shape = single, .kind = FieldKind::Code}, &R::number},
         {C::OpName, {.column = "opname", .caption = "开单人", .shape = single, .from = {"aa_staff.name"}}, &R::opName},
         {C::Student, {.column = "companyname", .caption = "学员姓名", .shape = single, .from = {"aa_company.name"}}, &R::studentName},
         {C::Sex, {.column = "sex", .caption = "性别", .shape = single, .length = 10, .from = {"aa_company.sex"}}, &R::sex},
         {C::Class,
          {.column = "stuclassname", .caption = "学员班级", .shape = single, .from = {"aa_stuclass.name", "aa_company.stuclass_name"}},
          &R::className},
         {C::Contact, {.column = "linkman", .caption = "联系人", .shape = single, .from = {"aa_company.linkman"}}, &R::contact},
         {C::Phone, {.column = "phone", .caption = "联系电话", .shape = single, .kind = FieldKind::Code, .from = {"aa_company.phone"}}, &R::phone},
         {C::Address, {.column = "adr", .caption = "地址", .shape = free, .from = {"aa_company.adr"}}, &R::address},
         {C::Supervisor, {.column = "zgname", .caption = "主管", .shape = single, .from = {"aa_staff.name"}}, &R::supervisor},
         {C::Accountant, {.column = "kjname", .caption = "会计", .shape = single, .from = {"aa_staff.name"}}, &R::accountant},
         {C::Payee, {.column = "skrname", .caption = "收款人", .shape = single, .from = {"aa_staff.name"}}, &R::payee},
         {C::PaymentMethod,
          {.column = "skfsname", .caption = "收款方式", .shape = single, .from = {"aa_chargetype.name"}},
          &R::paymentMethod},
         {C::Remark, {.column = "remark", .caption = "备注", .shape = free, .from = {"aa_remark.name"}}, &R::remark},
         {C::Total, {.column = "totalamt", .caption = "总金额", .kind = FieldKind::Number}, &R::total},
         {C::Capital, {.column = "cnamt", .caption = "大写金额"}, &R::capital},
         {C::PrintCount, {.column = "printqty", .caption = "打印次数"}},
         {C::SmsCount, {.column = "smsqty", .caption = "发送次数"}}},
        C::FirstDigit, kDigitColumnNames);
    return described;
}

const StoreColumnsOf<LineColumn, ReceiptLineRow>& LineColumns()
{
    using C = LineColumn;
    using R = ReceiptLineRow;
    constexpr auto single = FieldShape::SingleValue;
    constexpr auto free = FieldShape::FreeText;
    // A line's texts are picked from the fee item, the unit and the remark it names.
    static const StoreColumnsOf<LineColumn, ReceiptLineRow> described(
        "ss_saledetail",
        {{C::Receipt, {.column = "saleid"}},
         {C::Key, {.column = "saledetailid"}},
         {C::Code, {.column = "tablecode", .caption = "编号", .shape = single, .kind = FieldKind::Code, .from = {"aa_goods.tablecode"}}, &R::code},
         {C::Name, {.column = "name", .caption = "名称", .shape = single, .from = {"aa_goods.name"}}, &R::name},
         {C::Model, {.column = "goodsmodal", .caption = "规格", .shape = free, .from = {"aa_goods.goodsmodal"}}, &R::spec},
         {C::Unit, {.column = "unit_name", .caption = "单位", .shape = single, .from = {"aa_unit.name", "aa_goods.unit_name"}}, &R::unit},
         {C::Qty, {.column = "qty", .caption = "数量", .kind = FieldKind::Number}, &R::qty},
         {C::Price, {.column = "price", .caption = "单价", .kind = FieldKind::Number}, &R::price},
         {C::Amount, {.column = "amt", .caption = "金额", .kind = FieldKind::Number}, &R::amt},
         {C::Remark, {.column = "remark", .caption = "备注", .shape = free, .from = {"aa_remark.name"}}, &R::remark}},
        C::FirstDigit, kDigitColumnNames);
    return described;
}

namespace {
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
    ReceiptChanges values = HeaderColumns().rowValues(row);
    values.value(ReceiptColumn::Key, receiptId);
    values.value(ReceiptColumn::BillType, int(row.layout));
    setDigits(values, row.total);
    HeaderColumns().insert(db, values);
}

namespace {
void insertLine(Database& db, int receiptId, int lineId, const ReceiptLineRow& l)
{
    ChangedColumns<LineColumn> values = LineColumns().rowValues(l);
    values.value(LineColumn::Receipt, receiptId);
    values.value(LineColumn::Key, lineId);
    setDigits(values, l.amt);
    LineColumns().insert(db, values);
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
    // The old lines' texts pass as stored: they stand until the new ones are in.
    const TextsFromReceipt source(db, receiptId);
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
    const TextsFromReceipt source(db, receiptId);   // what it holds now passes as stored
    ReceiptChanges set = changed;
    set.value(ReceiptColumn::Total, total);
    set.value(ReceiptColumn::Capital, capital);
    setDigits(set, total);
    HeaderColumns().update(db, set, ReceiptColumn::Key, receiptId);
}

void SetLineItem(Database& db, int lineId, const QString& code, const QString& name)
{
    ChangedColumns<LineColumn> set;
    set.value(LineColumn::Code, code);
    set.value(LineColumn::Name, name);
    LineColumns().update(db, set, LineColumn::Key, lineId);
}

void CountPrint(Database& db, int receiptId)
{
    ReceiptChanges set;
    set.increment(ReceiptColumn::PrintCount);
    HeaderColumns().count(db, set, ReceiptColumn::Key, receiptId);
}

void CountSms(Database& db, int receiptId)
{
    ReceiptChanges set;
    set.increment(ReceiptColumn::SmsCount);
    HeaderColumns().count(db, set, ReceiptColumn::Key, receiptId);
}

void DeleteReceipt(Database& db, int receiptId)
{
    db.exec(QStringLiteral("delete from ss_sale where saleid=?"), {receiptId});
    deleteLines(db, receiptId);
    db.announce(RecordKind::Receipt, RecordAction::Deleted, receiptId);
}

}   // namespace ReceiptWriter
