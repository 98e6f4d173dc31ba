// Saving a 10-line receipt on the scale database (--receipts=N, 100,000 by
// default; 10,000 students), against the bare statements the save runs
// (prepared once, bound, in one BEGIN IMMEDIATE ... COMMIT). Every receipt
// goes to the next student of the generated pool (the save to the first
// half, the bare statements to the second), as at a real counter, so the
// check for a later receipt of the student reads what it reads there. The
// bare statements store numbers of the same shape as the save's (the day
// before, after its last number), so that both sides write the same index
// entries. Any failing statement ends the run.
//
// Preparing the screen (a fresh entry page, its lists, a number drawn, the
// student and the lines picked, and later dropping it) is not timed, and both
// sides do it before every receipt: on a loaded machine a commit's wait for
// the disk grows with the processor time the thread spent just before it, so
// a side that skipped it would wait less for the same write. BM_SaveAgainstBare
// times one save and one bare receipt in turn within each iteration and
// reports both (save_us, bare_us), so that the machine's drifting load falls
// on both alike. It also splits each side's time at its commit: the commit's
// write of the log and its wait for the disk (save_commit_us, bare_commit_us,
// from SQLite's commit hook to its log hook) and the pages it wrote
// (save_pages, bare_pages), so that a difference shows whether it lies in the
// statements or in the wait.
#include "bench/support/benchprogram.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/numbering.h"
#include "core/settings.h"
#include "receipts/receiptmodel.h"
#include "receipts/receiptsave.h"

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

QList<QSqlRecord> g_students;
QList<QSqlRecord> g_items;

// The next student of one half of the pool (0 the save's, 1 the bare statements').
const QSqlRecord& nextStudent(int half)
{
    static int next[2] = {0, 0};
    const int n = int(g_students.size() / 2);
    return g_students[half * n + (next[half]++ % n)];
}
const int kLines = 10;

Database& db() { return g_db->db(); }

QString text(const QSqlRecord& r, const char* f) { return r.value(QLatin1String(f)).toString(); }

// The entry page made ready for the student's receipt, as the operator makes it.
std::unique_ptr<ReceiptEntry> preparedEntry(const QSqlRecord& student)
{
    auto e = std::make_unique<ReceiptEntry>(db(), EntryLayout::Grid, CurrentAccountSettings);
    e->FillCombos();
    e->ResetOrLoadReceipt();
    e->header.studentName = text(student, "name");
    e->header.sex = text(student, "sex");
    e->header.className = text(student, "stuclass_name");
    e->header.phone = text(student, "phone");
    e->header.paymentMethod = QStringLiteral("现金");
    for (int r = 1; r <= kLines; ++r) {
        e->CurrentRow = r;
        e->ApplyFeeItemPick(g_items[r - 1]);
    }
    return e;
}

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

struct Bare {
    QSqlQuery q;
    explicit Bare(const QString& sql) : q(QSqlDatabase::database(QStringLiteral("ShareConn")))
    {
        if (!q.prepare(sql))
            BenchFail(sql, q.lastError().text());
    }
    QVariant run(const QVariantList& binds)
    {
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(i, binds[i]);
        if (!q.exec())
            BenchFail(q.lastQuery(), q.lastError().text());
        QVariant v;
        if (q.isSelect() && q.next())
            v = q.value(0);
        q.finish();
        return v;
    }
};

