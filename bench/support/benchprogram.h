#pragma once
// The frame every benchmark program shares:
//
//     int main(int argc, char** argv)
//     {
//         BenchProgram program(argc, argv, BenchProgram::Screens);   // Logic: no QApplication
//         if (!program.openScaleDatabase())                           // g_db, --receipts=N
//             return 1;
//         ... set-up of this program's benchmarks ...
//         return program.run();
//     }
//
// Screens programs run offscreen unless QT_QPA_PLATFORM names a platform.
#include "bench/support/benchdb.h"

#include <memory>

class QApplication;

// The database of the running benchmark program (null before it is opened).
inline std::unique_ptr<TestDb> g_db;

class BenchProgram {
public:
    enum Kind { Logic, Screens };
    // Takes --receipts=N out of the command line, makes the QApplication of a
    // Screens program, then reads Google Benchmark's flags.
    BenchProgram(int& argc, char** argv, Kind kind);
    ~BenchProgram();   // closes g_db before the application goes
    BenchProgram(const BenchProgram&) = delete;
    BenchProgram& operator=(const BenchProgram&) = delete;

    int receipts() const { return m_receipts; }
    // g_db: the scale database of --receipts (OpenScaleDatabase); false when it cannot be opened.
    bool openScaleDatabase();
    // g_db: a database generated for these counts (OpenBenchDatabase).
    bool openDatabase(int students, int items, int receipts, int linesPerReceipt);
    // Runs the benchmarks the command line selects; the program's exit code.
    int run();

private:
    int m_receipts = kDefaultReceipts;
    std::unique_ptr<QApplication> m_app;
};
