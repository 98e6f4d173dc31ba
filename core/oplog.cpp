#include "core/oplog.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/storedtext.h"

#include <QSqlQuery>

// Empty texts are stored as empty text, never as NULL (BoundText).

// The data layer keeps the log's statements compiled: a batch (an import) writes thousands of rows.
static void run(Database& db, const QString& sql, const QVariantList& binds = {}) { db.exec(sql, binds); }

static void insertRow(Database& db, int key, const QString& operatorName, const QString& content, const QString& receiptNumber, int receiptId,
                      OpLogKind kind)
{
    run(db, QStringLiteral("insert into xt_log(opname,opdate,opcontent,billcode,billid,logflag,logid)values(?,?,?,?,?,?,?)"),
        {BoundText(operatorName), NowStamp(), BoundText(content), BoundText(receiptNumber), receiptId, int(kind), key});
}

void WriteOpLog(Database& db, const QString& operatorName, const QString& content, const QString& receiptNumber, int receiptId,
                OpLogKind kind)
{
    // The row belongs to the operation it records: it joins the caller's open
    // transaction, so a rolled-back operation leaves neither row nor key. Only
    // when no transaction is open (whatever the flag says) does it take one of
    // its own. A failing log never makes the operation fail: its own part is
    // undone and the error is swallowed. SQLite undoes a failed statement
    // whole, so the row is written under the key its counter would hand out
    // and the counter raised only after it; a counter that cannot be raised
    // takes its row back.
    try {
        if (!db.inTransaction()) {
            Transaction t(db);
            insertRow(db, db.NextTableKey(QStringLiteral("xt_log")), operatorName, content, receiptNumber, receiptId, kind);
            t.commit();
            return;
        }
        const Database::TableKeys key = db.PeekTableKeys(QStringLiteral("xt_log"));
        insertRow(db, key.first, operatorName, content, receiptNumber, receiptId, kind);
        try {
            db.TakeTableKeys(key);
        } catch (const DbError& e) {
            LogCaughtError(e);
            if (db.inTransaction()) {
                try {
                    DeleteOpLogRow(db, key.first);
                } catch (const DbError& undoError) {
                    LogCaughtError(undoError);
                    // The outer transaction is broken already; its owner rolls it back whole.
                }
            }
        }
    } catch (const DbError& e) {
        LogCaughtError(e);
        // The log row is left out; the operation it records stands.
    } catch (const std::exception& e) {
        LogCaughtError(e);
        // The same for any other failure of the log write.
    }
}

void DeleteOpLogRow(Database& db, qint64 logId) { run(db, QStringLiteral("delete from xt_log where logid=?"), {logId}); }

QList<OpLogEntry> ReadOpLog(Database& db, int receiptId, OpLogKind kind, bool* ok)
{
    QList<OpLogEntry> rows;
    try {
        Rows q = db.select(QStringLiteral("select opname,opdate,opcontent from xt_log where billid=? and logflag=? order by logid asc"),
                                {receiptId, int(kind)});
        while (q.next())
            rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
        *ok = true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        rows.clear();
        *ok = false;
    }
    return rows;
}
