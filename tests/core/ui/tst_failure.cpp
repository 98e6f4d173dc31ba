// The one failure path of the screens' event handlers: nothing a handler runs
// fails silently.
#include "core/database.h"
#include "core/errorlog.h"
#include "core/ui/failure.h"
#include "tests/support/files.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"

#include <QFile>
#include <QtTest>

class TstFailure : public QObject {
    Q_OBJECT
private slots:
    // The box names the action and, below it, the cause the clerk can act on
    // or the program's own message; SQLite's own text (and any other
    // exception's) is written to the error log and never shown.
    void failureIsRolledBackShownAndLogged_data()
    {
        QTest::addColumn<QString>("failure");   // what the work does after its insert
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("logged");
        const QString usedUp = KeyCounterAtItsEnd(QStringLiteral("ss_sale"), QStringLiteral("2147483647"));
        // SQLite's text reaches only the log, where the failing statement follows in brackets; the
        // box shows just the action.
        QTest::newRow("no such table") << "select" << "读取失败！" << "读取失败！no such table: aa_gone [select * from aa_gone]";
        // A statement refused through select with a bound value is logged without the bracketed
        // statement.
        QTest::newRow("a statement the driver refuses") << "driver" << "读取失败！" << "读取失败！no such table: aa_gone";
        // A cause the clerk can act on goes into the box after a \r\n line break, but into the log
        // joined directly to the action.
        QTest::newRow("keys used up") << "keys" << "读取失败！\r\n" + usedUp << "读取失败！" + usedUp;
        QTest::newRow("program's message") << "program" << "读取失败！\r\n编号规则不存在（9）" << "读取失败！编号规则不存在（9）";
        QTest::newRow("other exception") << "other" << "读取失败！" << "读取失败！out of range";
    }
    void failureIsRolledBackShownAndLogged()
    {
        QFETCH(QString, failure);
        QFETCH(QString, shown);
        QFETCH(QString, logged);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        // Messages that would be shown are recorded in ui.messages, so the test can count and
        // inspect them.
        TestServices ui;
        // Seeded outside the work, so the rollback does not undo it.
        t.db().exec(QStringLiteral("insert into xt_tablekey(tablename,maxkey) values('ss_sale',2147483647)"));
        const int before = t.db().scalar(QStringLiteral("select count(*) from aa_unit")).toInt();
        const bool done = RunReported(nullptr, QStringLiteral("读取失败！"), [&] {
            // The transaction is opened inside the work, so RunReported is the one that has to
            // roll it back.
            t.db().begin();
            t.db().exec(QStringLiteral("insert into aa_unit(unitid,name,namecode)values(901,'箱','X')"));
            if (failure == QLatin1String("select"))
                t.db().exec(QStringLiteral("select * from aa_gone"));
            else if (failure == QLatin1String("driver"))
                t.db().select(QStringLiteral("select * from aa_gone where 1=?"), {1});
            else if (failure == QLatin1String("keys"))
                t.db().NextTableKey(QStringLiteral("ss_sale"));
            else if (failure == QLatin1String("program"))
                throw DbError(QStringLiteral("编号规则不存在（9）"));
            // Each earlier branch is expected to throw, so only the "other" row reaches this.
            throw std::out_of_range("out of range");
        });
        QVERIFY(!done);
        QVERIFY(!t.db().inTransaction());
        QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from aa_unit")).toInt(), before);
        // One failure gives exactly one box.
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.messages.first().icon, MsgIcon::Critical);
        QCOMPARE(ui.messages.first().caption, QStringLiteral("错误"));
        QCOMPARE(ui.lastText(), shown);
        const QString log = errorLogText(t.dir());
        // The log line pairs kScreenFailureCode with the action and cause, checked against the
        // expected text for the row.
        QVERIFY2(log.contains(QStringLiteral("错误代码：%1\t错误信息：%2").arg(kScreenFailureCode).arg(logged)), qPrintable(log));
    }

    void finishedWorkSaysNothing()
    {
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        int runs = 0;
        // On success RunReported returns true after running the work once.
        QVERIFY(RunReported(nullptr, QStringLiteral("读取失败！"), [&] { ++runs; }));
        QCOMPARE(runs, 1);
        QVERIFY(ui.messages.isEmpty());
        // No error log file is created when nothing fails.
        QVERIFY(!QFile::exists(ErrorLogFile(t.dir())));
    }
};

QTEST_MAIN(TstFailure)
#include "tst_failure.moc"
