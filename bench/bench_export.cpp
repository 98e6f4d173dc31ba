// 导出Excel at scale (--receipts=N on the scale database): the receipt list
// switched to 全部业务 (every receipt) and the lines list of every line,
// exported through the program's own command (the progress popup shown and
// stepped, the workbook written, the file handed over to be opened), each
// beside the same cells written straight with libxlsxwriter.
// Counters: rows and cells; list_MB = what the list holds; peak_over_list_MB
// = the process's highest resident size while exporting (VmHWM, set back to
// the resident size just before) above the resident size with the list open
// and filled (the highest over the iterations); file_MB = the workbook.
#include "bench/support/benchprogram.h"
#include "bench/support/benchwindows.h"
#include "core/globals.h"
#include "core/ui/listexport.h"
#include "core/ui/popups.h"
#include "core/ui/reportlist.h"
#include "receipts/ui/receiptlineswindow.h"
#include "receipts/ui/receiptquerywindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <xlsxwriter.h>

#include <charconv>
#include <functional>
#include <memory>

namespace {

// The two lists, filled once and kept open for every benchmark of the run.
std::unique_ptr<QWidget> g_query;
std::unique_ptr<QWidget> g_lines;

ReportList* everyReceipt()
{
    if (!g_query) {
        g_query = ShownWindow<ReceiptQueryWindow>();
        FillEveryReceipt(*g_query);
    }
    return ListOf(*g_query);
}

ReportList* everyLine()
{
    if (!g_lines) {
        g_lines = ShownWindow<ReceiptLinesWindow>();
        QueryEveryLine(*g_lines);
    }
    return ListOf(*g_lines);
}

void check(int rc, const char* what)
{
    if (rc != LXW_NO_ERROR)
        BenchFail(QString::fromLatin1(what), QString::fromUtf8(lxw_strerror(lxw_error(rc))));
}

// The cells the export writes, written straight: the same sheets of at most
// 1,048,576 rows, the header, the column widths and formats, and every row's
// visible cells as UTF-8, a number where the whole cell reads as one outside
// the text columns.
void writeStraight(const ReportList& list, const QString& path)
{
    const ListModel* m = list.rows();
    QList<int> columns;
    QList<bool> text;
    for (int c = 0; c < m->columnCount(); ++c) {
        if (!list.isColumnHidden(c)) {
            columns.append(c);
            text.append(IsTextColumn(m->headerData(c, Qt::Horizontal).toString()));
        }
    }
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book)
        BenchFail(QStringLiteral("workbook_new_opt"), path);
    lxw_format* head = workbook_add_format(book);
    format_set_align(head, LXW_ALIGN_CENTER);
    format_set_border(head, LXW_BORDER_THIN);
    format_set_pattern(head, LXW_PATTERN_SOLID);
    format_set_bg_color(head, 0x808080);
    lxw_format* headText = workbook_add_format(book);
    format_set_align(headText, LXW_ALIGN_CENTER);
    format_set_border(headText, LXW_BORDER_THIN);
    format_set_pattern(headText, LXW_PATTERN_SOLID);
    format_set_bg_color(headText, 0x808080);
    format_set_num_format(headText, "@");
    lxw_format* cell = workbook_add_format(book);
    format_set_border(cell, LXW_BORDER_THIN);
    lxw_format* cellText = workbook_add_format(book);
    format_set_border(cellText, LXW_BORDER_THIN);
    format_set_num_format(cellText, "@");
    lxw_format* column = workbook_add_format(book);
    format_set_num_format(column, "@");

