// Opening the main window after the login on the scale database (--receipts=N,
// 100,000 by default; 10,000 students): the window itself, the settings with the payment-reminder
// count, the receipt page and the status bar; beside it the reminder count on
// its own and the daily copy made on exit.
#include "bench/support/benchprogram.h"
#include "bench/support/benchwindows.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/ui/mainwindow.h"
#include "import/ui/register.h"
#include "masterdata/ui/register.h"
#include "receipts/ui/register.h"
#include "report/ui/register.h"
#include "sms/ui/register.h"
#include "system/dbcopy.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// Only construction, FormShow and one event pass are timed; counting the MDI children and tearing
// the window down are paused, and the deferred deletes are flushed so widgets queued by
// deleteLater from one window are gone before the next is built.
void BM_OpenMainWindow(benchmark::State& state)
{
    QuietServices ui;
    for (auto _ : state) {
        auto w = std::make_unique<MainWindow>();
        w->FormShow();
        QCoreApplication::processEvents();
        state.PauseTiming();
        // Records how many MDI subwindows the opening left open, such as the receipt page when it
        // is registered.
        state.counters["children"] = double(w->MdiArea->subWindowList().size());
        w.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenMainWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

// Counts the students due 3 days ahead, the same lead that main writes into the account settings,
// so this number matches the one the window's settings load reports.
void BM_ReminderCount(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CountDueStudents(g_db->db(), 3, Clock::today()));
}
BENCHMARK(BM_ReminderCount)->Unit(benchmark::kMillisecond);

// Each iteration reloads the account settings and then counts reminders from them, which together
// make up the settings step of opening the main window.
void BM_LoadAccountSettings(benchmark::State& state)
{
    for (auto _ : state) {
        LoadAccountSettings(g_db->db());
        benchmark::DoNotOptimize(CountReminders(g_db->db()).reminderCount);
    }
}
BENCHMARK(BM_LoadAccountSettings)->Unit(benchmark::kMillisecond);

void BM_DailyCopy(benchmark::State& state)
{
    // The folder under the database directory is made once before timing, so no iteration pays for
    // creating it.
    QDir().mkpath(g_db->dir() + QStringLiteral("/自动备份数据"));
    for (auto _ : state)
        benchmark::DoNotOptimize(DailyCopy(g_db->db(), g_db->dir(), Clock::today()));
}
BENCHMARK(BM_DailyCopy)->Unit(benchmark::kMillisecond)->Iterations(5);
}

int main(int argc, char** argv)
{
    BenchProgram program(argc, argv, BenchProgram::Screens);
    if (!program.openScaleDatabase())
        return 1;
    // Sets the reminder lead to 3 days, so the count read through the settings agrees with the
    // direct CountDueStudents calls.
    g_db->db().exec(QStringLiteral("update xt_accountset set cfgvalues='3' where cfgkey='jfahead'"));
    RegisterReportWindows();
    RegisterMasterdataWindows();
    RegisterSmsWindows();
    // With FEE_BENCH_NO_RECEIPTS set, the receipt windows stay unregistered, so a run with and one
    // without it can be compared.
    if (!qEnvironmentVariableIsSet("FEE_BENCH_NO_RECEIPTS"))
        RegisterReceiptsWindows();
    RegisterImportWindows();
    // Printed once before the benchmarks as a reference for the reminder counters.
    std::printf("students due (3 days ahead): %d\n", CountDueStudents(g_db->db(), 3, Clock::today()));
    return program.run();
}
