#pragma once
// Shared set-up of the receipt-entry tests: a fresh upgraded database with the
// settings loaded, and small readers of what a save wrote.
#include "core/database.h"
#include "core/globals.h"
#include "core/settings.h"
#include "receipts/receiptmodel.h"
#include "receipts/receiptsave.h"
#include "sms/smssettings.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

struct EntryFixture {
    TestDb tdb;
    TestServices ui;

    EntryFixture()
    {
        if (!tdb.ok())
            return;
        LoadAccountSettings(tdb.db());
        EntryGridRowCount = 5;
        AmountDecimals = 2;
        AllowNegative = false;
        ReceiptNumberEditable = false;
        ReceiptSampleMode = false;
        SmsEnabled = false;
        SetSmsSettings(SmsSettings());
        SetOperatorDefaultPrint(false);
    }
    Database& db() { return tdb.db(); }

    QVariant value(const QString& sql, const QVariantList& binds = {}) { return db().scalar(sql, binds); }
    int count(const QString& table, const QString& where = QStringLiteral("1=1"))
    {
        return db().scalar(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") + where).toInt();
    }
    QSqlRecord row(const QString& sql, const QVariantList& binds = {})
    {
        Rows q = db().select(sql, binds);
        return q.next() ? q.record() : QSqlRecord();
    }
    // tablename=maxkey of every counter, for "no key was used".
    QString counters()
    {
        QStringList out;
        Rows q = db().select(QStringLiteral("select tablename,maxkey from xt_tablekey order by tablename"));
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        return out.join(QLatin1Char(','));
    }
    int key(const QString& table)
    {
        return db().scalar(QStringLiteral("select maxkey from xt_tablekey where tablename=?"), {table}).toInt();
    }
    void exec(const QString& sql, const QVariantList& binds = {}) { db().exec(sql, binds); }
};

// A fresh receipt in the given layout, pick lists filled and reset.
inline void NewReceipt(ReceiptEntry& e)
{
    e.editMode = EditMode::New;
    e.ReceiptId = 0;
    e.FillCombos();
    e.ResetOrLoadReceipt();
}

// Types a grid line the way the operator does: code, name, unit, quantity, price.
inline void TypeLine(ReceiptEntry& e, int row, const QString& code, const QString& name, const QString& qty,
                     const QString& price, const QString& unit = QString(), const QString& remark = QString())
{
    EntryGrid& g = e.grid;
    g.ensureRows(row + 1);
    e.SetGridCell(g.columnByCaption(QStringLiteral("编号")), row, code);
    e.SetGridCell(g.columnByCaption(QStringLiteral("名称")), row, name);
    e.SetGridCell(g.columnByCaption(QStringLiteral("单位")), row, unit);
    e.SetGridCell(g.columnByCaption(QStringLiteral("备注")), row, remark);
    e.SetGridCell(g.columnByCaption(QStringLiteral("数量")), row, qty);
    e.SetGridCell(g.columnByCaption(QStringLiteral("单价")), row, price);
}

// Enters and saves a receipt of one line (学费 800, cash) for a student by
// name, as the operator does; on success the message is "<key>|<receipt number>".
inline SaveResult SaveOneReceipt(Database& db, const QString& student)
{
    ReceiptEntry e(db, EntryLayout::Grid, CurrentAccountSettings);
    NewReceipt(e);
    e.header.studentName = student;
    e.header.paymentMethod = QStringLiteral("现金");
    TypeLine(e, 1, QStringLiteral("XF01"), QStringLiteral("学费"), QStringLiteral("1"), QStringLiteral("800"));
    SaveResult r = SaveReceipt(e, SmsSettings{});
    if (r.ok)
        r.message = QString::number(e.ReceiptId) + QLatin1Char('|') + e.SavedReceiptNumber;
    return r;
}