    const int perSheet = 1048575;
    const int rows = m->rowCount();
    int next = 0;
    for (int s = 0; next < rows || s == 0; ++s) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, QStringLiteral("数据表%1").arg(s + 1).toUtf8().constData());
        for (int c = 0; c < columns.size(); ++c)
            check(worksheet_set_column(sheet, c, c, list.columnWidth(columns.at(c)) / 10 + 4, text.at(c) ? column : nullptr),
                  "worksheet_set_column");
        for (int c = 0; c < columns.size(); ++c)
            check(worksheet_write_string(sheet, 0, c, m->headerData(columns.at(c), Qt::Horizontal).toString().toUtf8().constData(),
                                         text.at(c) ? headText : head),
                  "worksheet_write_string");
        const int end = qMin(rows, next + perSheet);
        for (int row = 1; next < end; ++next, ++row) {
            for (int c = 0; c < columns.size(); ++c) {
                const QByteArray v = m->textView(next, columns.at(c)).toUtf8();
                lxw_format* f = text.at(c) ? cellText : cell;
                double d;
                const auto [stop, ec] = std::from_chars(v.constData(), v.constData() + v.size(), d);
                if (v.isEmpty())
                    check(worksheet_write_blank(sheet, row, c, f), "worksheet_write_blank");
                else if (!text.at(c) && ec == std::errc() && stop == v.constData() + v.size())
                    check(worksheet_write_number(sheet, row, c, d, f), "worksheet_write_number");
                else
                    check(worksheet_write_string(sheet, row, c, v.constData(), f), "worksheet_write_string");
            }
        }
    }
    check(workbook_close(book), "workbook_close");
}

// Times one export of the list per iteration and measures its peak.
void timeExport(benchmark::State& state, ReportList* list, const std::function<QString()>& exportOnce)
{
    double peak = 0;
    double fileMB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        const qint64 before = ResidentBytes();
        if (!ResetResidentPeak())
            BenchFail(QStringLiteral("setting back the resident peak"), QStringLiteral("/proc/self/clear_refs"));
        state.ResumeTiming();
        const QString file = exportOnce();
        state.PauseTiming();
        peak = std::max(peak, double(ResidentPeakBytes() - before) / 1e6);
        const QFileInfo written(file);
        if (!written.exists())
            BenchFail(QStringLiteral("exporting"), QStringLiteral("no workbook %1").arg(file));
        fileMB = double(written.size()) / 1e6;
        QFile::remove(file);
        state.ResumeTiming();
    }
    state.counters["rows"] = list->rowCount();
    int columns = 0;
    for (int c = 0; c < list->columnCount(); ++c)
        columns += list->isColumnHidden(c) ? 0 : 1;
    state.counters["cells"] = double(list->rowCount()) * columns;
    state.counters["list_MB"] = double(list->rows()->rowBytes()) / 1e6;
    state.counters["peak_over_list_MB"] = peak;
    state.counters["file_MB"] = fileMB;
}

// The program's command: the workbook in the program folder.
void programExport(benchmark::State& state, ReportList* list)
{
    QuietServices ui;
    timeExport(state, list, [list] {
        ExportToExcel(list);
        return AppPath + QStringLiteral("/导出数据.xlsx");
    });
}

void straightExport(benchmark::State& state, ReportList* list)
{
    timeExport(state, list, [list] {
        const QString file = AppPath + QStringLiteral("/straight.xlsx");
        writeStraight(*list, file);
        return file;
    });
}

void BM_ExportQuery(benchmark::State& state) { programExport(state, everyReceipt()); }
BENCHMARK(BM_ExportQuery)->Unit(benchmark::kMillisecond);

void BM_ExportQueryStraight(benchmark::State& state) { straightExport(state, everyReceipt()); }
BENCHMARK(BM_ExportQueryStraight)->Unit(benchmark::kMillisecond);

void BM_ExportLines(benchmark::State& state) { programExport(state, everyLine()); }
BENCHMARK(BM_ExportLines)->Unit(benchmark::kMillisecond);

void BM_ExportLinesStraight(benchmark::State& state) { straightExport(state, everyLine()); }
BENCHMARK(BM_ExportLinesStraight)->Unit(benchmark::kMillisecond);

}   // namespace

int main(int argc, char** argv)
{
    QuietPlatformNotes();
    BenchProgram program(argc, argv, BenchProgram::Screens);
    if (!program.openScaleDatabase())
        return 1;
    CreateSharedPopups();
    const int rc = program.run();
    g_query.reset();
    g_lines.reset();
    DestroySharedPopups();
    return rc;
}
