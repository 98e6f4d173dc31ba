// Saving a 3-line receipt on the scale database (--receipts=N, 100,000 by
// default; 10,000 students), against the floor: the least a receipt of 3
// lines needs written (its key, the log row's key and row, the receipt row,
// the lines' keys and rows, the student's payment dates read and written: ten
// statements on SQLite directly, prepared once, bound, in one BEGIN IMMEDIATE
// ... COMMIT on the program's connection with its pragmas). Every receipt goes
// to the next student of the generated pool (the save and the click to the
// first half, the floor to the second), as at a real counter. The floor
// stores numbers of the same shape as the save's (the day before, after its
// last number), so that both sides write the same index entries, and the
// same header and line texts as the save's receipt. Any failing statement
// ends the run.
//
// Preparing the screen (a fresh entry page, its lists, a number drawn, the
// student and the lines picked, and later dropping it) is not timed, and every
// side does it before every receipt: on a loaded machine a commit's wait for
// the disk grows with the processor time the thread spent just before it, so
// a side that skipped it would wait less for the same write.
// BM_SaveAgainstFloor times one save, one click on 保存新增 (the entry frame's
// whole handler: the header read, the checks, the save and what the frame
// shows after it; the event loop's painting afterwards is not in it) and one
// floor receipt in turn within each iteration, each in wall-clock and in the
// thread's processor time, so that the machine's drifting load falls on all
// alike; the ratios are the medians of the iterations' own. It also splits
// each side's time at its commit: the commit's write of the log and its wait
// for the disk (*_commit_us, from SQLite's commit hook to its log hook) and
// the pages it wrote (*_pages).
#include "bench/support/benchprogram.h"
#include "bench/support/benchwindows.h"
#include "bench/support/entrypool.h"
#include "bench/support/heapgrowth.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/amount.h"
#include "core/globals.h"
#include "core/numtext.h"
#include "core/numbering.h"
#include "core/settings.h"
#include "receipts/receiptmodel.h"
#include "receipts/receiptsave.h"
#include "receipts/ui/receiptgridframe.h"
#include "receipts/ui/receipteditwindow.h"
#include "core/operator.h"

#include <QPushButton>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

EntryPool g_pool;

// The next student of one half of the pool (0 the save's and the click's, 1 the floor's).
const QSqlRecord& nextStudent(int half)
{
    static int next[2] = {0, 0};
    const int n = int(g_pool.students.size() / 2);
    return g_pool.students[half * n + (next[half]++ % n)];
}
const int kLines = 3;

Database& db() { return g_db->db(); }

std::unique_ptr<ReceiptEntry> preparedEntry(const QSqlRecord& student) { return PreparedEntry(db(), g_pool, student); }

void save(ReceiptEntry& e)
{
    const SaveResult res = SaveReceipt(e, SmsSettings{});
    if (!res.ok)
        BenchFail(QStringLiteral("SaveReceipt"), res.message);
}

using Clocked = std::chrono::steady_clock;
double microseconds(Clocked::time_point from) { return std::chrono::duration<double, std::micro>(Clocked::now() - from).count(); }

void BM_SaveReceipt(benchmark::State& state)
{
    std::unique_ptr<ReceiptEntry> e;
    for (auto _ : state) {
        state.PauseTiming();
        e.reset();
        e = preparedEntry(nextStudent(0));
        state.ResumeTiming();
        save(*e);
    }
    e.reset();
}
BENCHMARK(BM_SaveReceipt)->Unit(benchmark::kMicrosecond);

