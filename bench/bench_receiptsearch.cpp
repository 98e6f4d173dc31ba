// The receipt search on 100,000 receipts of 3 lines each: the receipt list on
// 全部业务, the lines list of every line and the six totals, each beside the
// bare statement with every value of every row read (the yardstick: the
// program's path should stay within 3 times it).
#include "bench/support/benchdb.h"
#include "core/database.h"
#include "receipts/receiptlines.h"
#include "receipts/receiptquery.h"
#include "core/clock.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

std::unique_ptr<TestDb> g_db;

// Runs a statement and touches every value of every row.
int bareRead(const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = g_db->db().select(sql, binds);
    const int columns = q.record().count();
    int rows = 0;
    while (q.next()) {
        for (int i = 0; i < columns; ++i)
            benchmark::DoNotOptimize(q.value(i));
        ++rows;
    }
    return rows;
}

void BM_ReceiptsAllBare(benchmark::State& state)
{
    const SqlCondition c = ReceiptQuery::RangeCondition(ReceiptQuery::AllReceipts, Clock::today());
    int rows = 0;
    for (auto _ : state)
        rows = bareRead(QStringLiteral("select a.billcode,a.billdate,a.opname,a.companyname,a.sex,a.stuclassname,a.linkman,a.phone,"
                                       "a.adr,a.zgname,a.kjname,a.skrname,a.skfsname,a.totalamt,a.cnamt,a.remark,a.smsqty,a.printqty,"
                                       "a.saleid,a.billtype from ss_sale a where 1=1 and ")
                            + c.text + QStringLiteral(" order by a.saleid desc"),
                        c.binds);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ReceiptsAllBare)->Unit(benchmark::kMillisecond);

void BM_ReceiptsAllLoad(benchmark::State& state)
{
    const SqlCondition c = ReceiptQuery::RangeCondition(ReceiptQuery::AllReceipts, Clock::today());
    QList<ReceiptQuery::ReceiptRow> rows;
    for (auto _ : state) {
        ReceiptQuery::LoadReceipts(g_db->db(), c, &rows);
        benchmark::DoNotOptimize(rows.size());
    }
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_ReceiptsAllLoad)->Unit(benchmark::kMillisecond);

// The lines list with every filter cleared: all 300,000 lines.
SqlCondition everyLine()
{
    ReceiptLines::Filters none;
    none.dateTicked = false;
    return ReceiptLines::BuildCondition(none);
}

void BM_LinesAllBare(benchmark::State& state)
{
    int rows = 0;
    for (auto _ : state)
        rows = bareRead(QStringLiteral("select b.billcode,b.billdate,b.opname,b.companyname,b.sex,b.stuclassname,b.linkman,b.phone,"
                                       "b.adr,b.zgname,b.kjname,b.skrname,b.skfsname,b.remark as sale_remark,a.tablecode,a.name,"
                                       "a.goodsmodal,a.unit_name,a.qty,a.price,a.amt,a.remark as line_remark "
                                       "from ss_saledetail a left join ss_sale b on a.saleid=b.saleid where 1=1 ")
                            + everyLine().text + QStringLiteral(" order by b.billcode,a.tablecode"),
                        {});
    state.counters["rows"] = rows;
}
BENCHMARK(BM_LinesAllBare)->Unit(benchmark::kMillisecond);

void BM_LinesAllLoad(benchmark::State& state)
{
    const SqlCondition c = everyLine();
    for (auto _ : state) {
        const ReceiptLines::Result r = ReceiptLines::LoadLines(g_db->db(), c);
        state.counters["rows"] = double(r.rows.size());
    }
}
BENCHMARK(BM_LinesAllLoad)->Unit(benchmark::kMillisecond);

// The lines of this month (the window's opening condition).
void BM_LinesMonthLoad(benchmark::State& state)
{
    const QDate today = Clock::today();
    const SqlCondition c = ReceiptLines::DateCondition(QDate(today.year(), today.month(), 1), today);
    for (auto _ : state) {
        const ReceiptLines::Result r = ReceiptLines::LoadLines(g_db->db(), c);
        state.counters["rows"] = double(r.rows.size());
    }
}
BENCHMARK(BM_LinesMonthLoad)->Unit(benchmark::kMillisecond);

