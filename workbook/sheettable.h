#pragma once
// One worksheet read as a table: the first row of the used range gives the
// column names, every row below it (up to the last used row, empty rows
// included) is one record with one text per column.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct SheetTable {
    QStringList columns;          // unique names, in sheet order
    QList<QStringList> rows;      // each holds columns.size() texts
    int headerRow = 0;            // the sheet's own 0-based row number of the header row
    // Formula cells the file keeps without a computed result (files written by
    // scripts): the formula text ("=..."), keyed by cellKey(row, col); their text is empty.
    QHash<qint64, QString> formulasWithoutResult;

    int columnIndex(const QString& name) const { return columns.indexOf(name); }
    // The sheet's own 1-based number of rows[i], as a spreadsheet program shows it.
    int sheetRowNumber(int i) const { return headerRow + 2 + i; }
    static qint64 cellKey(int row, int col) { return (qint64(row) << 24) | qint64(col); }
    // The formula of rows[row][col] when it has no result; empty otherwise.
    QString formulaWithoutResult(int row, int col) const { return formulasWithoutResult.value(cellKey(row, col)); }
};

// The upper bounds a workbook must stay within; anything beyond is refused as a
// damaged file, so that a hostile workbook cannot take unbounded memory or time.
struct WorkbookLimits {
    qint64 maxFileBytes = 256LL * 1024 * 1024;    // the workbook file itself
    qint64 maxPartBytes = 64LL * 1024 * 1024;     // one unpacked part of an .xlsx
    int maxZipEntries = 10000;
    int maxStrings = 1000000;                      // shared-string table entries
    qint64 maxStringChars = 32LL * 1024 * 1024;    // all shared strings together
    int maxColumns = 16384;                        // column XFD
    int maxRows = 1048576;
    qint64 maxCells = 2000000;                     // cells of the used range
};

// Builds the table from the used cells of a sheet: cells[i] = {row, col, text}
// (0-based, any order, empty texts ignored). Empty header cells become "F" + their
// position, repeated names get a number appended. A cell with a formula but no
// result (formula set, text empty) is part of the used range and is listed in
// formulasWithoutResult. False when the used range has more cells than the
// limits allow.
struct SheetCell {
    int row;
    int col;
    QString text;
    QString formula = QString();   // "=..." for a formula cell without a result
};
bool BuildSheetTable(const QList<SheetCell>& cells, const WorkbookLimits& limits, SheetTable* out);
