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
    // scripts): the formula text ("=...", or "=" alone when the file's formula
    // cannot be shown), keyed by cellKey(row, col); their text is empty.
    QHash<qint64, QString> formulasWithoutResult;
    // Cells holding an error value ("#DIV/0!", "#N/A", ...), typed or a
    // formula's result: the error text, keyed like the formulas; their text is empty.
    QHash<qint64, QString> errorValues;
    // Number cells whose format pads with zeros ("000000", "\"XM\"0000"): the
    // text the spreadsheet shows ("000123"), keyed like the formulas; their
    // text is the number as every number reads ("123").
    QHash<qint64, QString> shownTexts;

    int columnIndex(const QString& name) const { return columns.indexOf(name); }
    // The sheet's own 1-based number of rows[i], as a spreadsheet program shows it.
    int sheetRowNumber(int i) const { return headerRow + 2 + i; }
    static qint64 cellKey(int row, int col) { return (qint64(row) << 24) | qint64(col); }
    // The formula of rows[row][col] when it has no result; empty otherwise.
    QString formulaWithoutResult(int row, int col) const { return formulasWithoutResult.value(cellKey(row, col)); }
    // The error value of rows[row][col]; empty when it holds none.
    QString errorValue(int row, int col) const { return errorValues.value(cellKey(row, col)); }
    // What a zero-padded format shows of rows[row][col]; empty for any other cell.
    QString shownText(int row, int col) const { return shownTexts.value(cellKey(row, col)); }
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
// result (formula set, text empty) or with an error value is part of the used
// range and is listed in formulasWithoutResult or errorValues; a shown text is
// listed in shownTexts. False when the used range has more cells than the
// limits allow.
struct SheetCell {
    int row;
    int col;
    QString text;
    QString formula = QString();   // "=..." for a formula cell without a result
    QString error = QString();     // the error value ("#DIV/0!") of a cell that holds one
    QString shown = QString();     // what a zero-padded number format shows of the number
};
bool BuildSheetTable(const QList<SheetCell>& cells, const WorkbookLimits& limits, SheetTable* out);
