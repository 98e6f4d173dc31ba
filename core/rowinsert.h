#pragma once
// The insert of one row whose columns a store chooses per path: the values
// are collected column by column, and the statement's text is made once per
// set of columns (per thread) instead of once per row.
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

class Database;

class RowInsert {
public:
    // table: the SQL name.
    explicit RowInsert(const char* table) : m_table(table)
    {
        m_values.reserve(32);
        m_columns.reserve(32);
    }
    // column: its SQL name.
    void add(const char* column, const QVariant& value)
    {
        m_columns << column;
        m_values << value;
    }
    // Runs the insert; throws DbError.
    void exec(Database& db);

private:
    const char* m_table;
    QList<const char*> m_columns;
    QVariantList m_values;
};
