// NextNumber and NextTableKey against the bare statements they run, on the
// scale database (--receipts=N, 100,000 by default). The ratio shows the cost of the rule reading,
// the prefix and the taken-code check around the one indexed read; the
// pattern scan ("like '%prefix%'") is the unindexed way for comparison.
// BM_CodesADay draws receipt numbers on a day that has N codes already
// (0001 … 9999, then 10000 …), on a day of its own after the scale data,
// storing each before the next is drawn;
// BM_FirstDrawPastWidth draws the first one after a change of a receipt
// (the serials found taken past 9999 are learnt again).
#include "bench/support/benchprogram.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/numbering.h"

#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {


Database& db() { return g_db->db(); }

void setRestart(bool restart)
{
    db().exec(QStringLiteral("update xt_billconfig set notype=? where billconfigid=4"), {restart ? -1 : 0});
}

QSqlQuery prepare(const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("ShareConn")));
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        BenchFail(sql, q.lastError().text());
    return q;
}

void firstValue(QSqlQuery& q, benchmark::State&)
{
    if (!q.exec())
        BenchFail(q.lastQuery(), q.lastError().text());
    if (q.next())
        benchmark::DoNotOptimize(q.value(0).toString());
    q.finish();
}

void BM_NextNumber_RestartPerDay(benchmark::State& state)
{
    setRestart(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(NextNumber(db(), NumberingRule::Receipts));
}
BENCHMARK(BM_NextNumber_RestartPerDay);

void BM_BareSql_RestartPerDay(benchmark::State& state)
{
    QSqlQuery q = prepare(QStringLiteral("select substr(billcode,13) from ss_sale where billcode>=? and billcode<? order by billcode desc"));
    q.bindValue(0, QStringLiteral("SK-20190430-"));
    q.bindValue(1, QStringLiteral("SK-20190430-") + QString::fromUcs4(U"\U0010FFFF"));
    for (auto _ : state)
        firstValue(q, state);
}
BENCHMARK(BM_BareSql_RestartPerDay);

void BM_PatternScan_RestartPerDay(benchmark::State& state)
{
    QSqlQuery q = prepare(QStringLiteral("select max(substr(billcode,13)) from ss_sale where billcode like '%SK-20190430-%'"));
    for (auto _ : state)
        firstValue(q, state);
}
BENCHMARK(BM_PatternScan_RestartPerDay);

void BM_NextNumber_RunOn(benchmark::State& state)
{
    setRestart(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(NextNumber(db(), NumberingRule::Receipts));
    setRestart(true);
}
BENCHMARK(BM_NextNumber_RunOn);

void BM_BareSql_RunOn(benchmark::State& state)
{
    QSqlQuery q = prepare(QStringLiteral("select substr(billcode,-4) from ss_sale where billcode is not null order by substr(billcode,-4) desc"));
    for (auto _ : state)
        firstValue(q, state);
}
BENCHMARK(BM_BareSql_RunOn);

void BM_MaxScan_RunOn(benchmark::State& state)
{
    QSqlQuery q = prepare(QStringLiteral("select max(substr(billcode||'',-4)) from ss_sale"));
    for (auto _ : state)
        firstValue(q, state);
}
BENCHMARK(BM_MaxScan_RunOn);

void BM_NextTableKey(benchmark::State& state)
{
    Transaction t(db());
    for (auto _ : state)
        benchmark::DoNotOptimize(db().NextTableKey(QStringLiteral("ss_sale")));
}
BENCHMARK(BM_NextTableKey);

void BM_BareSql_TableKey(benchmark::State& state)
{
    Transaction t(db());
    QSqlQuery sel = prepare(QStringLiteral("select ifnull(maxkey,0) from xt_tablekey where tablename=?"));
    QSqlQuery upd = prepare(QStringLiteral("update xt_tablekey set maxkey=ifnull(maxkey,0)+1 where tablename=?"));
    for (auto _ : state) {
        sel.bindValue(0, QStringLiteral("ss_sale"));
        firstValue(sel, state);
        upd.bindValue(0, QStringLiteral("ss_sale"));
        if (!upd.exec())
            BenchFail(upd.lastQuery(), upd.lastError().text());
    }
}
BENCHMARK(BM_BareSql_TableKey);

// The receipts of a day of their own with n codes (SK-yyyymmdd-0001 …), made
// for one benchmark and taken away after it, so that the other benchmarks
// read the scale data alone.
class CodesOfADay {
public:
    CodesOfADay(int n) : m_day(QDate(2019, 5, 1).addDays(n % 997))
    {
        m_before = Clock::now();
        Clock::setFixed(QDateTime(m_day, QTime(9, 0)));
        m_prefix = QStringLiteral("SK-") + m_day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("-");
        db().exec(QStringLiteral("with recursive s(n) as (select 1 union all select n+1 from s where n<?) "
                                 "insert into ss_sale(saleid,billcode,billdate) "
                                 "select (select max(saleid) from ss_sale)+n, "
                                 "?||case when n<10000 then substr('000'||n,-4) else n end,? from s"),
                  {n, m_prefix, DateText(m_day)});
    }
    ~CodesOfADay()
    {
        db().exec(QStringLiteral("delete from ss_sale where billcode>=? and billcode<?"),
                  {m_prefix, m_prefix + QString::fromUcs4(U"\U0010FFFF")});
        Clock::setFixed(m_before);
    }
    const QString& prefix() const { return m_prefix; }

private:
    QDate m_day;
    QDateTime m_before;
    QString m_prefix;
};

// Each receipt's number drawn and stored as an import does it, in one open
// transaction (rolled back at the end); only the drawing is timed.
void BM_CodesADay(benchmark::State& state)
{
    setRestart(true);
    const int n = int(state.range(0));
    CodesOfADay day(n);
    const QString expected = day.prefix() + (n < 9999 ? QStringLiteral("%1").arg(n + 1, 4, 10, QLatin1Char('0')) : QString::number(n + 1));
    if (NextNumber(db(), NumberingRule::Receipts) != expected)
        BenchFail(QStringLiteral("NextNumber"), QStringLiteral("expected %1").arg(expected));
    qint64 id = db().scalar(QStringLiteral("select max(saleid) from ss_sale")).toLongLong();
    const QString date = DateText(Clock::today());
    Transaction t(db());
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QString code = NextNumber(db(), NumberingRule::Receipts);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        db().exec(QStringLiteral("insert into ss_sale(saleid,billcode,billdate) values(?,?,?)"), {++id, code, date});
    }
}
BENCHMARK(BM_CodesADay)->Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same number drawn again and again with nothing stored between (a
// page reset without a save): past the width one short index read more.
void BM_CodesADayAgain(benchmark::State& state)
{
    setRestart(true);
    CodesOfADay day(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(NextNumber(db(), NumberingRule::Receipts));
}
BENCHMARK(BM_CodesADayAgain)->Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_FirstDrawPastWidth(benchmark::State& state)
{
    setRestart(true);
    CodesOfADay day(int(state.range(0)));
    const QString last = day.prefix() + QString::number(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        db().exec(QStringLiteral("update ss_sale set billdate=billdate where billcode=?"), {last});
        state.ResumeTiming();
        benchmark::DoNotOptimize(NextNumber(db(), NumberingRule::Receipts));
    }
}
BENCHMARK(BM_FirstDrawPastWidth)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    BenchProgram program(argc, argv, BenchProgram::Logic);
    if (!program.openScaleDatabase())
        return 1;
    return program.run();
}
