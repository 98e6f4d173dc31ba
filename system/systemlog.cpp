/*
 * Builds the conditions and bound values for the system-log viewer and runs them on xt_log.
 * LogRangeFilter turns the chosen range into a condition on opdate. LogQueryFilter puts the
 * optional keyword condition in front of that range condition. LoadLogRows places the combined
 * condition after "where 1=1 and", reads the rows newest first, and DeleteLogRow removes one
 * entry.
 */
#include "system/systemlog.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/oplog.h"
#include "core/sqlcondition.h"

#include <QSqlQuery>

LogFilter LogRangeFilter(LogRange range, const QDate& today)
{
    // Time stamps are "yyyy-mm-dd hh:mm:ss" text: a day or a month is the
    // range of texts from its first day up to the end of its last.
    switch (range) {
    case LogRange::Today:
        return {QStringLiteral("opdate>=? and opdate<?"), {DateText(today), DayEndText(today)}};
    case LogRange::ThisMonth: {
        const QDate first(today.year(), today.month(), 1);
        // daysInMonth gives the last day of today's month, so a leap-year February ends on its
        // 29th.
        const QDate last(today.year(), today.month(), today.daysInMonth());
        return {QStringLiteral("opdate>=? and opdate<?"), {DateText(first), DayEndText(last)}};
    }
    case LogRange::All: break;
    }
    // All, and any value outside the enum, reach this condition, which needs no bound values.
    return {QStringLiteral("logid>0"), {}};
}

LogFilter LogQueryFilter(LogRange range, const QString& keyword, const QDate& today)
{
    LogFilter f;
    if (keyword.isEmpty()) {
        // A condition that always holds, so the range can always be appended after " and ".
        f.where = QStringLiteral("1=1");
    } else {
        const QString like = ContainsPattern(keyword);
        f.where = QStringLiteral("(billcode like ? or opdate like ? or opcontent like ? or opname like ?)");
        // Four copies because the condition has four placeholders, one for each searched column.
        f.binds = {like, like, like, like};
    }
    const LogFilter r = LogRangeFilter(range, today);
    f.where += QStringLiteral(" and ") + r.where;
    // Keyword values come before range values, matching the order of the placeholders in where.
    f.binds += r.binds;
    return f;
}

QList<LogRow> LoadLogRows(Database& db, const LogFilter& filter)
{
    QList<LogRow> rows;
    Rows q = db.select(QStringLiteral("select logid,opname,opdate,billcode,opcontent from xt_log where 1=1 and ")
                                + filter.where + QStringLiteral(" order by logid desc"),
                            filter.binds);
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toString()});
    return rows;
}

bool DeleteLogRow(Database& db, qint64 logId)
{
    // commit is reached only when the delete did not throw. A DbError from either call is logged
    // and turned into false.
    try {
        Transaction t(db);
        DeleteOpLogRow(db, logId);
        t.commit();
        return true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        return false;
    }
}
