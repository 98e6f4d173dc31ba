#pragma once
// Reading .xls sheets from the workbook stream itself (the compound file's
// "Workbook" stream, BIFF8 records), as untrusted input: every offset and
// length is checked, chains are followed at most as far as the file has
// sectors, and anything amiss gives nothing. Two readings: what libfreexl
// leaves out of a sheet (the cached results of formulas: numbers, texts,
// booleans, error values, the formula itself when a script wrote it without a
// result; boolean and error cells, merged ranges, and every number with its
// format, so that it reads as the sheet shows it), and the whole sheet, its
// texts as freexl reads them included, which spares freexl's reading of every
// cell of every sheet (it turns each date into its text a day at a time).
#include "workbook/sheettable.h"

#include <QByteArray>
#include <QList>
#include <functional>

// The workbook stream ("Workbook", or "Book" in older files) of a compound
// file; empty when it is missing, cannot be followed or is larger than maxBytes.
QByteArray ReadXlsWorkbookStream(const QByteArray& file, qint64 maxBytes);

// The cells and merged ranges of a sheet, read from the workbook stream.
struct XlsSheetExtras {
    QList<PlacedCell> cells;
    QList<CellRange> merges;
    bool isEmpty() const { return cells.isEmpty() && merges.isEmpty(); }
};

// The same, within the file's own bytes (no copy) when its sectors follow
// one another, as a file written in one go has them: valid as long as `file`.
QByteArray XlsWorkbookStreamIn(const QByteArray& file, qint64 maxBytes);

// Is the compound file an encrypted package (a workbook saved with a password
// to open it: streams "EncryptionInfo" and "EncryptedPackage")?
bool IsEncryptedPackage(const QByteArray& file);

// Those of the sheet with that index (BOUNDSHEET order): its number cells
// (each typed by its format), formula results, booleans, error values and
// merged ranges; nothing when the file cannot be followed, when a cell or
// range lies beyond the limits' rows or columns or there are more than their
// cells. A formula marked to be calculated when the file is opened (as scripts
// write them, with 0 as their result) counts as one without a result; so does
// one whose result is empty unless a spreadsheet program has calculated the
// workbook (it names its engine in the file).
XlsSheetExtras ReadXlsExtraCells(const QByteArray& file, int sheetIndex, const WorkbookLimits& limits);

// The whole sheet with that index from a BIFF8 workbook stream alone: its
// text cells (from the shared-string table, or in the cell) as freexl reads
// them, with all that ReadXlsExtraCells reads, each cell into `builder` as it
// is read, the merged ranges into `merges`. `rows` × `columns` is the size
// the sheet states (as freexl gives it). False when the stream holds anything
// this reader does not take whole as freexl would (not BIFF8, a shared-string
// table cut short, a text cut short or of another kind, a text that is no
// valid UTF-16, a cell outside the stated size or given twice, a cell or
// range beyond the limits): the sheet is then to be read through freexl, and
// what the builder holds is of no use. `passed`, when given, is told now and
// then the offset before which the stream is not read again.
bool ReadXlsSheet(const QByteArray& workbookStream, int sheetIndex, int rows, int columns, const WorkbookLimits& limits,
                  SheetTableBuilder* builder, QList<CellRange>* merges, const std::function<void(qint64)>& passed = {});
