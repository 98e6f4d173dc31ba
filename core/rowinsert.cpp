#include "core/rowinsert.h"

#include "core/database.h"

#include <QByteArray>
#include <QHash>

void RowInsert::exec(Database& db)
{
    // Keyed by the column set itself: the table and the columns' names in
    // order. The statements are made by this thread only.
    thread_local QHash<QByteArray, QString> statements;
    QByteArray key(m_table);
    for (const char* column : m_columns)
        key.append(',').append(column);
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
