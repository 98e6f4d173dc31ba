/*
 * Checks that clearing the database restarts every key and receipt numbering: three receipts are
 * saved, the database is cleared, and the next saved receipt must come back as key 1 with sequence
 * 0001 and its first line keyed 1.
 */
#include "receipts/receiptsave.h"
#include "system/dbmaintenance.h"
#include "tests/receipts/tst_entry_fixture.h"

#include <QtTest>

class TstAfterClearing : public QObject {
    Q_OBJECT
private slots:
    void nextReceiptStartsAgainAtOne()
    {
        EntryFixture f;
        QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
        for (const char* name : {"张三", "李四", "王五"})
            QVERIFY(SaveOneReceipt(f.db(), QString::fromUtf8(name)).ok);
        QCOMPARE(f.count(QStringLiteral("ss_sale")), 3);

        const MaintenanceResult cleared = ClearDatabase(f.db(), CurrentOperator().name);
        QVERIFY2(cleared.ok, qPrintable(cleared.error));
        QCOMPARE(f.count(QStringLiteral("xt_log")), 1);
        QCOMPARE(f.count(QStringLiteral("aa_staff")), 1);

        // The save adds a student row for the new name, and its key must also restart at 1.
        const SaveResult r = SaveOneReceipt(f.db(), QStringLiteral("赵六"));
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.message, QStringLiteral("1|SK-20190430-0001"));
        QCOMPARE(f.value(QStringLiteral("select min(saledetailid) from ss_saledetail")).toInt(), 1);
        QCOMPARE(f.value(QStringLiteral("select companyid from aa_company")).toInt(), 1);
        // The clearing's own log row keeps key 1; the receipt's follows it.
        QCOMPARE(f.value(QStringLiteral("select group_concat(logid||':'||opcontent) from (select * from xt_log order by logid)")).toString(),
                 QStringLiteral("1:清空数据,2:【新增】单据"));
    }
};

QTEST_GUILESS_MAIN(TstAfterClearing)
#include "tst_afterclearing.moc"
