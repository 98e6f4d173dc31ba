// NextNumber and NextTableKey against the bare statements they run, on the
// scale database (--receipts=N, 100,000 by default). The ratio shows the cost of the rule reading,
// the prefix and the taken-code check around the one indexed read; the
// pattern scan ("like '%prefix%'") is the unindexed way for comparison.
#include "bench/support/benchprogram.h"
#include "core/database.h"
#include "core/numbering.h"

#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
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
    QSqlQuery q(db().conn());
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

}  // namespace

int main(int argc, char** argv)
{
    BenchProgram program(argc, argv, BenchProgram::Logic);
    if (!program.openScaleDatabase())
        return 1;
    return program.run();
}
