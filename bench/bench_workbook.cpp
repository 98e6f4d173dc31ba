// Reading large workbooks as the import wizard reads them: the path typed
// into the wizard (its sheet list read on the wizard's reading thread, the
// only sheet chosen), then 下一步 (the sheet read into the table the mapping
// and the import work on), timed to the mapping shown. The files are written
// by this program before any timing, into a temporary folder, or into the
// folder FEE_BENCH_WORKBOOKS names, where they are left for the reference
// readers in Python (bench/read_workbooks.py):
//
// - receipts.xlsx: 200,000 receipt lines of 13 columns (the import template's
//   columns, 单据编号 one text per row, names, classes, items and payment
//   methods repeating, 开单日期 a date, the rest numbers), written by
//   libxlsxwriter with a shared-string table, as spreadsheet programs save;
// - students.xls: 65,535 students of 13 columns, three of them dates
//   (入学日期, 下次交费, 结业日期 as whole-day numbers in a date format), the
//   texts in the shared-string table, in a BIFF8 workbook stream in a
//   compound file of 512-byte sectors;
// - students.xlsx: the same student rows written as receipts.xlsx is, so
//   that the .xls reading can be held against the size of the same rows' XML.
//
// Counters (each a figure of the one iteration of a repetition): list_s the
// sheet list, next_s 下一步, peak_MB the process's highest resident size from
// the path typed to the mapping shown (VmHWM, set back to the resident size
// before) above the resident size before, xml_MB the unpacked worksheet XML of
// the rows read (of students.xlsx for students.xls), peak_over_xml the two's
// ratio; for an .xlsx, next_cpu_s the processor time of 下一步 (every
// thread's), floor_cpu_s that of the floor pass over the same parts right
// after it (bench/bench_workbookfloor.h: minizip and QXmlStreamReader alone)
// and next_over_floor the two's ratio, the figure that holds under load.
#include "bench/bench_workbookfloor.h"
#include "bench/support/benchprogram.h"
#include "bench/support/benchwindows.h"
#include "core/ui/popups.h"
#include "import/ui/importwizard.h"
#include "tests/support/xlsfile.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QFrame>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unzip.h>
#include <xlsxwriter.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>

