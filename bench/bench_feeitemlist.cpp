// The fee-item list with 20,000 items (the scale database): the list query,
// filling the list (one model reset), the first paint, sorting by a text and
// by the number column, and ticking every row.
#include "bench/support/benchprogram.h"
#include "core/database.h"
#include "core/sqlcondition.h"
#include "core/ui/reportlist.h"
#include "masterdata/ui/feeitemlistwindow.h"
#include "masterdata/feeitems.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

FeeItemListWindow* g_window = nullptr;

void BM_FeeItemQuery(benchmark::State& state)
{
    ListRows rows;
    for (auto _ : state) {
        FeeItems::LoadRows(g_db->db(), SqlCondition{QStringLiteral("1=1"), {}}, &rows);
        benchmark::DoNotOptimize(rows.size());
    }
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_FeeItemQuery)->Unit(benchmark::kMillisecond);

void BM_FeeItemRefreshList(benchmark::State& state)
{
    for (auto _ : state) {
        g_window->RefreshList();
        benchmark::DoNotOptimize(g_window->list->rowCount());
    }
    state.counters["rows"] = double(g_window->list->rowCount());
}
BENCHMARK(BM_FeeItemRefreshList)->Unit(benchmark::kMillisecond);

void BM_FeeItemRefreshAndPaint(benchmark::State& state)
{
    for (auto _ : state) {
        g_window->RefreshList();
        g_window->list->viewport()->repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_FeeItemRefreshAndPaint)->Unit(benchmark::kMillisecond);

void BM_FeeItemSort(benchmark::State& state)
{
    const int column = int(state.range(0));
    state.SetLabel(column == 6 ? "price (numbers)" : column == 0 ? "code (text)" : "name (text)");
    for (auto _ : state) {
        g_window->list->columnClicked(column);
        benchmark::DoNotOptimize(g_window->list->text(0, column));
    }
}
BENCHMARK(BM_FeeItemSort)->Arg(0)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);

// 全选 on the list as the operator sees it: shown and laid out, ticked, repainted.
// The view lays its rows out lazily after a refill or a sort; what ran before
// must not leave that to the first tick, so it is settled before timing.
void BM_FeeItemCheckAll(benchmark::State& state)
{
    g_window->list->viewport()->repaint();
    QApplication::processEvents();
    for (auto _ : state) {
        g_window->list->checkAll();
        g_window->list->viewport()->repaint();
        benchmark::DoNotOptimize(g_window->list->CheckedCount());
        state.PauseTiming();
        g_window->list->clearAll();
        g_window->list->viewport()->repaint();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(g_window->list->rowCount());
}
BENCHMARK(BM_FeeItemCheckAll)->Unit(benchmark::kMillisecond);

}   // namespace

int main(int argc, char** argv)
{
    BenchProgram program(argc, argv, BenchProgram::Screens);
    if (!program.openScaleDatabase())
        return 1;
    g_window = new FeeItemListWindow;
    g_window->resize(1200, 700);
    g_window->show();
    QApplication::processEvents();
    // Filled before any benchmark runs: in whatever order they come, each finds the full list.
    g_window->RefreshList();
    if (g_window->list->rowCount() != kScaleItems)
        BenchFail(QStringLiteral("fee-item list"), QStringLiteral("%1 rows listed").arg(g_window->list->rowCount()));
    const int rc = program.run();
    delete g_window;
    return rc;
}
