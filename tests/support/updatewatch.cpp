/*
 * Records in upd_log, through SQLite triggers, which watched columns each UPDATE of a table names.
 * updatedColumns reads, sorts and clears that log, so watchUpdates must run first.
 */
#include "tests/support/updatewatch.h"

#include "core/database.h"

#include <QSqlQuery>

void watchUpdates(Database& db, const QString& table, const QStringList& columns, EveryUpdate every)
{
    db.exec(QStringLiteral("create table if not exists upd_log(tbl text, col text)"));
    // These are row triggers: an UPDATE of three rows records a named column three times, even
    // when its value stays the same.
    for (const QString& c : columns)
        db.exec(QStringLiteral("create trigger trg_%1_%2 after update of %2 on %1 begin "
                               "insert into upd_log values('%1','%2'); end")
                    .arg(table, c));
    if (every == EveryUpdate::Marked)
        db.exec(QStringLiteral("create trigger trg_%1_any after update on %1 begin "
                               "insert into upd_log values('%1','*'); end")
                    .arg(table));
}

QStringList updatedColumns(Database& db)
{
    QStringList r;
    Rows q = db.select(QStringLiteral("select col from upd_log order by rowid"));
    while (q.next())
        r << q.value(0).toString();
    db.exec(QStringLiteral("delete from upd_log"));
    r.sort();
    return r;
}
