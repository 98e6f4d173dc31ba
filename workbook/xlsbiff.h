#pragma once
// What libfreexl leaves out of an .xls sheet: the cached results of formulas
// (numbers, texts, booleans, error values; the formula itself when a script
// wrote it without a result), boolean and error cells, merged ranges, and
// every number with its format, so that it reads as the sheet shows it. Read from the workbook stream itself (the compound file's
// "Workbook" stream, BIFF8 records), as untrusted input: every offset and
// length is checked, chains are followed at most as far as the file has
// sectors, and anything amiss just gives no extra cells.
#include "workbook/sheettable.h"

#include <QByteArray>
#include <QList>

// The workbook stream ("Workbook", or "Book" in older files) of a compound
// file; empty when it is missing, cannot be followed or is larger than maxBytes.
QByteArray ReadXlsWorkbookStream(const QByteArray& file, qint64 maxBytes);

// The cells and merged ranges of a sheet, read from the workbook stream.
struct XlsSheetExtras {
    QList<PlacedCell> cells;
    QList<CellRange> merges;
    bool isEmpty() const { return cells.isEmpty() && merges.isEmpty(); }
};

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
