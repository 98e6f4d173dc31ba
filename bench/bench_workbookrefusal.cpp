// How long the import takes to refuse a workbook whose shared-string table
// holds more strings than WorkbookLimits allows: the sheet list read, then
// the sheet, whose read counts the whole table before it refuses it (the
// refusal names how many strings the file has). The tests hold the refusal
// to that limit; this is its time.
//
// strings.xlsx, written by libxlsxwriter into a temporary folder before any
// timing: maxStrings + 100,000 distinct texts ("学员1234567"), three columns
// of 700,000 rows, in the shared-string table as spreadsheet programs save.
// Counters: strings, the figure the refusal names; refusal_cpu_s the
// refusal's processor time, floor_cpu_s that of the floor pass over the parts
// it reads (bench/bench_workbookfloor.h: minizip and QXmlStreamReader alone,
// each iteration right after the refusal, untimed), refusal_over_floor the
// two's ratio (medians over the iterations).
#include "bench/bench_workbookfloor.h"
#include "bench/support/benchprogram.h"
#include "workbook/workbookreader.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> g_dir;

QString stringsFile() { return g_dir->filePath(QStringLiteral("strings.xlsx")); }

bool writeStringsFile()
{
    const int strings = WorkbookLimits().maxStrings + 100000;
    constexpr int kColumns = 3;
    lxw_workbook* wb = workbook_new(QFile::encodeName(stringsFile()).constData());
    if (!wb)
        return false;
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    for (int i = 0; i < strings; ++i)
        worksheet_write_string(ws, lxw_row_t(i / kColumns), lxw_col_t(i % kColumns),
                               QStringLiteral("学员%1").arg(i, 7, 10, QLatin1Char('0')).toUtf8().constData(), nullptr);
    return workbook_close(wb) == LXW_NO_ERROR;
}

void BM_RefuseHugeSharedStringTable(benchmark::State& state)
{
    qint64 figure = 0;
    QList<double> refusals, floors, ratios;
    for (auto _ : state) {
        const double start = ProcessSeconds();
        WorkbookReader r;
        SheetTable t;
        if (!r.open(stringsFile()) || r.readSheet(r.sheetNames().value(0), &t) || r.exceeded().limit != WorkbookLimit::Strings) {
            state.SkipWithError("the table was not refused for its strings");
            return;
        }
        figure = r.exceeded().figure;
        refusals << ProcessSeconds() - start;
        state.PauseTiming();
        // The sheet list's parts twice (the sheet's reading opens the workbook again), the strings once.
        floors << XlsxFloorSeconds(stringsFile(), kSheetListParts + kSheetListParts + QList<const char*>{"xl/sharedStrings.xml"});
        ratios << refusals.last() / floors.last();
        state.ResumeTiming();
    }
    const auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.isEmpty() ? 0.0 : v.at(v.size() / 2);
    };
    state.counters["strings"] = double(figure);
    state.counters["refusal_cpu_s"] = median(refusals);
    state.counters["floor_cpu_s"] = median(floors);
    state.counters["refusal_over_floor"] = median(ratios);
}
BENCHMARK(BM_RefuseHugeSharedStringTable)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    BenchProgram program(argc, argv, BenchProgram::Logic);
    g_dir = std::make_unique<QTemporaryDir>();
    if (!g_dir->isValid() || !writeStringsFile())
        return 1;
    const int rc = program.run();
    g_dir.reset();
    return rc;
}
