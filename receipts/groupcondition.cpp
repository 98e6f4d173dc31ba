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
    AddContains(c, in.receiptNumber, QStringLiteral("a.billcode"));
    AddContains(c, in.opName, QStringLiteral("a.opname"));
    AddContains(c, in.student, QStringLiteral("a.companyname"));
    AddContains(c, in.stuClass, QStringLiteral("a.stuclassname"));
    AddContains(c, in.linkman, QStringLiteral("a.linkman"));
    AddContains(c, in.supervisor, QStringLiteral("a.zgname"));
    AddContains(c, in.accountant, QStringLiteral("a.kjname"));
    AddContains(c, in.receiver, QStringLiteral("a.skrname"));
    AddContains(c, in.payment, QStringLiteral("a.skfsname"));

    // The item tests joined by "and" inside one subquery: a receipt qualifies
    // when one of its lines meets them all.
    QStringList itemTests;
    QVariantList itemValues;
    auto item = [&](const Field& f, const char* column) {
        if (!f.filled())
            return;
        itemTests << QStringLiteral(" y.%1 like ?").arg(QLatin1String(column));
        itemValues << ContainsPattern(f.text);
    };
    item(in.itemCode, "tablecode");
    item(in.itemName, "name");
    item(in.lineRemark, "remark");
    if (!itemTests.isEmpty())
        c.add(QStringLiteral(" and exists(select 1 from ss_saledetail y where a.saleid=y.saleid and (")
                  + itemTests.join(QStringLiteral(" and")) + QStringLiteral(" ))"),
              itemValues);
    return c;
}

}  // namespace GroupCondition
