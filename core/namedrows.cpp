/*
 * Maps each SimpleKind to its name table and key column, then finds, inserts, updates and deletes
 * that table's rows. Each write is followed by an announcement under the RecordKind that
 * RecordKindOf pairs with the kind. Insert draws the next table key, writes the row through the
 * kind's column description, and announces that key. Ensure reuses FindName's matches and inserts
 * only when none turn up.
 */
#include "core/namedrows.h"

#include "core/database.h"
#include "core/foundrecords.h"
#include "core/pinyin.h"
#include "core/storecolumns.h"
#include "core/storedtext.h"

const SimpleTable& SimpleTableOf(SimpleKind kind)
{
    // Indexed by int(kind), so the rows must stay in the order SimpleKind declares its
    // enumerators. A new kind needs a row at its matching position.
    static const SimpleTable tables[] = {
        {SimpleKind::Unit, "aa_unit", "unitid"},
        {SimpleKind::Remark, "aa_remark", "remarkid"},
        {SimpleKind::StuClass, "aa_stuclass", "stuclassid"},
        {SimpleKind::Chargetype, "aa_chargetype", "chargetypeid"},
    };
    return tables[int(kind)];
}

RecordKind RecordKindOf(SimpleKind kind)
{
    switch (kind) {
    case SimpleKind::Unit: return RecordKind::Unit;
    case SimpleKind::Remark: return RecordKind::ReceiptRemark;
    case SimpleKind::StuClass: return RecordKind::StudentClass;
    case SimpleKind::Chargetype: return RecordKind::PaymentMethod;
    }
    // Reached only for a value outside the four enumerators, such as an int cast to SimpleKind.
    return RecordKind::Unit;
}

namespace NamedRows {

// The table and key names come from SimpleTableOf, never from input; every value is bound.

const StoreColumnsOf<NamedRowColumn>& Columns(SimpleKind kind)
{
    using C = NamedRowColumn;
    constexpr auto single = FieldShape::SingleValue;
    auto code = FieldEntry{.column = "namecode", .caption = "助记码", .shape = single};
    // Each name also comes from the records that name it: a unit from the
    // fee items and receipt lines, a remark from the receipts, a class from
    // the students and receipts, a payment method from the receipts. The
    // receipt remarks are remark texts, kept as written.
    static const StoreColumnsOf<NamedRowColumn> described[] = {
        {"aa_unit",
         {{C::Key, {.column = "unitid"}},
          {C::Name, {.column = "name", .caption = "单位", .shape = single, .from = {"aa_goods.unit_name", "ss_saledetail.unit_name"}}},
          {C::NameCode, code}}},
        {"aa_remark",
         {{C::Key, {.column = "remarkid"}},
          {C::Name,
           {.column = "name", .caption = "备注", .shape = FieldShape::FreeText, .from = {"ss_sale.remark", "ss_saledetail.remark"}}},
          {C::NameCode, code}}},
        {"aa_stuclass",
         {{C::Key, {.column = "stuclassid"}},
          {C::Name,
           {.column = "name", .caption = "班级", .shape = single, .from = {"aa_company.stuclass_name", "ss_sale.stuclassname"}}},
          {C::NameCode, code}}},
        {"aa_chargetype",
         {{C::Key, {.column = "chargetypeid"}},
          {C::Name, {.column = "name", .caption = "方式", .shape = single, .from = {"ss_sale.skfsname"}}},
          {C::NameCode, code}}},
    };
    // Also indexed by int(kind): the entries follow the enum's order, just as the tables in
    // SimpleTableOf do.
    return described[int(kind)];
}

// The count is the length of FindName's list, so it matches exactly what FindName returns for the
// same name.
int CountName(Database& db, SimpleKind kind, const QString& name) { return int(FindName(db, kind, name).size()); }

QList<FoundRecord> FindName(Database& db, SimpleKind kind, const QString& name)
{
    const SimpleTable& c = SimpleTableOf(kind);
    // The Latin-1 copies are held in locals so that the constData() pointers passed below stay
    // valid for the whole call.
    const QByteArray table = c.table.toLatin1();
    const QByteArray key = c.keyColumn.toLatin1();
    return FindLookAlikes(db, table.constData(), key.constData(), "name", "name", "name", BoundText(name));
}

int Insert(Database& db, SimpleKind kind, const QString& name, const QString& nameCode)
{
    NamedRowChanges values;
    values.value(NamedRowColumn::Name, name);
    values.value(NamedRowColumn::NameCode, nameCode);
    // The key is drawn before the insert so that the same value is written to the row, announced
    // and returned.
    const int key = db.NextTableKey(SimpleTableOf(kind).table);
    values.value(NamedRowColumn::Key, key);
    Columns(kind).insert(db, values);
    db.announce(RecordKindOf(kind), RecordAction::Added, key);
    return key;
}

void Ensure(Database& db, SimpleKind kind, const QString& name)
{
    // Any match counts, including a look-alike, so a name differing only in letter case creates no
    // second row.
    if (CountName(db, kind, name) > 0)
        return;
    Insert(db, kind, name, DerivedNameCode(name));
}

void Update(Database& db, SimpleKind kind, int key, const NamedRowChanges& set)
{
    Columns(kind).update(db, set, NamedRowColumn::Key, key);
    // setMembers() passes along which columns the write changed, so listeners learn which fields
    // moved.
    db.announce(RecordKindOf(kind), RecordAction::Changed, key, set.setMembers());
}

void Delete(Database& db, SimpleKind kind, int key)
{
    const SimpleTable& c = SimpleTableOf(kind);
    db.exec(QStringLiteral("delete from %1 where %2=?").arg(c.table, c.keyColumn), {key});
    db.announce(RecordKindOf(kind), RecordAction::Deleted, key);
}

void DeleteAll(Database& db, SimpleKind kind)
{
    const SimpleTable& c = SimpleTableOf(kind);
    // Each row deleted is announced, when anybody listens.
    QList<qint64> keys;
    // Keys are read only when someone listens, and before the delete, since the rows are gone
    // afterwards. With no listener the table is emptied without a select.
    if (RecordEvents::instance().heard()) {
        Rows q = db.select(QStringLiteral("select %1 from %2").arg(c.keyColumn, c.table));
        while (q.next())
            keys << q.value(0).toLongLong();
    }
    db.exec(QStringLiteral("delete from %1").arg(c.table));
    for (qint64 key : std::as_const(keys))
        db.announce(RecordKindOf(kind), RecordAction::Deleted, key);
}

}   // namespace NamedRows
