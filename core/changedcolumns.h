#pragma once
// The set clause of an update that writes only what changed: each store's
// update of a stored row takes one (core/studentstore.h, core/feeitemstore.h,
// core/staffstore.h, core/namedrows.h, core/receiptwriter.h), filled by the save that knows what
// changed.
#include "core/storedtext.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class Database;

// The set clause of an update: column=? for each changed column, by commas,
// and the values those placeholders stand for, in order.
class ChangedColumns {
public:
    // column=? with the text bound, when changed.
    void text(bool changed, const char* column, const QString& value);
    // column=? with the value bound: a number, a flag, or a null QVariant for NULL.
    void value(const char* column, const QVariant& value);
    QString clause() const { return m_columns.join(QLatin1Char(',')); }
    const QVariantList& binds() const { return m_binds; }
    bool isEmpty() const { return m_columns.isEmpty(); }

private:
    QStringList m_columns;
    QVariantList m_binds;
};

// Runs "update <table> set <set> where <where>", the set's values bound before
// whereBinds; for the stores, which name their own table. Runs in the caller's
// transaction; throws DbError.
void UpdateChangedColumns(Database& db, const char* table, const ChangedColumns& set, const char* where,
                          const QVariantList& whereBinds);
