// The list windows at scale (--receipts=N on the scale database), through
// their real code paths, each beside its bare statement with every value of
// every row read:
//  * 单据查询 switched to 全部业务 (every receipt), 单据明细 after 全清 and
//    查询 (every line), 单据汇总 over every line in each grouping, and the
//    student list; each fill includes the list's layout and first paint;
//  * the totals' statements also as SQLite plans them without the program's
//    unary + and with the lines read not indexed, so that the window can be
//    held against the fastest plan of its statement;
//  * header sorts of the receipt list (text and numbers) and 全选 / 全清 on it,
//    shown and laid out, each with its repaint;
//  * what each window holds in memory a row, its peak while filling and what
//    stays resident after it closed (BM_Memory*, one iteration each).
// Counters: rows; hint = how often the wait popup was shown per iteration;
// unhinted_ms = GUI work after the popup was hidden (layout and paint).
#include "bench/support/bareread.h"
#include "bench/support/benchdb.h"
#include "bench/support/benchwindows.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/ui/popups.h"
#include "core/ui/reportlist.h"
#include "masterdata/ui/studentlistwindow.h"
#include "receipts/receiptlines.h"
#include "receipts/receiptquery.h"
#include "receipts/ui/receiptlineswindow.h"
#include "receipts/ui/receiptquerywindow.h"

#include <QAction>
#include <QApplication>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

std::unique_ptr<TestDb> g_db;

// ---------------------------------------------------------------- bare statements

const QString kReceiptsAll = QStringLiteral(
    "select a.billcode,a.billdate,a.opname,a.companyname,a.sex,a.stuclassname,a.linkman,a.phone,a.adr,a.zgname,a.kjname,"
    "a.skrname,a.skfsname,a.totalamt,a.cnamt,a.remark,a.smsqty,a.printqty,a.saleid,a.billtype from ss_sale a "
    "where 1=1 and a.saleid>0 order by a.saleid desc");

const QString kLinesAll = QStringLiteral(
    "select b.billcode,b.billdate,b.opname,b.companyname,b.sex,b.stuclassname,b.linkman,b.phone,b.adr,b.zgname,b.kjname,"
    "b.skrname,b.skfsname,b.remark as sale_remark,a.tablecode,a.name,a.goodsmodal,a.unit_name,a.qty,a.price,a.amt,"
    "a.remark as line_remark from ss_saledetail a left join ss_sale b on a.saleid=b.saleid where 1=1  order by b.billcode,a.tablecode");

const QString kStudentsAll = QStringLiteral("select * from aa_company a where 1=1  and 1=1 order by tablecode asc");

// The totals statement over every line: 0 as the program runs it, 1 as
// SQLite plans the statement without the unary + of the grouping, 2 that
// statement with the lines read not indexed.
QString totalsPlan(int grouping, int plan)
{
    QString sql = ReceiptLines::TotalsStatement(grouping, QString());
    if (plan >= 1)
        sql.replace(QStringLiteral("group by +"), QStringLiteral("group by "));
    if (plan == 2)
        sql.replace(QStringLiteral("from ss_saledetail a left join"), QStringLiteral("from ss_saledetail a not indexed left join"));
    return sql;
}

// ---------------------------------------------------------------- probes

qint64 heapBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

// Watches the wait popup: how often it was shown, and when it was last hidden.
class HintWatch : public QObject {
public:
    int shown = 0;
    QElapsedTimer hiddenAt;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            ++shown;
        else if (e->type() == QEvent::Hide)
            hiddenAt.start();
        return false;
    }
};
HintWatch* g_hint = nullptr;

void fillTotals(QWidget& w, int grouping)
{
    NamedChild<QRadioButton>(w, QStringLiteral("RadioButton%1").arg(grouping + 1).toLatin1().constData())->setChecked(true);
    QueryEveryLine(w);
}

// 学员目录: 刷新.
void fillStudents(QWidget& w)
{
    NamedChild<QAction>(w, "MenuItem1")->trigger();
    PaintListNow(ListOf(w));
}

// Times one fill per iteration and counts the wait popup and the work after it.
template <class Fill>
void timeFill(benchmark::State& state, ReportList* list, Fill fill)
{
    int hints = 0;
    double unhinted = 0;
    for (auto _ : state) {
        const int before = g_hint->shown;
        fill();
        hints = g_hint->shown - before;
        unhinted = g_hint->hiddenAt.isValid() ? g_hint->hiddenAt.nsecsElapsed() / 1e6 : 0;
    }
    state.counters["rows"] = list->rowCount();
    state.counters["hint"] = hints;
    state.counters["unhinted_ms"] = unhinted;
}

