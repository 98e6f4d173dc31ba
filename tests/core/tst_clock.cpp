/*
 * Data-driven Qt tests for the date helpers. ParseDateText reads stored text, ParseTypedDate reads
 * what a user typed or pasted, and DateText and StampText are checked against QDate and
 * QDateTime::toString with fixed patterns. Each *_data slot builds a table, and QTest runs every
 * row through the slot of the same name, which fetches the columns by name with QFETCH. An invalid
 * QDate in the expected column means the text must be rejected. The two parsers differ: stored
 * text may carry a time after the date, while typed text accepts several separators or eight bare
 * digits but is refused if a time follows.
 */
#include "core/clock.h"

#include <QtTest>

class TstClock : public QObject {
    Q_OBJECT
private slots:
    // A stored date reads as the program writes it (yyyy-mm-dd, a time after
    // it kept apart) and, failing that, with one-digit month and day.
    void parseDateText_data()
    {
        // The column names and types must match the QFETCH calls in parseDateText; a mismatch
        // fails the row when it is fetched.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("the program's shape") << "2019-04-30" << QDate(2019, 4, 30);
        QTest::newRow("with a time") << "2019-04-30 09:15:00" << QDate(2019, 4, 30);
        QTest::newRow("blanks around") << " 2019-04-30 " << QDate(2019, 4, 30);
        QTest::newRow("one-digit month and day") << "2019-4-3" << QDate(2019, 4, 3);
        QTest::newRow("one-digit day with a time") << "2019-04-3 08:00" << QDate(2019, 4, 3);
        // The text is well shaped, but 30 February does not exist, so the expected result is an
        // invalid date rather than a day in March.
        QTest::newRow("no such day") << "2019-02-30" << QDate();
        QTest::newRow("month 13") << "2019-13-01" << QDate();
        // QDate has no year 0, so a correctly shaped text with year 0000 must still give no date.
        QTest::newRow("year 0") << "0000-01-01" << QDate();
        QTest::newRow("letter in the day") << "2019-04-3x" << QDate();
        QTest::newRow("no dashes") << "20190430" << QDate();
        QTest::newRow("slashes") << "2019/04/30" << QDate();
        // A two-digit year is refused, so the year needs four digits while the month and day may
        // have one or two.
        QTest::newRow("too short") << "19-4-3" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void parseDateText()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        // Two invalid QDates compare equal, so a rejection row passes only when the parser returns
        // an invalid date.
        QCOMPARE(ParseDateText(text), date);
    }

    // A typed or pasted date is read whole in each of its forms; any other
    // text, and a day that does not exist, is no date (never another day).
    void parseTypedDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        // One expected value is shared by every row that spells 1 July 2027 in a different form.
        const QDate july1(2027, 7, 1);
        QTest::newRow("dashes") << "2027-07-01" << july1;
        QTest::newRow("dashes, one digit") << "2027-7-1" << july1;
        QTest::newRow("slashes") << "2027/7/1" << july1;
        QTest::newRow("slashes, two digits") << "2027/07/01" << july1;
        QTest::newRow("dots") << "2027.07.01" << july1;
        QTest::newRow("dots, one digit") << "2027.7.1" << july1;
        // Eight bare digits read as year, month and day. The rows with seven and nine digits below
        // are refused, so the split point is never guessed.
        QTest::newRow("digits") << "20270701" << july1;
        // Leading blanks and a trailing line break, as a paste brings them, are trimmed before the
        // text is read.
        QTest::newRow("pasted with blanks and a line break") << " 2027/7/1\n" << july1;
        QTest::newRow("month and day of two digits each") << "2027-12-31" << QDate(2027, 12, 31);
        QTest::newRow("a leap day") << "2028-02-29" << QDate(2028, 2, 29);
        QTest::newRow("no such day") << "2027-02-30" << QDate();
        QTest::newRow("no such day in digits") << "20270230" << QDate();
        QTest::newRow("not a leap year") << "2027/2/29" << QDate();
        QTest::newRow("month 13") << "2027.13.01" << QDate();
        QTest::newRow("month 0") << "20270001" << QDate();
        QTest::newRow("day 0") << "2027-07-00" << QDate();
        QTest::newRow("day 32") << "2027-07-32" << QDate();
        QTest::newRow("year 0") << "0000-01-01" << QDate();
        // Mixing '-' and '/' is refused, so both separators must be the same character.
        QTest::newRow("separators mixed") << "2027-07/01" << QDate();
        QTest::newRow("a separator too many") << "2027-07-01-" << QDate();
        QTest::newRow("three-digit day") << "2027-7-001" << QDate();
        QTest::newRow("two-digit year") << "27-7-1" << QDate();
        QTest::newRow("seven digits") << "2027071" << QDate();
        QTest::newRow("nine digits") << "202707011" << QDate();
        QTest::newRow("a blank inside") << "2027- 7-1" << QDate();
        QTest::newRow("a sign") << "2027-+7-1" << QDate();
        // Full-width digits are refused, so only ASCII 0-9 count as digits.
        QTest::newRow("full-width digits") << QStringLiteral("２０２７0701") << QDate();
        QTest::newRow("another separator") << "2027_07_01" << QDate();
        // Unlike ParseDateText, a time after the date makes typed text invalid.
        QTest::newRow("a time after it") << "2027-07-01 08:00" << QDate();
        QTest::newRow("year only") << "2027" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void parseTypedDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(ParseTypedDate(text), date);
    }

    // Dates and stamps are written as Qt's formats write them, for every year.
    void dateAndStampText_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::newRow("an ordinary day") << QDateTime(QDate(2019, 4, 30), QTime(9, 5, 7));
        QTest::newRow("midnight") << QDateTime(QDate(2020, 1, 1), QTime(0, 0, 0));
        QTest::newRow("last second of a year") << QDateTime(QDate(2019, 12, 31), QTime(23, 59, 59));
        QTest::newRow("a leap day") << QDateTime(QDate(2024, 2, 29), QTime(12, 0, 0));
        QTest::newRow("year 1") << QDateTime(QDate(1, 1, 1), QTime(1, 2, 3));
        QTest::newRow("year 999") << QDateTime(QDate(999, 7, 4), QTime(10, 20, 30));
        QTest::newRow("year 9999") << QDateTime(QDate(9999, 12, 31), QTime(23, 0, 0));
        // Years above 9999 and negative years check that the helpers agree with Qt's own
        // formatting, whatever padding Qt chooses there.
        QTest::newRow("year 10000") << QDateTime(QDate(10000, 1, 1), QTime(0, 0, 1));
        QTest::newRow("a year before Christ") << QDateTime(QDate(-5, 3, 1), QTime(6, 7, 8));
        // The ss pattern drops milliseconds, so StampText must not write them.
        QTest::newRow("with milliseconds") << QDateTime(QDate(2019, 4, 30), QTime(9, 5, 7, 999));
    }
    void dateAndStampText()
    {
        QFETCH(QDateTime, moment);
        QCOMPARE(DateText(moment.date()), moment.date().toString(QStringLiteral("yyyy-MM-dd")));
        QCOMPARE(StampText(moment), moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        // QString compares null and empty as equal, so an empty result would also pass for a null
        // date or date-time.
        QCOMPARE(DateText(QDate()), QString());
        QCOMPARE(StampText(QDateTime()), QString());
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, so no display is needed; the moc
// include below supplies the Q_OBJECT code for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TstClock)
#include "tst_clock.moc"
