/*
 * Writes a store's column sets as SQL. describe fills the per-member field and text-rule tables,
 * and insertRow and updateRows both go through write. write binds each value as stored converts it
 * and runs the text that statement builds or finds again. Statements are kept per thread and
 * matched by the description's address, members, increments and key members, so a repeated write
 * of the same shape reuses its SQL.
 */
#include "core/storecolumns.h"

#include "core/database.h"

#include <vector>

void StoreColumns::describe(int member, const FieldEntry& field)
{
    // Both tables grow to the highest member described; a member never described keeps a default
    // FieldEntry and a null text rule.
    if (member >= int(m_fields.size())) {
        m_fields.resize(member + 1);
        m_texts.resize(member + 1);
    }
    m_fields[member] = field;
    if (field.isText())
        m_texts[member] = std::make_unique<TextColumn>(m_table, field);
}

const TextColumn& StoreColumns::textColumn(int member) const
{
    const std::unique_ptr<TextColumn>& text = m_texts.at(member);
    if (!text)
        qFatal("%s.%s holds no text", m_table, name(member));
    return *text;
}

QVariant StoreColumns::stored(Database& db, int member, const QVariant& value) const
{
    // at() throws std::out_of_range for a member past the described ones.
    const std::unique_ptr<TextColumn>& text = m_texts.at(member);
    if (!text || value.typeId() != QMetaType::QString)
        return value;
    const QString s = value.toString();
    // A null QString is returned as given, not run through the text rule.
    return s.isNull() ? value : QVariant(text->text(db, s));
}

QString StoreColumns::statement(const ColumnValues& set, const QList<int>& keyMembers) const
{
    // The statements this thread made, found again by the description, the
    // members in order and the key (none for an insert): a program writes
    // few column sets, and comparing a few members costs less than a key
    // made of the columns' names for every row.
    struct Made {
        const StoreColumns* columns;
        QList<int> members;
        QList<int> increments;
        QList<int> keyMembers;
        QString sql;
    };
    thread_local std::vector<Made> made;
    const QList<int>& members = set.members();
    const QList<int>& increments = set.increments();
    // A linear search, since the cache holds only the few shapes a program writes.
    for (const Made& m : made)
        if (m.columns == this && m.keyMembers == keyMembers && m.members == members && m.increments == increments)
            return m.sql;
    QString sql;
    if (keyMembers.isEmpty()) {
        // Members with columns a and b on table t give "insert into t(a,b)values(?,?)".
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
        QStringList assignments;
        for (int m : members)
            assignments << QLatin1String(name(m)) + QStringLiteral("=?");
        // An increment takes no placeholder. Member a, increment c and key k give "update t set
        // a=?,c=ifnull(c,0)+1 where k=?".
        for (int m : increments)
            assignments << QStringLiteral("%1=ifnull(%1,0)+1").arg(QLatin1String(name(m)));
        QStringList keys;
        for (int m : keyMembers)
            keys << QLatin1String(name(m)) + QStringLiteral("=?");
        sql += assignments.join(QLatin1Char(',')) + QStringLiteral(" where ") + keys.join(QStringLiteral(" and "));
    }
    made.push_back({this, members, increments, keyMembers, sql});
    return sql;
}

void StoreColumns::write(Database& db, const ColumnValues& set, const QList<int>& keyMembers, const QVariantList& keys,
                         bool counting) const
{
    const qsizetype count = set.members().size();
    if (counting) {
        QVariantList binds;
        for (qsizetype i = 0; i < count; ++i)
            binds << stored(db, set.members().at(i), set.values().at(i));
        // Keys follow the member values, matching the where placeholders that come after the set
        // placeholders.
        binds << keys;
        db.execCounting(statement(set, keyMembers), binds);
        return;
    }
    // Each value bound straight into the statement: the save of a receipt
    // runs this for every row it writes.
    Statement st(db, statement(set, keyMembers));
    for (qsizetype i = 0; i < count; ++i)
        st.bind(int(i), stored(db, set.members().at(i), set.values().at(i)));
    // The key at index i binds at position count+i. With two members and one key, the key binds at
    // position 2.
    for (qsizetype i = 0; i < keys.size(); ++i)
        st.bind(int(count + i), keys.at(i));
    st.run();
}

void StoreColumns::insertRow(Database& db, const ColumnValues& row) const { write(db, row, {}, {}, false); }

void StoreColumns::updateRows(Database& db, const ColumnValues& set, const QList<int>& keyMembers, const QVariantList& keys,
                              bool counting) const
{
    write(db, set, keyMembers, keys, counting);
}