void BM_TotalsBare(benchmark::State& state)
{
    const int g = int(state.range(0));
    state.SetLabel(ReceiptLines::GroupingNames().at(g).toStdString());
    int rows = 0;
    for (auto _ : state)
        rows = bareRead(ReceiptLines::TotalsStatement(g, everyLine().text), {});
    state.counters["rows"] = rows;
}
BENCHMARK(BM_TotalsBare)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_TotalsLoad(benchmark::State& state)
{
    const int g = int(state.range(0));
    state.SetLabel(ReceiptLines::GroupingNames().at(g).toStdString());
    const SqlCondition c = everyLine();
    for (auto _ : state) {
        const ReceiptLines::Result r = ReceiptLines::LoadTotals(g_db->db(), g, c);
        state.counters["rows"] = double(r.rows.size());
    }
}
BENCHMARK(BM_TotalsLoad)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The month's totals (the totals window's opening condition).
void BM_TotalsMonthLoad(benchmark::State& state)
{
    const int g = int(state.range(0));
    state.SetLabel(ReceiptLines::GroupingNames().at(g).toStdString());
    const QDate today = Clock::today();
    const SqlCondition c = ReceiptLines::DateCondition(QDate(today.year(), today.month(), 1), today);
    for (auto _ : state) {
        const ReceiptLines::Result r = ReceiptLines::LoadTotals(g_db->db(), g, c);
        state.counters["rows"] = double(r.rows.size());
    }
}
BENCHMARK(BM_TotalsMonthLoad)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// Writes the plans of the statements behind these benchmarks to stderr.
void explain(const QString& title, const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = g_db->db().select(QStringLiteral("explain query plan ") + sql, binds);
    std::fprintf(stderr, "-- %s\n", qPrintable(title));
    while (q.next())
        std::fprintf(stderr, "   %s\n", qPrintable(q.value(3).toString()));
}

void explainAll()
{
    const QDate today = Clock::today();
    const QDate first(today.year(), today.month(), 1);
    const char* sel = "select a.billcode from ss_sale a where 1=1 and ";
    auto receipts = [&](const QString& title, const SqlCondition& c) {
        explain(title, QString::fromUtf8(sel) + c.text + QStringLiteral(" order by a.saleid desc"), c.binds);
    };
    using namespace ReceiptQuery;
    receipts(QStringLiteral("receipts: 今日业务"), RangeCondition(Today, today));
    receipts(QStringLiteral("receipts: 本月业务"), RangeCondition(ThisMonth, today));
    receipts(QStringLiteral("receipts: 全部业务"), RangeCondition(AllReceipts, today));
    SqlCondition c;
    KeywordCondition(kAmountField, QStringLiteral("12.5"), AllReceipts, today, &c);
    receipts(QStringLiteral("receipts: 按总金额 12.5 under 全部业务"), c);
    KeywordCondition(15, QStringLiteral("学费"), ThisMonth, today, &c);
    receipts(QStringLiteral("receipts: 按项目名称 under 本月业务"), c);
    explain(QStringLiteral("lines pane of one receipt"),
            QStringLiteral("select a.tablecode from ss_saledetail a where a.saleid=? order by a.saledetailid asc"), {1});
    const SqlCondition month = ReceiptLines::DateCondition(first, today);
    explain(QStringLiteral("lines list: this month"),
            QStringLiteral("select a.tablecode from ss_saledetail a left join ss_sale b on a.saleid=b.saleid where 1=1 ") + month.text
                + QStringLiteral(" order by b.billcode,a.tablecode"),
            month.binds);
    explain(QStringLiteral("lines list: every line"),
            QStringLiteral("select a.tablecode from ss_saledetail a left join ss_sale b on a.saleid=b.saleid where 1=1 "
                           " order by b.billcode,a.tablecode"),
            {});
    for (int g = 0; g < ReceiptLines::kGroupingCount; ++g)
        explain(QStringLiteral("totals this month: ") + ReceiptLines::GroupingNames().at(g),
                ReceiptLines::TotalsStatement(g, month.text), month.binds);
    explain(QStringLiteral("delete lines of one receipt"), QStringLiteral("delete from ss_saledetail where saleid=?"), {1});
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_db = OpenBenchDatabase(2000, 60, 100000, 3);
    if (!g_db)
        return 1;
    explainAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_db.reset();
    return 0;
}
