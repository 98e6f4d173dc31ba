#include "core/database.h"
#include "core/globals.h"
#include "core/schema.h"
#include "tests/support/testdb.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class TstDatabase : public QObject {
    Q_OBJECT
private slots:
    void missingFileIsNotCreated()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/qivdata18.0.mdb");
        Database db(QStringLiteral("t1"));
        QString error;
        QVERIFY(!db.open(file, &error));
        QVERIFY(error.contains(QStringLiteral("不存在")));
        QVERIFY(!QFile::exists(file));
    }

    void sqlQuote_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("plain") << "abc" << "abc";
        QTest::newRow("one") << "O'Brien" << "O''Brien";
        QTest::newRow("two") << "''" << "''''";
        QTest::newRow("empty") << "" << "";
    }
    void sqlQuote()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(SqlQuote(in), out);
    }
    void notADatabaseIsRefused()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/qivdata18.0.mdb");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        Database db(QStringLiteral("t2"));
        QString error;
        QVERIFY(!db.open(file, &error));
        QVERIFY(error.contains(QStringLiteral("无法打开")));
        QCOMPARE(QFileInfo(file).size(), qint64(4096));
    }

    void foreignFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("text") << QByteArray("hello, not a database\n");
    }
    void foreignFilesAreRefused()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/qivdata18.0.mdb");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        Database db(QStringLiteral("t3"));
        QString error;
        QVERIFY(!db.open(file, &error));
        QVERIFY(error.contains(QStringLiteral("无法打开")));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }

    void folderWithUnusualCharacters()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/收费 #1 %20?");
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/qivdata18.0.mdb");
        QString error;
        QVERIFY2(CreateDeliveredDatabase(file, &error), qPrintable(error));
        Database db(QStringLiteral("t4"));
        QVERIFY2(db.open(file, &error), qPrintable(error));
        QCOMPARE(db.scalar(QStringLiteral("select name from aa_staff")).toString(), QStringLiteral("admin"));
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*.mdb")}, QDir::Files), QStringList{QStringLiteral("qivdata18.0.mdb")});
    }

    void openDatabaseReportsAMissingFile()
    {
        QTemporaryDir dir;
        ConnectionString = dir.path() + QStringLiteral("/qivdata18.0.mdb");
        QVERIFY_THROWS_EXCEPTION(DbError, OpenDatabase());
        QVERIFY(!QFile::exists(ConnectionString));
        QVERIFY(!ShareDM1->isOpen());
    }

    void firstKeyCreatesItsCounter()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        Transaction tr(db);
        QCOMPARE(db.NextTableKey(QStringLiteral("aa_unit")), 1);
        QCOMPARE(db.NextTableKey(QStringLiteral("aa_unit")), 2);
        tr.commit();
        QCOMPARE(db.scalar(QStringLiteral("select maxkey from xt_tablekey where tablename='aa_unit'")).toInt(), 2);
        // The delivered operator's counter goes on after its key.
        Transaction tr2(db);
        QCOMPARE(db.NextTableKey(QStringLiteral("aa_staff")), 2);
    }

    void nullCounterCountsAsZero()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        db.exec(QStringLiteral("insert into xt_tablekey(tablename,maxkey) values('aa_unit',null)"));
        Transaction tr(db);
        QCOMPARE(db.NextTableKey(QStringLiteral("aa_unit")), 1);
        QCOMPARE(db.NextTableKey(QStringLiteral("aa_unit")), 2);
        tr.commit();
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from xt_tablekey where tablename='aa_unit'")).toInt(), 1);
    }

    void keyNeedsATransaction()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        QVERIFY_THROWS_EXCEPTION(DbError, t.db().NextTableKey(QStringLiteral("aa_unit")));
    }

    void rolledBackKeyIsGivenBack()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        {
            Transaction tr(db);
            QCOMPARE(db.NextTableKey(QStringLiteral("ss_sale")), 1);
        }
        QVERIFY(!db.inTransaction());
        QVERIFY(!db.scalar(QStringLiteral("select maxkey from xt_tablekey where tablename='ss_sale'")).isValid());
        Transaction tr(db);
        QCOMPARE(db.NextTableKey(QStringLiteral("ss_sale")), 1);
    }

    void keysAreDistinctAcrossConnections()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database other(QStringLiteral("other"));
        QVERIFY(other.open(t.file()));
        QList<int> keys;
        for (int i = 0; i < 5; ++i) {
            for (Database* db : {&t.db(), &other}) {
                Transaction tr(*db);
                keys << db->NextTableKey(QStringLiteral("xt_log"));
                tr.commit();
            }
        }
        QCOMPARE(keys, QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        // While one connection holds a write transaction the other cannot start one.
        Transaction hold(t.db());
        other.exec(QStringLiteral("PRAGMA busy_timeout=50"));
        QVERIFY_THROWS_EXCEPTION(DbError, other.begin());
    }

    void helpersKeepApostrophes()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        const QString name = QStringLiteral("O'Brien '' x");
        const int key = db.InsertWithNewKey(QStringLiteral("aa_company"), QStringLiteral("tablecode,name,companyid"),
                                            QStringLiteral("'XY1','") + SqlQuote(name) + QStringLiteral("'"));
        QCOMPARE(key, 1);
        QVERIFY(db.OpenQuery(QStringLiteral("aa_company"), QStringLiteral("name"), QStringLiteral("companyid"),
                             QStringLiteral(" and name='") + SqlQuote(name) + QStringLiteral("'")));
        QVERIFY(db.ShareQuery1().next());
        QCOMPARE(db.ShareQuery1().value(0).toString(), name);
        QVERIFY(db.UpdateRecords(QStringLiteral("aa_company"), QStringLiteral("adr='") + SqlQuote(name) + QStringLiteral("'"),
                                 QStringLiteral("companyid=1")));
        QCOMPARE(db.scalar(QStringLiteral("select adr from aa_company where companyid=1")).toString(), name);
    }

    void failedInsertLeavesTheCounter()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        QCOMPARE(db.InsertWithNewKey(QStringLiteral("aa_company"), QStringLiteral("tablecode,name,companyid"), QStringLiteral("'XY1','a'")), 1);
        QCOMPARE(db.InsertWithNewKey(QStringLiteral("aa_company"), QStringLiteral("tablecode,name,companyid"), QStringLiteral("'XY1','b'")), 0);
        QCOMPARE(db.scalar(QStringLiteral("select maxkey from xt_tablekey where tablename='aa_company'")).toInt(), 1);
        QVERIFY(!db.inTransaction());
    }

    void openQueryAndDelete()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        QVERIFY(!db.OpenQuery(QStringLiteral("aa_staff"), QStringLiteral("name"), QString(), QString()));
        QVERIFY(!db.ShareQuery1().isActive());
        QVERIFY(!db.OpenQuery(QStringLiteral("no_such_table"), QStringLiteral("*"), QStringLiteral("1"), QString()));
        db.exec(QStringLiteral("insert into aa_unit(unitid,name) values(1,'a'),(2,'b')"));
        QVERIFY(db.DeleteRecords(QStringLiteral("aa_unit"), QStringLiteral("unitid=1")));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from aa_unit")).toInt(), 1);
        QVERIFY(db.DeleteRecords(QStringLiteral("aa_unit"), QString()));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from aa_unit")).toInt(), 0);
        QVERIFY(!db.DeleteRecords(QStringLiteral("no_such_table"), QString()));
        QVERIFY(!db.inTransaction());
    }
};

QTEST_GUILESS_MAIN(TstDatabase)
#include "tst_database.moc"