// The statements of the save, prepared once through Qt, for one receipt each run.
class BareSave {
public:
    BareSave()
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
    void run(const QSqlRecord& student)
    {
        const QString code = m_prefix + QStringLiteral("%1").arg(m_next++, m_width, 10, QLatin1Char('0'));
        const QString name = text(student, "name"), sex = text(student, "sex"), klass = text(student, "stuclass_name");
        begin.run({});
        codeTaken.run({code, 0});
        const int receiptId = keySel.run({QStringLiteral("ss_sale")}).toInt() + 1;
        keyUpd.run({QStringLiteral("ss_sale")});
        savepoint.run({});
        const int logId = keySel.run({QStringLiteral("xt_log")}).toInt() + 1;
        keyUpd.run({QStringLiteral("xt_log")});
        log.run({CurrentOperator().name, NowStamp(), QStringLiteral("【新增】单据"), code, receiptId, 1, logId});
        release.run({});
        studentCount.run({name, sex, klass});
        cls.run({klass});
        paymentMethod.run({QStringLiteral("现金")});
        receipt.run({receiptId, 0, today, code, CurrentOperator().name, name, sex, klass, text(student, "phone"), QStringLiteral("现金"), 1000.0,
                     QStringLiteral("壹仟元整"), "0", "0", "0", "0", "0", "1", "", "", "", ""});
        for (int i = 0; i < kLines; ++i) {
            const QSqlRecord& it = g_items[i];
            const int lineId = keySel.run({QStringLiteral("ss_saledetail")}).toInt() + 1;
            keyUpd.run({QStringLiteral("ss_saledetail")});
            line.run({receiptId, lineId, text(it, "tablecode"), text(it, "name"), text(it, "goodsmodal"), text(it, "unit_name"), 1.0,
                      it.value("price").toDouble(), it.value("price").toDouble(), QString(), "0", "0", "0", "0", "1", "", "", "", "", ""});
        }
        for (int i = 0; i < kLines; ++i) {
            feeItem.run({text(g_items[i], "tablecode")});
            unit.run({text(g_items[i], "unit_name")});
        }
        const int studentId = payRow.run({name, sex, klass}).toInt();
        later.run({name, sex, klass, tomorrow});
        payUpd.run({today, today, studentId});
        commit.run({});
    }

private:
    QString m_prefix;
    int m_width = 4;
    int m_next = 1;
    const QString today = DateText(Clock::today()), tomorrow = DateText(Clock::today().addDays(1));
    Bare begin{QStringLiteral("BEGIN IMMEDIATE")}, commit{QStringLiteral("COMMIT")};
    Bare savepoint{QStringLiteral("SAVEPOINT oplog")}, release{QStringLiteral("RELEASE oplog")};
    Bare codeTaken{QStringLiteral("select count(saleid) from ss_sale where billcode=? and saleid<>?")};
    Bare keySel{QStringLiteral("select maxkey from xt_tablekey where tablename=?")};
    Bare keyUpd{QStringLiteral("update xt_tablekey set maxkey=ifnull(maxkey,0)+1 where tablename=?")};
    Bare log{QStringLiteral("insert into xt_log(opname,opdate,opcontent,billcode,billid,logflag,logid)values(?,?,?,?,?,?,?)")};
    Bare studentCount{QStringLiteral("select count(companyid) from aa_company where name=? and ifnull(sex,'')=? and ifnull(stuclass_name,'')=? and useflag=0")};
    Bare cls{QStringLiteral("select count(stuclassid) from aa_stuclass where name=?")};
    Bare paymentMethod{QStringLiteral("select count(chargetypeid) from aa_chargetype where name=?")};
    Bare receipt{QStringLiteral("insert into ss_sale(saleid,billtype,billdate,billcode,opname,companyname,sex,stuclassname,phone,skfsname,"
                                "totalamt,cnamt,f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1)values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")};
    Bare line{QStringLiteral("insert into ss_saledetail(saleid,saledetailid,tablecode,name,goodsmodal,unit_name,qty,price,amt,remark,"
                             "f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1)values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")};
    Bare feeItem{QStringLiteral("select count(goodsid) from aa_goods where tablecode=?")};
    Bare unit{QStringLiteral("select count(unitid) from aa_unit where name=?")};
    Bare payRow{QStringLiteral("select companyid,cycledays,chargetype,nextdate,newdate from aa_company where name=? and ifnull(sex,'')=? "
                               "and ifnull(stuclass_name,'')=? and useflag=0 order by companyid limit 1")};
    Bare later{QStringLiteral("select count(1) from ss_sale where companyname=? and ifnull(sex,'')=? and ifnull(stuclassname,'')=? and billdate>=?")};
    Bare payUpd{QStringLiteral("update aa_company set newdate=?,nextdate=? where companyid=?")};
};

