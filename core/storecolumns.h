#pragma once
// Each table's fields described once, where their store writes them: one
// entry a field, with the store's member, the column's SQL name, the caption
// the screens label it with, what it holds (a value, a single-value text, a
// free text), a text's declared length, the columns its texts are taken from
// and the row member an insert reads it from. The store's insert and update,
// the list readers, the dialogs' refusals and edit-box limits, the text rule
// and its test table all read the entry; a field is named by its member, so
// a misspelt one does not build.
//
// The description (StoreColumnsOf) owns its fields' text rules
// (core/storedtext.h: TextColumn) and writes a set of members (ChangedColumns)
// as an insert or as an update of one row, each text by its rule. It is a
// static of its store, so it lives as long as the program and the statements
// made for it are found again by its address.
#include "core/changedcolumns.h"
#include "core/fieldentry.h"
#include "core/storedtext.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class Database;

// The description, whatever the store's members are.
class StoreColumns {
public:
    const char* table() const { return m_table; }
    // The member's field, and its column's SQL name.
    const FieldEntry& field(int member) const { return m_fields.at(member); }
    const char* name(int member) const { return field(member).column; }
    // The member's caption, and the caption as a label before its box ("学号：").
    QString caption(int member) const { return QString::fromUtf8(field(member).caption); }
    QString label(int member) const { return caption(member) + QStringLiteral("："); }
    // The member's choice in a list's query box ("按学号查询").
    QString searchChoice(int member) const { return QStringLiteral("按") + caption(member) + QStringLiteral("查询"); }
    // The refusals of a field left empty ("学号不能为空！") and of a value
    // another record holds ("学号重复！").
    QString emptyRefusal(int member) const { return caption(member) + QStringLiteral("不能为空！"); }
    QString duplicateRefusal(int member) const { return caption(member) + QStringLiteral("重复！"); }
    int memberCount() const { return int(m_fields.size()); }
    // The member's text rule; the program ends for a member that holds no text.
    const TextColumn& textColumn(int member) const;
    // The value as the member's column holds it: a text by its column's rule
    // (as it is when the database holds it already; throws DbError naming
    // the column's caption on a refused text), NULL and any other value as
    // given.
    QVariant stored(Database& db, int member, const QVariant& value) const;

protected:
    explicit StoreColumns(const char* table) : m_table(table) {}
    void describe(int member, const FieldEntry& field);
    void insertRow(Database& db, const ColumnValues& row) const;
    // The rows whose key members hold the keys, each member with its value.
    void updateRows(Database& db, const ColumnValues& set, const QList<int>& keyMembers, const QVariantList& keys,
                    bool counting) const;

private:
    // The statement that writes these members, an insert (no key members)
    // or an update of the rows the key members name; made once per thread
    // and found again by the description's address.
    QString statement(const ColumnValues& set, const QList<int>& keyMembers) const;
    void write(Database& db, const ColumnValues& set, const QList<int>& keyMembers, const QVariantList& keys,
               bool counting) const;

    const char* m_table;
    std::vector<FieldEntry> m_fields;
    std::vector<std::unique_ptr<TextColumn>> m_texts;   // null for a value field
};

// How an insert reads a member from the store's row: a text as it stands
// (an empty one as '', never NULL), an unset optional not at all (the
// table's default stays), a flag as -1 or 0, any other value as it is.
template <typename Row>
class RowMember {
public:
    RowMember() = default;
    template <typename T>
    RowMember(T Row::*member) : m_read([member](const Row& row) { return held(row.*member); })
    {
    }
    explicit operator bool() const { return bool(m_read); }
    std::optional<QVariant> operator()(const Row& row) const { return m_read(row); }

private:
    static std::optional<QVariant> held(const QString& v) { return QVariant(BoundText(v)); }
    static std::optional<QVariant> held(bool v) { return QVariant(v ? -1 : 0); }
    template <typename T>
    static std::optional<QVariant> held(const T& v)
    {
        return QVariant::fromValue(v);
    }
    template <typename T>
    static std::optional<QVariant> held(const std::optional<T>& v)
    {
        if (!v)
            return std::nullopt;
        if constexpr (std::is_same_v<T, QVariant>)
            return *v;
        else
            return held(*v);
    }