// ---------------------------------------------------------------- 单据查询

void BM_QueryBare(benchmark::State& state)
{
    TimeBareRead(state, g_db->db(), kReceiptsAll);
}
BENCHMARK(BM_QueryBare)->Unit(benchmark::kMillisecond);

void BM_QueryWindow(benchmark::State& state)
{
    auto w = ShownWindow<ReceiptQueryWindow>();
    timeFill(state, ListOf(*w), [&] { FillEveryReceipt(*w); });
}
BENCHMARK(BM_QueryWindow)->Unit(benchmark::kMillisecond);

// A header click on every receipt with its relayout and repaint: 单据编号,
// 学员姓名, 开单日期 (text), 总金额 (numbers).
void BM_QuerySort(benchmark::State& state)
{
    auto w = ShownWindow<ReceiptQueryWindow>();
    FillEveryReceipt(*w);
    const int column = int(state.range(0));
    state.SetLabel(column == 0 ? "单据编号 (text)" : column == 3 ? "学员姓名 (text)" : column == 1 ? "开单日期 (text)" : "总金额 (numbers)");
    int hints = 0;
    ReportList* list = ListOf(*w);
    for (auto _ : state) {
        const int before = g_hint->shown;
        list->columnClicked(column);
        PaintListNow(list);
        hints = g_hint->shown - before;
    }
    state.counters["rows"] = list->rowCount();
    state.counters["hint"] = hints;
}
BENCHMARK(BM_QuerySort)->Arg(0)->Arg(3)->Arg(1)->Arg(13)->Unit(benchmark::kMillisecond);

