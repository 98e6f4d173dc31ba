#include "core/namedrows.h"

#include "core/database.h"
#include "core/pinyin.h"
#include "core/storecolumns.h"
#include "core/storedtext.h"

const SimpleTable& SimpleTableOf(SimpleKind kind)
{
    static const SimpleTable tables[] = {
        {SimpleKind::Unit, "aa_unit", "unitid"},
        {SimpleKind::Remark, "aa_remark", "remarkid"},
        {SimpleKind::StuClass, "aa_stuclass", "stuclassid"},
        {SimpleKind::Chargetype, "aa_chargetype", "chargetypeid"},
    };
    return tables[int(kind)];
}

namespace NamedRows {

// The table and key names come from SimpleTableOf, never from input; every value is bound.

namespace {
const StoreColumnsOf<NamedRowColumn>& columns(SimpleKind kind)
{
    using C = NamedRowColumn;
    constexpr auto text = StoreColumns::Kind::Text;
    static const StoreColumnsOf<NamedRowColumn> described[] = {
        {"aa_unit", {{C::Key, "unitid"}, {C::Name, "name", text}, {C::NameCode, "namecode", text}}},
        {"aa_remark", {{C::Key, "remarkid"}, {C::Name, "name", text}, {C::NameCode, "namecode", text}}},
        {"aa_stuclass", {{C::Key, "stuclassid"}, {C::Name, "name", text}, {C::NameCode, "namecode", text}}},
        {"aa_chargetype", {{C::Key, "chargetypeid"}, {C::Name, "name", text}, {C::NameCode, "namecode", text}}},
    };
    return described[int(kind)];
}
}   // namespace

int CountName(Database& db, SimpleKind kind, const QString& name)
{
    const SimpleTable& c = SimpleTableOf(kind);
    return db.scalar(QStringLiteral("select count(%1) as iCnt from %2 where name=?").arg(c.keyColumn, c.table), {name}).toInt();
}

int Insert(Database& db, SimpleKind kind, const QString& name, const QString& nameCode)
{
    NamedRowChanges values;
    values.value(NamedRowColumn::Name, name);
    values.value(NamedRowColumn::NameCode, nameCode);
    const int key = db.NextTableKey(SimpleTableOf(kind).table);
    values.value(NamedRowColumn::Key, key);
    columns(kind).insert(db, values);
    return key;
}

void Ensure(Database& db, SimpleKind kind, const QString& name)
{
    if (CountName(db, kind, name) > 0)
        return;
    Insert(db, kind, name, DerivedNameCode(name));
}

void Update(Database& db, SimpleKind kind, int key, const NamedRowChanges& set)
{
    columns(kind).update(db, set, NamedRowColumn::Key, key);
}

void Delete(Database& db, SimpleKind kind, int key)
{
    const SimpleTable& c = SimpleTableOf(kind);
    db.exec(QStringLiteral("delete from %1 where %2=?").arg(c.table, c.keyColumn), {key});
}

void DeleteAll(Database& db, SimpleKind kind) { db.exec(QStringLiteral("delete from %1").arg(SimpleTableOf(kind).table)); }

}   // namespace NamedRows
