#pragma once
// The database a benchmark runs on: a TestDb (temp program folder, delivered
// database upgraded, clock pinned to 2019-04-30 10:00) filled by
// GenerateDatabase. Typical use in a benchmark's main():
//
//     benchmark::Initialize(&argc, argv);
//     g_db = OpenBenchDatabase(2000, 60, 100000, 3);
//     if (!g_db)
//         return 1;
#include "tests/support/testdb.h"

#include <memory>

// Null when the database cannot be opened; the reason is then written to stderr.
std::unique_ptr<TestDb> OpenBenchDatabase(int students, int items, int receipts, int linesPerReceipt, unsigned seed = 1);
