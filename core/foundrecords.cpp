#include "core/foundrecords.h"

#include "core/database.h"
#include "core/sqlcondition.h"
#include "core/visibletext.h"

#include <algorithm>

QList<FoundRecord> FindLookAlikes(Database& db, const char* table, const char* key, const char* column, const char* codeColumn,
                                  const char* nameColumn, const QString& value)
{
    // An empty text is compared as it is: "column=''" reads the column's
    // index, where the look-alike test would read the whole table.
    const SqlCondition match = value.isEmpty() ? SqlCondition{QLatin1String(column) + QStringLiteral("=?"), {QStringLiteral("")}}
                                               : VisibleEquals(db, table, column, value);
    // No order in the statement: it would let the planner walk the table in
    // key order instead of reading the column's index.
    Rows q = db.select(QStringLiteral("select %1,%2,%3,%4 from %5 where %6 limit 10")
                           .arg(QLatin1String(key), QLatin1String(column), QLatin1String(codeColumn), QLatin1String(nameColumn),
                                QLatin1String(table), match.text),
                       match.binds);
    QList<FoundRecord> found;
    while (q.next())
        found.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    std::sort(found.begin(), found.end(), [](const FoundRecord& a, const FoundRecord& b) { return a.key < b.key; });
    return found;
}

QList<FoundStudent> FindAttendingLookAlikes(Database& db, const QString& name, const QString& sex, const QString& className)
{
    const SqlCondition c = VisibleEquals(db, "aa_company", "name", name);
    Rows q = db.select(QStringLiteral("select tablecode,name,ifnull(sex,''),ifnull(stuclass_name,'') from aa_company where useflag=0 and ")
                           + c.text + QStringLiteral(" order by companyid"),
                       c.binds);
    QList<FoundStudent> found;
    while (q.next()) {
        FoundStudent s{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
        if (LooksTheSame(s.sex, sex) && LooksTheSame(s.className, className))
            found.append(s);
    }
    return found;
}
