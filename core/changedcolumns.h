#pragma once
// The columns one write of a store's row sets, with their values: a new row
// (the columns its path sets) or the changed columns of a stored one (filled
// by the save that knows what changed). The columns are the store's members
// (StudentColumn, FeeItemColumn, ...: core/studentstore.h and the other
// stores); their SQL names and rules are the store's description
// (StoreColumns, core/storecolumns.h), which writes the set.
#include "core/storedtext.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

// The members (by index in their store's description) and their values, in order.
class ColumnValues {
public:
    const QList<int>& members() const { return m_members; }
    const QVariantList& values() const { return m_values; }
    // The counters an update adds one to (a NULL count read as 0), after the values.
    const QList<int>& increments() const { return m_increments; }
    bool isEmpty() const { return m_members.isEmpty() && m_increments.isEmpty(); }
    // Every member the write sets: the values', then the counters'.
    QList<int> setMembers() const { return m_members + m_increments; }

protected:
    // Room for a whole row of the widest store (a receipt's header), so that
    // collecting a row does not grow the lists column by column.
    ColumnValues()
    {
        m_members.reserve(kRowColumns);
        m_values.reserve(kRowColumns);
    }
    void put(int member, const QVariant& value)
    {
        m_members << member;
        m_values << value;
    }
    void putIncrement(int member) { m_increments << member; }

private:
    static constexpr int kRowColumns = 32;
    QList<int> m_members;
    QVariantList m_values;
    QList<int> m_increments;
};

// The set of one store's members.
template <typename Member>
class ChangedColumns : public ColumnValues {
public:
    // A text, when changed (an empty one as '', never NULL).
    void text(bool changed, Member member, const QString& value)
    {
        if (changed)
            put(int(member), BoundText(value));
    }
    // The value: a text as it stands (a null one for NULL), a number, a flag,
    // a null QVariant for NULL.
    void value(Member member, const QVariant& value) { put(int(member), value); }
    // One more in a counter column (an update only).
    void increment(Member member) { putIncrement(int(member)); }
    // The value when the path sets it (a text as it stands).
    template <typename T>
    void value(Member member, const std::optional<T>& value)
    {
        if (value)
            put(int(member), QVariant(*value));
    }
};