// One statement of the floor, prepared once on the program's connection.
class FloorStatement {
public:
    FloorStatement(sqlite3* db, const char* sql) : m_db(db)
    {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) != SQLITE_OK)
            BenchFail(QString::fromUtf8(sql), QString::fromUtf8(sqlite3_errmsg(db)));
    }
    ~FloorStatement() { sqlite3_finalize(m_stmt); }
    FloorStatement(const FloorStatement&) = delete;
    FloorStatement& operator=(const FloorStatement&) = delete;
    FloorStatement& text(int i, const QString& v)
    {
        sqlite3_bind_text16(m_stmt, i, v.utf16(), int(v.size() * 2), SQLITE_TRANSIENT);
        return *this;
    }
    // An empty text as NULL, as the save leaves an empty header field.
    FloorStatement& given(int i, const QString& v)
    {
        if (v.isEmpty())
            sqlite3_bind_null(m_stmt, i);
        else
            text(i, v);
        return *this;
    }
    FloorStatement& number(int i, double v)
    {
        sqlite3_bind_double(m_stmt, i, v);
        return *this;
    }
    FloorStatement& integer(int i, qint64 v)
    {
        sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    // Runs the statement; the first row's first column (0 without a row).
    qint64 run()
    {
        qint64 first = 0;
        int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            first = sqlite3_column_int64(m_stmt, 0);
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_DONE)
            BenchFail(QString::fromUtf8(sqlite3_sql(m_stmt)), QString::fromUtf8(sqlite3_errmsg(m_db)));
        sqlite3_reset(m_stmt);
        return first;
    }
    sqlite3_stmt* handle() const { return m_stmt; }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// The floor: one receipt of the prepared entry written with the least
// statements, prepared once.
class Floor {
public:
    Floor()
    {
        // Numbers of the save's shape on the day before the pinned day, after its last one.
        const QDateTime pinned = Clock::now();
        Clock::setFixed(pinned.addDays(-1));
        const QString first = NextNumber(db(), NumberingRule::Receipts);
        Clock::setFixed(pinned);
        const qsizetype digits = first.size() - first.lastIndexOf(QLatin1Char('-')) - 1;
        m_prefix = first.left(first.size() - digits);
        m_width = int(digits);
        m_next = first.right(digits).toInt();
    }
    // What the floor writes of an entry: its header and the lines of its
    // grid, read before the timing (the save reads them from the screen's
    // model as part of its work).
    struct Receipt {
        ReceiptHeader header;
        QString operatorName;
        struct Line {
            QString code, name, spec, unit;
            double qty = 0, price = 0, amt = 0;
        };
        QList<Line> lines;
        double total = 0;
    };
    static Receipt receiptOf(const ReceiptEntry& e)
    {
        Receipt out{e.header, e.operatorName(), {}, 0};
        const EntryGrid& g = e.grid;
        for (int r = 1; r < g.rowCount(); ++r) {
            if (!g.isLine(r))
                continue;
            Receipt::Line l{g.cellBy(QStringLiteral("编号"), r), g.cellBy(QStringLiteral("名称"), r),
                            g.cellBy(QStringLiteral("规格"), r), g.cellBy(QStringLiteral("单位"), r),
                            ParseNumber(g.cellBy(QStringLiteral("数量"), r)), ParseNumber(g.cellBy(QStringLiteral("单价"), r)),
                            ParseNumber(g.cellBy(QStringLiteral("金额"), r))};
            out.total += l.amt;
            out.lines << l;
        }
        if (out.lines.size() != kLines)
            BenchFail(QStringLiteral("the floor's receipt"), QStringLiteral("%1 lines").arg(out.lines.size()));
        return out;
    }
    void run(const Receipt& r)
    {
        const ReceiptHeader& h = r.header;
        const QString code = m_prefix + QStringLiteral("%1").arg(m_next++, m_width, 10, QLatin1Char('0'));
        begin.run();
        const qint64 receiptId = key.text(1, kReceipts).integer(2, 1).run();
        const qint64 logId = key.text(1, kLog).integer(2, 1).run();
        const qint64 lastLineId = key.text(1, kLinesTable).integer(2, kLines).run();
        log.text(1, r.operatorName).text(2, NowStamp()).text(3, kNewReceipt).text(4, code).integer(5, receiptId).integer(6, 1)
            .integer(7, logId)
            .run();
        receipt.integer(1, receiptId).text(2, DateText(h.receiptDate)).text(3, code).text(4, r.operatorName)
            .text(5, h.studentName).given(6, h.sex).given(7, h.className).given(8, h.contact).given(9, h.phone)
            .given(10, h.address).given(11, h.supervisor).given(12, h.accountant).given(13, h.payee)
            .given(14, h.paymentMethod).number(15, r.total).text(16, AmountToChinese(r.total));
        const QStringList totalDigits = AmountDigits(r.total);
        for (int place = 0; place < 10; ++place)
            receipt.text(17 + place, totalDigits[place]);
        receipt.run();
        for (int i = 0; i < kLines; ++i) {
            const Receipt::Line& l = r.lines[i];
            line.integer(1, receiptId).integer(2, lastLineId - kLines + 1 + i).text(3, l.code).text(4, l.name).text(5, l.spec)
                .text(6, l.unit).number(7, l.qty).number(8, l.price).number(9, l.amt).text(10, QString());
            const QStringList digits = AmountDigits(l.amt);
            for (int place = 0; place < 10; ++place)
                line.text(11 + place, digits[place]);
            line.run();
        }
        // The student's payment dates: paid today, next due a cycle on.
        payRow.text(1, h.studentName).text(2, h.sex).text(3, h.className);
        const qint64 studentId = payRow.run();
        const QDate day = h.receiptDate;
        {
            // Dates, as the save writes them: what the students' texts hold stays.
            const Database::WritingNoText noText(db());
            payUpdate.text(1, DateText(day)).text(2, DateText(day.addDays(30))).integer(3, studentId).run();
        }
        commit.run();
    }

private:
    const QString kReceipts = QStringLiteral("ss_sale"), kLog = QStringLiteral("xt_log"),
                  kLinesTable = QStringLiteral("ss_saledetail"), kNewReceipt = QStringLiteral("【新增】单据");
    QString m_prefix;
    int m_width = 4;
    int m_next = 1;
    sqlite3* m_h = static_cast<sqlite3*>(db().sqliteHandle());
    FloorStatement begin{m_h, "BEGIN IMMEDIATE"}, commit{m_h, "COMMIT"};
    FloorStatement key{m_h, "update xt_tablekey set maxkey=ifnull(maxkey,0)+?2 where tablename=?1 returning maxkey"};
    FloorStatement log{m_h, "insert into xt_log(opname,opdate,opcontent,billcode,billid,logflag,logid)values(?,?,?,?,?,?,?)"};
    FloorStatement receipt{m_h, "insert into ss_sale(saleid,billtype,billdate,billcode,opname,companyname,sex,stuclassname,linkman,"
                                "phone,adr,zgname,kjname,skrname,skfsname,totalamt,cnamt,f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1)"
                                "values(?1,0,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21,?22,?23,?24,"
                                "?25,?26)"};
    FloorStatement line{m_h, "insert into ss_saledetail(saleid,saledetailid,tablecode,name,goodsmodal,unit_name,qty,price,amt,"
                             "remark,f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1)values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"};
    FloorStatement payRow{m_h, "select companyid,cycledays,chargetype,nextdate,newdate from aa_company where name=?1 and "
                               "ifnull(sex,'')=?2 and ifnull(stuclass_name,'')=?3 and useflag=0 order by companyid limit 1"};
    FloorStatement payUpdate{m_h, "update aa_company set newdate=?,nextdate=? where companyid=?"};
};

