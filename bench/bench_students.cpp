// The student list with 10,000 students: the list query, the picker's query
// (enrolled first) and the payment-reminder query.
#include "bench/support/benchdb.h"
#include "core/clock.h"
#include "core/database.h"
#include "masterdata/students.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

std::unique_ptr<TestDb> g_db;

void BM_StudentQuery(benchmark::State& state)
{
    QList<QStringList> rows;
    for (auto _ : state) {
        Students::LoadRows(g_db->db(), QStringLiteral("1=1"), &rows);
        benchmark::DoNotOptimize(rows.size());
    }
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_StudentQuery)->Unit(benchmark::kMillisecond);

void BM_StudentFuzzyQuery(benchmark::State& state)
{
    QList<QStringList> rows;
    QString condition;
    Students::QueryCondition(5, QStringLiteral("13"), QString(), &condition);
    for (auto _ : state) {
        Students::LoadRows(g_db->db(), condition, &rows);
        benchmark::DoNotOptimize(rows.size());
    }
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_StudentFuzzyQuery)->Unit(benchmark::kMillisecond);

void BM_PickerQuery(benchmark::State& state)
{
    QList<QStringList> rows;
    for (auto _ : state) {
        Students::LoadPickerRows(g_db->db(), QStringLiteral("1=1"), &rows);
        benchmark::DoNotOptimize(rows.size());
    }
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_PickerQuery)->Unit(benchmark::kMillisecond);

void BM_ReminderQuery(benchmark::State& state)
{
    QList<QStringList> rows;
    for (auto _ : state) {
        Students::LoadReminderRows(g_db->db(), 7, Clock::today(), &rows);
        benchmark::DoNotOptimize(rows.size());
    }
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_ReminderQuery)->Unit(benchmark::kMillisecond);

}   // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_db = OpenBenchDatabase(10000, 60, 0, 0);
    if (!g_db)
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_db.reset();
    return 0;
}
