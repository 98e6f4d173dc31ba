#pragma once
// The column settings of the receipt-entry grid (g_config rows of the grid
// "单据录入明细"): captions, widths (-1 hides a column) and order. The dialog
// edits the texts; saving checks every row first and writes nothing unless all
// pass. Captions and names are bound, so any text (an apostrophe too) is stored
// as typed.
#include "core/storecolumns.h"

#include <QList>
#include <QString>

class Database;

inline constexpr const char* kEntryGridName = "单据录入明细";

// The columns of a grid column's row a write sets (g_config), described once
// (GridSettingColumns) with each field's caption and rule.
enum class GridSettingColumn { Key, GridName, DefaultCaption, Caption, Width, Order };
const StoreColumnsOf<GridSettingColumn>& GridSettingColumns();

struct GridColumnSetting {
    QString defaultCaption;   // 默认列名 (identifies the row)
    QString caption;          // 自定义列名
    QString width;            // 自定义列宽, as typed
    QString order;            // 自定义顺序, as typed
};

// The largest width and the largest order a row takes (a whole number of 32
// bits); a larger one is refused with this number named.
inline constexpr int kLargestGridNumber = 2147483647;
// The widest column, in pixels, a width typed may ask for: wider than any
// screen shows the entry grid (a width stored wider, left as it is, passes).
inline constexpr int kWidestGridColumn = 2000;

// The rows by position (colno, then recid). Throws DbError.
QList<GridColumnSetting> LoadGridColumns(Database& db);
// The value of a row a refusal points at.
enum class GridColumnField { Caption, Width, Order };
struct GridColumnRefusal {
    int row = -1;   // index into the rows; -1: no one value (a database error)
    GridColumnField field = GridColumnField::Caption;
};
// The message of the first row that breaks a rule, or empty when all pass;
// *refused (when given) receives the row and its value.
QString CheckGridColumns(Database& db, const QList<GridColumnSetting>& rows, GridColumnRefusal* refused = nullptr);
// Checks, then writes every row in one transaction. Returns empty on success,
// else the message to show (a rule's message, or "保存失败！" for a database error).
QString SaveGridColumns(Database& db, const QList<GridColumnSetting>& rows, GridColumnRefusal* refused = nullptr);
// Every column of every grid back to its default caption, width and position,
// at once. Throws DbError.
void RestoreGridDefaults(Database& db);
