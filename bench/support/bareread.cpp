/*
 * Gives a statement's cost as Qt delivers it, with every column of every row fetched and nothing
 * else done with the values.
 */
#include "bench/support/bareread.h"

#include "core/database.h"

#include <QSqlQuery>
#include <QSqlRecord>

int BareRead(Database& db, const QString& sql, const QVariantList& binds)
{
    Rows q = db.select(sql, binds);
    const int columns = q.record().count();
    int rows = 0;
    while (q.next()) {
        for (int i = 0; i < columns; ++i)
            benchmark::DoNotOptimize(q.value(i));
        ++rows;
    }
    return rows;
}

void TimeBareRead(benchmark::State& state, Database& db, const QString& sql, const QVariantList& binds)
{
    int rows = 0;
    for (auto _ : state)
        rows = BareRead(db, sql, binds);
    state.counters["rows"] = rows;
}