namespace {

constexpr int kReceiptRows = 200000;
constexpr int kStudentRows = 65535;   // with the header, every row a BIFF8 sheet has

std::unique_ptr<QTemporaryDir> g_dir;
QString g_keptDir;   // FEE_BENCH_WORKBOOKS

QString filePath(const char* name)
{
    return g_keptDir.isEmpty() ? g_dir->filePath(QString::fromLatin1(name)) : QDir(g_keptDir).filePath(QString::fromLatin1(name));
}

// The rows of both sheets, made alike for the .xls and the .xlsx: a cell is
// a text, a number or a date serial (a whole day).
struct Cell {
    enum Kind { Text, Number, Date } kind;
    QString text;
    double number = 0;
};
using RowMaker = std::function<QList<Cell>(int row)>;

const QStringList kReceiptHeader{QStringLiteral("明细行数"), QStringLiteral("收据模式(0-有明细模式 1-无明细模式)"),
                                 QStringLiteral("单据编号"), QStringLiteral("开单日期"), QStringLiteral("学员姓名"),
                                 QStringLiteral("性别"), QStringLiteral("学员班级"), QStringLiteral("收款方式"),
                                 QStringLiteral("名称"), QStringLiteral("单位"), QStringLiteral("数量"),
                                 QStringLiteral("单价"), QStringLiteral("金额")};
const QStringList kStudentHeader{QStringLiteral("学号"), QStringLiteral("姓名"), QStringLiteral("性别"),
                                 QStringLiteral("班级"), QStringLiteral("联系电话"), QStringLiteral("交费方式"),
                                 QStringLiteral("天数/日期"), QStringLiteral("入学日期"), QStringLiteral("下次交费"),
                                 QStringLiteral("结业日期"), QStringLiteral("地址"), QStringLiteral("备注"),
                                 QStringLiteral("学费")};

Cell text(const QString& t) { return {Cell::Text, t, 0}; }
Cell number(double v) { return {Cell::Number, QString(), v}; }
Cell date(int serial) { return {Cell::Date, QString(), double(serial)}; }

QList<Cell> receiptRow(int r)
{
    const int receipt = r / 2;
    return {number(r % 2 == 0 ? 2 : 1), number(0), text(QStringLiteral("SK20190430-%1").arg(r + 1, 6, 10, QLatin1Char('0'))),
            date(43585 - receipt % 700), text(QStringLiteral("学员%1").arg(receipt % 10000)),
            text(receipt % 2 ? QStringLiteral("男") : QStringLiteral("女")), text(QStringLiteral("%1班").arg(receipt % 50)),
            text(QStringLiteral("现金")), text(QStringLiteral("项目%1").arg(r % 20)), text(QStringLiteral("学期")),
            number(1 + r % 3), number(150.5), number((1 + r % 3) * 150.5)};
}

QList<Cell> studentRow(int r)
{
    return {text(QStringLiteral("N%1").arg(r + 1, 6, 10, QLatin1Char('0'))), text(QStringLiteral("学员%1").arg(r)),
            text(r % 2 ? QStringLiteral("男") : QStringLiteral("女")), text(QStringLiteral("%1班").arg(r % 50)),
            text(QStringLiteral("138%1").arg(r, 8, 10, QLatin1Char('0'))), text(QStringLiteral("固定天数")), number(30),
            date(43466 + r % 365), date(43556 + r % 365), date(43831 + r % 365),
            text(QStringLiteral("幸福路%1号").arg(r % 900 + 1)), text(r % 7 ? QString() : QStringLiteral("插班")), number(1200)};
}

void check(int rc, const char* what)
{
    if (rc != LXW_NO_ERROR)
        BenchFail(QString::fromLatin1(what), QString::fromUtf8(lxw_strerror(lxw_error(rc))));
}

// libxlsxwriter's default mode keeps a shared-string table, as spreadsheet programs write.
void writeXlsx(const QString& path, const QStringList& header, int rows, const RowMaker& row)
{
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    if (!book)
        BenchFail(QStringLiteral("workbook_new"), path);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Sheet1");
    lxw_format* day = workbook_add_format(book);
    format_set_num_format(day, "yyyy-mm-dd");
    for (int c = 0; c < header.size(); ++c)
        check(worksheet_write_string(sheet, 0, lxw_col_t(c), header.at(c).toUtf8().constData(), nullptr), "header");
    for (int r = 0; r < rows; ++r) {
        const QList<Cell> cells = row(r);
        for (int c = 0; c < cells.size(); ++c) {
            const Cell& cell = cells.at(c);
            const lxw_row_t at = lxw_row_t(r + 1);
            if (cell.kind == Cell::Text && !cell.text.isEmpty())
                check(worksheet_write_string(sheet, at, lxw_col_t(c), cell.text.toUtf8().constData(), nullptr), "cell");
            else if (cell.kind != Cell::Text)
                check(worksheet_write_number(sheet, at, lxw_col_t(c), cell.number, cell.kind == Cell::Date ? day : nullptr), "cell");
        }
    }
    check(workbook_close(book), "workbook_close");
}

// A BIFF8 workbook of one sheet: the texts in the shared-string table, the
// numbers as RK numbers (whole) or NUMBER records, the dates as RK numbers
// in the cell style of a "yyyy-mm-dd" format.
void writeXls(const QString& path, const QStringList& header, int rows, const RowMaker& row)
{
    QStringList strings;
    QHash<QString, int> indexOf;
    auto stringIndex = [&](const QString& s) {
        auto it = indexOf.constFind(s);
        if (it == indexOf.constEnd()) {
            it = indexOf.insert(s, int(strings.size()));
            strings << s;
        }
        return it.value();
    };
    QByteArray cells = BiffDimensions(rows + 1, int(header.size()));
    for (int c = 0; c < header.size(); ++c)
        cells += BiffLabelSst(0, c, stringIndex(header.at(c)));
    for (int r = 0; r < rows; ++r) {
        const QList<Cell> values = row(r);
        for (int c = 0; c < values.size(); ++c) {
            const Cell& cell = values.at(c);
            if (cell.kind == Cell::Text) {
                if (!cell.text.isEmpty())
                    cells += BiffLabelSst(r + 1, c, stringIndex(cell.text));
            } else if (cell.number == double(int(cell.number))) {
                cells += BiffRk(r + 1, c, int(cell.number), cell.kind == Cell::Date ? 1 : 0);
            } else {
                cells += BiffNumber(r + 1, c, cell.number, 0);
            }
        }
    }
    const QByteArray stream = BiffWorkbook({BiffFormat(164, QStringLiteral("yyyy-mm-dd")), BiffXf(0), BiffXf(164),
                                            BiffSstRecords(strings)},
                                           {cells});
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(LargeCompoundFileWith(stream)) < 0)
        BenchFail(QStringLiteral("writing"), path);
}

