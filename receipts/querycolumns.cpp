/*
 * Turns database values into list cell text, keeps the running sums of a totals row, appends text
 * filter conditions and loads the names of the filters' pick lists. CellText and AddCell give the
 * same text for a value: CellText from a QVariant, AddCell straight from a statement's current
 * column into the row being built. ColumnSums starts every column at 0. A marked column shows "-"
 * until a number is added to it, and cells() reads the whole row out at the end.
 */
#include "receipts/querycolumns.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/listrows.h"
#include "core/numtext.h"
#include "core/visibletext.h"

#include <QSqlQuery>

QString CellText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    // Only a Double goes through FormatNumber; integers and text keep their own text.
    if (value.typeId() == QMetaType::Double)
        return FormatNumber(value.toDouble());
    return value.toString();
}

void AddCell(ListRows& rows, const Statement& statement, int column)
{
    switch (statement.kind(column)) {
    case Statement::Kind::Null:
        rows << QStringView();
        break;
    case Statement::Kind::Integer:
        rows << statement.integer(column);
        break;
    case Statement::Kind::Real: {
        char16_t text[32];
        // FormatNumberInto returns the number of characters it wrote, and that length sizes the
        // view.
        rows << QStringView(text, FormatNumberInto(statement.real(column), text));
        break;
    }
    case Statement::Kind::Blob:
        rows << statement.value(column).toString();
        break;
    case Statement::Kind::Text:
        rows << statement.textView(column);
        break;
    }
}

void ColumnSums::reset(int columns)
{
    // A negative column count gives an empty row instead of a huge size from the cast.
    m_sums.assign(size_t(std::max(columns, 0)), 0.0);
    m_marked.assign(size_t(std::max(columns, 0)), 0);
}

void ColumnSums::markText(int column)
{
    if (column >= 0 && column < int(m_sums.size()))
        m_marked[size_t(column)] = 1;
}

void ColumnSums::add(int column, const QVariant& value) { add(column, value.isNull() ? 0.0 : value.toDouble()); }

void ColumnSums::add(int column, double value)
{
    if (column < 0 || column >= int(m_sums.size()))
        return;
    // The first addition to a marked column drops the mark and starts its sum over: markText(2)
    // then add(2, 5) shows "5" under column 2.
    if (m_marked[size_t(column)]) {   // "-" reads as 0
        m_marked[size_t(column)] = 0;
        m_sums[size_t(column)] = 0;
    }
    // Rounding after every addition keeps each sum equal to what its own text reads back.
    m_sums[size_t(column)] = GeneralNumber(m_sums[size_t(column)] + value);
}

QStringList ColumnSums::cells() const
{
    QStringList r;
    r.reserve(qsizetype(m_sums.size()));
    for (size_t i = 0; i < m_sums.size(); ++i)
        r << (m_marked[i] ? QStringLiteral("-") : FormatNumber(m_sums[i]));
    return r;
}

void AddContains(Database& db, SqlCondition& condition, const TextFilter& filter, const char* table, const char* column,
                 const char* alias)
{
    if (filter.filled())
        condition.add(QStringLiteral(" and ")).add(VisibleLike(db, table, column, ContainsPattern(filter.text), alias));
}

bool LoadPickList(Database& db, PickList list, QStringList* names)
{
    names->clear();
    // Every list reads the name column; the staff table with name order is the default, and each
    // case below changes only what differs.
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
        // A role matches anywhere in type, so a staff member with several roles appears in each of
        // their lists.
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
        Rows q = db.select(QStringLiteral("select name from ") + table + QStringLiteral(" where 1=1") + condition
                                + QStringLiteral(" order by ") + order);
        while (q.next())
            *names << q.value(0).toString();
        return true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        // Names read before the error are dropped, so the list is never shown half loaded.
        names->clear();
        return false;
    }
}
