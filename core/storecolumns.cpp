#include "core/storecolumns.h"

#include "core/database.h"

#include <vector>

void StoreColumns::describe(int member, const char* name, bool text)
{
    if (member >= int(m_names.size())) {
        m_names.resize(member + 1, nullptr);
        m_texts.resize(member + 1, nullptr);
    }
    m_names[member] = name;
    if (text)
        m_texts[member] = &TextColumnOf(QLatin1String(m_table), QLatin1String(name));   // ends the program for a column the rule does not know
}

QVariant StoreColumns::stored(Database& db, int member, const QVariant& value) const
{
    const TextColumn* text = m_texts.at(member);
    if (!text || value.typeId() != QMetaType::QString)
        return value;
    const QString s = value.toString();
    return s.isNull() ? value : QVariant(text->text(db, s));
}

QString StoreColumns::statement(const QList<int>& members, int keyMember) const
{
    // The statements this thread made, found again by the description, the
    // members in order and the key (none for an insert): a program writes
    // few column sets, and comparing a few members costs less than a key
    // made of the columns' names for every row.
    struct Made {
        const StoreColumns* columns;
        QList<int> members;
        int keyMember;
        QString sql;
    };
    thread_local std::vector<Made> made;
    for (const Made& m : made)
        if (m.columns == this && m.keyMember == keyMember && m.members == members)
            return m.sql;
    QString sql;
    if (keyMember < 0) {
        sql = QStringLiteral("insert into ") + QLatin1String(m_table) + QLatin1Char('(');
        QString marks;
        for (qsizetype i = 0; i < members.size(); ++i) {
            if (i > 0) {
                sql += QLatin1Char(',');
                marks += QLatin1Char(',');
            }
            sql += QLatin1String(name(members.at(i)));
            marks += QLatin1Char('?');
        }
        sql += QStringLiteral(")values(") + marks + QLatin1Char(')');
    } else {
        sql = QStringLiteral("update ") + QLatin1String(m_table) + QStringLiteral(" set ");
        for (qsizetype i = 0; i < members.size(); ++i) {
            if (i > 0)
                sql += QLatin1Char(',');
            sql += QLatin1String(name(members.at(i))) + QStringLiteral("=?");
        }
        sql += QStringLiteral(" where ") + QLatin1String(name(keyMember)) + QStringLiteral("=?");
    }
    made.push_back({this, members, keyMember, sql});
    return sql;
}

void StoreColumns::write(Database& db, const ColumnValues& set, int keyMember, const QVariant* key) const
{
    Statement st(db, statement(set.members(), keyMember));
    const qsizetype count = set.members().size();
    for (qsizetype i = 0; i < count; ++i)
        st.bind(int(i), stored(db, set.members().at(i), set.values().at(i)));
    if (key)
        st.bind(int(count), *key);
    st.run();
}

void StoreColumns::insertRow(Database& db, const ColumnValues& row) const { write(db, row, -1, nullptr); }

void StoreColumns::updateRow(Database& db, const ColumnValues& set, int keyMember, const QVariant& key) const
{
    write(db, set, keyMember, &key);
}
