#include "core/feeitemstore.h"

#include "core/database.h"
#include "core/numbering.h"
#include "core/pinyin.h"
#include "core/storecolumns.h"
#include "core/storedtext.h"

namespace FeeItemStore {

namespace {
const StoreColumnsOf<FeeItemColumn>& columns()
{
    using C = FeeItemColumn;
    constexpr auto text = StoreColumns::Kind::Text;
    static const StoreColumnsOf<FeeItemColumn> described("aa_goods", {{C::Key, "goodsid"},
                                                     {C::Code, "tablecode", text},
                                                     {C::Name, "name", text},
                                                     {C::NameCode, "namecode", text},
                                                     {C::Category, "goodstypeid"},
                                                     {C::Model, "goodsmodal", text},
                                                     {C::Unit, "unit_name", text},
                                                     {C::Price, "price"},
                                                     {C::Barcode, "barcode", text},
                                                     {C::Fixed, "fixflag"}});
    return described;
}

int insert(Database& db, const FeeItemRow& row, bool numberEmptyCode, QString* written)
{
    using C = FeeItemColumn;
    FeeItemChanges values;
    values.value(C::Name, row.name);
    values.value(C::NameCode, row.nameCode ? *row.nameCode : DerivedNameCode(row.name));
    values.value(C::Category, row.categoryId);
    values.value(C::Model, row.model);
    values.value(C::Unit, row.unit);
    values.value(C::Price, row.price);
    values.value(C::Barcode, row.barcode);
    if (row.fixed)
        values.value(C::Fixed, *row.fixed ? -1 : 0);
    // A numbered path takes a code as typed, trimmed; a line's code is taken as it stands.
    const QString itemCode = numberEmptyCode ? TypedOrNextNumber(db, row.code, NumberingRule::FeeItems) : row.code;
    values.value(C::Code, itemCode);
    const int key = db.NextTableKey(QStringLiteral("aa_goods"));
    values.value(C::Key, key);
    columns().insert(db, values);
    if (written)
        *written = itemCode;
    return key;
}
}   // namespace

int CountCode(Database& db, const QString& code)
{
    return db.scalar(QStringLiteral("select count(goodsid) as iCnt from aa_goods where tablecode=?"), {BoundText(code)}).toInt();
}

int Insert(Database& db, const FeeItemRow& row, QString* written) { return insert(db, row, true, written); }

std::optional<QString> CodeOfName(Database& db, const QString& name)
{
    const QVariant found =
        db.scalar(QStringLiteral("select tablecode from aa_goods where name=? order by goodsid limit 1"), {BoundText(name)});
    if (!found.isValid())
        return std::nullopt;
    return found.toString();
}

QString EnsureByName(Database& db, const FeeItemRow& row)
{
    if (const std::optional<QString> code = CodeOfName(db, row.name))
        return *code;
    FeeItemRow numbered = row;
    numbered.code.clear();
    QString code;
    insert(db, numbered, true, &code);
    return code;
}

void EnsureByCode(Database& db, const FeeItemRow& row)
{
    if (CountCode(db, row.code) == 0)
        insert(db, row, false, nullptr);
}

void Update(Database& db, int feeItemId, const FeeItemChanges& set) { columns().update(db, set, FeeItemColumn::Key, feeItemId); }

void SetFixed(Database& db, int feeItemId, bool fixed)
{
    FeeItemChanges set;
    set.value(FeeItemColumn::Fixed, fixed ? -1 : 0);
    Update(db, feeItemId, set);
}

void SetCategory(Database& db, int feeItemId, qint64 categoryId)
{
    FeeItemChanges set;
    set.value(FeeItemColumn::Category, categoryId);
    Update(db, feeItemId, set);
}

void Delete(Database& db, int feeItemId) { db.exec(QStringLiteral("delete from aa_goods where goodsid=?"), {feeItemId}); }

}   // namespace FeeItemStore
