/*
 * Builds one test row as column and value lists, the key column first, and inserts it with bound
 * placeholders. Student, FeeItem and Receipt fix the table and key column, and Student starts with
 * useflag 0.
 */
#include "tests/support/builders.h"

#include "core/database.h"

RowBuilder::RowBuilder(const char* table, const char* keyColumn, int key) : m_table(QLatin1String(table))
{
    set(keyColumn, key);
}

RowBuilder& RowBuilder::set(const char* column, const QVariant& value)
{
    const QString c = QLatin1String(column);
    // Setting a column again replaces its value in place, so the two lists stay the same length
    // and in step. For example, Student's useflag 0 becomes -1 after left().
    const qsizetype i = m_columns.indexOf(c);
    if (i >= 0) {
        m_values[i] = value;
    } else {
        m_columns << c;
        m_values << value;
    }
    return *this;
}

void RowBuilder::add(Database& db) const
{
    QStringList marks;
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        marks << QStringLiteral("?");
    db.exec(QStringLiteral("insert into %1(%2)values(%3)").arg(m_table, m_columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
            m_values);
}

Student::Student(int id) : Builder("aa_company", "companyid", id) { set("useflag", 0); }

FeeItem::FeeItem(int id) : Builder("aa_goods", "goodsid", id) {}

Receipt::Receipt(int id) : Builder("ss_sale", "saleid", id) {}

void setPassword(Database& db, const QString& name, const QVariant& stored)
{
    db.exec(QStringLiteral("update aa_staff set loginpwd=? where name=?"), {stored, name});
}
