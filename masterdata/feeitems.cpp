/*
 * Builds the fee-item list from a select over aa_goods left-joined to its category table, and
 * carries out the dialog's and the list's writes through FeeItemStore. RowColumns looks each
 * column's position up once per query, and RowCells then turns every row into twelve cells;
 * LoadRows, ReadRow and ReadListedRow hand both to the shared readers of listrows.h. The condition
 * builders return an SqlCondition (text plus bound values), which LoadRows and ReadListedRow
 * splice into their where clause with the binds in placeholder order. Insert and Update check the
 * price with PriceRefusal before any write, and Update writes only the columns that changes finds
 * different; the batch writes each commit a transaction of their own.
 */
#include "masterdata/feeitems.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/feeitemstore.h"
#include "core/numtext.h"
#include "core/sqlcondition.h"
#include "core/visibletext.h"
#include "masterdata/listrows.h"
#include "masterdata/recordsave.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace FeeItems {

QString ListTable() { return QStringLiteral("aa_goods a left join aa_goodstype b on a.goodstypeid=b.goodstypeid"); }
QString ListFields() { return QStringLiteral("a.*,b.levelcode,b.name as by_goodstype"); }

RowColumns::RowColumns(const Rows& q)
{
    const QSqlRecord r = q.record();
    // Each column found by its field's name in the store's description (the
    // category's name is the list's own).
    auto at = [&r](FeeItemColumn c) { return r.indexOf(QLatin1String(FeeItemStore::Columns().name(c))); };
    // indexOf gives -1 for a name the select lacks, and a value read at -1 is an invalid QVariant,
    // so that cell comes out empty rather than failing.
    code = at(FeeItemColumn::Code);
    name = at(FeeItemColumn::Name);
    nameCode = at(FeeItemColumn::NameCode);
    typeName = r.indexOf(QStringLiteral("by_goodstype"));
    modal = at(FeeItemColumn::Model);
    unit = at(FeeItemColumn::Unit);
    price = at(FeeItemColumn::Price);
    barcode = at(FeeItemColumn::Barcode);
    feeItemId = at(FeeItemColumn::Key);
    typeId = at(FeeItemColumn::Category);
    fixFlag = at(FeeItemColumn::Fixed);
}

QStringList RowCells(const Rows& q, const RowColumns& c)
{
    // The price is kept as a QVariant so a null price gives an empty cell; any other goes through
    // FormatNumber.
    const QVariant price = q.value(c.price);
    const QString code = q.value(c.code).toString();
    // Eight visible cells (kVisibleColumns) come first, then the four hidden ones at the Hidden
    // offsets: key, the code again, the category id (a null category reads as 0, so "0") and the
    // fixed flag (any nonzero stored value becomes "-1").
    return {code,
            q.value(c.name).toString(),
            q.value(c.nameCode).toString(),
            q.value(c.typeName).toString(),
            q.value(c.modal).toString(),
            q.value(c.unit).toString(),
            price.isNull() ? QString() : FormatNumber(price.toDouble()),
            q.value(c.barcode).toString(),
            q.value(c.feeItemId).toString(),
            code,
            QString::number(q.value(c.typeId).toInt()),
            q.value(c.fixFlag).toInt() != 0 ? QStringLiteral("-1") : QStringLiteral("0")};
}

bool LoadRows(Database& db, const SqlCondition& condition, ListRows* rows)
{
    // An empty condition becomes 1=1 so the where clause stays valid, and rows are always ordered
    // by tablecode.
    const QString sql = QStringLiteral("select ") + ListFields() + QStringLiteral(" from ") + ListTable()
        + QStringLiteral(" where ") + (condition.isEmpty() ? QStringLiteral("1=1") : condition.text)
        + QStringLiteral(" order by a.tablecode asc");
    // On a failed select ReadListRows leaves rows as they were and returns false.
    return ReadListRows(db, sql, condition.binds, RowCells, rows);
}

bool ReadRow(Database& db, const QString& feeItemId, QStringList* cells)
{
    bool ok = false;
    // A key that is not an integer (for example "" or "12a") returns false without running a
    // query.
    const int id = feeItemId.toInt(&ok);
    if (!ok)
        return false;
    return ReadOneRow(db, QStringLiteral("select ") + ListFields() + QStringLiteral(" from ") + ListTable() + QStringLiteral(" where a.goodsid=?"),
                      {id}, RowCells, cells);
}

