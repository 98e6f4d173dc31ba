#pragma once
// Reading the rows of a master-data list from one select, and one row again.
#include "core/database.h"
#include "core/errorlog.h"
#include "core/listrows.h"
#include "core/recordevents.h"
#include "core/startup.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Runs the select and turns each of its rows into a list row: Columns looks
// the column positions up once from the query, cells makes one row's cells.
// The query is read forward only and each row goes into the compact list rows
// at once, so a large list is not kept twice (in the query's row cache, in
// lists of cells, in the list). False, rows untouched, when the select failed.
template <class Columns>
bool ReadListRows(Database& db, const QString& sql, const QVariantList& binds,
                  QStringList (*cells)(const Rows&, const Columns&), ListRows* rows)
{
    try {
        Rows q = db.select(sql, binds);
        ListRows read;
        const Columns columns(q);
        // A stop request ends the reading: the program ends, the rows read so far do.
        while (!TerminationRequested() && q.next())
            read.append(cells(q, columns));
        *rows = std::move(read);
        return true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        return false;
    }
}

// The cells of the first row of the select, made as ReadListRows makes them;
// false when there is no row or the select failed (written to the error log).
template <class Columns>
bool ReadOneRow(Database& db, const QString& sql, const QVariantList& binds,
                QStringList (*cells)(const Rows&, const Columns&), QStringList* row)
{
    try {
        Rows q = db.select(sql, binds);
        if (!q.next())
            return false;
        *row = cells(q, Columns(q));
        return true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        return false;
    }
}

// The cells of the first row of the select (a list's query restricted to one
// record's key), made as ReadListRows makes them: Found, Absent when the
// select gives no row, Failed on a database error (written to the error log).
template <class Columns>
RowRead ReadListedRow(Database& db, const QString& sql, const QVariantList& binds,
                      QStringList (*cells)(const Rows&, const Columns&), QStringList* row)
{
    try {
        Rows q = db.select(sql, binds);
        if (!q.next())
            return RowRead::Absent;
        *row = cells(q, Columns(q));
        return RowRead::Found;
    } catch (const DbError& e) {
        LogCaughtError(e);
        return RowRead::Failed;
    }
}
