// A clerk's long session in one process, on the scale database (--receipts=N,
// 100,000 by default), with the program's windows as the clerk uses them: the
// main window after its first showing (the entry page opened with it), 学员目录
// (following each student's payment dates as receipts are saved) and 单据查询
// on today's receipts, all open throughout. In turn:
//
//   - 5,000 receipts of 3 lines saved with 保存新增 on the entry page (the
//     student and the lines picked, 现金);
//   - 刷新 of 单据查询, which then lists them (the list's own growth, per row
//     added, is listed_bytes_per_row);
//   - 500 prints from 单据查询 (a row selected, its lines shown, the first
//     print style chosen from 打印), through the printer seam to PDF files in
//     a print folder, counted and logged as the program does;
//   - 200 刷新 of 单据查询 over those 5,000 receipts;
//   - 1,000 edits through 单据修改 from 单据查询 (修改单据 on a selected row:
//     the window opened on it, the first 数量 one more, 保存修改);
//   - 200 saves of 系统设置 through its window (交费提醒天数 changed, 保存),
//     with the settings load and the SMS settings reload that follow.
//
// Each phase reports the heap left behind per operation (mallinfo2(), the
// blocks mapped on their own included) over its first 100, all of it and its
// last 100, and the processor time of its first and last 100
// (bench/support/heapgrowth.h), from its first operation on: what a first use
// fills (fonts, statements, the database's page cache) counts.
// BM_PrintMemory, BM_RefreshMemory and BM_SettingsSaveMemory measure one kind
// of operation each in a session of their own (the windows opened, the 5,000
// receipts saved first through the entry's logic, 5 operations of warming,
// none of it measured).
// Run one benchmark a process:
//     bench_session --benchmark_filter=BM_LongSession
#include "app/registration.h"
#include "bench/support/benchprogram.h"
#include "bench/support/benchwindows.h"
#include "bench/support/entrypool.h"
#include "bench/support/heapgrowth.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/numtext.h"
#include "core/operator.h"
#include "core/ui/mainwindow.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "receipts/printstyles.h"
#include "receipts/receiptmodel.h"
#include "receipts/receiptsave.h"
#include "receipts/ui/receipteditwindow.h"
#include "receipts/ui/receiptentrypage.h"
#include "receipts/ui/receiptgridframe.h"
#include "receipts/ui/receiptquerywindow.h"
#include "report/reportservices.h"
#include "sms/smssettings.h"
#include "system/ui/systemsettingsdialog.h"
#include "tests/support/printtemplates.h"

#include <QAction>
#include <QPushButton>
#include <QSqlRecord>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

constexpr int kLines = 3;
constexpr int kSessionReceipts = 5000;

EntryPool g_pool;

const QSqlRecord& nextStudent()
{
    static int next = 0;
    return g_pool.students[next++ % g_pool.students.size()];
}

// What the main loop does between two of the clerk's actions: the events
// handled, the objects given up with deleteLater() deleted.
void settle()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs act on the modal dialog the next exec() shows; another dialog ends the run.
template <class Dialog>
void onNextDialog(std::function<void(Dialog*)> act)
{
    QTimer::singleShot(0, qApp, [act] {
        QWidget* w = QApplication::activeModalWidget();
        auto* d = qobject_cast<Dialog*>(w);
        if (!d)
            BenchFail(QStringLiteral("the next dialog"), w ? QString::fromLatin1(w->metaObject()->className()) : QStringLiteral("none"));
        act(d);
    });
}

