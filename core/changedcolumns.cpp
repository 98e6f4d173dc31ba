/*
 * Builds and runs an UPDATE from a ChangedColumns: each recorded column adds "name=?" to the
 * clause and its value to the binds, and the binds for the where clause follow those of the set,
 * in placeholder order.
 */
#include "core/changedcolumns.h"

#include "core/database.h"

void ChangedColumns::text(bool changed, const char* column, const QString& value)
{
    if (changed)
        this->value(column, BoundText(value));
}

void ChangedColumns::value(const char* column, const QVariant& value)
{
    m_columns << QLatin1String(column) + QStringLiteral("=?");
    m_binds << value;
}

void UpdateChangedColumns(Database& db, const char* table, const ChangedColumns& set, const char* where,
                          const QVariantList& whereBinds)
{
    db.exec(QStringLiteral("update ") + QLatin1String(table) + QStringLiteral(" set ") + set.clause() + QStringLiteral(" where ")
                + QLatin1String(where),
            set.binds() + whereBinds);
}
