#pragma once
// Every write of a fee item (aa_goods). A new item: the fee-item dialog, the
// receipt save (an item named on a receipt line or in the one-item layout)
// and both imports. A stored one: the dialog's changed columns, the list's
// fixed-price and category commands, the deletion. The store takes the key and, where the path numbers new items,
// the next number of the fee-item numbering; it writes each text as its
// column holds it (core/storedtext.h). Each path writes the columns it sets
// in FeeItemRow; a column left unset is not written. Each item added, each
// change of an item and each deletion is announced (core/recordevents.h).
#include "core/changedcolumns.h"
#include "core/foundrecords.h"
#include "core/storecolumns.h"

#include <QString>

#include <optional>

class Database;

// The columns of a fee item a write sets (aa_goods; described once in the
// store, FeeItemStore::Columns()).
enum class FeeItemColumn {
    Key,        // goodsid
    Code,       // tablecode
    Name,
    NameCode,
    Category,   // goodstypeid
    Model,      // goodsmodal
    Unit,       // unit_name
    Price,
    Barcode,
    Fixed,      // fixflag: -1 fixed price, 0 not
};
using FeeItemChanges = ChangedColumns<FeeItemColumn>;

struct FeeItemRow {
    QString code;                         // tablecode: trimmed by Insert, as it stands for EnsureByCode
    QString name;
    std::optional<QString> nameCode;      // unset: made from the name
    std::optional<qint64> categoryId;     // goodstypeid
    std::optional<QString> model;         // goodsmodal
    std::optional<QString> unit;          // unit_name
    double price = 0;
    std::optional<QString> barcode;
    std::optional<bool> fixed;            // fixflag: -1 fixed price, 0 not
};

namespace FeeItemStore {
// The description of aa_goods: each field's column, caption, rule and the
// FeeItemRow member an insert reads.
const StoreColumnsOf<FeeItemColumn, FeeItemRow>& Columns();
// How many fee items carry this code, or one that looks the same
// (core/foundrecords.h; at most ten counted). Throws DbError.
int CountCode(Database& db, const QString& code);
// Those items: the code as stored, with the item's name. Throws DbError.
QList<FoundRecord> FindCode(Database& db, const QString& code);
// Inserts the item, an empty code taking the next number; returns the key,
// *written (when given) the code written. Runs inside the caller's
// transaction; throws DbError.
int Insert(Database& db, const FeeItemRow& row, QString* written = nullptr);
// The code of the first item (by key) of this name; unset when none has it.
// Throws DbError.
std::optional<QString> CodeOfName(Database& db, const QString& name);
// The code of the first item of row.name, or of a new item inserted with the
// next number when none has the name. Throws DbError.
QString EnsureByName(Database& db, const FeeItemRow& row);
// Inserts the item under its code as it stands (an empty one too) unless an
// item has that code. Throws DbError.
void EnsureByCode(Database& db, const FeeItemRow& row);

// Writes the changed columns of the item (the dialog's save). Runs in the
// caller's transaction; throws DbError.
void Update(Database& db, int feeItemId, const FeeItemChanges& set);
// fixflag (-1 fixed price, 0 not). Throws DbError.
void SetFixed(Database& db, int feeItemId, bool fixed);
// goodstypeid (0: none). Throws DbError.
void SetCategory(Database& db, int feeItemId, qint64 categoryId);
// Deletes the item. Throws DbError.
void Delete(Database& db, int feeItemId);
}   // namespace FeeItemStore
