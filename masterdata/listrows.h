#pragma once
// Reading the rows of a master-data list from one select.
#include "core/database.h"
#include "core/errorlog.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Runs the select and turns each of its rows into a list row: Columns looks
// the column positions up once from the query, cells makes one row's cells.
// The query is read forward only, so a large list is not kept twice (in the
// query's row cache and in the list). False, rows untouched, when the select failed.
template <class Columns>
bool ReadListRows(Database& db, const QString& sql, const QVariantList& binds,
                  QStringList (*cells)(const QSqlQuery&, const Columns&), QList<QStringList>* rows)
{
    try {
        QSqlQuery q = db.select(sql, binds);
        rows->clear();
        const Columns columns(q);
        while (q.next())
            rows->append(cells(q, columns));
        return true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        return false;
    }
}
