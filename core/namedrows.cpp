#include "core/namedrows.h"

#include "core/changedcolumns.h"
#include "core/database.h"
#include "core/pinyin.h"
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

int CountName(Database& db, SimpleKind kind, const QString& name)
{
    const SimpleTable& c = SimpleTableOf(kind);
    return db.scalar(QStringLiteral("select count(%1) as iCnt from %2 where name=?").arg(c.keyColumn, c.table), {name}).toInt();
}

int Insert(Database& db, SimpleKind kind, const QString& name, const QString& nameCode)
{
    const SimpleTable& c = SimpleTableOf(kind);
    const QString stored = ColumnText(c.table, QStringLiteral("name"), name);
    const QString storedCode = ColumnText(c.table, QStringLiteral("namecode"), nameCode);
    const int key = db.NextTableKey(c.table);
    db.exec(QStringLiteral("insert into %1(name,namecode,%2)values(?,?,?)").arg(c.table, c.keyColumn), {stored, storedCode, key});
    return key;
}

void Ensure(Database& db, SimpleKind kind, const QString& name)
{
    if (CountName(db, kind, name) > 0)
        return;
    // A remark's line breaks and tabs stay out of its mnemonic code, a single value.
    QString nameCode = MakeNameCode(name);
    nameCode.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    Insert(db, kind, name, nameCode);
}

void Update(Database& db, SimpleKind kind, int key, const ChangedColumns& set)
{
    const SimpleTable& c = SimpleTableOf(kind);
    db.exec(QStringLiteral("update %1 set ").arg(c.table) + set.clause() + QStringLiteral(" where %1=?").arg(c.keyColumn),
            set.binds() + QVariantList{key});
}

void Delete(Database& db, SimpleKind kind, int key)
{
    const SimpleTable& c = SimpleTableOf(kind);
    db.exec(QStringLiteral("delete from %1 where %2=?").arg(c.table, c.keyColumn), {key});
}

void DeleteAll(Database& db, SimpleKind kind) { db.exec(QStringLiteral("delete from %1").arg(SimpleTableOf(kind).table)); }

}   // namespace NamedRows
