#pragma once
// The receipt lines list and the receipt totals below their screens: the
// filter condition (lines under the alias a, their receipts under b), the
// line rows with their totals row, and the six grouped totals.
#include "core/listrows.h"
#include "core/sqlcondition.h"
#include "receipts/querycolumns.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class Database;

namespace ReceiptLines {

using Filter = TextFilter;

// The filter panel (its panels tick no line remark). The totals window has no 联系人 filter.
struct Filters : ReceiptFieldFilters, LineFieldFilters {
    bool dateTicked = true;
    QDate from, to;
};

// The condition a window opens with: receipts dated from..to (a date an
// earlier version stored without zero padding read as the date it is).
SqlCondition DateCondition(Database& db, const QDate& from, const QDate& to);
// The pieces of the ticked filters, each starting " and "; empty when none is
// ticked. A text filter finds its text in a stored text and in its visible form.
SqlCondition BuildCondition(Database& db, const Filters& filters, bool withContact = true);

// What a load gives: the rows read (each its visible cells), the totals row
// (to be appended when there are rows) and, on a database error, the error
// text (the rows read until then are kept). The rows go into a list as they are.
struct Result {
    ListRows rows;
    QStringList totals;
    bool ok = true;
    QString error;
    bool hasTotals() const { return !rows.isEmpty(); }
};

// ---- the lines list
QList<SearchColumn> LineColumns();    // the 22 columns
inline constexpr int kQtyColumn = 18;
inline constexpr int kAmtColumn = 20;
Result LoadLines(Database& db, const SqlCondition& condition);

// ---- the totals
enum Grouping { Items = 0, Students, Classes, Supervisors, Accountants, Receivers };
inline constexpr int kGroupingCount = 6;
QStringList GroupingNames();        // 项目汇总 ... 收款人汇总
QList<SearchColumn> TotalsColumns(int grouping);
// The grouped statement with the condition's text spliced after "where 1=1 ".
QString TotalsStatement(int grouping, const QString& conditionText);
Result LoadTotals(Database& db, int grouping, const SqlCondition& condition);

}  // namespace ReceiptLines