    std::function<std::optional<QVariant>(const Row&)> m_read;
};

// The rows a store writes have no struct of their own.
struct NoRow {};

// The description of a store whose members are Member and whose new rows
// are Row: only that store's column sets are written through it.
template <typename Member, typename Row = NoRow>
class StoreColumnsOf : public StoreColumns {
public:
    struct Column {
        // read: the row member an insert takes (none: the store sets it, or no path does).
        Column(Member m, const FieldEntry& f, RowMember<Row> r = {}) : member(m), field(f), read(std::move(r)) {}
        Member member;
        FieldEntry field;
        RowMember<Row> read;
    };
    // Every member of the store, in any order.
    StoreColumnsOf(const char* table, std::initializer_list<Column> columns) : StoreColumns(table)
    {
        for (const Column& c : columns) {
            describe(int(c.member), c.field);
            if (c.read) {
                if (int(c.member) >= int(m_reads.size()))
                    m_reads.resize(int(c.member) + 1);
                m_reads[int(c.member)] = c.read;
            }
        }
    }
    // The same, with a run of value columns on the members from first on
    // (the digit places of an amount).
    StoreColumnsOf(const char* table, std::initializer_list<Column> columns, Member first, std::span<const char* const> run)
        : StoreColumnsOf(table, columns)
    {
        int member = int(first);
        for (const char* name : run)
            describe(member++, FieldEntry{.column = name});
    }
    const FieldEntry& field(Member m) const { return StoreColumns::field(int(m)); }
    const char* name(Member m) const { return StoreColumns::name(int(m)); }
    QString caption(Member m) const { return StoreColumns::caption(int(m)); }
    QString label(Member m) const { return StoreColumns::label(int(m)); }
    QString searchChoice(Member m) const { return StoreColumns::searchChoice(int(m)); }
    QString emptyRefusal(Member m) const { return StoreColumns::emptyRefusal(int(m)); }
    QString duplicateRefusal(Member m) const { return StoreColumns::duplicateRefusal(int(m)); }
    const TextColumn& text(Member m) const { return textColumn(int(m)); }

    // Every member the row sets, read as RowMember reads it: the new row of
    // an insert, before the store adds what it makes itself (key, number).
    ChangedColumns<Member> rowValues(const Row& row) const
    {
        ChangedColumns<Member> values;
        for (int m = 0; m < int(m_reads.size()); ++m)
            if (m_reads[m])
                if (const std::optional<QVariant> v = m_reads[m](row))
                    values.value(Member(m), *v);
        return values;
    }
    // Inserts a row of these columns. Runs in the caller's transaction; throws DbError.
    void insert(Database& db, const ChangedColumns<Member>& row) const { insertRow(db, row); }
    // Writes these columns of the rows whose key column (keyMember) holds
    // key. Runs in the caller's transaction; throws DbError.
    void update(Database& db, const ChangedColumns<Member>& set, Member keyMember, const QVariant& key) const
    {
        updateRows(db, set, {int(keyMember)}, {key}, false);
    }
    // The same for rows named by two members' values.
    void update(Database& db, const ChangedColumns<Member>& set, Member firstKey, const QVariant& first, Member secondKey,
                const QVariant& second) const
    {
        updateRows(db, set, {int(firstKey), int(secondKey)}, {first, second}, false);
    }
    // The same for a counter the program keeps (a printout, a message sent),
    // which no list reads again as a removal (Database::execCounting).
    void count(Database& db, const ChangedColumns<Member>& set, Member keyMember, const QVariant& key) const
    {
        updateRows(db, set, {int(keyMember)}, {key}, true);
    }

private:
    std::vector<RowMember<Row>> m_reads;
};
