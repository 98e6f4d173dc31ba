// The student list with 10,000 students (the scale database): the list
// query, the picker's query (enrolled first) and the payment-reminder query;
// the list window filling its list, painting it, and sorting by text and by
// the number column.
#include "bench/support/benchprogram.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/ui/reportlist.h"
#include "masterdata/ui/studentlistwindow.h"
#include "masterdata/students.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Times the student list on the scale database opened in main: the load functions called directly
// (all students, a search for "13" in any field, the picker's rows, the reminder rows), then one
// window shared by the window benchmarks, which refill its list, refill and paint it, and sort it
// by a clicked column. Each query benchmark reports the rows of its last load as a counter. The
// window is built and shown in main before program.run() and deleted after, so each window
// benchmark starts from the state the previous one left.
StudentListWindow* g_window = nullptr;

void BM_StudentQuery(benchmark::State& state)
{
    ListRows rows;
    for (auto _ : state) {
        Students::LoadRows(g_db->db(), Students::AllStudents(), &rows);
        benchmark::DoNotOptimize(rows.size());
    }
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_StudentQuery)->Unit(benchmark::kMillisecond);

void BM_StudentFuzzyQuery(benchmark::State& state)
{
    ListRows rows;
    // The condition is built once, outside the loop, so only the load itself is timed.
    SqlCondition condition;
    Students::QueryCondition(g_db->db(), Students::SearchField::Anything, QStringLiteral("13"), QString(), &condition);
    for (auto _ : state) {
        Students::LoadRows(g_db->db(), condition, &rows);
        benchmark::DoNotOptimize(rows.size());
    }
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_StudentFuzzyQuery)->Unit(benchmark::kMillisecond);

void BM_PickerQuery(benchmark::State& state)
{
    ListRows rows;
    for (auto _ : state) {
        Students::LoadPickerRows(g_db->db(), Students::AllStudents(), &rows);
        benchmark::DoNotOptimize(rows.size());
    }
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_PickerQuery)->Unit(benchmark::kMillisecond);

void BM_ReminderQuery(benchmark::State& state)
{
    ListRows rows;
    for (auto _ : state) {
        // The arguments are fixed (7 and today's date), so every iteration loads the same rows.
        Students::LoadReminderRows(g_db->db(), 7, Clock::today(), &rows);
        benchmark::DoNotOptimize(rows.size());
    }
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_ReminderQuery)->Unit(benchmark::kMillisecond);

void BM_StudentRefreshList(benchmark::State& state)
{
    for (auto _ : state) {
        g_window->RefreshList();
        benchmark::DoNotOptimize(g_window->list->rowCount());
    }
    state.counters["rows"] = double(g_window->list->rowCount());
}
BENCHMARK(BM_StudentRefreshList)->Unit(benchmark::kMillisecond);

void BM_StudentRefreshAndPaint(benchmark::State& state)
{
    for (auto _ : state) {
        g_window->RefreshList();
        // repaint() paints the viewport at once, and processEvents() handles what the refresh
        // queued, so both count in each iteration's time.
        g_window->list->viewport()->repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_StudentRefreshAndPaint)->Unit(benchmark::kMillisecond);

void BM_StudentSort(benchmark::State& state)
{
    const int column = int(state.range(0));
    // The labels follow the Args below: 0, 1 and 11.
    state.SetLabel(column == 11 ? "天数/日期 (numbers)" : column == 0 ? "学号 (text)" : "姓名 (text)");
    for (auto _ : state) {
        // The same column is clicked every iteration, so each sort starts from the order the
        // previous click left.
        g_window->list->columnClicked(column);
        benchmark::DoNotOptimize(g_window->list->text(0, 0));
    }
}
BENCHMARK(BM_StudentSort)->Arg(0)->Arg(1)->Arg(11)->Unit(benchmark::kMillisecond);

}   // namespace

int main(int argc, char** argv)
{
    BenchProgram program(argc, argv, BenchProgram::Screens);
    if (!program.openScaleDatabase())
        return 1;
    g_window = new StudentListWindow;
    g_window->resize(1200, 700);
    g_window->show();
    // The window's first showing and layout are handled here, outside every timing.
    QApplication::processEvents();
    const int rc = program.run();
    delete g_window;
    return rc;
}
