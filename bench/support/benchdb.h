#pragma once
// The database a benchmark runs on: a TestDb (temp program folder, delivered
// database upgraded, clock pinned to 2019-04-30 10:00) filled by
// GenerateDatabase. A benchmark's main() opens it through BenchProgram
// (bench/support/benchprogram.h).
//
// The scale databases all have the same shape (kScaleStudents students,
// kScaleItems fee items, receipts of kScaleLines lines) and differ only in the
// number of receipts. Generating a million receipts takes minutes, so
// bench/makedb.sh keeps them under $FEE_BENCH_DATA; a benchmark copies the kept
// file for its size when there is one and generates the rows otherwise.
#include "tests/support/testdb.h"

#include <QString>
#include <memory>

constexpr int kScaleStudents = 10000;
constexpr int kScaleItems = 20000;
constexpr int kScaleLines = 3;
constexpr int kDefaultReceipts = 100000;

// Takes --receipts=N out of the command line (default kDefaultReceipts).
int BenchReceipts(int* argc, char** argv);

// Null when the database cannot be opened; the reason is then written to stderr.
std::unique_ptr<TestDb> OpenBenchDatabase(int students, int items, int receipts, int linesPerReceipt, unsigned seed = 1);
std::unique_ptr<TestDb> OpenScaleDatabase(int receipts);

// The kept file of one scale under folder.
QString ScaleDatabaseFile(const QString& folder, int receipts);

// A statement of a benchmark failed: says which and ends the run with a
// failure, so that no figure is reported for less work than it claims.
[[noreturn]] void BenchFail(const QString& what, const QString& error);
