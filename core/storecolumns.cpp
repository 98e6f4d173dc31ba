#include "core/storecolumns.h"

#include "core/database.h"
#include "core/rowinsert.h"

void StoreColumns::describe(int member, const char* name, bool text)
{
    if (member >= int(m_names.size())) {
        m_names.resize(member + 1, nullptr);
        m_texts.resize(member + 1);
    }
    m_names[member] = name;
    if (text) {
        Q_ASSERT_X(IsKnownTextColumn(QLatin1String(m_table), QLatin1String(name)), "StoreColumns", "a text column the rule does not know");
        m_texts[member].emplace(m_table, name);
    }
}

QVariant StoreColumns::stored(int member, const QVariant& value) const
{
    const std::optional<TextColumn>& text = m_texts.at(member);
    if (!text || value.typeId() != QMetaType::QString)
        return value;
    const QString s = value.toString();
    return s.isNull() ? value : QVariant(text->text(s));
}

void StoreColumns::insertRow(Database& db, const ColumnValues& row) const
{
    RowInsert insert(m_table);
    for (qsizetype i = 0; i < row.members().size(); ++i) {
        const int member = row.members().at(i);
        insert.add(name(member), stored(member, row.values().at(i)));
    }
    insert.exec(db);
}

void StoreColumns::updateRow(Database& db, const ColumnValues& set, int keyMember, const QVariant& key) const
{
    QString sql = QStringLiteral("update ") + QLatin1String(m_table) + QStringLiteral(" set ");
    QVariantList binds;
    for (qsizetype i = 0; i < set.members().size(); ++i) {
        const int member = set.members().at(i);
        if (i > 0)
            sql += QLatin1Char(',');
        sql += QLatin1String(name(member)) + QStringLiteral("=?");
        binds << stored(member, set.values().at(i));
    }
    db.exec(sql + QStringLiteral(" where ") + QLatin1String(name(keyMember)) + QStringLiteral("=?"), binds << key);
}
