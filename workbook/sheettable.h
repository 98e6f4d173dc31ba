#pragma once
// One worksheet read as a table: the first row of the used range gives the
// column names, every row below it (up to the last used row, empty rows
// included) is one record with one cell per column. A merged range reads as
// its top-left cell in its first column, on each of its rows.
#include <QList>
#include <QString>
#include <QStringList>

#include <climits>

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
    SheetCell() = default;
    SheetCell(CellKind kind, CellFormat format, double number, QString text)
        : kind(kind), format(format), number(number), text(std::move(text))
    {
    }

    CellKind kind = CellKind::Empty;
    CellFormat format = CellFormat::General;   // of a number
    // A number of a workbook whose date serials count from 1904-01-01 (not
    // 1899-12-30): what its serial means, in whatever format it stands.
    bool date1904 = false;
    double number = 0;   // Number: the value (a date serial when format is Date); Bool: 1 or 0
    // What the cell shows: a Text cell's text; a number as its format shows it
    // ("123", "000123", "2019-05-01", "2019-05-01 08:30:00", "12:00:05"); "TRUE" or
    // "FALSE"; an Error cell's error value; a formula without a result: the
    // formula ("=B2*C2", "=" alone when the file's formula cannot be shown).
    QString text;

    bool isEmpty() const { return kind == CellKind::Empty; }
    static SheetCell ofText(const QString& text)
    {
        return text.isEmpty() ? SheetCell() : SheetCell{CellKind::Text, CellFormat::General, 0, text};
    }
    // A boolean as a spreadsheet program shows it: "TRUE" or "FALSE".
    static SheetCell ofBool(bool truth)
    {
        return {CellKind::Bool, CellFormat::General, truth ? 1.0 : 0.0, truth ? QStringLiteral("TRUE") : QStringLiteral("FALSE")};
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
};

// The upper bounds a workbook must stay within; anything beyond is refused,
// so that a hostile workbook cannot take unbounded memory or time.
struct WorkbookLimits {
    qint64 maxFileBytes = 256LL * 1024 * 1024;    // the workbook file itself
    qint64 maxPartBytes = 64LL * 1024 * 1024;     // one unpacked part of an .xlsx read whole (workbook, styles)
    qint64 maxSheetBytes = 256LL * 1024 * 1024;   // an unpacked worksheet or shared-string part, read as it unpacks
    int maxZipEntries = 10000;
    int maxStrings = 2000000;                      // shared-string table entries
    qint64 maxStringChars = 64LL * 1024 * 1024;    // all shared strings together
    int maxColumns = 16384;                        // column XFD
    int maxRows = 1048576;
    qint64 maxCells = 4000000;                     // cells of the used range
};

// One of the limits above.
enum class WorkbookLimit : quint8 { None, FileBytes, PartBytes, SheetBytes, ZipEntries, Strings, StringChars, Columns, Rows, Cells };

// The limit a workbook exceeds and the file's figure for it; atLeast when
// reading stopped at the limit and the file holds that much or more.
struct LimitExceeded {
    WorkbookLimit limit = WorkbookLimit::None;
    qint64 figure = 0;
    bool atLeast = false;
};

// A cell with its place in the sheet (0-based).
struct PlacedCell {
    int row;
    int col;
    SheetCell cell;
};

// The box the cells that hold anything span, and the limit it exceeds.
struct UsedRange {
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    void add(int row, int col)
    {
        top = qMin(top, row);
        bottom = qMax(bottom, row);
        left = qMin(left, col);
        right = qMax(right, col);
    }
    bool isEmpty() const { return bottom < 0; }
    qint64 width() const { return isEmpty() ? 0 : qint64(right) - left + 1; }
    qint64 height() const { return isEmpty() ? 0 : qint64(bottom) - top + 1; }
    // The first limit of columns, rows and cells it is beyond; none when within them.
    LimitExceeded exceeds(const WorkbookLimits& limits) const;
};

// Gathers the cells of a sheet as they are read, each held once, row by row
// in the storage the table is made of, and makes the table of them. The
// used range is what the cells that hold anything span; a merged range's
// top-left cell reads in the range's first column on each of its rows, its
// other columns read empty. Empty header cells become "F" + their position,
// repeated names get a number appended.
class SheetTableBuilder {
public:
    explicit SheetTableBuilder(const WorkbookLimits& limits) : m_limits(limits) {}

    // A cell at its place in the sheet (0-based; an empty one is left out). A
    // cell given again for the same place replaces the one before. Past the
    // limits the cells are still counted into the used range, not kept, so
    // that a refusal names the range the sheet has.
    void place(int row, int col, SheetCell cell);
    // Does a cell given before hold that place?
    bool holds(int row, int col) const;
    // Room for the rows a sheet says it has (from its first), made at once.
    void expectRows(int rows);

    enum class Outcome { Built, TooLarge, GivenTwice };
    // The table of the cells and merged ranges: TooLarge, with the limit in
    // `exceeded`, when the used range, or the cells the merged ranges cover,
    // are more than the limits allow; GivenTwice when more cells were given
    // than the limits allow within a range that holds fewer (the same places
    // given again and again). The cells are handed over: the builder is empty after.
    Outcome build(const QList<CellRange>& merges, SheetTable* out, LimitExceeded* exceeded);

private:
    QList<SheetCell>* rowAt(int row);
    void drop();

    WorkbookLimits m_limits;
    // Rows m_top onwards, each holding its cells from m_first[i] on.
    QList<QList<SheetCell>> m_rows;
    QList<int> m_first;
    int m_top = 0;
    UsedRange m_used;        // of every cell that holds anything
    qint64 m_given = 0;      // cells given (the ones given again counted again)
    bool m_kept = true;      // false once the cells were too many to keep
};

// Builds the table from the cells of a sheet (any order; empty cells are
// ignored) and its merged ranges, as SheetTableBuilder does. False, with the
// limit in `exceeded`, when the used range, or the cells the merged ranges
// cover, are more than the limits allow.
bool BuildSheetTable(const QList<PlacedCell>& cells, const QList<CellRange>& merges, const WorkbookLimits& limits,
                     SheetTable* out, LimitExceeded* exceeded = nullptr);
