// The receipt search on 100,000 receipts of 3 lines each: the query window
// switched to 全部业务, the lines window on every line, the totals window in
// each grouping, and a header sort of the 100,000 receipts; each beside the
// bare statement with every value of every row read (the window's path should
// stay within 3 times it). The plans of the statements go to stderr first.
#include "bench/support/bareread.h"
#include "bench/support/benchprogram.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/ui/reportlist.h"
#include "receipts/receiptlines.h"
#include "receipts/receiptquery.h"
#include "receipts/ui/receiptlineswindow.h"
#include "receipts/ui/receiptquerywindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The where clause and its binds come from ReceiptQuery::RangeCondition for 全部业务 at the clock's
// today, and the clause is appended after "1=1 and". TimeBareRead then reads every value of every
// row, which gives the floor that the window's path is held against.
void BM_QueryAllBare(benchmark::State& state)
{
    const SqlCondition c = ReceiptQuery::RangeCondition(g_db->db(), ReceiptQuery::AllReceipts, Clock::today());
    TimeBareRead(state, g_db->db(),
                 QStringLiteral("select a.billcode,a.billdate,a.opname,a.companyname,a.sex,a.stuclassname,a.linkman,a.phone,"
                                "a.adr,a.zgname,a.kjname,a.skrname,a.skfsname,a.totalamt,a.cnamt,a.remark,a.smsqty,a.printqty,"
                                "a.saleid,a.billtype from ss_sale a where 1=1 and ")
                     + c.text + QStringLiteral(" order by a.saleid desc"),
                 c.binds);
}
BENCHMARK(BM_QueryAllBare)->Unit(benchmark::kMillisecond);

// The query window switched to 全部业务: the query, the list filled, the first row's lines.
void BM_QueryWindowAll(benchmark::State& state)
{
    // One window serves every iteration. onRangeChanged is called directly because setting a combo
    // box to the index it already has emits no change signal, so after the first iteration the
    // index change alone would not run the query again.
    ReceiptQueryWindow w;
    for (auto _ : state) {
        w.rangeBox->setCurrentIndex(ReceiptQuery::AllReceipts);
        w.onRangeChanged();
        benchmark::DoNotOptimize(w.receiptList->rowCount());
    }
    state.counters["rows"] = w.receiptList->rowCount();
}
BENCHMARK(BM_QueryWindowAll)->Unit(benchmark::kMillisecond);

// A header click on 100,000 receipts: 学员姓名 (text), 总金额 (numbers).
void BM_QueryWindowSort(benchmark::State& state)
{
    // The static window is filled with every receipt only once and is kept across the three column
    // arguments. Only the header clicks are timed, not the fill.
    static ReceiptQueryWindow* w = nullptr;
    if (!w) {
        w = new ReceiptQueryWindow;
        w->rangeBox->setCurrentIndex(ReceiptQuery::AllReceipts);
        w->onRangeChanged();
    }
    const int column = int(state.range(0));
    // Column 3 is labelled 学员姓名, column 0 单据编号, and any other column, here 13, 总金额.
    state.SetLabel(column == 3 ? "学员姓名 (text)" : column == 0 ? "单据编号 (text)" : "总金额 (numbers)");
    for (auto _ : state)
        w->receiptList->columnClicked(column);
    state.counters["rows"] = w->receiptList->rowCount();
}
BENCHMARK(BM_QueryWindowSort)->Arg(0)->Arg(3)->Arg(13)->Unit(benchmark::kMillisecond);

void BM_LinesAllBare(benchmark::State& state)
{
    TimeBareRead(state, g_db->db(),
                 QStringLiteral("select b.billcode,b.billdate,b.opname,b.companyname,b.sex,b.stuclassname,b.linkman,b.phone,"
                                "b.adr,b.zgname,b.kjname,b.skrname,b.skfsname,b.remark as sale_remark,a.tablecode,a.name,"
                                "a.goodsmodal,a.unit_name,a.qty,a.price,a.amt,a.remark as line_remark "
                                "from ss_saledetail a left join ss_sale b on a.saleid=b.saleid where 1=1 "
                                " order by b.billcode,a.tablecode"));
}
BENCHMARK(BM_LinesAllBare)->Unit(benchmark::kMillisecond);

// The lines window after 全清 and 查询: all 300,000 lines and the totals row.
void BM_LinesWindowAll(benchmark::State& state)
{
    // With the date check cleared, the query has no date condition. 查询 then reads every line:
    // 100,000 receipts of 3 lines each is 300,000 rows.
    ReceiptLinesWindow w;
    w.dateCheck->setChecked(false);
    for (auto _ : state) {
        w.onQueryClicked();
        benchmark::DoNotOptimize(w.resultList->rowCount());
    }
    state.counters["rows"] = w.resultList->rowCount();
}
BENCHMARK(BM_LinesWindowAll)->Unit(benchmark::kMillisecond);

