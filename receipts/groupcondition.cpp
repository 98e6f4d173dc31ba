#include "receipts/groupcondition.h"

#include "core/clock.h"

#include <QStringList>

namespace GroupCondition {

Input Defaults(const QDate& today)
{
    Input in;
    in.dateTicked = true;
    in.from = QDate(today.year(), today.month(), 1);
    in.to = today;
    return in;
}

SqlCondition Build(const Input& in)
{
    SqlCondition c;
    c.add(QStringLiteral(" 1=1 "));
    if (in.dateTicked)
        c.add(QStringLiteral(" and a.billdate>=? and a.billdate<=?"), {DateText(in.from), DateText(in.to)});
    for (const auto& field : kReceiptFieldColumns)
        AddContains(c, in.*field.filter, QStringLiteral("a.") + QLatin1String(field.column));

    // The item tests joined by "and" inside one subquery: a receipt qualifies
    // when one of its lines meets them all.
    QStringList itemTests;
    QVariantList itemValues;
    for (const auto& field : kLineFieldColumns) {
        const Field& f = in.*field.filter;
        if (!f.filled())
            continue;
        itemTests << QStringLiteral(" y.%1 like ?").arg(QLatin1String(field.column));
        itemValues << ContainsPattern(f.text);
    }
    if (!itemTests.isEmpty())
        c.add(QStringLiteral(" and exists(select 1 from ss_saledetail y where a.saleid=y.saleid and (")
                  + itemTests.join(QStringLiteral(" and")) + QStringLiteral(" ))"),
              itemValues);
    return c;
}

}  // namespace GroupCondition
