/*
 * Reads and writes the fee items of table aa_goods. Columns() maps each FeeItemColumn to its
 * column, caption and text rule, and the insert, update and delete functions write through that
 * map. Each write announces its record on the connection, which passes it on at once or when the
 * transaction commits. Every path that adds a row takes a key from NextTableKey, so it must run
 * inside a transaction of the caller.
 */
#include "core/feeitemstore.h"

#include "core/database.h"
#include "core/foundrecords.h"
#include "core/numbering.h"
#include "core/pinyin.h"
#include "core/storecolumns.h"
#include "core/storedtext.h"

namespace FeeItemStore {

const StoreColumnsOf<FeeItemColumn, FeeItemRow>& Columns()
{
    using C = FeeItemColumn;
    using R = FeeItemRow;
    constexpr auto single = FieldShape::SingleValue;
    constexpr auto free = FieldShape::FreeText;
    // An item's texts also come from the receipt lines that named it (an
    // item a receipt's save creates).
    static const StoreColumnsOf<FeeItemColumn, FeeItemRow> described(
        "aa_goods",
        {{C::Key, {.column = "goodsid"}},
         {C::Code, {.column = "tablecode", .caption = "编号", .shape = single, .kind = FieldKind::Code, .from = {"ss_saledetail.tablecode"}}},
         {C::Name, {.column = "name", .caption = "名称", .shape = single, .from = {"ss_saledetail.name"}}, &R::name},
         {C::NameCode, {.column = "namecode", .caption = "助记码", .shape = single}, &R::nameCode},
         {C::Category, {.column = "goodstypeid", .caption = "类别"}, &R::categoryId},
         {C::Model, {.column = "goodsmodal", .caption = "规格", .shape = free, .from = {"ss_saledetail.goodsmodal"}}, &R::model},
         {C::Unit,
          {.column = "unit_name", .caption = "单位", .shape = single, .from = {"aa_unit.name", "ss_saledetail.unit_name"}},
          &R::unit},
         {C::Price, {.column = "price", .caption = "单价", .kind = FieldKind::Number}, &R::price},
         {C::Barcode, {.column = "barcode", .caption = "条码", .shape = single}, &R::barcode},
         {C::Fixed, {.column = "fixflag", .caption = "固定"}, &R::fixed}});
    // Built once on the first call and shared by every later call.
    return described;
}

namespace {
// Shared by Insert, EnsureByName and EnsureByCode. numberEmptyCode picks between numbering the
// code and taking it as given. written receives the stored code, when the caller asks for it.
int insert(Database& db, const FeeItemRow& row, bool numberEmptyCode, QString* written)
{
    using C = FeeItemColumn;
    FeeItemChanges values = Columns().rowValues(row);
    // A row that carries no name code gets one derived from its name.
    if (!row.nameCode)
        values.value(C::NameCode, DerivedNameCode(row.name));
    // A numbered path takes a code as typed, trimmed; a line's code is taken as it stands.
    const QString itemCode = numberEmptyCode ? TypedOrNextNumber(db, row.code, NumberingRule::FeeItems) : row.code;
    values.value(C::Code, itemCode);
    // Needs the caller's open transaction. The key is taken before the row is written, so a failed
    // insert still leaves the counter raised unless the transaction rolls back.
    const int key = db.NextTableKey(QStringLiteral("aa_goods"));
    values.value(C::Key, key);
    Columns().insert(db, values);
    // Told to listeners at once outside a transaction, else only when the caller's transaction
    // commits.
    db.announce(RecordKind::FeeItem, RecordAction::Added, key);
    if (written)
        *written = itemCode;
    return key;
}
}   // namespace

// Counts the records FindCode returns, whatever kind of match FindLookAlikes makes.
int CountCode(Database& db, const QString& code) { return int(FindCode(db, code).size()); }

QList<FoundRecord> FindCode(Database& db, const QString& code)
{
    return FindLookAlikes(db, "aa_goods", "goodsid", "tablecode", "tablecode", "name", BoundText(code));
}

int Insert(Database& db, const FeeItemRow& row, QString* written) { return insert(db, row, true, written); }

std::optional<QString> CodeOfName(Database& db, const QString& name)
{
    // With several items of one name, the one with the lowest goodsid gives the code.
    const QVariant found =
        db.scalar(QStringLiteral("select tablecode from aa_goods where name=? order by goodsid limit 1"), {BoundText(name)});
    // scalar gives an invalid QVariant only when no row matched.
    if (!found.isValid())
        return std::nullopt;
    return found.toString();
}

QString EnsureByName(Database& db, const FeeItemRow& row)
{
    // An item already holding the name is reused, and nothing is written.
    if (const std::optional<QString> code = CodeOfName(db, row.name))
        return *code;
    FeeItemRow numbered = row;
    // The code is cleared so the numbered path gives the new item one under
    // NumberingRule::FeeItems, whatever code the row carried.
    numbered.code.clear();
    QString code;
    insert(db, numbered, true, &code);
    return code;
}

void EnsureByCode(Database& db, const FeeItemRow& row)
{
    // Inserts only when FindCode finds nothing, keeping the row's code exactly as it stands.
    if (CountCode(db, row.code) == 0)
        insert(db, row, false, nullptr);
}

void Update(Database& db, int feeItemId, const FeeItemChanges& set)
{
    Columns().update(db, set, FeeItemColumn::Key, feeItemId);
    // Announces only the members the change set, so listeners can tell which fields moved.
    db.announce(RecordKind::FeeItem, RecordAction::Changed, feeItemId, set.setMembers());
}

void SetFixed(Database& db, int feeItemId, bool fixed)
{
    FeeItemChanges set;
    // Stored as -1 for fixed and 0 for not.
    set.value(FeeItemColumn::Fixed, fixed ? -1 : 0);
    Update(db, feeItemId, set);
}

void SetCategory(Database& db, int feeItemId, qint64 categoryId)
{
    FeeItemChanges set;
    set.value(FeeItemColumn::Category, categoryId);
    Update(db, feeItemId, set);
}

void Delete(Database& db, int feeItemId)
{
    // The announcement follows even when no row had that key.
    db.exec(QStringLiteral("delete from aa_goods where goodsid=?"), {feeItemId});
    db.announce(RecordKind::FeeItem, RecordAction::Deleted, feeItemId);
}

}   // namespace FeeItemStore
