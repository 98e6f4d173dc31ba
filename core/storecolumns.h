#pragma once
// A store's columns described once: each member of the store (StudentColumn,
// FeeItemColumn, ...) is one column of its table, a text column with its
// rule (core/storedtext.h: single value or free text, the caption a refusal
// names, the declared length). The store's insert of a new row and its update
// of a stored row's changed columns both go through the description, so a
// text is cut and checked alike on every path that writes it.
#include "core/changedcolumns.h"
#include "core/storedtext.h"

#include <QVariant>
#include <QVariantList>

#include <initializer_list>
#include <span>
#include <vector>

class Database;

// The description, whatever the store's members are.
class StoreColumns {
public:
    enum class Kind { Value, Text };
    const char* table() const { return m_table; }
    const char* name(int member) const { return m_names.at(member); }
    // The value as the member's column holds it: a text by its column's rule
    // (as it is when the database holds it already; throws DbError naming
    // the column's caption on a refused text), NULL and any other value as
    // given.
    QVariant stored(Database& db, int member, const QVariant& value) const;

protected:
    explicit StoreColumns(const char* table) : m_table(table) {}
    void describe(int member, const char* name, bool text);
    void insertRow(Database& db, const ColumnValues& row) const;
    void updateRow(Database& db, const ColumnValues& set, int keyMember, const QVariant& key) const;

private:
    // The statement that writes these members, an insert (keyMember < 0) or
    // an update of the row keyMember names; made once per thread and found
    // again by the description's address, so a description lives as long as
    // the program (each store's is a static).
    QString statement(const QList<int>& members, int keyMember) const;
    void write(Database& db, const ColumnValues& set, int keyMember, const QVariant* key) const;

    const char* m_table;
    std::vector<const char*> m_names;
    std::vector<const TextColumn*> m_texts;   // null for a value column
};

// The description of a store whose members are Member: only that store's
// column sets are written through it.
template <typename Member>
class StoreColumnsOf : public StoreColumns {
public:
    struct Column {
        Member member;
        const char* name;   // as in SQL
        Kind kind = Kind::Value;
    };
    // Every member of the store, in any order; each text column's rule is
    // looked up here once.
    StoreColumnsOf(const char* table, std::initializer_list<Column> columns) : StoreColumns(table)
    {
        for (const Column& c : columns)
            describe(int(c.member), c.name, c.kind == Kind::Text);
    }
    // The same, with a run of value columns on the members from first on
    // (the digit places of an amount).
    StoreColumnsOf(const char* table, std::initializer_list<Column> columns, Member first, std::span<const char* const> run)
        : StoreColumnsOf(table, columns)
    {
        int member = int(first);
        for (const char* name : run)
            describe(member++, name, false);
    }
    // Inserts a row of these columns. Runs in the caller's transaction; throws DbError.
    void insert(Database& db, const ChangedColumns<Member>& row) const { insertRow(db, row); }
    // Writes these columns of the row whose key column (keyMember) holds
    // key. Runs in the caller's transaction; throws DbError.
    void update(Database& db, const ChangedColumns<Member>& set, Member keyMember, const QVariant& key) const
    {
        updateRow(db, set, int(keyMember), key);
    }
};
