/*
 * Builds the conditions of the receipt search and reads receipts and their lines for the list,
 * along with a receipt's print count and its deletion. A search picks a field from FieldNames and
 * a range from RangeNames. KeywordCondition joins the keyword test to RangeCondition's date test
 * in one SqlCondition. LoadReceipts appends that condition to kReceiptSelect and turns each result
 * row into a list row, and ReadReceipt and ReadListedReceipt narrow the same read to one saleid.
 * Every reader logs a DbError and reports failure instead of throwing.
 */
#include "receipts/receiptquery.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/listrows.h"
#include "core/numtext.h"
#include "core/oplog.h"
#include "core/receiptwriter.h"
#include "core/startup.h"
#include "core/visibletext.h"

#include <QSqlQuery>

#include <array>

namespace ReceiptQuery {

QStringList RangeNames()
{
    return {QStringLiteral("今日业务"), QStringLiteral("本月业务"), QStringLiteral("全部业务")};
}

namespace {

// The field list: caption and the column the keyword is looked for in (a
// field of the receipt, offered under its caption, or a column of one of its lines).
struct Field {
    QString caption;
    const char* column;
    bool line = false;
};
// Built once, on the first call. A field index given to KeywordCondition selects from this array,
// so its order is the order FieldNames offers. Header fields take their caption from searchChoice
// and their column from the header's name; the last entry has an empty column.
const std::array<Field, kFieldCount>& fields()
{
    using H = ReceiptColumn;
    static const std::array<Field, kFieldCount> all = [] {
        const auto& header = ReceiptWriter::HeaderColumns();
        const auto by = [&header](H c) { return Field{header.searchChoice(c), header.name(c)}; };
        return std::array<Field, kFieldCount>{
            by(H::Number), by(H::Date), by(H::OpName), by(H::Student), by(H::Class), by(H::Contact), by(H::Phone),
            by(H::Address), by(H::Supervisor), by(H::Accountant), by(H::Payee), by(H::PaymentMethod), by(H::Total),
            by(H::Remark),
            Field{QStringLiteral("按项目编号查询"), "tablecode", true},
            Field{QStringLiteral("按项目名称查询"), "name", true},
            Field{QStringLiteral("按项目备注查询"), "remark", true},
            Field{QStringLiteral("显示全部"), ""}};
    }();
    return all;
}

// The test of a text field: the keyword anywhere in the stored text or in its
// visible form. Outer columns belong to "ss_sale a"; the line subqueries name
// their lines b.
SqlCondition keywordTest(Database& db, const Field& f, const QString& keyword)
{
    const QString pattern = ContainsPattern(keyword);
    SqlCondition c;
    // Dates are matched on their stored text, so a partial keyword such as a month matches too.
    if (qstrcmp(f.column, "billdate") == 0)   // a date is no name: its text as stored
        return c.add(QStringLiteral(" a.billdate like ?"), {pattern});
    // A header field is tested on the receipt's own column, in stored or visible form.
    if (!f.line)
        return c.add(QStringLiteral(" ")).add(VisibleLike(db, "ss_sale", f.column, pattern, "a"));
    // A line field goes through an exists subquery, so a receipt is listed once however many of
    // its lines match.
    return c.add(QStringLiteral(" exists (select 1 from ss_saledetail b where a.saleid=b.saleid and "))
        .add(VisibleLike(db, "ss_saledetail", f.column, pattern, "b"))
        .add(QStringLiteral(")"));
}

// The list's columns, read in this order by one statement (hidden values last).
const char* const kReceiptSelect =
    "select a.billcode,a.billdate,a.opname,a.companyname,a.sex,a.stuclassname,a.linkman,a.phone,a.adr,"
    "a.zgname,a.kjname,a.skrname,a.skfsname,a.totalamt,a.cnamt,a.remark,a.smsqty,a.printqty,"
    "a.saleid,a.billtype from ss_sale a where 1=1 and ";

// Adds the statement's current row (kReceiptSelect's columns) as a list row.
void addReceipt(const Statement& st, ListRows& rows)
{
    rows.beginRow();
    // Cells 0..17 are the visible columns, in kReceiptSelect's order.
    for (int i = 0; i < 18; ++i)
        AddCell(rows, st, i);
    AddCell(rows, st, 0);   // the receipt number again, hidden
    // Row cells 18, 19 and 20 therefore hold the receipt number, saleid and billtype; ReadReceipt
    // reads them back at those indexes.
    rows << st.integer(18) << st.integer(19);
    // Result column 17 is printqty, and any positive count marks the row as printed.
    rows.setIcon(st.integer(17) > 0 ? kPrintedIcon : kNotPrintedIcon);
}

// A range of receipt dates: the plain test where every stored date is
// written yyyy-mm-dd, else one that also reads the dates an earlier version
// stored without zero padding.
SqlCondition storedDates(Database& db, const QString& plain, const QVariantList& binds, const QString& from, const QString& to)
{
    const SqlCondition read = StoredDateBetween(db, "ss_sale", "billdate", from, to, "a");
    // A "ymd(" in the text shows that StoredDateBetween had to normalise unpadded dates. Otherwise
    // the plain test with its own binds is enough.
    return read.text.contains(QStringLiteral("ymd(")) ? read : SqlCondition{plain, binds};
}

}  // namespace

QStringList FieldNames()
{
    QStringList names;
    for (const Field& f : fields())
        names << f.caption;
    return names;
}

SqlCondition RangeCondition(Database& db, Range range, const QDate& today)
{
    SqlCondition c;
    switch (range) {
    case Today:
        c.add(storedDates(db, QStringLiteral("a.billdate=?"), {DateText(today)}, DateText(today), DateText(today)));
        break;
    case ThisMonth: {
        const QDate first(today.year(), today.month(), 1);
        // In a 30-day month, first is day 1 and last is day 30. The upper bound is
        // DayEndText(last) with "<", so the whole month falls inside the range.
        const QDate last(today.year(), today.month(), today.daysInMonth());
        c.add(storedDates(db, QStringLiteral("a.billdate>=? and a.billdate<?"), {DateText(first), DayEndText(last)}, DateText(first),
                          DayEndText(last)));
        break;
    }
    case AllReceipts:
        // Matches every receipt with a positive id, and keeps the "and" joined by KeywordCondition
        // valid.
        c.add(QStringLiteral("a.saleid>0"));
        break;
    }
    return c;
}

Keyword KeywordCondition(Database& db, int field, const QString& keyword, Range range, const QDate& today, SqlCondition* out)
{
    SqlCondition c;
    // An empty keyword filters by range only, whatever field is chosen.
    if (keyword.isEmpty()) {
        c.add(QStringLiteral(" 1=1"));
    } else if (field == kAmountField) {
        bool ok = false;
        // The amount is compared as a number for exact equality. Text that does not parse returns
        // NotNumber and leaves *out unchanged, so the caller can show AmountNotNumberMessage.
        const double amount = ParseNumber(keyword, &ok);
        if (!ok)
            return Keyword::NotNumber;
        c.add(QStringLiteral(" a.totalamt=?"), {amount});
    } else if (field < 0 || field >= kShowAllField) {
        return Keyword::Nothing;
    } else {
        c.add(keywordTest(db, fields()[field], keyword));
    }
    // *out is written only on the Query result.
    c.add(QStringLiteral(" and ")).add(RangeCondition(db, range, today));
    *out = c;
    return Keyword::Query;
}

QString AmountNotNumberMessage() { return QStringLiteral("总金额应为数字，请重新输入！"); }

QList<SearchColumn> ReceiptColumns()
{
    using H = ReceiptColumn;
    const auto& header = ReceiptWriter::HeaderColumns();
    // Width 0 keeps the sex column in the list but hidden.
    return {{header.caption(H::Number), 125},         {header.caption(H::Date), 85},         {header.caption(H::OpName), 80},
            {header.caption(H::Student), 100},        {header.caption(H::Sex), 0},           {header.caption(H::Class), 100},
            {header.caption(H::Contact), 80},         {header.caption(H::Phone), 100},       {header.caption(H::Address), 120},
            {header.caption(H::Supervisor), 80},      {header.caption(H::Accountant), 80},   {header.caption(H::Payee), 80},
            {header.caption(H::PaymentMethod), 100},  {header.caption(H::Total), 80, true},  {header.caption(H::Capital), 120},
            {header.caption(H::Remark), 200},         {header.caption(H::SmsCount), 70, true},
            {header.caption(H::PrintCount), 70, true}};
}

bool LoadReceipts(Database& db, const SqlCondition& condition, ListRows* rows, const std::function<void()>& started)
{
    bool begun = false;
    try {
        Statement st(db, QString::fromUtf8(kReceiptSelect) + condition.text + QStringLiteral(" order by a.saleid desc"));
        st.bind(condition.binds);
        // begun turns true only once the statement has run. So started is called only for a query
        // that executed, and a failure before that leaves rows untouched.
        bool more = st.next();
        begun = true;
        if (started)
            started();
        // A stop request ends the reading: the program ends, the rows read so far do.
        for (; more && !TerminationRequested(); more = st.next())
            addReceipt(st, *rows);
        rows->finishRow();
        return true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        // A failure in mid-read closes the row begun so far, so the partial list stays consistent.
        if (begun)
            rows->finishRow();
        return false;
    }
}

bool ReadReceipt(Database& db, int receiptId, ReceiptRow* row)
{
    SqlCondition c;
    c.add(QStringLiteral("a.saleid=?"), {receiptId});
    ListRows rows;
    if (!LoadReceipts(db, c, &rows) || rows.isEmpty())
        return false;
    // Only the 18 visible cells are copied; the hidden values go to the named fields.
    row->cells = rows.cells(0).mid(0, 18);
    row->receiptNumber = rows.cell(0, 18).toString();
    row->receiptId = rows.cell(0, 19).toInt();
    row->layout = EntryLayoutOf(rows.cell(0, 20).toInt());
    row->printed = rows.icon(0) == kPrintedIcon;
    return true;
}

RowRead ReadListedReceipt(Database& db, const SqlCondition& condition, int receiptId, QStringList* cells)
{
    SqlCondition c;
    // The caller's condition is wrapped in parentheses so that an "or" inside it cannot bypass the
    // saleid test. The receiptId bind is appended last to match the final "?".
    c.add(QStringLiteral("(") + (condition.isEmpty() ? QStringLiteral("1=1") : condition.text) + QStringLiteral(") and a.saleid=?"),
          condition.binds + QVariantList{receiptId});
    ListRows rows;
    if (!LoadReceipts(db, c, &rows))
        return RowRead::Failed;
    if (rows.isEmpty())
        return RowRead::Absent;
    *cells = rows.cells(0);
    return RowRead::Found;
}

int PrintCount(Database& db, int receiptId)
{
    try {
        // A failure is logged and reads as 0, the same as a receipt never printed.
        return db.scalar(QStringLiteral("select printqty from ss_sale where saleid=?"), {receiptId}).toInt();
    } catch (const DbError& e) {
        LogCaughtError(e);
        return 0;
    }
}

QList<SearchColumn> LineColumns()
{
    using L = LineColumn;
    const auto& line = ReceiptWriter::LineColumns();
    return {{line.caption(L::Code), 100},         {line.caption(L::Name), 120},      {line.caption(L::Model), 180},
            {line.caption(L::Unit), 40},          {line.caption(L::Qty), 60, true},  {line.caption(L::Price), 60, true},
            {line.caption(L::Amount), 80, true},  {line.caption(L::Remark), 200}};
}

bool LoadLines(Database& db, int receiptId, QList<LineRow>* rows)
{
    try {
        Rows q = db.select(QStringLiteral("select a.tablecode,a.name,a.goodsmodal,a.unit_name,a.qty,a.price,a.amt,a.remark,"
                                               "a.saleid,a.saledetailid from ss_saledetail a where a.saleid=? "
                                               "order by a.saledetailid asc"),
                                {receiptId});
        QList<LineRow> read;
        while (q.next()) {
            LineRow row;
            for (int i = 0; i < 8; ++i)
                row.cells << CellText(q.value(i));
            row.receiptId = q.value(8).toInt();
            row.receiptLineId = q.value(9).toInt();
            read << std::move(row);
        }
        *rows = std::move(read);
        return true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        return false;
    }
}

bool DeleteReceipt(Database& db, const QString& operatorName, const DeleteTarget& target)
{
    try {
        Transaction tx(db);
        // The operation log entry is written inside the same transaction as the deletion, so
        // either both are kept or neither is.
        WriteOpLog(db, operatorName, OpLog::DeletedReceipt(), target.receiptNumber, target.receiptId, OpLogKind::Receipt);
        ReceiptWriter::DeleteReceipt(db, target.receiptId);
        tx.commit();
        return true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        db.rollback();   // nothing stays open after a failed commit
        return false;
    }
}

QString DeleteFailedReason() { return QStringLiteral("：删除失败！"); }

}  // namespace ReceiptQuery
