/*
 * Checks LunarDateText and WeekdayText, which turn a solar date or a day count into lunar-calendar
 * text and a weekday name. Fixed rows cover new years, leap months and both ends of the range. A
 * full walk checks that every day in range has text and that months run 29 or 30 days. A
 * cross-check asks the external lunar program for the first day of every month from 2020 to 2049.
 * Dates outside 2000-02-05 to 2101-01-28, and invalid dates, must give an empty string.
 */
#include "core/lunar.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

namespace {
// The solar date of the first day of a lunar month, by Debian's `lunar`
// (a calendar converter of its own, 1900 to 2049); invalid when it has none.
QDate solarOfLunarMonth(int year, int month, bool leap)
{
    // Arguments for the lunar program: -l is added for a leap month, then the year, the month and
    // day 1.
    QStringList args{QStringLiteral("-u"), QStringLiteral("-i")};
    if (leap)
        args << QStringLiteral("-l");
    args << QString::number(year) << QString::number(month) << QStringLiteral("1");
    QProcess p;
    p.start(QStringLiteral("lunar"), args);
    // Waits up to ten seconds; a program that does not finish gives an invalid date, as does
    // output that the pattern below does not match.
    if (!p.waitForFinished(10000))
        return {};
    // Static, so the pattern is compiled once across the many calls; it captures the three runs of
    // digits after the solar-date label, skipping any non-digits between them.
    static const QRegularExpression solar(QStringLiteral("陽曆：\\D*(\\d+)年\\D*(\\d+)月\\D*(\\d+)日"));
    const QRegularExpressionMatch m = solar.match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()) : QDate();
}

// Twelve month-name characters, indexed by month number minus one when the expected first-day text
// is built.
const char16_t kMonthNames[] = u"正二三四五六七八九十冬腊";
}

