#include "bench/support/benchdb.h"

#include "bench/support/generator.h"

#include <cstdio>

std::unique_ptr<TestDb> OpenBenchDatabase(int students, int items, int receipts, int linesPerReceipt, unsigned seed)
{
    auto db = std::make_unique<TestDb>();
    if (!db->ok()) {
        std::fprintf(stderr, "test database: %s\n", qPrintable(db->error()));
        return nullptr;
    }
    GenerateDatabase(db->db(), students, items, receipts, linesPerReceipt, seed);
    return db;
}
