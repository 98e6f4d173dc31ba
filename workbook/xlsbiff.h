#pragma once
// What libfreexl leaves out of an .xls sheet: the cached results of formulas
// (numbers, texts, booleans, error values; the formula itself when a script
// wrote it without a result), boolean and error cells, and the text that a
// zero-padded number format shows of a number. Read from the workbook stream itself (the compound file's
// "Workbook" stream, BIFF8 records), as untrusted input: every offset and
// length is checked, chains are followed at most as far as the file has
// sectors, and anything amiss just gives no extra cells.
#include "workbook/sheettable.h"

#include <QByteArray>
#include <QList>

// The workbook stream ("Workbook", or "Book" in older files) of a compound
// file; empty when it is missing, cannot be followed or is larger than maxBytes.
QByteArray ReadXlsWorkbookStream(const QByteArray& file, qint64 maxBytes);

// Those cells of the sheet with that index (BOUNDSHEET order); empty when
// there are none or the file cannot be followed, and when a cell lies beyond
// the limits' rows or columns or there are more than their cells. A formula
// whose result is empty counts as one without a result unless a spreadsheet
// program has calculated the workbook (it names its engine in the file).
QList<SheetCell> ReadXlsExtraCells(const QByteArray& file, int sheetIndex, const WorkbookLimits& limits);
