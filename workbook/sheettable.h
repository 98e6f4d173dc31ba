#pragma once
// One worksheet read as a table: the first row of the used range gives the
// column names, every row below it (up to the last used row, empty rows
// included) is one record with one cell per column. Every cell of a merged
// range reads as its top-left cell.
#include <QList>
#include <QString>
#include <QStringList>

// What a cell holds.
enum class CellKind : quint8 {
    Empty,
    Number,                 // a number (a date is a number in a date format)
    Text,
    Bool,
    Error,                  // an error value ("#DIV/0!", "#N/A", ...), typed or a formula's result
    FormulaWithoutResult,   // a formula no spreadsheet program has computed: written by a
                            // script without a result, or kept in a workbook marked for
                            // recalculation when it is opened
};

// How a number cell's format shows its number.
enum class CellFormat : quint8 {
    General,   // the general number text
    Date,      // a date, a time of day or both: the number is a date serial
    Custom,    // digits, decimals and literals as its code says ("000123", "S0103", "12.50")
};

// One cell, typed as the workbook holds it.
struct SheetCell {
    CellKind kind = CellKind::Empty;
    CellFormat format = CellFormat::General;   // of a number
    double number = 0;   // Number: the value (a date serial when format is Date); Bool: 1 or 0
    // What the cell shows: a Text cell's text; a number as its format shows it
    // ("123", "000123", "2019-05-01", "2019-05-01 08:30:00", "12:00:05"); "True" or
    // "False"; an Error cell's error value; a formula without a result: the
    // formula ("=B2*C2", "=" alone when the file's formula cannot be shown).
    QString text;

    bool isEmpty() const { return kind == CellKind::Empty; }
    static SheetCell ofText(const QString& text)
    {
        return text.isEmpty() ? SheetCell() : SheetCell{CellKind::Text, CellFormat::General, 0, text};
    }
};

// A row of text cells (a table made without a workbook).
QList<SheetCell> TextCells(const QStringList& texts);

// A merged range, 0-based and inclusive.
struct CellRange {
    int top = 0, left = 0, bottom = 0, right = 0;
};

struct SheetTable {
    QStringList columns;             // unique names, in sheet order
    QList<QList<SheetCell>> rows;    // each holds columns.size() cells
    int headerRow = 0;               // the sheet's own 0-based row number of the header row

    int columnIndex(const QString& name) const { return columns.indexOf(name); }
    // The sheet's own 1-based number of rows[i], as a spreadsheet program shows it.
    int sheetRowNumber(int i) const { return headerRow + 2 + i; }
    // rows[row][col]; an empty cell outside the table (col -1: an unmapped column).
    const SheetCell& cell(int row, int col) const;
    // What the cells of a row show (tests and messages).
    QStringList rowTexts(int row) const;
};

// The upper bounds a workbook must stay within; anything beyond is refused,
// so that a hostile workbook cannot take unbounded memory or time.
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

// A cell with its place in the sheet (0-based).
struct PlacedCell {
    int row;
    int col;
    SheetCell cell;
};

// Builds the table from the cells of a sheet (any order; empty cells are
// ignored) and its merged ranges. The used range is what the cells that hold
// anything span; a merged range's top-left cell is copied into each of its
// other cells within it. Empty header cells become "F" + their position,
// repeated names get a number appended. False when the used range, or the
// cells the merged ranges fill, are more than the limits allow.
bool BuildSheetTable(const QList<PlacedCell>& cells, const QList<CellRange>& merges, const WorkbookLimits& limits,
                     SheetTable* out);
