#include "core/receiptwriter.h"

#include "core/amount.h"
#include "core/database.h"
#include "core/storecolumns.h"
#include "core/storedtext.h"

#include <algorithm>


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

namespace {
// Does the stored line's column hold the value a write would bind? A text
// only as the same text (NULL is not ''), a number as the same number.
bool holds(const Statement& row, int column, const QVariant& wanted)
{
    const Statement::Kind kind = row.kind(column);
    if (wanted.typeId() == QMetaType::QString) {
        const QString w = wanted.toString();
        if (w.isNull())
            return kind == Statement::Kind::Null;
        if (kind != Statement::Kind::Text)
            return false;
        // Most of a line's texts are empty (the digit places above the
        // leading one, a unit or remark not given): those need no conversion.
        if (w.isEmpty())
            return row.utf8Bytes(column) == 0;
        return row.utf8Bytes(column) != 0 && row.textView(column) == w;
    }
    if (kind != Statement::Kind::Integer && kind != Statement::Kind::Real)
        return false;
    return row.real(column) == wanted.toDouble();
}

// The columns of a stored line that a line writes (from LineColumn::Code
// to its last digit place), after its key, in the receipt's line order.
const QString& storedLinesSql()
{
    static const QString sql = [] {
        QString s = QStringLiteral("select saledetailid");
        for (int m = int(LineColumn::Code); m <= int(LineColumn::LastDigit); ++m)
            s += QLatin1Char(',') + QLatin1String(LineColumns().name(LineColumn(m)));
        return s + QStringLiteral(" from ss_saledetail where saleid=? order by saledetailid");
    }();
    return sql;
}
}   // namespace

void ReplaceLines(Database& db, int receiptId, const QList<ReceiptLineRow>& lines)
{
    // The old lines' texts pass as stored (TextsFromReceipt): every text is
    // judged while they all still stand, before anything is written.
    const TextsFromReceipt source(db, receiptId);
    const auto& columns = LineColumns();
    const int firstMember = int(LineColumn::Code);
    const int lastMember = int(LineColumn::LastDigit);

    // A line that takes an old line's place is written over it, only in the
    // columns that change (its key, and with it the lines' order, stays):
    // an edit that changes one quantity touches one row and no index. The
    // old lines are read once and compared as they are read.
    struct Change {
        qint64 key;
        QList<int> members;
        QVariantList values;
    };
    QList<Change> changes;
    QList<qint64> oldKeys;
    {
        Statement row(db, storedLinesSql());
        row.bind(0, qint64(receiptId));
        while (row.next()) {
            const qint64 key = row.integer(0);
            const qsizetype i = oldKeys.size();
            oldKeys << key;
            if (i >= lines.size())
                continue;
            ChangedColumns<LineColumn> wanted = columns.rowValues(lines[i]);
            setDigits(wanted, lines[i].amt);
            Change c{key, {}, {}};
            // The digit places are written all ten when any of them differs,
            // so that few distinct statements are made (no index holds them).
            bool digitsDiffer = false;
            for (qsizetype k = 0; k < wanted.members().size(); ++k) {
                const int m = wanted.members().at(k);
                if (m < firstMember || m > lastMember)
                    continue;
                const int column = 1 + m - firstMember;
                const QVariant& value = wanted.values().at(k);
                if (m >= int(LineColumn::FirstDigit)) {
                    digitsDiffer = digitsDiffer || !holds(row, column, value);
                    continue;
                }
                if (holds(row, column, value))
                    continue;
                const QVariant held = columns.stored(db, m, value);
                if (held != value && holds(row, column, held))
                    continue;
                c.members << m;
                c.values << held;
            }
            if (digitsDiffer) {
                for (qsizetype k = 0; k < wanted.members().size(); ++k) {
                    const int m = wanted.members().at(k);
                    if (m >= int(LineColumn::FirstDigit) && m <= lastMember) {
                        c.members << m;
                        c.values << wanted.values().at(k);
                    }
                }
            }
            if (!c.members.isEmpty())
                changes << c;
        }
    }
    const qsizetype kept = std::min(oldKeys.size(), lines.size());
    // New lines past the old ones' count, under new keys after theirs.
    if (lines.size() > kept)
        insertLines(db, receiptId, lines.mid(kept));
    for (const Change& c : std::as_const(changes)) {
        QString sql = QStringLiteral("update ss_saledetail set ");
        for (qsizetype k = 0; k < c.members.size(); ++k) {
            if (k > 0)
                sql += QLatin1Char(',');
            sql += QLatin1String(columns.name(LineColumn(c.members.at(k)))) + QStringLiteral("=?");
        }
        sql += QStringLiteral(" where saledetailid=?");
        Statement st(db, sql);
        for (qsizetype k = 0; k < c.values.size(); ++k)
            st.bind(int(k), c.values.at(k));
        st.bind(int(c.values.size()), c.key);
        st.run();
    }
    // Old lines past the new ones' count go.
    if (oldKeys.size() > kept)
        db.exec(QStringLiteral("delete from ss_saledetail where saleid=? and saledetailid between ? and ?"),
                {receiptId, oldKeys.at(kept), oldKeys.last()});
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
