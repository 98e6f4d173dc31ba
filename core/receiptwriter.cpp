#include "core/receiptwriter.h"

#include "core/amount.h"
#include "core/database.h"
#include "core/storecolumns.h"
#include "core/storedtext.h"

#include <algorithm>
#include <utility>
#include <vector>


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

ReceiptStanding Standing(Database& db, int receiptId, const QString& number)
{
    // A number the receipt holds as it is no other receipt holds (the
    // numbers' unique index compares as the lookup does): only another
    // number is looked for.
    {
        Statement st(db, QStringLiteral("select billcode from ss_sale where saleid=?"));
        st.bind(0, qint64(receiptId));
        if (!st.next())
            return {false, false};
        if (st.holdsText(0, number))
            return {true, false};
    }
    return {true, NumberTaken(db, number, receiptId)};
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
    if (wanted.typeId() == QMetaType::QString) {
        const QString& w = *static_cast<const QString*>(wanted.constData());
        return w.isNull() ? row.isNull(column) : row.holdsText(column, w);
    }
    return row.holdsNumber(column, wanted.toDouble());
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

// The update of a stored line's changed columns (by member, one bit each),
// made once per set of columns: an edit changes few sets (a quantity, a
// price: the amount and its digit places with it).
QString lineUpdateSql(quint32 members)
{
    thread_local std::vector<std::pair<quint32, QString>> made;
    for (const auto& [set, sql] : made)
        if (set == members)
            return sql;
    QString sql = QStringLiteral("update ss_saledetail set ");
    bool first = true;
    for (int m = int(LineColumn::Code); m <= int(LineColumn::LastDigit); ++m) {
        if (!(members & (1u << m)))
            continue;
        if (!first)
            sql += QLatin1Char(',');
        first = false;
        sql += QLatin1String(LineColumns().name(LineColumn(m))) + QStringLiteral("=?");
    }
    sql += QStringLiteral(" where saledetailid=?");
    made.emplace_back(members, sql);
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
    const int firstDigit = int(LineColumn::FirstDigit);
    static_assert(int(LineColumn::LastDigit) < 32, "a line's members fit one bit each");

    // A line that takes an old line's place is written over it, only in the
    // columns that change (its key, and with it the lines' order, stays):
    // an edit that changes one quantity touches one row and no index. The
    // old lines are read once and compared as they are read.
    struct Change {
        qint64 key;
        quint32 members = 0;
        QVariantList values;   // the changed columns' values, by member
        QStringList digits;    // the ten digit places, when any differs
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
            const ChangedColumns<LineColumn> wanted = columns.rowValues(lines[i]);
            Change c{key, 0, {}, {}};
            for (qsizetype k = 0; k < wanted.members().size(); ++k) {
                const int m = wanted.members().at(k);
                if (m < firstMember || m >= firstDigit)
                    continue;
                const int column = 1 + m - firstMember;
                const QVariant& value = wanted.values().at(k);
                if (holds(row, column, value))
                    continue;
                const QVariant held = columns.stored(db, m, value);
                if (held != value && holds(row, column, held))
                    continue;
                c.members |= 1u << m;
                c.values << held;
            }
            // The digit places are written all ten when any of them differs,
            // so that few distinct statements are made (no index holds them);
            // each as a text, above the leading digit an empty one.
            // The places are compared as views into the amount's text; the
            // ten strings are made only for a line whose places are written.
            const QString amountText = TwoDecimalText(lines[i].amt);
            for (int place = 0; place < 10; ++place) {
                if (!row.holdsText(1 + firstDigit - firstMember + place, DigitPlace(amountText, place))) {
                    for (int d = 0; d < 10; ++d)
                        c.members |= 1u << (firstDigit + d);
                    c.digits = AmountDigits(lines[i].amt);
                    break;
                }
            }
            if (c.members != 0)
                changes << c;
        }
    }
    const qsizetype kept = std::min(oldKeys.size(), lines.size());
    // New lines past the old ones' count, under new keys after theirs.
    if (lines.size() > kept)
        insertLines(db, receiptId, lines.mid(kept));
    for (const Change& c : std::as_const(changes)) {
        Statement st(db, lineUpdateSql(c.members));
        int at = 0;
        for (const QVariant& v : c.values)
            st.bind(at++, v);
        for (const QString& digit : c.digits)
            st.bind(at++, BoundText(digit));
        st.bind(at, c.key);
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
