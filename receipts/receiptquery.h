#pragma once
// The receipt query window below its screen: the conditions of its range list
// and keyword search over "ss_sale a", the receipt rows with their hidden
// values, the lines of one receipt, and deleting receipts.
//
// Conditions here test the receipt table under the alias a (line subqueries
// use b); they are not interchangeable with those of the lines list or the
// totals, which put the lines under a and the receipts under b.
#include "core/kinds.h"
#include "core/recordevents.h"
#include "core/sqlcondition.h"
#include "receipts/querycolumns.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Database;
class ListRows;

namespace ReceiptQuery {

enum Range { Today = 0, ThisMonth = 1, AllReceipts = 2 };
QStringList RangeNames();          // 今日业务, 本月业务, 全部业务

// The entries of the field list, in order; the last is 显示全部.
QStringList FieldNames();
inline constexpr int kFieldCount = 18;
inline constexpr int kFirstField = 0;      // 按单据编号查询
inline constexpr int kAmountField = 12;    // 按总金额查询
inline constexpr int kShowAllField = 17;   // 显示全部

// The condition of a range on the given day (the program's today); a date an
// earlier version stored without zero padding is read as the date it is.
SqlCondition RangeCondition(Database& db, Range range, const QDate& today);

enum class Keyword { Query, NotNumber, Nothing };
// The condition of 查询: the chosen field's test of the keyword as typed
// (bound, never spliced; " 1=1" when it is empty) and then the range. A text
// field finds the keyword in a stored text and in its visible form.
// NotNumber: 按总金额查询 with a keyword that is no number; Nothing: 显示全部
// with a keyword. *out is set only for Query.
Keyword KeywordCondition(Database& db, int field, const QString& keyword, Range range, const QDate& today, SqlCondition* out);
QString AmountNotNumberMessage();   // "总金额应为数字，请重新输入！"

// Deleting, editing and the SMS commands are for administrators; the window
// asks RequireAdministrator (core/ui/administrator.h) when each one runs.

// ---- the receipt list
QList<SearchColumn> ReceiptColumns();   // the 18 visible columns
inline constexpr int kAmountColumn = 13;

inline constexpr int kHiddenCells = 3;     // receipt number, receipt id, receipt kind
// The image of a row: none, or printed (printqty > 0).
inline constexpr int kNotPrintedIcon = 0;
inline constexpr int kPrintedIcon = 1;

// Every receipt meeting the condition, newest first, added to *rows as it is
// read: one list row each, the 18 visible cells, then the hidden receipt
// number, receipt id and receipt kind, and its image. `started` runs once the
// statement has run, before the first row is added (a window drops its old
// rows there, so that it never holds two lists). False on a database error:
// before `started` nothing changed; after it, *rows holds the rows read.
bool LoadReceipts(Database& db, const SqlCondition& condition, ListRows* rows, const std::function<void()>& started = {});

// One receipt row as separate values.
struct ReceiptRow {
    QStringList cells;        // the 18 visible cells
    QString receiptNumber;         // hidden values, in this order
    int receiptId = 0;
    EntryLayout layout = EntryLayout::Grid;   // billtype
    bool printed = false;     // printqty > 0: the printed-state image
};
// One receipt again (after it was edited); false when it no longer exists.
bool ReadReceipt(Database& db, int receiptId, ReceiptRow* row);
// One receipt's list row (visible cells, then the hidden ones) through the
// list's query: its condition restricted to the receipt.
inline constexpr int kReceiptCells = 18;      // the visible cells of a row
inline constexpr int kPrintCountCell = 17;    // printqty, which picks the image
RowRead ReadListedReceipt(Database& db, const SqlCondition& condition, int receiptId, QStringList* cells);
// The receipt's print count (0 when it is gone).
int PrintCount(Database& db, int receiptId);

// ---- the lines pane
QList<SearchColumn> LineColumns();      // the 8 visible columns

struct LineRow {
    QStringList cells;        // the 8 visible cells
    int receiptId = 0;           // hidden values, in this order
    int receiptLineId = 0;
};
// The lines of one receipt in saledetailid order; false on a database error.
bool LoadLines(Database& db, int receiptId, QList<LineRow>* rows);

// ---- deleting
struct DeleteTarget {
    QString receiptNumber;
    int receiptId = 0;
};
// Deletes one receipt in a transaction of its own: the operator log
// "【删除】单据", the receipt, its lines. False (everything rolled back) on a
// database error. Its log and message rows stay in any case.
bool DeleteReceipt(Database& db, const QString& operatorName, const DeleteTarget& target);
QString DeleteFailedReason();   // "：删除失败！" after the receipt number

}  // namespace ReceiptQuery
