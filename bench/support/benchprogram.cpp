/*
 * Orders a benchmark program's start and end: the receipts flag is taken out first, the
 * QApplication is made for Screens programs, and then the benchmark flags are parsed, with the
 * database opened into g_db in between by the program's main.
 */
#include "bench/support/benchprogram.h"

#include <QApplication>
#include <benchmark/benchmark.h>

BenchProgram::BenchProgram(int& argc, char** argv, Kind kind)
{
    m_receipts = BenchReceipts(&argc, argv);
    if (kind == Screens) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    benchmark::Initialize(&argc, argv);
}

BenchProgram::~BenchProgram() { g_db.reset(); }

bool BenchProgram::openScaleDatabase()
{
    g_db = OpenScaleDatabase(m_receipts);
    return g_db != nullptr;
}

bool BenchProgram::openDatabase(int students, int items, int receipts, int linesPerReceipt)
{
    g_db = OpenBenchDatabase(students, items, receipts, linesPerReceipt);
    return g_db != nullptr;
}

int BenchProgram::run()
{
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Always 0; a failed statement has already ended the process through BenchFail.
    return 0;
}