RowRead ReadListedRow(Database& db, const SqlCondition& condition, int feeItemId, QStringList* cells)
{
    // The condition is parenthesised before "and a.goodsid=?" so an "or" inside it cannot widen
    // the match beyond the one item.
    const QString sql = QStringLiteral("select ") + ListFields() + QStringLiteral(" from ") + ListTable()
        + QStringLiteral(" where (") + (condition.isEmpty() ? QStringLiteral("1=1") : condition.text)
        + QStringLiteral(") and a.goodsid=?");
    // The leading :: calls the global template from listrows.h rather than this function; the key
    // is appended after the condition's binds because its placeholder comes last in the text.
    return ::ReadListedRow(db, sql, condition.binds + QVariantList{feeItemId}, RowCells, cells);
}

namespace {

SqlCondition underCategory(const char* column, const QString& levelCode)
{
    SqlCondition c;
    // The level code is bound as a starts-with pattern on the given column, so a node matches its
    // own category and the ones below it.
    c.add(QStringLiteral("%1 like ?").arg(QLatin1String(column)), {StartsWithPattern(levelCode)});
    return c;
}
}   // namespace

SqlCondition AllItems() { return SqlCondition{QStringLiteral("1=1"), {}}; }

SqlCondition CategoryCondition(bool root, const QString& levelCode)
{
    // The root ignores levelCode and lists every item with a positive key, including items with no
    // category, which the left join keeps with a null levelcode.
    if (root)
        return SqlCondition{QStringLiteral("a.goodsid>0"), {}};
    return underCategory("b.levelcode", levelCode);
}

bool QueryCondition(Database& db, SearchField field, const QString& keyword, const QString& levelCode, SqlCondition* condition)
{
    // The keyword pattern is built once and reused for every column the chosen field searches.
    const QString k = ContainsPattern(keyword);
    SqlCondition c;
    // "a.column like ?" that finds the keyword anywhere in the column, in a
    // stored text's visible form too.
    auto contains = [&](const char* column) { return VisibleLike(db, "aa_goods", column, k, "a"); };
    // The columns joined by "or", in parentheses.
    auto any = [&](std::initializer_list<const char*> columns) {
        // The parentheses keep an "or" group together, so a following " and " category filter
        // applies to the whole group.
        c.add(QStringLiteral("("));
        bool first = true;
        for (const char* column : columns) {
            // A separator goes before every column but the first: {"name", "namecode"} gives
            // "(name like ? or namecode like ?)".
            if (!first)
                c.add(QStringLiteral(" or "));
            first = false;
            c.add(contains(column));
        }
        c.add(QStringLiteral(")"));
    };
    // An empty keyword matches everything for any field, ShowAll included, so ShowAll without a
    // keyword returns true.
    if (keyword.isEmpty()) {
        c.add(QStringLiteral("1=1"));
    } else {
        switch (field) {
        case SearchField::Code: c.add(contains("tablecode")); break;
        case SearchField::Name: any({"name", "namecode"}); break;
        case SearchField::Model: c.add(contains("goodsmodal")); break;
        case SearchField::Unit: c.add(contains("unit_name")); break;
        case SearchField::Barcode: c.add(contains("barcode")); break;
        case SearchField::Anything: any({"tablecode", "name", "namecode", "unit_name", "barcode"}); break;
        // ShowAll with a keyword returns false and leaves *condition untouched.
        case SearchField::ShowAll: return false;
        }
    }
    // The category filter is added after the keyword part, so it narrows whichever field was
    // searched.
    if (!levelCode.isEmpty())
        c.add(QStringLiteral(" and ")).add(underCategory("b.levelcode", levelCode));
    *condition = c;
    return true;
}

SqlCondition ShowAllCondition(const QString& levelCode)
{
    if (levelCode.isEmpty())
        return AllItems();
    return underCategory("b.levelcode", levelCode);
}

bool PriceInvalid(const QString& typed)
{
    bool ok = false;
    const double v = ParseNumber(typed, &ok);
    // "abc" and "-3" are invalid; "0" and "12.50" are not.
    return !ok || v < 0;
}

QString PriceRefusal(const QString& typed)
{
    // Empty when the typed text has few enough digits; otherwise the refusal names the price
    // column's caption.
    return TooManyDigits(typed) ? TooManyDigitsRefusal(FeeItemStore::Columns().caption(FeeItemColumn::Price)) : QString();
}

QString PriceText(const QString& typed)
{
    // For example "-3" and "abc" both become "0", while "12.50" becomes FormatNumber's text of
    // 12.5.
    if (PriceInvalid(typed))
        return QStringLiteral("0");
    return FormatNumber(ParseNumber(typed));
}

