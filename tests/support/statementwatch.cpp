/*
 * Installs an SQLite profile trace on the connection for as long as the watch lives and removes it
 * on destruction. onTrace runs as each statement finishes and adds its counters to the public
 * fields. QueryPlan prepares EXPLAIN QUERY PLAN and collects the detail of each plan row.
 */
#include "tests/support/statementwatch.h"

#include "core/database.h"

#include <sqlite3.h>

StatementWatch::StatementWatch(Database& db) : m_handle(db.sqliteHandle())
{
    // SQLITE_TRACE_PROFILE fires once per finished statement, with this as the context onTrace
    // receives.
    sqlite3_trace_v2(static_cast<sqlite3*>(m_handle), SQLITE_TRACE_PROFILE, &StatementWatch::onTrace, this);
}

StatementWatch::~StatementWatch() { sqlite3_trace_v2(static_cast<sqlite3*>(m_handle), 0, nullptr, nullptr); }

int StatementWatch::onTrace(unsigned, void* ctx, void* p, void*)
{
    auto* self = static_cast<StatementWatch*>(ctx);
    auto* stmt = static_cast<sqlite3_stmt*>(p);
    // Reset flag 1 zeroes each counter after it is read, so a reused prepared statement starts its
    // next run from zero.
    self->maxScanSteps = qMax(self->maxScanSteps, sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1));
    self->sorts += sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_SORT, 1);
    ++self->statements;
    const QString sql = QString::fromUtf8(sqlite3_sql(stmt));
    if (!self->m_seen.contains(sql)) {
        self->m_seen.insert(sql);
        // m_seen keeps texts free of repeats while preserving the order in which statements first
        // ran.
        self->texts << sql;
    }
    return 0;
}

QString QueryPlan(Database& db, const QString& sql)
{
    auto* h = static_cast<sqlite3*>(db.sqliteHandle());
    sqlite3_stmt* s = nullptr;
    const QByteArray text = QByteArrayLiteral("EXPLAIN QUERY PLAN ") + sql.toUtf8();
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &s, nullptr) != SQLITE_OK)
        return QStringLiteral("(%1)").arg(QString::fromUtf8(sqlite3_errmsg(h)));
    QStringList lines;
    while (sqlite3_step(s) == SQLITE_ROW)
        lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)));
    sqlite3_finalize(s);
    return lines.join(QLatin1Char(';'));
}
