// The student and fee-item lookups of receipt entry, run as the operator
// types, on the scale database (10,000 students, 20,000 fee items): a common name part, a
// number, a mnemonic code and a text nothing matches (the worst case, which
// reads the whole table). Each keystroke reads the first page of 200 rows in
// code order; the list reads the next pages as it scrolls (BM_*NextPage).
#include "bench/support/benchprogram.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/settings.h"
#include "receipts/receiptmodel.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {


const char* const kTexts[] = {"", "张", "XY0999", "ZW", "无此人"};

void BM_StudentLookup(benchmark::State& state)
{
    ReceiptEntry e(g_db->db(), EntryLayout::Grid, CurrentAccountSettings);
    const QString t = QString::fromUtf8(kTexts[state.range(0)]);
    state.SetLabel(t.isEmpty() ? "empty" : t.toStdString());
    for (auto _ : state)
        benchmark::DoNotOptimize(e.LookupStudents(t).size());
}
BENCHMARK(BM_StudentLookup)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

const char* const kItemTexts[] = {"", "学费", "XM1500", "XF", "无此项"};

void BM_FeeItemLookup(benchmark::State& state)
{
    ReceiptEntry e(g_db->db(), EntryLayout::Grid, CurrentAccountSettings);
    const QString t = QString::fromUtf8(kItemTexts[state.range(0)]);
    state.SetLabel(t.isEmpty() ? "empty" : t.toStdString());
    for (auto _ : state)
        benchmark::DoNotOptimize(e.LookupFeeItem(t).size());
}
BENCHMARK(BM_FeeItemLookup)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// One scroll of a lookup to its end: the page after the rows shown.
void BM_StudentLookupNextPage(benchmark::State& state)
{
    ReceiptEntry e(g_db->db(), EntryLayout::Grid, CurrentAccountSettings);
    const int offset = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(e.LookupStudents(QString(), ReceiptEntry::kLookupPage, offset).size());
}
BENCHMARK(BM_StudentLookupNextPage)->Arg(200)->Arg(5000)->Arg(9800)->Unit(benchmark::kMicrosecond);

void BM_FeeItemLookupNextPage(benchmark::State& state)
{
    ReceiptEntry e(g_db->db(), EntryLayout::Grid, CurrentAccountSettings);
    const int offset = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(e.LookupFeeItem(QString(), ReceiptEntry::kLookupPage, offset).size());
}
BENCHMARK(BM_FeeItemLookupNextPage)->Arg(200)->Arg(10000)->Arg(19800)->Unit(benchmark::kMicrosecond);

void BM_StudentById(benchmark::State& state)
{
    ReceiptEntry e(g_db->db(), EntryLayout::Grid, CurrentAccountSettings);
    int id = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(e.StudentById(1 + (id++ % 10000)).count());
}
BENCHMARK(BM_StudentById)->Unit(benchmark::kMicrosecond);

void BM_Barcode(benchmark::State& state)
{
    ReceiptEntry e(g_db->db(), EntryLayout::Grid, CurrentAccountSettings);
    e.FillCombos();
    e.ResetOrLoadReceipt();
    for (auto _ : state) {
        e.CurrentRow = 1;
        benchmark::DoNotOptimize(e.ApplyBarcode(QStringLiteral("6900000000000")));
    }
}
BENCHMARK(BM_Barcode)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    BenchProgram program(argc, argv, BenchProgram::Logic);
    if (!program.openScaleDatabase())
        return 1;
    EntryGridRowCount = 11;
    return program.run();
}
