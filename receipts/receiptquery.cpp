#include "receipts/receiptquery.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/listrows.h"
#include "core/numtext.h"
#include "core/oplog.h"
#include "core/receiptwriter.h"
#include "core/startup.h"

#include <QSqlQuery>

namespace ReceiptQuery {

QStringList RangeNames()
{
    return {QStringLiteral("今日业务"), QStringLiteral("本月业务"), QStringLiteral("全部业务")};
}

namespace {

// The field list: caption and the test of the keyword (one placeholder).
struct Field {
    const char* caption;
    const char* test;
};
// Outer columns belong to "ss_sale a"; the line subqueries name their lines b.
const Field kFields[kFieldCount] = {
    {"按单据编号查询", " a.billcode like ?"},
    {"按开单日期查询", " a.billdate like ?"},
    {"按开单人查询", " (a.opname like ?)"},
    {"按学员姓名查询", " (a.companyname like ?)"},
    {"按学员班级查询", " (a.stuclassname like ?)"},
    {"按联系人查询", " (a.linkman like ?)"},
    {"按联系电话查询", " (a.phone like ?)"},
    {"按地址查询", " (a.adr like ?)"},
    {"按主管查询", " (a.zgname like ?)"},
    {"按会计查询", " (a.kjname like ?)"},
    {"按收款人查询", " (a.skrname like ?)"},
    {"按收款方式查询", " (a.skfsname like ?)"},
    {"按总金额查询", " a.totalamt=?"},
    {"按备注查询", " (a.remark like ?)"},
    {"按项目编号查询", " exists (select 1 from ss_saledetail b where a.saleid=b.saleid and (b.tablecode like ?))"},
    {"按项目名称查询", " exists (select 1 from ss_saledetail b where a.saleid=b.saleid and (b.name like ?))"},
    {"按项目备注查询", " exists (select 1 from ss_saledetail b where a.saleid=b.saleid and (b.remark like ?))"},
    {"显示全部", ""},
};

// The list's columns, read in this order by one statement (hidden values last).
const char* const kReceiptSelect =
    "select a.billcode,a.billdate,a.opname,a.companyname,a.sex,a.stuclassname,a.linkman,a.phone,a.adr,"
    "a.zgname,a.kjname,a.skrname,a.skfsname,a.totalamt,a.cnamt,a.remark,a.smsqty,a.printqty,"
    "a.saleid,a.billtype from ss_sale a where 1=1 and ";

// Adds the statement's current row (kReceiptSelect's columns) as a list row.
void addReceipt(const Statement& st, ListRows& rows)
{
    rows.beginRow();
    for (int i = 0; i < 18; ++i)
        AddCell(rows, st, i);
    AddCell(rows, st, 0);   // the receipt number again, hidden
    rows << st.integer(18) << st.integer(19);
    rows.setIcon(st.integer(17) > 0 ? kPrintedIcon : kNotPrintedIcon);
}

}  // namespace

QStringList FieldNames()
{
    QStringList names;
    for (const Field& f : kFields)
        names << QString::fromUtf8(f.caption);
    return names;
}

SqlCondition RangeCondition(Range range, const QDate& today)
{
    SqlCondition c;
    switch (range) {
    case Today:
        c.add(QStringLiteral("a.billdate=?"), {DateText(today)});
        break;
    case ThisMonth: {
        const QDate first(today.year(), today.month(), 1);
        const QDate last(today.year(), today.month(), today.daysInMonth());
        c.add(QStringLiteral("a.billdate>=? and a.billdate<?"), {DateText(first), DayEndText(last)});
        break;
    }
    case AllReceipts:
        c.add(QStringLiteral("a.saleid>0"));
        break;
    }
    return c;
}

Keyword KeywordCondition(int field, const QString& keyword, Range range, const QDate& today, SqlCondition* out)
{
    SqlCondition c;
    if (keyword.isEmpty()) {
        c.add(QStringLiteral(" 1=1"));
    } else if (field == kAmountField) {
        bool ok = false;
        const double amount = ParseNumber(keyword, &ok);
        if (!ok)
            return Keyword::NotNumber;
        c.add(QString::fromUtf8(kFields[kAmountField].test), {amount});
    } else if (field < 0 || field >= kShowAllField) {
        return Keyword::Nothing;
    } else {
        c.add(QString::fromUtf8(kFields[field].test), {ContainsPattern(keyword)});
    }
    c.add(QStringLiteral(" and ")).add(RangeCondition(range, today));
    *out = c;
    return Keyword::Query;
}

QString AmountNotNumberMessage() { return QStringLiteral("总金额应为数字，请重新输入！"); }

QList<SearchColumn> ReceiptColumns()
{
    return {{QStringLiteral("单据编号"), 125},  {QStringLiteral("开单日期"), 85},  {QStringLiteral("开单人"), 80},
            {QStringLiteral("学员姓名"), 100},  {QStringLiteral("性别"), 0},       {QStringLiteral("学员班级"), 100},
            {QStringLiteral("联系人"), 80},     {QStringLiteral("联系电话"), 100}, {QStringLiteral("地址"), 120},
            {QStringLiteral("主管"), 80},       {QStringLiteral("会计"), 80},      {QStringLiteral("收款人"), 80},
            {QStringLiteral("收款方式"), 100},  {QStringLiteral("总金额"), 80, true}, {QStringLiteral("大写金额"), 120},
            {QStringLiteral("备注"), 200},      {QStringLiteral("发送次数"), 70, true},
            {QStringLiteral("打印次数"), 70, true}};
}

bool LoadReceipts(Database& db, const SqlCondition& condition, ListRows* rows, const std::function<void()>& started)
{
    bool begun = false;
    try {
        Statement st(db, QString::fromUtf8(kReceiptSelect) + condition.text + QStringLiteral(" order by a.saleid desc"));
        st.bind(condition.binds);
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
        return db.scalar(QStringLiteral("select printqty from ss_sale where saleid=?"), {receiptId}).toInt();
    } catch (const DbError& e) {
        LogCaughtError(e);
        return 0;
    }
}

QList<SearchColumn> LineColumns()
{
    return {{QStringLiteral("编号"), 100},      {QStringLiteral("名称"), 120},     {QStringLiteral("规格"), 180},
            {QStringLiteral("单位"), 40},       {QStringLiteral("数量"), 60, true}, {QStringLiteral("单价"), 60, true},
            {QStringLiteral("金额"), 80, true}, {QStringLiteral("备注"), 200}};
}

bool LoadLines(Database& db, int receiptId, QList<LineRow>* rows)
{
    try {
        QSqlQuery q = db.select(QStringLiteral("select a.tablecode,a.name,a.goodsmodal,a.unit_name,a.qty,a.price,a.amt,a.remark,"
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