// 全选 (0) and 全清 (1) from the list's menu on the shown, laid-out list, with the repaint.
void BM_QueryCheckAll(benchmark::State& state)
{
    auto w = ShownWindow<ReceiptQueryWindow>();
    FillEveryReceipt(*w);
    const bool tick = state.range(0) == 0;
    state.SetLabel(tick ? "全选" : "全清");
    QAction* act = NamedChild<QAction>(*w, tick ? "N1" : "N2");
    QAction* undo = NamedChild<QAction>(*w, tick ? "N2" : "N1");
    ReportList* list = ListOf(*w);
    for (auto _ : state) {
        state.PauseTiming();
        undo->trigger();
        PaintListNow(list);
        state.ResumeTiming();
        act->trigger();
        PaintListNow(list);
    }
    if (list->CheckedCount() != (tick ? list->rowCount() : 0))
        BenchFail(QStringLiteral("全选/全清"), QStringLiteral("the check count is wrong"));
    state.counters["rows"] = list->rowCount();
}
BENCHMARK(BM_QueryCheckAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- 单据明细

void BM_LinesBare(benchmark::State& state)
{
    TimeBareRead(state, g_db->db(), kLinesAll);
}
BENCHMARK(BM_LinesBare)->Unit(benchmark::kMillisecond);

void BM_LinesWindow(benchmark::State& state)
{
    auto w = ShownWindow<ReceiptLinesWindow>();
    timeFill(state, ListOf(*w), [&] { QueryEveryLine(*w); });
}
BENCHMARK(BM_LinesWindow)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- 单据汇总

void BM_TotalsBare(benchmark::State& state)
{
    const int g = int(state.range(0));
    const int plan = int(state.range(1));
    state.SetLabel(ReceiptLines::GroupingNames().at(g).toStdString()
                   + (plan == 0 ? " as run" : plan == 1 ? " as SQLite plans it" : " lines not indexed"));
    TimeBareRead(state, g_db->db(), totalsPlan(g, plan));
}
BENCHMARK(BM_TotalsBare)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

void BM_TotalsWindow(benchmark::State& state)
{
    const int g = int(state.range(0));
    state.SetLabel(ReceiptLines::GroupingNames().at(g).toStdString());
    auto w = ShownWindow<ReceiptTotalsWindow>();
    timeFill(state, ListOf(*w), [&] { fillTotals(*w, g); });
}
BENCHMARK(BM_TotalsWindow)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- 学员目录

void BM_StudentsBare(benchmark::State& state)
{
    TimeBareRead(state, g_db->db(), kStudentsAll);
}
BENCHMARK(BM_StudentsBare)->Unit(benchmark::kMillisecond);

void BM_StudentsWindow(benchmark::State& state)
{
    auto w = ShownWindow<StudentListWindow>();
    timeFill(state, ListOf(*w), [&] { fillStudents(*w); });
}
BENCHMARK(BM_StudentsWindow)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- memory

// UTF-16 bytes of every cell (visible and hidden) of a list.
qint64 textBytes(const ReportList* list)
{
    qint64 b = 0;
    const ListModel* m = list->rows();
    for (int r = 0; r < m->rowCount(); ++r) {
        const QStringList cells = m->cells(r);
        for (const QString& c : cells)
            b += c.size() * 2;
    }
    return b;
}

// The heap's largest size while it runs (sampled every half millisecond).
class HeapPeak {
public:
    HeapPeak() : m_peak(heapBytes()), m_thread([this] {
        while (!m_stop.load()) {
            const qint64 h = heapBytes();
            if (h > m_peak.load())
                m_peak.store(h);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    })
    {
    }
    ~HeapPeak() { stop(); }
    qint64 stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
        return std::max(m_peak.load(), heapBytes());
    }

private:
    std::atomic<qint64> m_peak;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Opens a window (shown, at its opening rows), empties its list, fills it
// and measures, then closes it. A row's bytes are what the filled list holds
// on the heap beyond the empty one; the peak is the heap's highest point
// while filling against the empty list; the resident sizes are against the
// resident size before the window opened.
//
// SQLite's own working memory while the statement runs (its sorter) is no
// part of the list: it is measured on the bare statement first and reported
// apart (statement_MB); list_peak_over_held leaves it out.
template <class Window, class Fill>
void measure(benchmark::State& state, const QString& statement, Fill fill)
{
    for (auto _ : state) {
        malloc_trim(0);
        qint64 statementPeak = 0;
        {
            const qint64 before = heapBytes();
            HeapPeak sampler;
            BareRead(g_db->db(), statement);
            statementPeak = std::max<qint64>(0, sampler.stop() - before);
        }
        malloc_trim(0);
        QApplication::processEvents();
        const qint64 rss0 = ResidentBytes();
        auto w = ShownWindow<Window>();
        ReportList* list = ListOf(*w);
        PaintListNow(list);
        list->clearRows();
        PaintListNow(list);
        malloc_trim(0);
        const qint64 empty = heapBytes();
        HeapPeak sampler;
        fill(*w);
        const qint64 peak = sampler.stop() - empty;
        const qint64 held = heapBytes() - empty;
        const double rows = std::max(1, list->rowCount());
        const double text = double(textBytes(list)) / rows;
        state.counters["rows"] = rows;
        state.counters["text_B_row"] = text;
        state.counters["held_B_row"] = double(held) / rows;
        state.counters["model_B_row"] = double(list->rows()->rowBytes()) / rows;
        state.counters["goal_B_row"] = 2 * text + 64;
        state.counters["held_MB"] = double(held) / 1e6;
        state.counters["peak_MB"] = double(peak) / 1e6;
        state.counters["peak_over_held"] = held > 0 ? double(peak) / double(held) : 0;
        state.counters["statement_MB"] = double(statementPeak) / 1e6;
        state.counters["list_peak_over_held"] = held > 0 ? double(std::max<qint64>(held, peak - statementPeak)) / double(held) : 0;
        state.counters["open_MB"] = double(ResidentBytes() - rss0) / 1e6;
        w.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        state.counters["after_close_MB"] = double(ResidentBytes() - rss0) / 1e6;
    }
}

void BM_MemoryQuery(benchmark::State& state) { measure<ReceiptQueryWindow>(state, kReceiptsAll, FillEveryReceipt); }
BENCHMARK(BM_MemoryQuery)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MemoryLines(benchmark::State& state) { measure<ReceiptLinesWindow>(state, kLinesAll, QueryEveryLine); }
BENCHMARK(BM_MemoryLines)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MemoryTotals(benchmark::State& state)
{
    measure<ReceiptTotalsWindow>(state, totalsPlan(ReceiptLines::Items, 0),
                                 [](QWidget& w) { fillTotals(w, ReceiptLines::Items); });
}
BENCHMARK(BM_MemoryTotals)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MemoryStudents(benchmark::State& state) { measure<StudentListWindow>(state, kStudentsAll, fillStudents); }
BENCHMARK(BM_MemoryStudents)->Iterations(1)->Unit(benchmark::kMillisecond);

}   // namespace

int main(int argc, char** argv)
{
    QuietPlatformNotes();
    const int receipts = BenchReceipts(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_db = OpenScaleDatabase(receipts);
    if (!g_db)
        return 1;
    CreateSharedPopups();
    g_hint = new HintWatch;
    AppWaitPopup->installEventFilter(g_hint);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroySharedPopups();
    g_db.reset();
    return 0;
}
