#pragma once
// The insert of one row whose columns a store chooses per path: the values
// are collected column by column, and the statement's text is made once per
// set of columns (per thread) instead of once per row.
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

class Database;
class TextColumn;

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
    // The column when the path sets it; an unset one is not written.
    template <typename T>
    void addIfSet(int bit, const char* column, const std::optional<T>& value)
    {
        if (value)
            add(bit, column, QVariant(*value));
    }
    // A text column when the path sets it, written as the column holds it
    // (TextColumn::text, core/storedtext.h: throws DbError on a refused text).
    void addText(int bit, const TextColumn& column, const std::optional<QString>& value);
    // The key column with the table's next key (Database::NextTableKey, in
    // the caller's transaction); returns the key. Throws DbError.
    int addNewKey(Database& db, int bit, const char* keyColumn);
    // Runs the insert; throws DbError.
    void exec(Database& db);

private:
    const char* m_table;
    quint32 m_set = 0;
    QVariantList m_values;
    QList<const char*> m_columns;
};
