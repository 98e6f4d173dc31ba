// A list of the receipt-query shape (18 columns, three hidden values) over
// 100,000 receipts: the bare query with every value read, the same query
// filled into a ReportList, the first paint, header sorts by a text and by a
// number column, ticking every row, and the memory a row costs.
#include "bench/support/benchprogram.h"
#include "core/database.h"
#include "core/ui/reportlist.h"

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <memory>

namespace {

ReportList* g_list = nullptr;

const char* const kFields[] = {"billcode", "billdate", "opname", "companyname", "sex", "stuclassname",
                               "linkman", "phone", "adr", "zgname", "kjname", "skrname",
                               "skfsname", "totalamt", "cnamt", "remark", "smsqty", "printqty",
                               "billcode", "saleid", "billtype"};   // 18 visible, 3 hidden
constexpr int kCells = int(sizeof(kFields) / sizeof(kFields[0]));

const QString kSql = QStringLiteral("select * from ss_sale a where 1=1 and saleid>0 order by saleid desc");

QList<ListColumn> receiptColumns()
{
    QList<ListColumn> c;
    const int widths[] = {125, 85, 80, 100, 100, 100, 80, 100, 120, 80, 80, 80, 100, 80, 120, 200, 70, 70};
    for (int i = 0; i < 18; ++i) {
        const bool number = i == 13 || i == 16 || i == 17;
        c.append({QString::fromLatin1(kFields[i]), widths[i], number ? Qt::AlignRight : Qt::AlignLeft});
    }
    return c;
}

// Positions of the fields in the query's record (-1 for a field the table lacks).
std::vector<int> positions(const Rows& q)
{
    std::vector<int> p;
    const QSqlRecord rec = q.record();
    for (const char* f : kFields)
        p.push_back(rec.indexOf(QString::fromLatin1(f)));
    return p;
}

QString valueAt(const Rows& q, int pos) { return pos < 0 ? QString() : q.value(pos).toString(); }

void BM_ReceiptQueryBare(benchmark::State& state)
{
    qint64 rows = 0;
    for (auto _ : state) {
        Rows q = g_db->db().select(kSql);
        const std::vector<int> pos = positions(q);
        rows = 0;
        while (q.next()) {
            for (int c = 0; c < kCells; ++c) {
                QString v = valueAt(q, pos[size_t(c)]);
                benchmark::DoNotOptimize(v);
            }
            ++rows;
        }
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ReceiptQueryBare)->Unit(benchmark::kMillisecond);

void fillList()
{
    Rows q = g_db->db().select(kSql);
    const std::vector<int> pos = positions(q);
    ListRows rows;
    rows.reserve(100000);
    while (q.next()) {
        rows.beginRow();
        for (int c = 0; c < kCells; ++c)
            rows << valueAt(q, pos[size_t(c)]);
    }
    g_list->fill(std::move(rows));
}

void BM_ReceiptListFill(benchmark::State& state)
{
    for (auto _ : state) {
        fillList();
        benchmark::DoNotOptimize(g_list->rowCount());
    }
    state.counters["rows"] = double(g_list->rowCount());
}
BENCHMARK(BM_ReceiptListFill)->Unit(benchmark::kMillisecond);

void BM_ReceiptListFillAndPaint(benchmark::State& state)
{
    for (auto _ : state) {
        fillList();
        g_list->viewport()->repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ReceiptListFillAndPaint)->Unit(benchmark::kMillisecond);

void BM_ReceiptListSort(benchmark::State& state)
{
    const int column = int(state.range(0));
    state.SetLabel(column == 0 ? "receipt number (text)" : column == 3 ? "student name (text)" : "total (numbers)");
    for (auto _ : state) {
        g_list->columnClicked(column);
        benchmark::DoNotOptimize(g_list->text(0, column));
    }
}
BENCHMARK(BM_ReceiptListSort)->Arg(0)->Arg(3)->Arg(13)->Unit(benchmark::kMillisecond);

// 全选 on the shown list, laid out and painted as the operator meets it,
// with its repaint (全清 between the ticks, not timed).
void BM_ReceiptListCheckAll(benchmark::State& state)
{
    if (g_list->rowCount() == 0)
        fillList();
    g_list->viewport()->repaint();
    QApplication::processEvents();
    for (auto _ : state) {
        g_list->checkAll();
        g_list->viewport()->repaint();
        benchmark::DoNotOptimize(g_list->CheckedCount());
        state.PauseTiming();
        g_list->clearAll();
        g_list->viewport()->repaint();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(g_list->rowCount());
}
BENCHMARK(BM_ReceiptListCheckAll)->Unit(benchmark::kMillisecond);

// Heap bytes a filled list holds per row (the list emptied first; measured by the allocator).
void BM_ReceiptListMemoryPerRow(benchmark::State& state)
{
    double perRow = 0;
    double modelPerRow = 0;
    for (auto _ : state) {
        g_list->clearRows();
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        fillList();
        g_list->viewport()->repaint();
        const size_t after = mallinfo2().uordblks;
        perRow = double(after - before) / g_list->rowCount();
        modelPerRow = double(g_list->rows()->rowBytes()) / g_list->rowCount();
    }
    state.counters["bytes/row"] = perRow;
    state.counters["model bytes/row"] = modelPerRow;
}
BENCHMARK(BM_ReceiptListMemoryPerRow)->Unit(benchmark::kMillisecond)->Iterations(1);

}   // namespace

int main(int argc, char** argv)
{
    BenchProgram program(argc, argv, BenchProgram::Screens);
    if (!program.openDatabase(2000, 60, 100000, 3))
        return 1;
    g_list = new ReportList(ReportList::CheckBoxes);
    g_list->setColumns(receiptColumns());
    g_list->resize(1200, 600);
    g_list->show();
    QApplication::processEvents();
    const int rc = program.run();
    delete g_list;
    return rc;
}
