#include "receipts/receiptlines.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/receiptwriter.h"
#include "core/storecolumns.h"
#include "core/visibletext.h"


namespace ReceiptLines {

SqlCondition DateCondition(Database& db, const QDate& from, const QDate& to)
{
    SqlCondition c;
    c.add(QStringLiteral(" and ")).add(StoredDateBetween(db, "ss_sale", "billdate", DateText(from), DateText(to), "b"));
    return c;
}

SqlCondition BuildCondition(Database& db, const Filters& f, bool withContact)
{
    SqlCondition c;
    if (f.dateTicked)
        c.add(DateCondition(db, f.from, f.to));
    for (const auto& field : kReceiptFieldColumns)
        if (withContact || field.filter != &ReceiptFieldFilters::contact)
            AddContains(db, c, f.*field.filter, "ss_sale", field.column, "b");
    for (const auto& field : kLineFieldColumns)
        AddContains(db, c, f.*field.filter, "ss_saledetail", field.column, "a");
    return c;
}

namespace {

// Runs the statement and adds every row to the result as it is read; the
// totals row follows the rows read, also when reading stopped at an error.
template <typename ReadRow>
Result load(Database& db, const QString& sql, const QVariantList& binds, int columns, ReadRow readRow)
{
    Result r;
    ColumnSums sums(columns);
    try {
        Statement st(db, sql);
        st.bind(binds);
        while (st.next())
            readRow(st, r.rows, sums);
    } catch (const DbError& e) {
        LogCaughtError(e);
        r.ok = false;
        r.error = ClerkFailureText(QStringLiteral("查询失败！"), e);
    }
    r.rows.finishRow();
    if (!r.rows.isEmpty())
        r.totals = sums.cells();
    return r;
}

}  // namespace

QList<SearchColumn> LineColumns()
{
    using H = ReceiptColumn;
    using L = LineColumn;
    const auto& header = ReceiptWriter::HeaderColumns();
    const auto& line = ReceiptWriter::LineColumns();
    // The receipt's remark and the line's code and remark are told apart here.
    return {{header.caption(H::Number), 120},       {header.caption(H::Date), 85},           {header.caption(H::OpName), 80},
            {header.caption(H::Student), 100},      {header.caption(H::Sex), 50},            {header.caption(H::Class), 100},
            {header.caption(H::Contact), 80},       {header.caption(H::Phone), 100},         {header.caption(H::Address), 100},
            {header.caption(H::Supervisor), 80},    {header.caption(H::Accountant), 80},     {header.caption(H::Payee), 80},
            {header.caption(H::PaymentMethod), 80}, {QStringLiteral("单据备注"), 120},       {QStringLiteral("项目编号"), 120},
            {line.caption(L::Name), 120},           {line.caption(L::Model), 120},           {line.caption(L::Unit), 40},
            {line.caption(L::Qty), 80, true},       {line.caption(L::Price), 80, true},      {line.caption(L::Amount), 80, true},
            {QStringLiteral("明细备注"), 100}};
}

Result LoadLines(Database& db, const SqlCondition& condition)
{
    const QString sql = QStringLiteral(
        "select b.billcode,b.billdate,b.opname,b.companyname,b.sex,b.stuclassname,b.linkman,b.phone,b.adr,"
        "b.zgname,b.kjname,b.skrname,b.skfsname,b.remark as sale_remark,a.tablecode,a.name,a.goodsmodal,a.unit_name,"
        "a.qty,a.price,a.amt,a.remark as line_remark "
        "from ss_saledetail a left join ss_sale b on a.saleid=b.saleid where 1=1 ")
        + condition.text + QStringLiteral(" order by b.billcode,a.tablecode");
    constexpr int kColumns = 22;
    bool marked = false;
    return load(db, sql, condition.binds, kColumns, [&marked](const Statement& st, ListRows& rows, ColumnSums& sums) {
        rows.beginRow();
        for (int i = 0; i < kColumns; ++i)
            AddCell(rows, st, i);
        if (!marked) {
            for (int i = 0; i < kColumns; ++i)
                if (i != kQtyColumn && i != kAmtColumn)
                    sums.markText(i);
            marked = true;
        }
        sums.add(kQtyColumn, st.real(kQtyColumn));   // NULL counts 0
        sums.add(kAmtColumn, st.real(kAmtColumn));
    });
}

QStringList GroupingNames()
{
    return {QStringLiteral("项目汇总"), QStringLiteral("学员汇总"), QStringLiteral("班级汇总"),
            QStringLiteral("主管汇总"), QStringLiteral("会计汇总"), QStringLiteral("收款人汇总")};
}

namespace {
// The receipt column each name grouping groups by, and the member whose caption heads it (none for the items).
const char* const kGroupColumn[kGroupingCount] = {"", "companyname", "stuclassname", "zgname", "kjname", "skrname"};
const ReceiptColumn kGroupMember[kGroupingCount] = {ReceiptColumn::Key,        ReceiptColumn::Student,    ReceiptColumn::Class,
                                                    ReceiptColumn::Supervisor, ReceiptColumn::Accountant, ReceiptColumn::Payee};

bool validGrouping(int g) { return g >= 0 && g < kGroupingCount; }
}  // namespace

QList<SearchColumn> TotalsColumns(int grouping)
{
    using L = LineColumn;
    const auto& line = ReceiptWriter::LineColumns();
    if (!validGrouping(grouping) || grouping == Items)
        return {{QStringLiteral("项目编号"), 100}, {line.caption(L::Name), 120}, {line.caption(L::Model), 120},
                {line.caption(L::Unit), 60},      {line.caption(L::Qty), 80, true}, {line.caption(L::Amount), 80, true}};
    return {{ReceiptWriter::HeaderColumns().caption(kGroupMember[grouping]), 120}, {line.caption(L::Qty), 80, true},
            {line.caption(L::Amount), 80, true}};
}

QString TotalsStatement(int grouping, const QString& conditionText)
{
    const QString sums = QStringLiteral("select iif(a.qty is null,0,a.qty) as by_qty,iif(a.amt is null,0,a.amt) as by_amt,");
    const QString lines = QStringLiteral(",sum(a.qty) as qty,sum(a.amt) as amt from ss_saledetail a left join ss_sale b "
                                         "on a.saleid=b.saleid where 1=1 ");
    // The groups are formed with a unary + before the grouped column (the
    // same column, the same case-blind grouping): without it SQLite walks the
    // column's index to save the sort and reads every line in the index's
    // order, at random places of the table, five times slower over a million
    // receipts than reading the lines in their own order and sorting them.
    if (!validGrouping(grouping) || grouping == Items)
        // Ordered by the code of aa_goods; a code no longer among the fee
        // items has none and comes first, with empty name, model and unit.
        return sums + QStringLiteral("a.tablecode,b.name,b.goodsmodal,b.unit_name from (select a.tablecode") + lines + conditionText
            + QStringLiteral(" group by +a.tablecode) a left join aa_goods b on a.tablecode=b.tablecode order by b.tablecode");
    const QString column = QString::fromUtf8(kGroupColumn[grouping]);
    return sums + QStringLiteral("a.") + column + QStringLiteral(" from (select b.") + column + lines + conditionText
        + QStringLiteral(" group by +b.") + column + QStringLiteral(") a ");
}

Result LoadTotals(Database& db, int grouping, const SqlCondition& condition)
{
    if (!validGrouping(grouping))
        grouping = Items;
    // by_qty and by_amt come first in the statement; the row shows the
    // caption and the cells after them, with 数量 and 金额 last.
    const int columns = grouping == Items ? 6 : 3;
    return load(db, TotalsStatement(grouping, condition.text), condition.binds, columns,
                [columns](const Statement& st, ListRows& rows, ColumnSums& sums) {
                    rows.beginRow();
                    for (int i = 2; i < columns; ++i)
                        AddCell(rows, st, i);
                    AddCell(rows, st, 0);
                    AddCell(rows, st, 1);
                    for (int i = 0; i < columns - 2; ++i)
                        sums.markText(i);
                    sums.add(columns - 2, st.real(0));
                    sums.add(columns - 1, st.real(1));
                });
}

}  // namespace ReceiptLines
