/*
 * Tests WriteOpLog on a TestDb database. The row takes the next key from the xt_log counter in
 * xt_tablekey. Inside a caller's transaction, the row and the counter update stay in that
 * transaction and are rolled back with it. A failing log write leaves the operation to commit,
 * with its key given back. Outside a transaction each call takes its own. After the log and the
 * counters are cleared, numbering starts again at 1. The writes go through AppDb while the checks
 * read t.db(), so both must reach the same database.
 */
#include "core/database.h"
#include "core/globals.h"
#include "core/oplog.h"
#include "tests/support/testdb.h"

#include <QSqlQuery>
#include <QtTest>

namespace {

int logRows(Database& db) { return db.scalar(QStringLiteral("select count(*) from xt_log")).toInt(); }
QVariant logKey(Database& db) { return db.scalar(QStringLiteral("select maxkey from xt_tablekey where tablename='xt_log'")); }

}  // namespace

class TstOpLog : public QObject {
    Q_OBJECT
private slots:
    void rowInsideTheCallersTransaction_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("receiptNumber");
        QTest::addColumn<int>("receiptId");
        QTest::addColumn<OpLogKind>("flag");
        // These rows cover each event text helper and each kind. The apostrophe row puts single
        // quotes into the operator, the content and the receipt number, which must all come back
        // unchanged.
        QTest::newRow("new receipt") << "admin" << "【新增】单据" << "SK-0001" << 7 << OpLogKind::Receipt;
        QTest::newRow("print") << "admin" << "【打印】单据【默认收据】" << "SK-0001" << 7 << OpLogKind::Receipt;
        QTest::newRow("clear") << "admin" << "清空数据" << "" << -1 << OpLogKind::SystemEvent;
        // Every event text, as the writers take it from here.
        QTest::newRow("text: new") << "admin" << OpLog::NewReceipt() << "SK-0001" << 7 << OpLogKind::Receipt;
        QTest::newRow("text: changed") << "admin" << OpLog::ChangedReceipt() << "SK-0001" << 7 << OpLogKind::Receipt;
        QTest::newRow("text: deleted") << "admin" << OpLog::DeletedReceipt() << "SK-0001" << 7 << OpLogKind::Receipt;
        QTest::newRow("text: printed") << "admin" << OpLog::PrintedReceipt(QStringLiteral("默认收据")) << "SK-0001" << 7
                                       << OpLogKind::Receipt;
        QTest::newRow("text: blank printed") << "admin" << OpLog::PrintedBlankReceipt(QStringLiteral("默认收据")) << "" << 0
                                             << OpLogKind::Receipt;
        QTest::newRow("text: sms after save") << "admin" << OpLog::SmsAfterSave() << "SK-0001" << 7 << OpLogKind::Receipt;
        QTest::newRow("text: sms after print") << "admin" << OpLog::SmsAfterPrint() << "SK-0001" << 7 << OpLogKind::Receipt;
        QTest::newRow("text: sms one") << "admin" << OpLog::SmsOneReceipt() << "SK-0001" << 7 << OpLogKind::Receipt;
        QTest::newRow("text: sms several") << "admin" << OpLog::SmsSeveralReceipts() << "SK-0001" << 7 << OpLogKind::Receipt;
        QTest::newRow("text: free sms") << "admin" << OpLog::SmsFree() << "" << 4 << OpLogKind::FreeSms;
        QTest::newRow("text: reminders") << "admin" << OpLog::SmsPaymentReminders() << "" << 5 << OpLogKind::PaymentReminder;
        QTest::newRow("text: cleared") << "admin" << OpLog::DatabaseCleared() << "" << -1 << OpLogKind::SystemEvent;
        QTest::newRow("apostrophes") << "O'Brien" << "【打印】单据【it's】" << "SK-'1" << 3 << OpLogKind::Receipt;
    }
    void rowInsideTheCallersTransaction()
    {
        QFETCH(QString, op);
        QFETCH(QString, content);
        QFETCH(QString, receiptNumber);
        QFETCH(int, receiptId);
        QFETCH(OpLogKind, flag);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        SetOperatorName(op);
        {
            Transaction tr(db);
            WriteOpLog(*AppDb, CurrentOperator().name, content, receiptNumber, receiptId, flag);
            // The write neither commits nor ends the caller's transaction.
            QVERIFY(db.inTransaction());
            tr.commit();
        }
        Rows q = db.select(QStringLiteral("select logid,opname,opdate,opcontent,billcode,billid,logflag from xt_log"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toString(), op);
        QCOMPARE(q.value(2).toString(), QStringLiteral("2019-04-30 10:00:00"));
        QCOMPARE(q.value(3).toString(), content);
        QCOMPARE(q.value(4).toString(), receiptNumber);
        QCOMPARE(q.value(5).toInt(), receiptId);
        // The kind is stored as its enum's integer value.
        QCOMPARE(q.value(6).toInt(), int(flag));
        QVERIFY(!q.next());
        QCOMPARE(logKey(db).toInt(), 1);
    }

    void rolledBackOperationLeavesNothing()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        bool refused = false;
        try {
            Transaction tr(db);
            const int key = db.NextTableKey(QStringLiteral("ss_sale"));
            db.exec(QStringLiteral("insert into ss_sale(saleid,billcode) values(?,?)"), {key, QStringLiteral("SK-1")});
            WriteOpLog(*AppDb, CurrentOperator().name, QStringLiteral("【新增】单据"), QStringLiteral("SK-1"), key, OpLogKind::Receipt);
            // The duplicate number makes this insert throw DbError, so the Transaction is
            // destroyed without commit.
            db.exec(QStringLiteral("insert into ss_sale(saleid,billcode) values(?,?)"), {key + 1, QStringLiteral("SK-1")});  // duplicate number
            tr.commit();
            QFAIL("the duplicate receipt number was accepted");
        } catch (const DbError&) {
            refused = true;
        }
        QVERIFY(refused);
        QVERIFY(!db.inTransaction());
        // The rollback removes the log row, both counters and the sale. So NextTableKey and
        // WriteOpLog both ran inside the caller's transaction.
        QCOMPARE(logRows(db), 0);
        QVERIFY(!logKey(db).isValid());
        QVERIFY(!db.scalar(QStringLiteral("select maxkey from xt_tablekey where tablename='ss_sale'")).isValid());
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from ss_sale")).toInt(), 0);
    }

    void failingLogNeverFailsTheOperation_data()
    {
        QTest::addColumn<QStringList>("breaking");
        QTest::newRow("the log table gone") << QStringList{QStringLiteral("alter table xt_log rename to xt_log_gone")};
        // The row is written, then its key's counter refuses to move: the row goes again.
        QTest::newRow("the key's counter refusing") << QStringList{
            QStringLiteral("create trigger no_log_key_raise before update on xt_tablekey when new.tablename='xt_log' "
                           "begin select raise(abort,'refused'); end"),
            QStringLiteral("create trigger no_log_key_insert before insert on xt_tablekey when new.tablename='xt_log' "
                           "begin select raise(abort,'refused'); end")};
    }

    void failingLogNeverFailsTheOperation()
    {
        QFETCH(QStringList, breaking);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        // The counter is read before breaking anything, to prove the failed write leaves it as it
        // was.
        const QVariant keyBefore = logKey(db);
        for (const QString& sql : breaking)
            db.exec(sql);
        {
            Transaction tr(db);
            // The real operation's row, which must survive the failed log write.
            db.exec(QStringLiteral("insert into aa_unit(unitid,name) values(1,'次')"));
            WriteOpLog(*AppDb, CurrentOperator().name, QStringLiteral("【删除】单据"), QStringLiteral("X"), 1, OpLogKind::Receipt);
            // After the failed log write the caller's transaction is still open, so the commit
            // below still succeeds.
            QVERIFY(db.inTransaction());
            tr.commit();
        }
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from aa_unit")).toInt(), 1);
        // The key taken for the failed row is given back with it.
        QCOMPARE(logKey(db), keyBefore);
        // Only the trigger case still has the table; the renamed case has no xt_log to count.
        if (db.tableExists(QStringLiteral("xt_log")))
            QCOMPARE(logRows(db), 0);
    }

    void outsideATransactionTakesItsOwn()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        WriteOpLog(*AppDb, CurrentOperator().name, QStringLiteral("【打印】单据【默认收据】"), QStringLiteral("SK-1"), 1, OpLogKind::Receipt);
        WriteOpLog(*AppDb, CurrentOperator().name, QStringLiteral("【打印】单据【默认收据】"), QStringLiteral("SK-1"), 1, OpLogKind::Receipt);
        // Each call without a transaction commits its own row with keys 1 then 2, and none is left
        // open.
        QVERIFY(!db.inTransaction());
        QCOMPARE(db.scalar(QStringLiteral("select group_concat(logid) from xt_log")).toString(), QStringLiteral("1,2"));
    }

    void clearingStartsTheLogAtOne()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        for (int i = 0; i < 3; ++i)
            WriteOpLog(*AppDb, CurrentOperator().name, QStringLiteral("【新增】单据"), QStringLiteral("SK"), i, OpLogKind::Receipt);
        {
            Transaction tr(db);
            db.exec(QStringLiteral("delete from xt_log"));
            // Deleting every counter except aa_staff's restarts the log key, so the clearing event
            // written in the same transaction becomes row 1.
            db.exec(QStringLiteral("delete from xt_tablekey where tablename<>'aa_staff'"));
            WriteOpLog(*AppDb, CurrentOperator().name, QStringLiteral("清空数据"), QString(), -1, OpLogKind::SystemEvent);
            tr.commit();
        }
        // The empty QString() receipt number is stored as empty text, not null, since a null would
        // make the whole concatenation null. SystemEvent is stored as 0.
        QCOMPARE(db.scalar(QStringLiteral("select logid||'|'||opcontent||'|'||billcode||'|'||billid||'|'||logflag from xt_log")).toString(),
                 QStringLiteral("1|清空数据||-1|0"));
    }
};

QTEST_GUILESS_MAIN(TstOpLog)
#include "tst_oplog.moc"
