#include "core/database.h"
#include "core/globals.h"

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
};

QTEST_GUILESS_MAIN(TstDatabase)
#include "tst_database.moc"
