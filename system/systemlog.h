#pragma once
// The queries of the system-log viewer over xt_log: a range (today, this
// month, everything) taken from the program's clock and an optional keyword
// looked for in the receipt number, the time, the event and the operator.
// The keyword is bound, so an apostrophe is just a character.
#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

class Database;

enum class LogRange { Today = 0, ThisMonth = 1, All = 2 };

struct LogFilter {
    QString where;          // condition after "where 1=1 and "
    QVariantList binds;
};

// The range alone (opening, a change of the range list).
LogFilter LogRangeFilter(LogRange range, const QDate& today);
// 查询: the keyword (empty: none) combined with the range.
LogFilter LogQueryFilter(LogRange range, const QString& keyword, const QDate& today);

struct LogRow {
    qint64 logId = 0;
    QString opName;         // 操作员
    QString opDate;         // 操作时间
    QString receiptNumber;       // 单据编号
    QString opContent;      // 事件
};

// The rows of the filter, newest logid first. Throws DbError.
QList<LogRow> LoadLogRows(Database& db, const LogFilter& filter);
// Deletes one entry in a transaction of its own; false when that failed.
bool DeleteLogRow(Database& db, qint64 logId);
