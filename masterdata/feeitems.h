#pragma once
// Fee items (aa_goods): the list rows, the list filters and the writes of the
// fee-item dialog, without widgets.
//
// A list row: caption tablecode; cells name, namecode, category name,
// goodsmodal, unit_name, price, barcode; then the hidden cells goodsid,
// tablecode, goodstypeid and fixflag ("-1" or "0").
#include "core/recordevents.h"
#include "core/sqlcondition.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Database;
class ListRows;
class Rows;

namespace FeeItems {
inline constexpr int kVisibleColumns = 8;
enum Hidden { HiddenFeeItemId = 0, HiddenCode = 1, HiddenTypeId = 2, HiddenFixFlag = 3 };

QString ListTable();    // "aa_goods a left join aa_goodstype b on a.goodstypeid=b.goodstypeid"
QString ListFields();   // "a.*,b.levelcode,b.name as by_goodstype"

// The 12 cells of one row of the list query (column positions looked up once per query).
struct RowColumns {
    explicit RowColumns(const Rows& q);
    int code, name, nameCode, typeName, modal, unit, price, barcode, feeItemId, typeId, fixFlag;
};
QStringList RowCells(const Rows& q, const RowColumns& c);
// All rows of the list query with the condition (an empty one: every row).
bool LoadRows(Database& db, const SqlCondition& condition, ListRows* rows);
// One item's row again (after a save); false when not found or on error.
bool ReadRow(Database& db, const QString& feeItemId, QStringList* cells);
// One item's row through the list's query: its condition (as LoadRows takes
// it) restricted to the item.
RowRead ReadListedRow(Database& db, const SqlCondition& condition, int feeItemId, QStringList* cells);

// The list conditions (on the list query's aliases a = aa_goods, b = aa_goodstype);
// what the operator typed is bound, with %, _ and \ matching themselves.
SqlCondition AllItems();
// The list condition of a category node: the root "全部" -> every item with a key,
// any other node its category and all categories below it.
SqlCondition CategoryCondition(bool root, const QString& levelCode);
// What 查询 searches: the choices of the query box (按编号查询 .. 显示全部).
enum class SearchField { Code, Name, Model, Unit, Barcode, Anything, ShowAll };
// The condition of 查询: the field chosen, the keyword as typed, the
// levelcode of the selected node (empty for none or the root). False when the
// query does nothing (显示全部 with a keyword). A stored text is found by its
// visible form too (core/visibletext.h VisibleLike); built when the query runs.
bool QueryCondition(Database& db, SearchField field, const QString& keyword, const QString& levelCode, SqlCondition* condition);
// The condition when 显示全部 is chosen.
SqlCondition ShowAllCondition(const QString& levelCode);

// The price as written: a text that is no number, or a negative number, is "0";
// otherwise the number's canonical text ("12.50" -> "12.5").
QString PriceText(const QString& typed);
// Does the typed price need replacing by "0" when its box is left?
bool PriceInvalid(const QString& typed);
// The refusal of a typed price that cannot be stored exactly (more than 15
// significant digits), naming the field 单价; empty when it can be stored.
QString PriceRefusal(const QString& typed);

// The values of one fee item as the dialog edits them.
struct Item {
    QString code;       // trimmed
    QString name;
    QString nameCode;
    int typeId = 0;
    QString modal;
    QString unit;
    QString price;      // as typed (a valid number)
    QString barcode;
    bool fixed = false;
};
// How many items carry this code (compared without regard to letter case),
// or one that looks the same.
int CountCode(Database& db, const QString& code);   // throws DbError
// The refusal "编号重复！" (naming a look-alike: DuplicateRefusal) of a code
// another item has; empty when none has it. self: the item changed.
QString DuplicateCode(Database& db, const QString& code, int self = 0);   // throws DbError
// Inserts an item in one transaction; an empty code takes the next code of the
// fee-item numbering rule. Returns the new key (0 on failure) and the code written;
// cause receives what the operator can do about a failure (DbFailureCause),
// or the PriceRefusal of a price that cannot be stored (nothing is written).
int Insert(Database& db, const Item& item, QString* codeWritten, QString* cause = nullptr);
// Does now differ from loaded in any field the dialog writes?
bool Changed(const Item& loaded, const Item& now);
// Writes the changed fields only (true also when nothing changed); a price
// that cannot be stored is refused as Insert refuses it.
bool Update(Database& db, int feeItemId, const Item& loaded, const Item& now, QString* cause = nullptr);
// The writes of the list's batch commands, each in a transaction of its own.
// Throw DbError (the batch lists the row with its cause).
void SetFixed(Database& db, int feeItemId, bool fixed);
void SetCategory(Database& db, int feeItemId, int pickedId);   // below 1 (the root): no category
void Delete(Database& db, int feeItemId);
// One of those writes, for a batch command of the list.
using RowWrite = std::function<void(Database& db, int feeItemId)>;
}   // namespace FeeItems
