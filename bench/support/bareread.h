#pragma once
// The bare statement a window's benchmark is held against: run through Qt with
// every value of every row read, and nothing else.
#include <QString>
#include <QVariantList>
#include <benchmark/benchmark.h>

class Database;

// Runs the statement and touches every value of every row; the rows read.
int BareRead(Database& db, const QString& sql, const QVariantList& binds = {});

// The body of a benchmark of a bare statement: BareRead each iteration, the
// rows read in the counter "rows".
void TimeBareRead(benchmark::State& state, Database& db, const QString& sql, const QVariantList& binds = {});
