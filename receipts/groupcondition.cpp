/*
 * Turns the advanced-query inputs into one parameterised WHERE fragment. The date range and the
 * receipt fields test ss_sale a directly, while the filled line fields share one exists subquery
 * over the lines.
 */
#include "receipts/groupcondition.h"

#include "core/clock.h"
#include "core/visibletext.h"

#include <QStringList>

namespace GroupCondition {

Input Defaults(const QDate& today)
{
    Input in;
    in.dateTicked = true;
    // For example, a today on the 17th gives a range from the 1st of that month to the 17th.
    in.from = QDate(today.year(), today.month(), 1);
    in.to = today;
    return in;
}

SqlCondition Build(Database& db, const Input& in)
{
    SqlCondition c;
    // The always-true start lets each later test begin with " and ".
    c.add(QStringLiteral(" 1=1 "));
    if (in.dateTicked)
        c.add(QStringLiteral(" and ")).add(StoredDateBetween(db, "ss_sale", "billdate", DateText(in.from), DateText(in.to), "a"));
    for (const auto& field : kReceiptFieldColumns)
        AddContains(db, c, in.*field.filter, "ss_sale", field.column, "a");

    // The item tests joined by "and" inside one subquery: a receipt qualifies
    // when one of its lines meets them all.
    QStringList itemTests;
    QVariantList itemValues;
    for (const auto& field : kLineFieldColumns) {
        const Field& f = in.*field.filter;
        if (!f.filled())
            continue;
        const SqlCondition test = VisibleLike(db, "ss_saledetail", field.column, ContainsPattern(f.text), "y");
        // Each test starts with a space and the tests are joined with " and", giving " t1 and t2";
        // the binds are appended in the same order so they match their placeholders.
        itemTests << QStringLiteral(" ") + test.text;
        itemValues << test.binds;
    }
    if (!itemTests.isEmpty())
        c.add(QStringLiteral(" and exists(select 1 from ss_saledetail y where a.saleid=y.saleid and (")
                  + itemTests.join(QStringLiteral(" and")) + QStringLiteral(" ))"),
              itemValues);
    return c;
}

}  // namespace GroupCondition