// The program as the clerk has it open: the main window (the entry page
// opened with it), 学员目录 and 单据查询.
class Session {
public:
    Session()
    {
        Operator clerk = CurrentOperator();
        clerk.type = QStringLiteral("管理员");   // 修改单据 and 系统设置's save ask for it
        clerk.printPreview = false;             // 打印 prints at once
        clerk.defaultPrint = false;             // no preview after 保存新增
        SetCurrentOperator(clerk);
        main = std::make_unique<MainWindow>();
        main->resize(1200, 800);
        main->show();
        main->FormShow();
        settle();
        for (const char* id : {WindowId::StudentList, WindowId::ReceiptQuery}) {
            if (!OpenWindow(QString::fromLatin1(id), main.get()))
                BenchFail(QString::fromLatin1(id), QStringLiteral("not registered"));
            settle();
        }
        ReceiptEntryPage* page = main->findChild<ReceiptEntryPage*>();
        frame = page ? page->GridFrame : nullptr;
        query = main->findChild<ReceiptQueryWindow*>();
        if (!frame || !query)
            BenchFail(QStringLiteral("the session's windows"), QStringLiteral("entry page or 单据查询 missing"));
        const QList<StyleRow> styles = ListPrintStyles(*AppDb);
        if (styles.isEmpty())
            BenchFail(QStringLiteral("打印"), QStringLiteral("no print style"));
        styleRecId = styles.first().recId;
        listedAtStart = list()->rowCount();
    }

    // 保存新增 on the entry page: a new receipt, its lines and student picked, 现金.
    void saveReceipt()
    {
        PrepareFrame(*frame, g_pool, nextStudent());
        settle();
        frame->saveButton->click();
        if (frame->ReceiptId() == 0 || frame->saveButton->isEnabled())
            BenchFail(QStringLiteral("保存新增"), QStringLiteral("the receipt was not saved"));
        settle();
    }

    // The same receipt saved through the entry's logic alone (filling a session quickly).
    void saveReceiptQuickly()
    {
        const SaveResult res = SaveReceipt(*PreparedEntry(*AppDb, g_pool, nextStudent()), SmsSettings{});
        if (!res.ok)
            BenchFail(QStringLiteral("SaveReceipt"), res.message);
    }

    // The receipts saved, then 刷新, so that 单据查询 lists them.
    void saveQuickly(int receipts)
    {
        for (int i = 0; i < receipts; ++i)
            saveReceiptQuickly();
        refresh();
    }

    ReportList* list() const { return query->receiptList; }

    // 打印 on the selected row with the first style.
    void printRow(int row)
    {
        list()->selectRow(row % list()->rowCount());
        settle();
        query->PrintChecked(styleRecId);
        settle();
    }

    // 刷新 (F5) of 单据查询.
    void refresh()
    {
        query->refreshAction->trigger();
        settle();
    }

    // 修改单据 on the selected row: 单据修改 opened on it, the first 数量 one more, 保存修改.
    void editRow(int row)
    {
        list()->selectRow(row % list()->rowCount());
        settle();
        onNextDialog<ReceiptEditWindow>([](ReceiptEditWindow* w) {
            ReceiptEntry& e = w->GridFrame->model();
            const int qtyCol = e.grid.columnByCaption(QStringLiteral("数量"));
            e.SetGridCell(qtyCol, 1, FormatNumber(ParseNumber(e.grid.cell(qtyCol, 1)) + 1));
            w->GridFrame->saveButton->click();
            if (!w->ReceiptChanged)
                BenchFail(QStringLiteral("保存修改"), QStringLiteral("the change was not saved"));
        });
        query->onEditReceipt();
        settle();
    }

    // 系统设置 opened from the menu, 交费提醒天数 (jfahead) set, 保存.
    void saveSettings()
    {
        const QString days = QString::number(3 + (m_settingsSaves++ % 2));
        onNextDialog<SystemSettingsDialog>([days](SystemSettingsDialog* d) {
            int row = -1;
            for (int r = 0; r < d->settings().size(); ++r)
                if (d->settings().at(r).key == QLatin1String("jfahead"))
                    row = r;
            if (row < 0)
                BenchFail(QStringLiteral("系统设置"), QStringLiteral("no jfahead row"));
            d->setSettingValue(row, days);
            d->saveButton->click();
            if (d->isVisible())
                BenchFail(QStringLiteral("系统设置"), QStringLiteral("the save did not close the window"));
        });
        if (!OpenWindow(QString::fromLatin1(WindowId::Settings), main.get()))
            BenchFail(QStringLiteral("系统设置"), QStringLiteral("not registered"));
        settle();
    }

