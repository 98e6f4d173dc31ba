// The operation log of one record and the failed-records window.
#include "core/database.h"
#include "core/ui/reportlist.h"
#include "masterdata/ui/operatorlogwindow.h"
#include "core/ui/failedrecordswindow.h"
#include "tests/support/testdb.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

class TstOperatorLog : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function with a fresh TestDb and an emptied xt_log. Four rows go in,
    // out of logid order: two with logflag 1 and one with logflag 2 for billid 7, plus one for
    // billid 8. That lets the tests check both which rows are picked and in what order they are
    // listed.
    void init()
    {
        db = std::make_unique<TestDb>();
        QVERIFY2(db->ok(), qPrintable(db->error()));
        AppDb->exec(QStringLiteral("delete from xt_log"));
        AppDb->exec(QStringLiteral(
            "insert into xt_log(logid,opname,opdate,opcontent,billcode,billid,logflag) values"
            "(3,'张三','2019-04-30 10:02:00','【打印】单据','S1',7,1),"
            "(1,'张三','2019-04-30 10:00:00','【新增】单据','S1',7,1),"
            "(2,'李四','2019-04-30 10:01:00','短信','S1',7,2),"
            "(4,'李四','2019-04-30 10:03:00','【新增】单据','S2',8,1)"));
    }
    void cleanup() { db.reset(); }

    void listsOneRecordOfOneKind()
    {
        OperatorLogWindow w;
        w.ReceiptId = 7;
        w.LogKind = OpLogKind::Receipt;
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("操作日志"));
        // Of the three rows for record 7, only the two with logflag 1 are expected; the logflag 2
        // row and the billid 8 row are left out.
        QCOMPARE(w.list->rowCount(), 2);
        // Row 0 is logid 1 (10:00) even though it was inserted after logid 3, so the list orders
        // by time, not by insert order.
        QCOMPARE(w.list->text(0, 2), QStringLiteral("【新增】单据"));   // oldest first
        QCOMPARE(w.list->text(1, 1), QStringLiteral("2019-04-30 10:02:00"));
        QCOMPARE(w.list->selectedRow(), 0);
        QCOMPARE(w.list->rows()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("操作员"));
        // All three columns sort as text: the first click puts the names descending.
        w.list->columnClicked(2);
        QCOMPARE(w.list->text(0, 2), QStringLiteral("【新增】单据"));
    }

    void neverLoggedIsEmpty()
    {
        OperatorLogWindow w;
        w.ReceiptId = 99;
        w.LogKind = OpLogKind::Receipt;
        w.show();
        QCOMPARE(w.list->rowCount(), 0);
        // An empty list still reports CurrentRow as 0.
        QCOMPARE(w.list->CurrentRow, 0);
    }

    void failedRecordsWindow()
    {
        FailedRecordsWindow w;
        // Three lines each end in \r\n, including the last. The window must give three blocks with
        // no empty fourth one, and text() joins them with \n and no trailing newline.
        w.addText(QStringLiteral("A1：删除失败！\r\nA2：删除失败！\r\nA3：删除失败！\r\n"));
        QCOMPARE(w.failuresText->document()->blockCount(), 3);
        QCOMPARE(w.text(), QStringLiteral("A1：删除失败！\nA2：删除失败！\nA3：删除失败！"));
        QVERIFY(w.failuresText->isReadOnly());
        QCOMPARE(w.windowTitle(), QStringLiteral("提示"));
        QCOMPARE(w.closeButton->text(), QStringLiteral("退出(&C)"));
        ShowFailedRecords(nullptr, QString());   // an empty text opens nothing (would block otherwise)
    }

private:
    // Created in init and reset in cleanup, so every test function gets its own database.
    std::unique_ptr<TestDb> db;
};

QTEST_MAIN(TstOperatorLog)
#include "tst_operatorlog.moc"