// The unpacked size of the first worksheet of an .xlsx.
double sheetXmlMegabytes(const QString& path)
{
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip || unzLocateFile(zip, "xl/worksheets/sheet1.xml", 0) != UNZ_OK)
        BenchFail(QStringLiteral("unpacking"), path);
    unz_file_info64 info{};
    unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    unzClose(zip);
    return double(info.uncompressed_size) / 1e6;
}

double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// The path typed into a new wizard, then 下一步, as a clerk does (the
// wizard reads on a thread of its own: its processor time is the process's).
// An .xlsx is held against its floor after the wizard is closed.
template <class Wizard>
void readThroughWizard(benchmark::State& state, ImportKind kind, const QString& path, double xmlMegabytes, bool xlsx)
{
    for (auto _ : state) {
        auto wizard = std::make_unique<Wizard>(kind);
        wizard->show();
        QApplication::processEvents();
        malloc_trim(0);
        const qint64 before = ResidentBytes();
        if (!ResetResidentPeak())
            BenchFail(QStringLiteral("setting the resident peak back"), QStringLiteral("/proc/self/clear_refs"));
        const auto start = std::chrono::steady_clock::now();
        wizard->workbookEdit->setText(path);
        emit wizard->workbookEdit->editingFinished();
        const double list = seconds(start);
        if (wizard->sheetBox->currentText().isEmpty())
            BenchFail(QStringLiteral("listing the sheets"), path);
        const auto next = std::chrono::steady_clock::now();
        const double nextCpu = ProcessSeconds();
        wizard->onNextClicked();
        const double read = seconds(next);
        const double readCpu = ProcessSeconds() - nextCpu;
        if (!wizard->mappingStep->isVisible())
            BenchFail(QStringLiteral("reading the sheet"), path);
        const double peak = double(ResidentPeakBytes() - before) / 1e6;
        state.SetIterationTime(list + read);
        state.counters["list_s"] = list;
        state.counters["next_s"] = read;
        state.counters["next_cpu_s"] = readCpu;
        state.counters["peak_MB"] = peak;
        state.counters["xml_MB"] = xmlMegabytes;
        state.counters["peak_over_xml"] = peak / xmlMegabytes;
        wizard.reset();
        malloc_trim(0);
        if (xlsx) {
            const double floor = XlsxFloorSeconds(path, kSheetListParts + kFirstSheetParts);
            state.counters["floor_cpu_s"] = floor;
            state.counters["next_over_floor"] = readCpu / floor;
        }
    }
}

double g_receiptXml = 0, g_studentXml = 0;

void BM_ReceiptsXlsx(benchmark::State& state)
{
    readThroughWizard<ReceiptImportWizard>(state, ImportKind::ReceiptsLineRows, filePath("receipts.xlsx"), g_receiptXml, true);
}
BENCHMARK(BM_ReceiptsXlsx)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_StudentsXls(benchmark::State& state)
{
    readThroughWizard<MasterDataImportWizard>(state, ImportKind::Students, filePath("students.xls"), g_studentXml, false);
}
BENCHMARK(BM_StudentsXls)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_StudentsXlsx(benchmark::State& state)
{
    readThroughWizard<MasterDataImportWizard>(state, ImportKind::Students, filePath("students.xlsx"), g_studentXml, true);
}
BENCHMARK(BM_StudentsXlsx)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    BenchProgram program(argc, argv, BenchProgram::Screens);
    QuietServices quiet;
    QuietPlatformNotes();
    CreateSharedPopups();
    g_dir = std::make_unique<QTemporaryDir>();
    g_keptDir = qEnvironmentVariable("FEE_BENCH_WORKBOOKS");
    if (!g_keptDir.isEmpty() && !QDir().mkpath(g_keptDir))
        BenchFail(QStringLiteral("making the folder"), g_keptDir);
    writeXlsx(filePath("receipts.xlsx"), kReceiptHeader, kReceiptRows, receiptRow);
    writeXlsx(filePath("students.xlsx"), kStudentHeader, kStudentRows, studentRow);
    writeXls(filePath("students.xls"), kStudentHeader, kStudentRows, studentRow);
    g_receiptXml = sheetXmlMegabytes(filePath("receipts.xlsx"));
    g_studentXml = sheetXmlMegabytes(filePath("students.xlsx"));
    std::fprintf(stderr, "receipts.xlsx %.1f MB (sheet XML %.1f MB), students.xls %.1f MB, students.xlsx sheet XML %.1f MB\n",
                 double(QFileInfo(filePath("receipts.xlsx")).size()) / 1e6, g_receiptXml,
                 double(QFileInfo(filePath("students.xls")).size()) / 1e6, g_studentXml);
    malloc_trim(0);
    const int rc = program.run();
    DestroySharedPopups();
    g_dir.reset();
    return rc;
}
