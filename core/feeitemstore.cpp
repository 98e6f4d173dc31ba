#include "core/feeitemstore.h"

#include "core/changedcolumns.h"
#include "core/database.h"
#include "core/numbering.h"
#include "core/pinyin.h"
#include "core/rowinsert.h"
#include "core/storedtext.h"

namespace FeeItemStore {

namespace {
int insert(Database& db, const FeeItemRow& row, bool numberEmptyCode, QString* written)
{
    // The text columns with their rules, and each column's bit in the insert.
    enum Bit { Name, NameCode, Category, Model, Unit, Price, Barcode, Fixed, Code, Key };
    static const TextColumn name("aa_goods", "name"), nameCode("aa_goods", "namecode"), model("aa_goods", "goodsmodal"),
        unit("aa_goods", "unit_name"), barcode("aa_goods", "barcode"), code("aa_goods", "tablecode");
    RowInsert insert("aa_goods");
    insert.addText(Name, name, row.name);
    insert.addText(NameCode, nameCode, row.nameCode ? *row.nameCode : MakeNameCode(row.name));
    insert.addIfSet(Category, "goodstypeid", row.categoryId);
    insert.addText(Model, model, row.model);
    insert.addText(Unit, unit, row.unit);
    insert.add(Price, "price", row.price);
    insert.addText(Barcode, barcode, row.barcode);
    if (row.fixed)
        insert.add(Fixed, "fixflag", *row.fixed ? -1 : 0);
    // A numbered path takes a code as typed, trimmed; a line's code is taken as it stands.
    const QString itemCode = numberEmptyCode ? TypedOrNextNumber(db, row.code, NumberingRule::FeeItems) : row.code;
    insert.addText(Code, code, itemCode);
    const int key = insert.addNewKey(db, Key, "goodsid");
    insert.exec(db);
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

void Update(Database& db, int feeItemId, const ChangedColumns& set)
{
    UpdateChangedColumns(db, "aa_goods", set, "goodsid=?", {feeItemId});
}

void SetFixed(Database& db, int feeItemId, bool fixed)
{
    db.exec(QStringLiteral("update aa_goods set fixflag=? where goodsid=?"), {fixed ? -1 : 0, feeItemId});
}

void SetCategory(Database& db, int feeItemId, qint64 categoryId)
{
    db.exec(QStringLiteral("update aa_goods set goodstypeid=? where goodsid=?"), {categoryId, feeItemId});
}

void Delete(Database& db, int feeItemId) { db.exec(QStringLiteral("delete from aa_goods where goodsid=?"), {feeItemId}); }

}   // namespace FeeItemStore
