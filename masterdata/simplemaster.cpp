#include "masterdata/simplemaster.h"

#include "core/database.h"

#include <QSqlQuery>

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

namespace SimpleMaster {

bool LoadRows(Database& db, const SimpleTable& c, QList<QStringList>* rows)
{
    if (!db.OpenQuery(c.table, QStringLiteral("*"), QStringLiteral("name asc"), QString()))
        return false;
    QSqlQuery& q = db.ShareQuery1();
    rows->clear();
    while (q.next())
        rows->append({q.value(QStringLiteral("name")).toString(), q.value(QStringLiteral("namecode")).toString(),
                      q.value(c.keyColumn).toString()});
    q.finish();
    return true;
}

int CountName(Database& db, const SimpleTable& c, const QString& name)
{
    return db
        .scalar(QStringLiteral("select count(%1) as iCnt from %2 where name='%3'").arg(c.keyColumn, c.table, SqlQuote(name)))
        .toInt();
}

int Insert(Database& db, const SimpleTable& c, const QString& name, const QString& nameCode)
{
    return db.InsertWithNewKey(c.table, QStringLiteral("name,namecode,") + c.keyColumn,
                               QStringLiteral("'") + SqlQuote(name) + QStringLiteral("','") + SqlQuote(nameCode)
                                   + QStringLiteral("'"));
}

bool Update(Database& db, const SimpleTable& c, int key, const QString* name, const QString* nameCode)
{
    QString set;
    if (name)
        set += QStringLiteral("name='") + SqlQuote(*name) + QStringLiteral("',");
    if (nameCode)
        set += QStringLiteral("namecode='") + SqlQuote(*nameCode) + QStringLiteral("',");
    if (set.isEmpty())
        return true;
    set.chop(1);
    return db.UpdateRecords(c.table, set, c.keyColumn + QStringLiteral("=") + QString::number(key));
}

bool DeleteOne(Database& db, const SimpleTable& c, const QString& keyText)
{
    bool ok = false;
    const int key = keyText.trimmed().toInt(&ok);
    if (!ok)
        return false;
    return db.DeleteRecords(c.table, c.keyColumn + QStringLiteral("=") + QString::number(key));
}

bool DeleteAll(Database& db, const SimpleTable& c) { return db.DeleteRecords(c.table, QString()); }

}   // namespace SimpleMaster
