#include "core/foundrecords.h"

#include "core/database.h"
#include "core/sqlcondition.h"
#include "core/visibletext.h"

#include <algorithm>
#include <vector>

namespace {
// The lookup of a text that is compared as it is (an empty one, or one of a
// table that holds no text with such a character), its statement made once
// per table and columns: a receipt's save runs several.
QString plainLookup(const char* table, const char* key, const char* column, const char* codeColumn, const char* nameColumn, bool empty)
{
    struct Made {
        QByteArray table, key, column, code, name;
        bool empty;
        QString sql;
    };
    thread_local std::vector<Made> made;
    for (const Made& m : made)
        if (m.empty == empty && m.table == table && m.column == column && m.key == key && m.code == codeColumn && m.name == nameColumn)
            return m.sql;
    // No order in the statement: it would let the planner walk the table in
    // key order instead of reading the column's index.
    const QString sql = QStringLiteral("select %1,%2,%3,%4 from %5 where %6 limit 10")
                            .arg(QLatin1String(key), QLatin1String(column), QLatin1String(codeColumn), QLatin1String(nameColumn),
                                 QLatin1String(table), QLatin1String(column) + QStringLiteral("=?"));
    made.push_back({table, key, column, codeColumn, nameColumn, empty, sql});
    return sql;
}
}   // namespace

QList<FoundRecord> FindLookAlikes(Database& db, const char* table, const char* key, const char* column, const char* codeColumn,
                                  const char* nameColumn, const QString& value)
{
    // An empty text is compared as it is: "column=''" reads the column's
    // index, where the look-alike test would read the whole table.
    const bool empty = value.isEmpty();
    QString sql;
    QVariantList binds;
    if (empty || (!HasUnseenCharacter(value) && !TableHoldsUnseenText(db, table))) {
        sql = plainLookup(table, key, column, codeColumn, nameColumn, empty);
    } else {
        const SqlCondition match = VisibleEquals(db, table, column, value);
        sql = QStringLiteral("select %1,%2,%3,%4 from %5 where %6 limit 10")
                  .arg(QLatin1String(key), QLatin1String(column), QLatin1String(codeColumn), QLatin1String(nameColumn),
                       QLatin1String(table), match.text);
        binds = match.binds;
    }
    Statement q(db, sql);
    if (binds.isEmpty())
        q.bind(0, empty ? QStringLiteral("") : value);
    else
        q.bind(binds);
    QList<FoundRecord> found;
    while (q.next())
        found.append({q.integer(0), q.text(1), q.text(2), q.text(3)});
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