// One for the program, so that its numbers go on across the benchmarks'
// runs; dropped before the database closes.
std::unique_ptr<Floor> g_floor;
Floor& floorSide()
{
    if (!g_floor)
        g_floor = std::make_unique<Floor>();
    return *g_floor;
}

void BM_Floor(benchmark::State& state)
{
    Floor& floor = floorSide();
    std::unique_ptr<ReceiptEntry> e;
    for (auto _ : state) {
        state.PauseTiming();
        e.reset();
        e = preparedEntry(nextStudent(1));
        const Floor::Receipt r = Floor::receiptOf(*e);
        state.ResumeTiming();
        floor.run(r);
    }
    e.reset();
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond);

// The commit of the receipt being timed: from SQLite's commit hook (the
// statements are done) to its log hook (the log written and synced). The log
// hook takes the place of SQLite's automatic checkpoint and does what that
// does (a passive checkpoint at 1,000 pages), counted in the side's time but
// not in its commit's: a checkpoint falls on whichever side's commit reaches
// the mark.
class CommitClock {
public:
    CommitClock() : m_db(static_cast<sqlite3*>(db().sqliteHandle()))
    {
        sqlite3_commit_hook(m_db, &CommitClock::started, this);
        sqlite3_wal_hook(m_db, &CommitClock::written, this);
    }
    ~CommitClock()
    {
        sqlite3_commit_hook(m_db, nullptr, nullptr);
        sqlite3_wal_autocheckpoint(m_db, 1000);
    }
    // The time and pages of the commits since the last call.
    void take(double* us, int* pages)
    {
        *us = m_us;
        *pages = m_pages;
        m_us = 0;
        m_pages = 0;
    }

private:
    static int started(void* self)
    {
        static_cast<CommitClock*>(self)->m_start = Clocked::now();
        return 0;
    }
    static int written(void* self, sqlite3* h, const char* name, int pages)
    {
        auto* c = static_cast<CommitClock*>(self);
        c->m_us += microseconds(c->m_start);
        c->m_pages += pages > c->m_logPages ? pages - c->m_logPages : pages;
        c->m_logPages = pages;
        if (pages >= 1000) {
            sqlite3_wal_checkpoint(h, name);
            c->m_logPages = 0;
        }
        return SQLITE_OK;
    }
    sqlite3* m_db;
    Clocked::time_point m_start;
    double m_us = 0;
    int m_pages = 0;
    int m_logPages = 0;
};

