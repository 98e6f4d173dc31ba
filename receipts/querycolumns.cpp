#include "receipts/querycolumns.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/numtext.h"

#include <QSqlQuery>

QString CellText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    if (value.typeId() == QMetaType::Double)
        return FormatNumber(value.toDouble());
    return value.toString();
}

void ColumnSums::reset(int columns)
{
    m_cells.clear();
    m_cells.reserve(columns);
    for (int i = 0; i < columns; ++i)
        m_cells << QStringLiteral("0");
}

void ColumnSums::markText(int column)
{
    if (column >= 0 && column < m_cells.size())
        m_cells[column] = QStringLiteral("-");
}

void ColumnSums::add(int column, const QVariant& value)
{
    if (column < 0 || column >= m_cells.size())
        return;
    const double sum = ParseNumber(m_cells.at(column)) + (value.isNull() ? 0.0 : value.toDouble());
    m_cells[column] = FormatNumber(sum);
}

void AddContains(SqlCondition& condition, const TextFilter& filter, const QString& column)
{
    if (filter.filled())
        condition.add(QStringLiteral(" and ") + column + QStringLiteral(" like ?"), {ContainsPattern(filter.text)});
}

bool LoadPickList(Database& db, PickList list, QStringList* names)
{
    names->clear();
    QString table = QStringLiteral("aa_staff");
    QString condition;
    QString order = QStringLiteral("name asc");
    switch (list) {
    case PickList::Students:
        table = QStringLiteral("aa_company");
        order = QStringLiteral("tablecode asc");
        break;
    case PickList::Staff:
        break;
    case PickList::Supervisors:
        condition = QStringLiteral(" and type like '%主管%'");
        break;
    case PickList::Accountants:
        condition = QStringLiteral(" and type like '%会计%'");
        break;
    case PickList::Receivers:
        condition = QStringLiteral(" and type like '%收款人%'");
        break;
    case PickList::Classes:
        table = QStringLiteral("aa_stuclass");
        break;
    case PickList::PaymentMethods:
        table = QStringLiteral("aa_chargetype");
        break;
    case PickList::LineRemarks:
        table = QStringLiteral("aa_remark");
        break;
    }
    try {
        QSqlQuery q = db.select(QStringLiteral("select name from ") + table + QStringLiteral(" where 1=1") + condition
                                + QStringLiteral(" order by ") + order);
        while (q.next())
            *names << q.value(0).toString();
        return true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        names->clear();
        return false;
    }
}
