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
    void failureIsRolledBackShownAndLogged_data()
    {
        QTest::addColumn<bool>("dbError");
        QTest::addColumn<QString>("shown");
        QTest::newRow("database error") << true << "数据库忙";
        QTest::newRow("other exception") << false << "out of range";
    }
    void failureIsRolledBackShownAndLogged()
    {
        QFETCH(bool, dbError);
        QFETCH(QString, shown);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        TestServices ui;
        const int before = t.db().scalar(QStringLiteral("select count(*) from aa_unit")).toInt();
        const bool done = RunReported(nullptr, [&] {
            t.db().begin();
            t.db().exec(QStringLiteral("insert into aa_unit(unitid,name,namecode)values(901,'箱','X')"));
            if (dbError)
                throw DbError(shown);
            throw std::out_of_range("out of range");
        });
        QVERIFY(!done);
        QVERIFY(!t.db().inTransaction());
        QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from aa_unit")).toInt(), before);
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.messages.first().icon, MsgIcon::Critical);
        QCOMPARE(ui.messages.first().caption, QStringLiteral("错误"));
        QCOMPARE(ui.lastText(), shown);
        QVERIFY(errorLogText(t.dir()).contains(QStringLiteral("错误代码：%1\t错误信息：%2").arg(kScreenFailureCode).arg(shown)));
    }

    void finishedWorkSaysNothing()
    {
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        int runs = 0;
        QVERIFY(RunReported(nullptr, [&] { ++runs; }));
        QCOMPARE(runs, 1);
        QVERIFY(ui.messages.isEmpty());
        QVERIFY(!QFile::exists(ErrorLogFile(t.dir())));
    }
};

QTEST_MAIN(TstFailure)
#include "tst_failure.moc"