void BM_TotalsBare(benchmark::State& state)
{
    const int g = int(state.range(0));
    state.SetLabel(ReceiptLines::GroupingNames().at(g).toStdString());
    // An empty condition makes the totals statement cover every line, grouped by g.
    TimeBareRead(state, g_db->db(), ReceiptLines::TotalsStatement(g, QString()));
}
// Six groupings, 0 to 5, each with its own label from GroupingNames.
BENCHMARK(BM_TotalsBare)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The totals window over every line in each grouping.
void BM_TotalsWindow(benchmark::State& state)
{
    const int g = int(state.range(0));
    state.SetLabel(ReceiptLines::GroupingNames().at(g).toStdString());
    ReceiptTotalsWindow w;
    w.dateCheck->setChecked(false);
    // The grouping is chosen by the button with id g in the Groupings button group. It is set once
    // before the loop, as is the cleared date check.
    w.Groupings->button(g)->setChecked(true);
    for (auto _ : state) {
        w.onQueryClicked();
        benchmark::DoNotOptimize(w.resultList->rowCount());
    }
    state.counters["rows"] = w.resultList->rowCount();
}
BENCHMARK(BM_TotalsWindow)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The month's totals (the totals window's opening condition).
void BM_TotalsMonthLoad(benchmark::State& state)
{
    const int g = int(state.range(0));
    state.SetLabel(ReceiptLines::GroupingNames().at(g).toStdString());
    const QDate today = Clock::today();
    // The condition runs from the first of the current month through today: on the 17th, it covers
    // the 1st through the 17th.
    const SqlCondition c = ReceiptLines::DateCondition(g_db->db(), QDate(today.year(), today.month(), 1), today);
    for (auto _ : state) {
        const ReceiptLines::Result r = ReceiptLines::LoadTotals(g_db->db(), g, c);
        // The counter is overwritten in each iteration, so it reports the row count of the last
        // load.
        state.counters["rows"] = double(r.rows.size());
    }
}
BENCHMARK(BM_TotalsMonthLoad)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// Writes the plans of the statements behind these benchmarks to stderr.
void explain(const QString& title, const QString& sql, const QVariantList& binds)
{
    // EXPLAIN QUERY PLAN returns the columns id, parent, notused and detail; column 3 is the
    // readable step of the plan.
    Rows q = g_db->db().select(QStringLiteral("explain query plan ") + sql, binds);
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
    receipts(QStringLiteral("receipts: 今日业务"), RangeCondition(g_db->db(), Today, today));
    receipts(QStringLiteral("receipts: 本月业务"), RangeCondition(g_db->db(), ThisMonth, today));
    receipts(QStringLiteral("receipts: 全部业务"), RangeCondition(g_db->db(), AllReceipts, today));
    // KeywordCondition writes its result into c through the pointer, and the same c is then passed
    // on to receipts().
    SqlCondition c;
    KeywordCondition(g_db->db(), kAmountField, QStringLiteral("12.5"), AllReceipts, today, &c);
    receipts(QStringLiteral("receipts: 按总金额 12.5 under 全部业务"), c);
    KeywordCondition(g_db->db(), 15, QStringLiteral("学费"), ThisMonth, today, &c);
    receipts(QStringLiteral("receipts: 按项目名称 under 本月业务"), c);
    explain(QStringLiteral("lines pane of one receipt"),
            QStringLiteral("select a.tablecode from ss_saledetail a where a.saleid=? order by a.saledetailid asc"), {1});
    const SqlCondition month = ReceiptLines::DateCondition(g_db->db(), first, today);
    explain(QStringLiteral("lines list: this month"),
            QStringLiteral("select a.tablecode from ss_saledetail a left join ss_sale b on a.saleid=b.saleid where 1=1 ") + month.text
                + QStringLiteral(" order by b.billcode,a.tablecode"),
            month.binds);
    explain(QStringLiteral("lines list: every line"),
            QStringLiteral("select a.tablecode from ss_saledetail a left join ss_sale b on a.saleid=b.saleid where 1=1 "
                           " order by b.billcode,a.tablecode"),
            {});
    // One plan per grouping up to kGroupingCount, each built from the month's condition text and
    // binds.
    for (int g = 0; g < ReceiptLines::kGroupingCount; ++g)
        explain(QStringLiteral("totals this month: ") + ReceiptLines::GroupingNames().at(g),
                ReceiptLines::TotalsStatement(g, month.text), month.binds);
    // EXPLAIN QUERY PLAN only plans the delete and does not run it, so no lines are removed.
    explain(QStringLiteral("delete lines of one receipt"), QStringLiteral("delete from ss_saledetail where saleid=?"), {1});
}

}  // namespace

int main(int argc, char** argv)
{
    BenchProgram program(argc, argv, BenchProgram::Screens);
    if (!program.openDatabase(2000, 60, 100000, 3))
        return 1;
    // The plans go to stderr before any benchmark runs.
    explainAll();
    return program.run();
}
