#pragma once
// The fee-item and student import: one sheet row per record, each written in
// a transaction of its own, with the units (fee items) and classes (students)
// they name created on the way. Categories are only looked up.
#include "import/importmapping.h"
#include "workbook/sheettable.h"

class Database;

// Runs one import of kind FeeItems or Students over the sheet and writes the
// day's error-log entry when a row failed. Never throws.
ImportRun ImportMasterDataWorker(Database& db, const SheetTable& sheet, const ImportMapping& mapping, ImportKind kind,
                                 const ImportProgress& progress = {});
