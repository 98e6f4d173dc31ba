#include "core/rowinsert.h"

#include "core/database.h"
#include "core/storedtext.h"

#include <QPair>

void RowInsert::add(int bit, const char* column, const QVariant& value)
{
    m_set |= quint32(1) << bit;
    m_columns << column;
    m_values << value;
}

void RowInsert::addText(int bit, const TextColumn& column, const std::optional<QString>& value)
{
    if (value)
        add(bit, column.name(), column.text(*value));
}

int RowInsert::addNewKey(Database& db, int bit, const char* keyColumn)
{
    const int key = db.NextTableKey(QLatin1String(m_table));
    add(bit, keyColumn, key);
    return key;
}

void RowInsert::exec(Database& db)
{
    // Keyed by the table's name (the store's own text) and the column set;
    // the texts are made by this thread only.
    thread_local QHash<QPair<const void*, quint32>, QString> statements;
    const QPair<const void*, quint32> key{m_table, m_set};
    auto it = statements.find(key);
    if (it == statements.end()) {
        QString sql = QStringLiteral("insert into ") + QLatin1String(m_table) + QLatin1Char('(');
        QString marks;
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            if (i > 0) {
                sql += QLatin1Char(',');
                marks += QLatin1Char(',');
            }
            sql += QLatin1String(m_columns.at(i));
            marks += QLatin1Char('?');
        }
        it = statements.insert(key, sql + QStringLiteral(")values(") + marks + QLatin1Char(')'));
    }
    db.exec(*it, m_values);
}
