#pragma once
// The column mapping of the import wizards and what every import run shares:
// the keys of each import kind, the automatic matching of sheet columns to
// keys, the run's result lines, the error-log entry and the result files.
#include "core/kinds.h"
#include "import/importcell.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class StoreColumns;

// A mapping key and the kind its column's cells are read as. A key naming a
// stored field takes the field's caption and kind from its store's
// description (core/storecolumns.h), and the run finds the field it fills
// by its member there.
struct ImportKey {
    QString key;       // "*" in front when required
    ColumnKind kind;
    const StoreColumns* table = nullptr;   // the description of the field the key fills; none for a count or an item column
    int member = -1;                       // the field's member in it
};
// The keys of a kind, in order.
const QList<ImportKey>& ImportKeys(ImportKind kind);
// The key of a kind spelt exactly so ("*" included); null for none.
const ImportKey* FindImportKey(ImportKind kind, const QString& key);
// The mapping keys of a kind, in order; a leading "*" marks a required key.
QStringList ImportMappingKeys(ImportKind kind);

struct ImportMappingRow {
    QString key;       // system field, "*" in front when required
    QString column;    // the sheet column chosen for it; empty when unmapped
};
using ImportMapping = QList<ImportMappingRow>;

// The keys of a kind with each one given the first column whose name equals
// the key, or equals it with "*" put in front; the others stay unmapped.
ImportMapping AutoMapColumns(ImportKind kind, const QStringList& columns);
// The first key marked required that has no column; empty when all have one.
QString FirstUnmappedRequiredKey(const ImportMapping& mapping);

// Called after every sheet row: rows handled so far and the sheet's row count.
using ImportProgress = std::function<void(int done, int total)>;

struct ImportRun {
    QStringList successLines;   // one per imported record
    QStringList errorLines;     // one per failed record
};

// The day's error-log entry of a run: every error line followed by the
// stamp "【yyyy-mm-dd hh:mm:ss】" (one time for all), joined by CR LF, no line
// end after the last. A text longer than one log entry holds is written as
// several entries, split between lines (each but the last ending in CR LF), so
// no entry is cut and no character is split. Nothing is written for no lines.
void WriteImportErrorLog(const QStringList& errorLines);
// The same into the entries given back (tests): the texts handed to the log.
QStringList ImportErrorLogEntries(const QStringList& errorLines, int maxEntryChars);

// "InDataSuccess.txt" / "InDataError.txt" in the program folder.
QString ImportSuccessFile();
QString ImportErrorFile();
// Writes the lines to a result file, replacing it: UTF-8 without a byte-order
// mark, every line ending in CR LF. False when the file cannot be written;
// *error then says so in Chinese, with the path.
bool WriteImportResultFile(const QString& path, const QStringList& lines, QString* error = nullptr);
