#pragma once
// What libfreexl leaves out of an .xls sheet: the cached results of formulas
// and boolean cells. Read from the workbook stream itself (the compound file's
// "Workbook" stream, BIFF8 records), as untrusted input: every offset and
// length is checked, chains are followed at most as far as the file has
// sectors, and anything amiss just gives no extra cells.
#include "workbook/sheettable.h"

#include <QByteArray>
#include <QList>

// The formula and boolean cells of the sheet with that index (BOUNDSHEET
// order); empty when there are none or the file cannot be followed.
QList<SheetCell> ReadXlsFormulaCells(const QByteArray& file, int sheetIndex, const WorkbookLimits& limits);