// Wall-clock and processor time of one side, from start() to stop().
struct Stopwatch {
    Clocked::time_point wall;
    double cpu = 0;
    void start()
    {
        wall = Clocked::now();
        cpu = ThreadCpuMicroseconds();
    }
    std::pair<double, double> stop() const { return {microseconds(wall), ThreadCpuMicroseconds() - cpu}; }
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + qsizetype(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// A save, a click on 保存新增 and a floor receipt in turn, each timed on its
// own in wall-clock and processor time; the iteration's time is their sum.
// *_us and *_cpu_us are each side's means; the ratios (wall, cpu) the medians
// of the iterations' own (a checkpoint of the log falls on one side's commit
// now and then: the median leaves those out).
void BM_SaveAgainstFloor(benchmark::State& state)
{
    Floor& floor = floorSide();
    ReceiptGridFrame frame(nullptr);
    frame.resize(1000, 560);
    frame.FillCombos();
    frame.show();
    QApplication::processEvents();
    double sums[3][2] = {}, savedCommit = 0, clickedCommit = 0, flooredCommit = 0, savedPages = 0, clickedPages = 0, flooredPages = 0;
    std::vector<double> ratios[2][2];   // [save, click][wall, cpu]
    std::unique_ptr<ReceiptEntry> e;
    CommitClock clock;
    double commitUs = 0;
    int pages = 0;
    Stopwatch watch;
    for (auto _ : state) {
        e.reset();
        e = preparedEntry(nextStudent(0));
        clock.take(&commitUs, &pages);
        watch.start();
        save(*e);
        const auto saved = watch.stop();
        clock.take(&commitUs, &pages);
        savedCommit += commitUs;
        savedPages += pages;

        e.reset();
        PrepareFrame(frame, g_pool, nextStudent(0));
        QApplication::processEvents();
        clock.take(&commitUs, &pages);
        watch.start();
        frame.saveButton->click();
        const auto clicked = watch.stop();
        clock.take(&commitUs, &pages);
        clickedCommit += commitUs;
        clickedPages += pages;
        if (frame.ReceiptId() == 0 || frame.saveButton->isEnabled())
            BenchFail(QStringLiteral("保存新增"), QStringLiteral("the receipt was not saved"));
        QApplication::processEvents();

        e = preparedEntry(nextStudent(1));
        const Floor::Receipt r = Floor::receiptOf(*e);
        clock.take(&commitUs, &pages);
        watch.start();
        floor.run(r);
        const auto floored = watch.stop();
        clock.take(&commitUs, &pages);
        flooredCommit += commitUs;
        flooredPages += pages;

        const std::pair<double, double> sides[3] = {saved, clicked, floored};
        for (int side = 0; side < 3; ++side) {
            sums[side][0] += sides[side].first;
            sums[side][1] += sides[side].second;
        }
        ratios[0][0].push_back(saved.first / floored.first);
        ratios[0][1].push_back(saved.second / floored.second);
        ratios[1][0].push_back(clicked.first / floored.first);
        ratios[1][1].push_back(clicked.second / floored.second);
        state.SetIterationTime((saved.first + clicked.first + floored.first) / 1e6);
    }
    e.reset();
    const char* names[3] = {"save", "click", "floor"};
    for (int side = 0; side < 3; ++side) {
        state.counters[std::string(names[side]) + "_us"] = benchmark::Counter(sums[side][0], benchmark::Counter::kAvgIterations);
        state.counters[std::string(names[side]) + "_cpu_us"] = benchmark::Counter(sums[side][1], benchmark::Counter::kAvgIterations);
    }
    state.counters["save_commit_us"] = benchmark::Counter(savedCommit, benchmark::Counter::kAvgIterations);
    state.counters["click_commit_us"] = benchmark::Counter(clickedCommit, benchmark::Counter::kAvgIterations);
    state.counters["floor_commit_us"] = benchmark::Counter(flooredCommit, benchmark::Counter::kAvgIterations);
    state.counters["save_pages"] = benchmark::Counter(savedPages, benchmark::Counter::kAvgIterations);
    state.counters["click_pages"] = benchmark::Counter(clickedPages, benchmark::Counter::kAvgIterations);
    state.counters["floor_pages"] = benchmark::Counter(flooredPages, benchmark::Counter::kAvgIterations);
    state.counters["save_ratio"] = median(ratios[0][0]);
    state.counters["save_ratio_cpu"] = median(ratios[0][1]);
    state.counters["click_ratio"] = median(ratios[1][0]);
    state.counters["click_ratio_cpu"] = median(ratios[1][1]);
}
BENCHMARK(BM_SaveAgainstFloor)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);


// ---------------------------------------------------------------------------
// 单据修改: a stored receipt of 3 lines loaded into the grid entry in edit
// mode, the first line's 数量 raised by one (its 金额 and the total follow),
// and saved (SaveReceipt), against its floor: the least such an edit must
// write, on SQLite directly, prepared once, in one BEGIN IMMEDIATE ... COMMIT:
// the log row's key and row, the receipt's total with its capital words and
// digit places, the changed line's 数量, 金额 and digit places (its key read
// before the timing), the student's payment dates read and written. The save
// edits the receipts of one half of an evenly spread pick, the floor those of
// the other, each receipt once; loading the entry is not timed.

std::vector<int> g_editable[2];

void pickEditableReceipts()
{
    std::vector<int> all;
    Rows q = db().select(QStringLiteral("select saleid from ss_sale where saleid in "
                                        "(select saleid from ss_saledetail group by saleid having count(*)=?) order by saleid"),
                         {kLines});
    while (q.next())
        all.push_back(q.value(0).toInt());
    const size_t wanted = 40000;
    const size_t step = std::max<size_t>(1, all.size() / wanted);
    for (size_t i = 0, n = 0; i < all.size(); i += step, ++n)
        g_editable[n % 2].push_back(all[i]);
}

int nextEditable(int half)
{
    static size_t next[2] = {0, 0};
    const std::vector<int>& pool = g_editable[half];
    if (next[half] >= pool.size())
        BenchFail(QStringLiteral("单据修改"), QStringLiteral("no receipt left to edit"));
    return pool[next[half]++];
}

// The entry loaded with the stored receipt, its first line's 数量 one more.
std::unique_ptr<ReceiptEntry> editedEntry(int receiptId)
{
    auto e = std::make_unique<ReceiptEntry>(db(), EntryLayout::Grid, CurrentAccountSettings);
    e->FillCombos();
    e->editMode = EditMode::Change;
    e->ReceiptId = receiptId;
    if (!e->ResetOrLoadReceipt())
        BenchFail(QStringLiteral("单据修改"), QStringLiteral("receipt %1 not loaded").arg(receiptId));
    const int qtyCol = e->grid.columnByCaption(QStringLiteral("数量"));
    const double qty = ParseNumber(e->grid.cell(qtyCol, 1));
    e->SetGridCell(qtyCol, 1, FormatNumber(qty + 1));
    return e;
}

class EditFloor {
public:
    struct Edit {
        int receiptId = 0;
        qint64 lineId = 0;
        double qty = 0, amt = 0, total = 0;
        QString number, student, sex, className, operatorName;
        QDate day;
    };
    static Edit editOf(const ReceiptEntry& e)
    {
        Edit out;
        out.receiptId = e.ReceiptId;
        out.lineId = db().scalar(QStringLiteral("select min(saledetailid) from ss_saledetail where saleid=?"), {e.ReceiptId})
                         .toLongLong();
        out.qty = ParseNumber(e.grid.cellBy(QStringLiteral("数量"), 1));
        out.amt = ParseNumber(e.grid.cellBy(QStringLiteral("金额"), 1));
        out.total = ParseNumber(e.header.total);
        out.number = e.header.receiptNumber;
        out.student = e.header.studentName;
        out.sex = e.header.sex;
        out.className = e.header.className;
        out.operatorName = e.operatorName();
        out.day = e.header.receiptDate;
        return out;
    }
    void run(const Edit& x)
    {
        begin.run();
        const qint64 logId = key.text(1, kLog).integer(2, 1).run();
        log.text(1, x.operatorName).text(2, NowStamp()).text(3, kChanged).text(4, x.number).integer(5, x.receiptId)
            .integer(6, 1).integer(7, logId).run();
        header.number(1, x.total).text(2, AmountToChinese(x.total));
        const QStringList totalDigits = AmountDigits(x.total);
        for (int place = 0; place < 10; ++place)
            header.text(3 + place, totalDigits[place]);
        header.integer(13, x.receiptId).run();
        line.number(1, x.qty).number(2, x.amt);
        const QStringList digits = AmountDigits(x.amt);
        for (int place = 0; place < 10; ++place)
            line.text(3 + place, digits[place]);
        line.integer(13, x.lineId).run();
        payRow.text(1, x.student).text(2, x.sex).text(3, x.className);
        const qint64 studentId = payRow.run();
        {
            // Dates, as the save writes them: what the students' texts hold stays.
            const Database::WritingNoText noText(db());
            payUpdate.text(1, DateText(x.day)).text(2, DateText(x.day.addDays(30))).integer(3, studentId).run();
        }
        commit.run();
    }

private:
    const QString kLog = QStringLiteral("xt_log"), kChanged = QStringLiteral("【修改】单据");
    sqlite3* m_h = static_cast<sqlite3*>(db().sqliteHandle());
    FloorStatement begin{m_h, "BEGIN IMMEDIATE"}, commit{m_h, "COMMIT"};
    FloorStatement key{m_h, "update xt_tablekey set maxkey=ifnull(maxkey,0)+?2 where tablename=?1 returning maxkey"};
    FloorStatement log{m_h, "insert into xt_log(opname,opdate,opcontent,billcode,billid,logflag,logid)values(?,?,?,?,?,?,?)"};
    FloorStatement header{m_h, "update ss_sale set totalamt=?1,cnamt=?2,f1=?3,j1=?4,y1=?5,s1=?6,b1=?7,q1=?8,w1=?9,sw1=?10,"
                               "bw1=?11,qw1=?12 where saleid=?13"};
    FloorStatement line{m_h, "update ss_saledetail set qty=?1,amt=?2,f1=?3,j1=?4,y1=?5,s1=?6,b1=?7,q1=?8,w1=?9,sw1=?10,"
                             "bw1=?11,qw1=?12 where saledetailid=?13"};
    FloorStatement payRow{m_h, "select companyid,cycledays,chargetype,nextdate,newdate from aa_company where name=?1 and "
                               "ifnull(sex,'')=?2 and ifnull(stuclass_name,'')=?3 and useflag=0 order by companyid limit 1"};
    FloorStatement payUpdate{m_h, "update aa_company set newdate=?,nextdate=? where companyid=?"};
};

// An edit and a floor edit in turn, each timed on its own in wall-clock and
// processor time, with their commits' time and pages, as BM_SaveAgainstFloor.
void BM_EditAgainstFloor(benchmark::State& state)
{
    EditFloor floor;
    double sums[2][2] = {}, commits[2] = {}, pageSums[2] = {};
    std::vector<double> ratios[2];   // wall, cpu
    std::unique_ptr<ReceiptEntry> e;
    CommitClock clock;
    double commitUs = 0;
    int pages = 0;
    Stopwatch watch;
    for (auto _ : state) {
        e = editedEntry(nextEditable(0));
        clock.take(&commitUs, &pages);
        watch.start();
        save(*e);
        const auto edited = watch.stop();
        clock.take(&commitUs, &pages);
        commits[0] += commitUs;
        pageSums[0] += pages;
        e.reset();

        e = editedEntry(nextEditable(1));
        const EditFloor::Edit x = EditFloor::editOf(*e);
        clock.take(&commitUs, &pages);
        watch.start();
        floor.run(x);
        const auto floored = watch.stop();
        clock.take(&commitUs, &pages);
        commits[1] += commitUs;
        pageSums[1] += pages;
        e.reset();

        sums[0][0] += edited.first;
        sums[0][1] += edited.second;
        sums[1][0] += floored.first;
        sums[1][1] += floored.second;
        ratios[0].push_back(edited.first / floored.first);
        ratios[1].push_back(edited.second / floored.second);
        state.SetIterationTime((edited.first + floored.first) / 1e6);
    }
    const char* names[2] = {"edit", "floor"};
    for (int side = 0; side < 2; ++side) {
        const std::string n = names[side];
        state.counters[n + "_us"] = benchmark::Counter(sums[side][0], benchmark::Counter::kAvgIterations);
        state.counters[n + "_cpu_us"] = benchmark::Counter(sums[side][1], benchmark::Counter::kAvgIterations);
        state.counters[n + "_commit_us"] = benchmark::Counter(commits[side], benchmark::Counter::kAvgIterations);
        state.counters[n + "_pages"] = benchmark::Counter(pageSums[side], benchmark::Counter::kAvgIterations);
    }
    state.counters["edit_ratio"] = median(ratios[0]);
    state.counters["edit_ratio_cpu"] = median(ratios[1]);
}
BENCHMARK(BM_EditAgainstFloor)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

// The heap an operation leaves behind over a long session (bench/support/heapgrowth.h).
template <typename Operation>
void measureGrowth(benchmark::State& state, int count, Operation op)
{
    for (auto _ : state)
        ReportHeapGrowth(state, MeasureHeapGrowth(count, op));
}

void BM_EditMemory(benchmark::State& state)
{
    measureGrowth(state, int(state.range(0)), [] {
        auto e = editedEntry(nextEditable(0));
        save(*e);
    });
}
BENCHMARK(BM_EditMemory)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SaveMemory(benchmark::State& state)
{
    measureGrowth(state, int(state.range(0)), [] {
        auto e = preparedEntry(nextStudent(0));
        save(*e);
    });
}
BENCHMARK(BM_SaveMemory)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same through the screens, as the operator edits a receipt: 单据修改
// opened on it (the window built and shown, the receipt loaded), the first
// line's 数量 one more, 保存修改 clicked (which closes the window), the
// window dropped. An administrator is logged in, as the save asks.
void BM_EditWindowMemory(benchmark::State& state)
{
    Operator admin = CurrentOperator();
    admin.type = QStringLiteral("管理员");
    SetCurrentOperator(admin);
    measureGrowth(state, int(state.range(0)), [] {
        auto w = std::make_unique<ReceiptEditWindow>(nullptr);
        w->ReceiptId = nextEditable(0);
        w->Layout = EntryLayout::Grid;
        w->show();
        QApplication::processEvents();
        ReceiptEntry& e = w->GridFrame->model();
        const int qtyCol = e.grid.columnByCaption(QStringLiteral("数量"));
        e.SetGridCell(qtyCol, 1, FormatNumber(ParseNumber(e.grid.cell(qtyCol, 1)) + 1));
        w->GridFrame->saveButton->click();
        if (!w->ReceiptChanged)
            BenchFail(QStringLiteral("保存修改"), QStringLiteral("the change was not saved"));
        w.reset();
        QApplication::processEvents();
    });
}
BENCHMARK(BM_EditWindowMemory)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QuietPlatformNotes();
    BenchProgram program(argc, argv, BenchProgram::Screens);
    if (!program.openScaleDatabase())
        return 1;
    QuietServices quiet;
    LoadAccountSettings(g_db->db());
    SetOperatorDefaultPrint(false);   // no preview after the click's save
    EntryGridRowCount = kLines + 1;
    g_pool = LoadEntryPool(g_db->db(), kLines, 2);
    pickEditableReceipts();
    const int rc = program.run();
    g_floor.reset();
    return rc;
}
