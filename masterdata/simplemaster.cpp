/*
 * Reads and writes the rows of one simple master table, described by a SimpleTable. Listing and
 * single reads share one select helper that turns each row into the cells name, namecode and key.
 * Inserts, updates and deletes go through NamedRows, each wrapped so that a database error becomes
 * a logged false or 0 instead of an exception. CountName and DuplicateName let DbError through to
 * the caller.
 */
#include "masterdata/simplemaster.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "masterdata/recordsave.h"

#include <QSqlQuery>

namespace SimpleMaster {

// The table and key names come from SimpleTableOf, never from input; every value is bound.

namespace {
// The rows of a select of name, namecode and key.
bool readRows(Database& db, const QString& sql, const QVariantList& binds, QList<QStringList>* rows)
{
    // The caller's list is cleared only once the select has returned, so a select that throws
    // leaves the earlier rows in place.
    try {
        Rows q = db.select(sql, binds);
        rows->clear();
        while (q.next())
            rows->append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
        return true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        return false;
    }
}
}   // namespace

bool LoadRows(Database& db, const SimpleTable& c, QList<QStringList>* rows)
{
    // %1 is the key column and %2 the table, both taken from the SimpleTable. This query binds no
    // values.
    return readRows(db, QStringLiteral("select name,namecode,%1 from %2 order by name asc").arg(c.keyColumn, c.table), {}, rows);
}

bool ReadRow(Database& db, const SimpleTable& c, int key, QStringList* cells)
{
    QList<QStringList> rows;
    // The key column name is inserted twice: it is selected and then compared. Only the compared
    // value is bound. A query that succeeds but returns no row counts as not found.
    if (!readRows(db, QStringLiteral("select name,namecode,%1 from %2 where %1=?").arg(c.keyColumn, c.table), {key}, &rows)
        || rows.isEmpty())
        return false;
    *cells = rows.first();
    return true;
}

QStringList Names(Database& db, SimpleKind kind)
{
    QList<QStringList> rows;
    QStringList names;
    // A failed load returns an empty list, which the caller cannot tell apart from an empty table.
    if (LoadRows(db, SimpleTableOf(kind), &rows))
        for (const QStringList& r : rows)
            names << r.value(0);
    return names;
}

int CountName(Database& db, const SimpleTable& c, const QString& name) { return NamedRows::CountName(db, c.kind, name); }

QString DuplicateName(Database& db, const SimpleTable& c, const QString& name, const QString& message, int self)
{
    QString noun;
    // The noun names the table's kind inside the refusal. For example, a look-alike row named X in
    // the class table is listed as 班级 X.
    switch (c.kind) {
    case SimpleKind::Unit: noun = QStringLiteral("单位"); break;
    case SimpleKind::Remark: noun = QStringLiteral("备注"); break;
    case SimpleKind::StuClass: noun = QStringLiteral("班级"); break;
    case SimpleKind::Chargetype: noun = QStringLiteral("收款方式"); break;
    }
    // self is passed on to DuplicateRefusal so that the row being changed can be told apart from
    // other rows that carry the name.
    return DuplicateRefusal(
        NamedRows::FindName(db, c.kind, name), name, message,
        [&noun](const FoundRecord& r) { return noun + QLatin1Char(' ') + r.name; }, self);
}

int Insert(Database& db, const SimpleTable& c, const QString& name, const QString& nameCode, QString* cause)
{
    try {
        // The insert runs in a transaction of its own. The key is returned only after commit() has
        // succeeded.
        Transaction t(db);
        const int key = NamedRows::Insert(db, c.kind, name, nameCode);
        t.commit();
        return key;
    } catch (const DbError& e) {
        LogCaughtError(e);
        if (cause)
            *cause = DbFailureCause(e);
        // 0 stands for failure, so callers must not use 0 as a key. cause is filled only when the
        // caller gave a place for it.
        return 0;
    }
}

bool Update(Database& db, const SimpleTable& c, int key, const QString* name, const QString* nameCode, QString* cause)
{
    NamedRowChanges set;
    if (name)
        set.value(NamedRowColumn::Name, *name);
    if (nameCode)
        set.value(NamedRowColumn::NameCode, *nameCode);
    // When neither pointer is given there is nothing to write, so no database call is made and the
    // result is success.
    if (set.isEmpty())
        return true;
    return UpdateChanged(db, [&] { NamedRows::Update(db, c.kind, key, set); }, cause);
}

bool DeleteOne(Database& db, const SimpleTable& c, const QString& keyText)
{
    bool ok = false;
    // The key arrives as list-cell text. Surrounding spaces are dropped, and a text that is no
    // integer, such as an empty one, is refused without touching the database.
    const int key = keyText.trimmed().toInt(&ok);
    if (!ok)
        return false;
    return WriteOk([&] { NamedRows::Delete(db, c.kind, key); });
}

// Empties every row of this kind; WriteOk reports a failure as false, as it does in DeleteOne.
bool DeleteAll(Database& db, const SimpleTable& c) { return WriteOk([&] { NamedRows::DeleteAll(db, c.kind); }); }

}   // namespace SimpleMaster
