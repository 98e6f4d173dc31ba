#include "core/lunar.h"

#include <QtTest>

class TstLunar : public QObject {
    Q_OBJECT
private slots:
    void lunar_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("first day") << QDate(2000, 2, 5) << "庚辰(龙)年正月初一";
        QTest::newRow("day before") << QDate(2000, 2, 4) << "";
        QTest::newRow("leap fourth month") << QDate(2001, 5, 23) << "辛巳(蛇)年闰四月初一";
        QTest::newRow("leap fourth month end") << QDate(2001, 6, 20) << "辛巳(蛇)年闰四月廿九";
        QTest::newRow("after leap month") << QDate(2001, 6, 21) << "辛巳(蛇)年五月初一";
        QTest::newRow("leap sixth month") << QDate(2017, 7, 23) << "丁酉(鸡)年闰六月初一";
        QTest::newRow("leap ninth month") << QDate(2014, 10, 24) << "甲午(马)年闰九月初一";
        QTest::newRow("2019 new year") << QDate(2019, 2, 5) << "己亥(猪)年正月初一";
        QTest::newRow("2019-04-30") << QDate(2019, 4, 30) << "己亥(猪)年三月廿六";
        QTest::newRow("last day") << QDate(2020, 1, 24) << "己亥(猪)年腊月三十";
        QTest::newRow("after the table") << QDate(2020, 1, 25) << "";
        QTest::newRow("far before") << QDate(1900, 1, 1) << "";
        QTest::newRow("invalid") << QDate() << "";
    }
    void lunar()
    {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(LunarDateText(date), text);
    }

    void dayCounts()
    {
        QCOMPARE(LunarDateText(qint64(0)), QStringLiteral("庚辰(龙)年正月初一"));
        QCOMPARE(LunarDateText(qint64(7293)), QStringLiteral("己亥(猪)年腊月三十"));
        QCOMPARE(LunarDateText(qint64(7294)), QString());
        QCOMPARE(LunarDateText(qint64(-1)), QString());
    }

    // Every day of the table has a text, and the day names run in order.
    void wholeTable()
    {
        QDate d(2000, 2, 5);
        int newYears = 0;
        for (; d <= QDate(2020, 1, 24); d = d.addDays(1)) {
            const QString t = LunarDateText(d);
            QVERIFY2(!t.isEmpty(), qPrintable(d.toString(Qt::ISODate)));
            if (t.endsWith(QStringLiteral("年正月初一")))
                ++newYears;
        }
        QCOMPARE(newYears, 20);
    }

    void weekday_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("Tuesday") << QDate(2019, 4, 30) << "星期二";
        QTest::newRow("Sunday") << QDate(2019, 4, 28) << "星期天";
        QTest::newRow("Monday") << QDate(2019, 4, 29) << "星期一";
        QTest::newRow("Saturday") << QDate(2019, 5, 4) << "星期六";
    }
    void weekday()
    {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(WeekdayText(date), text);
    }
};

QTEST_GUILESS_MAIN(TstLunar)
#include "tst_lunar.moc"