class TstLunar : public QObject {
    Q_OBJECT
private slots:
    void lunar_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("first day") << QDate(2000, 2, 5) << "庚辰(龙)年正月初一";
        // The day before the first day in range has no text.
        QTest::newRow("day before") << QDate(2000, 2, 4) << "";
        QTest::newRow("leap fourth month") << QDate(2001, 5, 23) << "辛巳(蛇)年闰四月初一";
        QTest::newRow("leap fourth month end") << QDate(2001, 6, 20) << "辛巳(蛇)年闰四月廿九";
        QTest::newRow("after leap month") << QDate(2001, 6, 21) << "辛巳(蛇)年五月初一";
        QTest::newRow("leap sixth month") << QDate(2017, 7, 23) << "丁酉(鸡)年闰六月初一";
        QTest::newRow("leap ninth month") << QDate(2014, 10, 24) << "甲午(马)年闰九月初一";
        QTest::newRow("2019 new year") << QDate(2019, 2, 5) << "己亥(猪)年正月初一";
        QTest::newRow("2019-04-30") << QDate(2019, 4, 30) << "己亥(猪)年三月廿六";
        QTest::newRow("2019 last day") << QDate(2020, 1, 24) << "己亥(猪)年腊月三十";
        QTest::newRow("2020 new year") << QDate(2020, 1, 25) << "庚子(鼠)年正月初一";
        QTest::newRow("2021 new year") << QDate(2021, 2, 12) << "辛丑(牛)年正月初一";
        QTest::newRow("2022 new year") << QDate(2022, 2, 1) << "壬寅(虎)年正月初一";
        QTest::newRow("2023 new year") << QDate(2023, 1, 22) << "癸卯(兔)年正月初一";
        QTest::newRow("2024 new year") << QDate(2024, 2, 10) << "甲辰(龙)年正月初一";
        QTest::newRow("2025 new year") << QDate(2025, 1, 29) << "乙巳(蛇)年正月初一";
        QTest::newRow("2026 new year") << QDate(2026, 2, 17) << "丙午(马)年正月初一";
        QTest::newRow("2027 new year") << QDate(2027, 2, 6) << "丁未(羊)年正月初一";
        QTest::newRow("2028 new year") << QDate(2028, 1, 26) << "戊申(猴)年正月初一";
        QTest::newRow("2029 new year") << QDate(2029, 2, 13) << "己酉(鸡)年正月初一";
        QTest::newRow("2030 new year") << QDate(2030, 2, 3) << "庚戌(狗)年正月初一";
        QTest::newRow("2030 eve") << QDate(2030, 2, 2) << "己酉(鸡)年腊月三十";
        QTest::newRow("2020 leap fourth month") << QDate(2020, 5, 23) << "庚子(鼠)年闰四月初一";
        QTest::newRow("2020 fourth month end") << QDate(2020, 5, 22) << "庚子(鼠)年四月三十";
        QTest::newRow("2023 leap second month") << QDate(2023, 3, 22) << "癸卯(兔)年闰二月初一";
        QTest::newRow("2025 leap sixth month") << QDate(2025, 7, 25) << "乙巳(蛇)年闰六月初一";
        QTest::newRow("2025 after the leap month") << QDate(2025, 8, 23) << "乙巳(蛇)年七月初一";
        QTest::newRow("today's year") << QDate(2026, 12, 12) << "丙午(马)年冬月初四";
        QTest::newRow("2033 leap eleventh month") << QDate(2033, 12, 22) << "癸丑(牛)年闰冬月初一";
        QTest::newRow("2100 new year") << QDate(2100, 2, 9) << "庚申(猴)年正月初一";
        QTest::newRow("last day") << QDate(2101, 1, 28) << "庚申(猴)年腊月廿九";
        // The range ends on 2101-01-28; the next day, a far earlier day and an invalid date all
        // give an empty string.
        QTest::newRow("after the table") << QDate(2101, 1, 29) << "";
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
        // The overload taking a day count treats 0 as 2000-02-05. 7294 is 2020-01-25: twenty years
        // to 2020-02-05 take 7305 days, including leap days in 2000, 2004, 2008, 2012 and 2016,
        // less the 11 days back to 25 January.
        QCOMPARE(LunarDateText(qint64(0)), QStringLiteral("庚辰(龙)年正月初一"));
        QCOMPARE(LunarDateText(qint64(7293)), QStringLiteral("己亥(猪)年腊月三十"));
        QCOMPARE(LunarDateText(qint64(7294)), QStringLiteral("庚子(鼠)年正月初一"));
        // 36882 is 2101-01-28, matching the last-day row; one more, or a negative count, is out of
        // range.
        QCOMPARE(LunarDateText(qint64(36882)), QStringLiteral("庚申(猴)年腊月廿九"));
        QCOMPARE(LunarDateText(qint64(36883)), QString());
        QCOMPARE(LunarDateText(qint64(-1)), QString());
    }

    // Every day of the table has a text, and the day names run in order.
    void wholeTable()
    {
        QDate d(2000, 2, 5);
        int newYears = 0;
        QString previous;
        // Walks every day from the first to the last in range, about 36900 iterations, each of
        // which must have text.
        for (; d <= QDate(2101, 1, 28); d = d.addDays(1)) {
            const QString t = LunarDateText(d);
            QVERIFY2(!t.isEmpty(), qPrintable(d.toString(Qt::ISODate)));
            if (t.endsWith(QStringLiteral("年正月初一")))
                ++newYears;
            // A month has 29 or 30 days: the day after 廿九 is 三十 or 初一, after 三十 always 初一.
            if (previous.endsWith(QStringLiteral("三十")))
                QVERIFY2(t.endsWith(QStringLiteral("初一")), qPrintable(d.toString(Qt::ISODate)));
            if (previous.endsWith(QStringLiteral("廿九")))
                QVERIFY2(t.endsWith(QStringLiteral("三十")) || t.endsWith(QStringLiteral("初一")), qPrintable(d.toString(Qt::ISODate)));
            previous = t;
        }
        // One new year for each lunar year from 2000 to 2100 inclusive.
        QCOMPARE(newYears, 101);
    }

    // Every month from 2020 to 2049 starts where Debian's `lunar` says it does,
    // the leap months included, and no leap month is missing or extra.
    void monthsAgreeWithTheLunarProgram()
    {
        // The test fails rather than being skipped when the program is absent, so the cross-check
        // cannot pass unnoticed.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("lunar")).isEmpty(),
                 "the lunar program is not installed (scripts/deps.sh)");
        int months = 0;
        for (int year = 2020; year <= 2049; ++year) {
            for (int month = 1; month <= 12; ++month) {
                // Both the ordinary and the leap form of each month are asked; only the leap form
                // may be missing.
                for (bool leap : {false, true}) {
                    const QDate first = solarOfLunarMonth(year, month, leap);
                    const QString name = (leap ? QStringLiteral("闰") : QString()) + QChar(kMonthNames[month - 1])
                        + QStringLiteral("月初一");
                    if (!first.isValid()) {
                        // An ordinary month the program cannot place fails the test; a missing
                        // leap month only means the year has no leap month of that number.
                        QVERIFY2(leap, qPrintable(QStringLiteral("%1-%2").arg(year).arg(month)));
                        continue;
                    }
                    const QString text = LunarDateText(first);
                    QVERIFY2(text.endsWith(QStringLiteral("年") + name), qPrintable(first.toString(Qt::ISODate) + text));
                    // The previous day must not carry the same first-day text, so a month starts
                    // on one day only.
                    QVERIFY2(!LunarDateText(first.addDays(-1)).endsWith(name), qPrintable(first.toString(Qt::ISODate)));
                    ++months;
                }
            }
        }
        // Leap months the table has and `lunar` has not would show as months it never named.
        int tableMonths = 0;
        // Counts the first days in the table over the loop's span; if the table had a leap month
        // the program never named, this count would exceed months.
        for (QDate d(2020, 1, 25); d < QDate(2050, 1, 23); d = d.addDays(1))
            if (LunarDateText(d).endsWith(QStringLiteral("初一")))
                ++tableMonths;
        QCOMPARE(tableMonths, months);
    }

    void weekday_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        // All four rows fall in one week of April and May 2019, so each date maps to a different
        // weekday name.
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
