#include "receipts/receiptlines.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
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
    return {{QStringLiteral("单据编号"), 120}, {QStringLiteral("开单日期"), 85},  {QStringLiteral("开单人"), 80},
            {QStringLiteral("学员姓名"), 100}, {QStringLiteral("性别"), 50},      {QStringLiteral("学员班级"), 100},
            {QStringLiteral("联系人"), 80},    {QStringLiteral("联系电话"), 100}, {QStringLiteral("地址"), 100},
            {QStringLiteral("主管"), 80},      {QStringLiteral("会计"), 80},      {QStringLiteral("收款人"), 80},
            {QStringLiteral("收款方式"), 80},  {QStringLiteral("单据备注"), 120}, {QStringLiteral("项目编号"), 120},
            {QStringLiteral("名称"), 120},     {QStringLiteral("规格"), 120},     {QStringLiteral("单位"), 40},
            {QStringLiteral("数量"), 80, true}, {QStringLiteral("单价"), 80, true}, {QStringLiteral("金额"), 80, true},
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
// The receipt column each name grouping groups by, and its caption.
const char* const kGroupColumn[kGroupingCount] = {"", "companyname", "stuclassname", "zgname", "kjname", "skrname"};
const char* const kGroupCaption[kGroupingCount] = {"", "学员姓名", "学员班级", "主管", "会计", "收款人"};

bool validGrouping(int g) { return g >= 0 && g < kGroupingCount; }
}  // namespace

QList<SearchColumn> TotalsColumns(int grouping)
{
    if (!validGrouping(grouping) || grouping == Items)
        return {{QStringLiteral("项目编号"), 100}, {QStringLiteral("名称"), 120}, {QStringLiteral("规格"), 120},
                {QStringLiteral("单位"), 60},      {QStringLiteral("数量"), 80, true}, {QStringLiteral("金额"), 80, true}};
    return {{QString::fromUtf8(kGroupCaption[grouping]), 120}, {QStringLiteral("数量"), 80, true}, {QStringLiteral("金额"), 80, true}};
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