int CountCode(Database& db, const QString& code) { return FeeItemStore::CountCode(db, code); }

QString DuplicateCode(Database& db, const QString& code, int self)
{
    // self is passed through so that the item being changed is not refused for a look-alike of its
    // own code.
    return DuplicateRefusal(
        FeeItemStore::FindCode(db, code), code, FeeItemStore::Columns().duplicateRefusal(FeeItemColumn::Code),
        [](const FoundRecord& r) { return QStringLiteral("项目 %1（编号 %2）").arg(r.name, r.code); }, self);
}

int Insert(Database& db, const Item& item, QString* codeWritten, QString* cause)
{
    // The refusal is checked before anything else, so a price that cannot be stored writes nothing
    // and returns 0.
    if (const QString refusal = PriceRefusal(item.price); !refusal.isEmpty()) {
        if (cause)
            *cause = refusal;
        return 0;
    }
    FeeItemRow row;
    row.code = item.code;
    row.name = item.name;
    row.nameCode = item.nameCode;
    row.categoryId = item.typeId;
    row.model = item.modal;
    row.unit = item.unit;
    // Going through PriceText stores an invalid or negative price as 0.
    row.price = ParseNumber(PriceText(item.price));
    row.barcode = item.barcode;
    row.fixed = item.fixed;
    try {
        return InsertRecord(db, [&](QString* written) { return FeeItemStore::Insert(db, row, written); }, codeWritten);
    } catch (const DbError& e) {
        LogCaughtError(e);
        if (cause)
            *cause = DbFailureCause(e);
        return 0;
    }
}

namespace {
// The dialog's texts and the columns they are saved to.
constexpr std::pair<FeeItemColumn, QString Item::*> kTexts[] = {
    {FeeItemColumn::Code, &Item::code},   {FeeItemColumn::Name, &Item::name}, {FeeItemColumn::NameCode, &Item::nameCode},
    {FeeItemColumn::Model, &Item::modal}, {FeeItemColumn::Unit, &Item::unit}, {FeeItemColumn::Barcode, &Item::barcode}};

// The changed columns and their values.
FeeItemChanges changes(const Item& loaded, const Item& now)
{
    using C = FeeItemColumn;
    FeeItemChanges set;
    // Each text is compared exactly, so a change of letter case alone counts as a change.
    for (const auto& [column, member] : kTexts)
        if (now.*member != loaded.*member)
            set.value(column, now.*member);
    if (now.typeId != loaded.typeId)
        set.value(C::Category, now.typeId);
    // Prices are compared as numbers after PriceText, so "12.50" against "12.5" is no change, and
    // neither is "abc" against "0".
    if (ParseNumber(PriceText(now.price)) != ParseNumber(PriceText(loaded.price)))
        set.value(C::Price, ParseNumber(PriceText(now.price)));
    if (now.fixed != loaded.fixed)
        set.value(C::Fixed, now.fixed ? -1 : 0);
    return set;
}
}   // namespace

bool Changed(const Item& loaded, const Item& now) { return !changes(loaded, now).isEmpty(); }

bool Update(Database& db, int feeItemId, const Item& loaded, const Item& now, QString* cause)
{
    if (const QString refusal = PriceRefusal(now.price); !refusal.isEmpty()) {
        if (cause)
            *cause = refusal;
        return false;
    }
    const FeeItemChanges set = changes(loaded, now);
    // When nothing changed, no transaction is opened and the update counts as a success.
    if (set.isEmpty())
        return true;
    return UpdateChanged(db, [&] { FeeItemStore::Update(db, feeItemId, set); }, cause);
}

void SetFixed(Database& db, int feeItemId, bool fixed)
{
    // A DbError from the store skips the commit and propagates to the batch caller.
    Transaction t(db);
    FeeItemStore::SetFixed(db, feeItemId, fixed);
    t.commit();
}

void SetCategory(Database& db, int feeItemId, int pickedId)
{
    Transaction t(db);
    // A pickedId below 1, such as 0 for the root, stores 0, meaning no category.
    FeeItemStore::SetCategory(db, feeItemId, pickedId < 1 ? 0 : pickedId);
    t.commit();
}

void Delete(Database& db, int feeItemId)
{
    Transaction t(db);
    FeeItemStore::Delete(db, feeItemId);
    t.commit();
}

}   // namespace FeeItems