// One for the program, so that its numbers go on across the benchmarks'
// runs; dropped before the database closes.
std::unique_ptr<BareSave> g_bare;
BareSave& bareSave()
{
    if (!g_bare)
        g_bare = std::make_unique<BareSave>();
    return *g_bare;
}

void BM_BareSql(benchmark::State& state)
{
    BareSave& bare = bareSave();
    std::unique_ptr<ReceiptEntry> e;
    for (auto _ : state) {
        state.PauseTiming();
        e.reset();
        const QSqlRecord& student = nextStudent(1);
        e = preparedEntry(student);   // the same preparation as the save's, not used
        state.ResumeTiming();
        bare.run(student);
    }
    e.reset();
}
BENCHMARK(BM_BareSql)->Unit(benchmark::kMicrosecond);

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

// A save and a bare receipt in turn, each timed on its own; the iteration's
// time is their sum, save_us and bare_us each side's mean, ratio the median
// of the pairs' ratios (a checkpoint of the log falls on one side's commit
// now and then: the median leaves those pairs out).
void BM_SaveAgainstBare(benchmark::State& state)
{
    BareSave& bare = bareSave();
    double saved = 0, bared = 0, savedCommit = 0, baredCommit = 0, savedPages = 0, baredPages = 0;
    std::vector<double> ratios;
    std::unique_ptr<ReceiptEntry> e;
    CommitClock clock;
    double commitUs = 0;
    int pages = 0;
    for (auto _ : state) {
        e.reset();
        e = preparedEntry(nextStudent(0));
        clock.take(&commitUs, &pages);
        auto t = Clocked::now();
        save(*e);
        const double s = microseconds(t);
        clock.take(&commitUs, &pages);
        savedCommit += commitUs;
        savedPages += pages;
        e.reset();
        const QSqlRecord& student = nextStudent(1);
        e = preparedEntry(student);
        clock.take(&commitUs, &pages);
        t = Clocked::now();
        bare.run(student);
        const double b = microseconds(t);
        clock.take(&commitUs, &pages);
        baredCommit += commitUs;
        baredPages += pages;
        saved += s;
        bared += b;
        ratios.push_back(s / b);
        state.SetIterationTime((s + b) / 1e6);
    }
    e.reset();
    state.counters["save_us"] = benchmark::Counter(saved, benchmark::Counter::kAvgIterations);
    state.counters["bare_us"] = benchmark::Counter(bared, benchmark::Counter::kAvgIterations);
    state.counters["save_commit_us"] = benchmark::Counter(savedCommit, benchmark::Counter::kAvgIterations);
    state.counters["bare_commit_us"] = benchmark::Counter(baredCommit, benchmark::Counter::kAvgIterations);
    state.counters["save_pages"] = benchmark::Counter(savedPages, benchmark::Counter::kAvgIterations);
    state.counters["bare_pages"] = benchmark::Counter(baredPages, benchmark::Counter::kAvgIterations);
    if (!ratios.empty()) {
        std::nth_element(ratios.begin(), ratios.begin() + qsizetype(ratios.size() / 2), ratios.end());
        state.counters["ratio"] = ratios[ratios.size() / 2];
    }
}
BENCHMARK(BM_SaveAgainstBare)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    BenchProgram program(argc, argv, BenchProgram::Logic);
    if (!program.openScaleDatabase())
        return 1;
    LoadAccountSettings(g_db->db());
    EntryGridRowCount = kLines + 1;
    {
        QSqlQuery q = g_db->db().select(QStringLiteral("select * from aa_company where useflag=0 order by companyid"));
        while (q.next())
            g_students << q.record();
        QSqlQuery items = g_db->db().select(QStringLiteral("select * from aa_goods order by tablecode limit ?"), {kLines});
        while (items.next())
            g_items << items.record();
    }
    if (g_students.size() < 2 || g_items.size() < kLines) {
        std::fprintf(stderr, "generated data incomplete\n");
        return 1;
    }
    const int rc = program.run();
    g_bare.reset();
    return rc;
}