    std::unique_ptr<MainWindow> main;
    ReceiptGridFrame* frame = nullptr;
    ReceiptQueryWindow* query = nullptr;
    int styleRecId = 0;
    int listedAtStart = 0;   // today's receipts of the scale data

private:
    int m_settingsSaves = 0;
};

// The counts of the session's phases; FEE_SESSION_OPS="saves,prints,refreshes,edits,settings"
// sets others (each at least 200). With FEE_SESSION_QUICK_EXIT set the
// process ends right after the session, its windows open, so that heaptrack
// counts what the session holds as not freed: two runs of different counts,
// compared with heaptrack_print --diff, show what grows with the operations.
struct SessionCounts {
    int saves = kSessionReceipts, prints = 500, refreshes = 200, edits = 1000, settings = 200;
};
SessionCounts sessionCounts()
{
    SessionCounts c;
    const QStringList given = qEnvironmentVariable("FEE_SESSION_OPS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    int* fields[] = {&c.saves, &c.prints, &c.refreshes, &c.edits, &c.settings};
    for (int i = 0; i < given.size() && i < 5; ++i)
        *fields[i] = std::max(200, given[i].toInt());
    return c;
}

void BM_LongSession(benchmark::State& state)
{
    const SessionCounts counts = sessionCounts();
    for (auto _ : state) {
        Session s;
        int row = 0;
        ReportHeapGrowth(state, MeasureHeapGrowth(counts.saves, [&] { s.saveReceipt(); }, 0), "save_");
        // The day's receipts shown: what the list holds more is the rows' own.
        const double before = double(HeapInUse());
        s.refresh();
        state.counters["listed"] = s.list()->rowCount();
        state.counters["listed_bytes_per_row"] = (double(HeapInUse()) - before) / (s.list()->rowCount() - s.listedAtStart);
        ReportHeapGrowth(state, MeasureHeapGrowth(counts.prints, [&] { s.printRow(row++); }, 0), "print_");
        ReportHeapGrowth(state, MeasureHeapGrowth(counts.refreshes, [&] { s.refresh(); }, 0), "refresh_");
        row = counts.prints + 100;   // receipts not printed: 修改单据 asks nothing more
        ReportHeapGrowth(state, MeasureHeapGrowth(counts.edits, [&] { s.editRow(row++); }, 0), "edit_");
        ReportHeapGrowth(state, MeasureHeapGrowth(counts.settings, [&] { s.saveSettings(); }, 0), "settings_");
        if (qEnvironmentVariableIsSet("FEE_SESSION_QUICK_EXIT")) {
            std::fflush(nullptr);
            std::_Exit(0);
        }
    }
}
BENCHMARK(BM_LongSession)->Iterations(1)->Unit(benchmark::kSecond);

// One kind of operation in a session of its own, after the 5,000 receipts.
void measureInSession(benchmark::State& state, const std::function<void(Session&, int)>& op)
{
    for (auto _ : state) {
        Session s;
        s.saveQuickly(kSessionReceipts);
        int i = 0;
        ReportHeapGrowth(state, MeasureHeapGrowth(int(state.range(0)), [&] { op(s, i++); }));
    }
}

void BM_PrintMemory(benchmark::State& state)
{
    measureInSession(state, [](Session& s, int i) { s.printRow(i); });
}
BENCHMARK(BM_PrintMemory)->Arg(500)->Iterations(1)->Unit(benchmark::kSecond);

void BM_RefreshMemory(benchmark::State& state)
{
    measureInSession(state, [](Session& s, int) { s.refresh(); });
}
BENCHMARK(BM_RefreshMemory)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SettingsSaveMemory(benchmark::State& state)
{
    measureInSession(state, [](Session& s, int) { s.saveSettings(); });
}
BENCHMARK(BM_SettingsSaveMemory)->Arg(500)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    QuietPlatformNotes();
    BenchProgram program(argc, argv, BenchProgram::Screens);
    if (!program.openScaleDatabase())
        return 1;
    QuietServices quiet;
    CopyPrintTemplates(g_db->dir());
    rpt::SetPrintFolder(g_db->dir() + QStringLiteral("/PrintOut"));
    RegisterAllWindows();
    g_pool = LoadEntryPool(g_db->db(), kLines);
    return program.run();
}
