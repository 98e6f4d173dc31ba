#pragma once
// The insert of one row whose columns a store chooses per path: the values
// are collected column by column, and the statement's text is made once per
// set of columns (per thread) instead of once per row.
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

class Database;

class RowInsert {
public:
    // table: the SQL name; every column added must carry its own bit (0..31)
    // of the store's columns, the same for every row.
    explicit RowInsert(const char* table) : m_table(table)
    {
        m_values.reserve(24);
        m_columns.reserve(24);
    }
    void add(int bit, const char* column, const QVariant& value);
    // Runs the insert; throws DbError.
    void exec(Database& db);

private:
    const char* m_table;
    quint32 m_set = 0;
    QVariantList m_values;
    QList<const char*> m_columns;
};
