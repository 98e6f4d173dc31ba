/*
 * Data-driven Qt tests for the amount helpers: each _data slot fills a table of rows, and the slot
 * of the same name fetches one row at a time and compares a helper's output with it. The rows pin
 * down how an amount is rounded to two decimals, spelled as a capital Chinese amount, split into
 * ten digit places, formatted with a chosen number of decimals, and how one character maps to a
 * capital numeral. Several tests check the helpers against each other, so a change to rounding in
 * one helper must be matched in the rest.
 */
#include "core/amount.h"

#include <QtTest>

#include <cmath>
#include <limits>

class TstAmount : public QObject {
    Q_OBJECT
private slots:
    // The ten places read from the highest down are the amount with two
    // decimals, without its point.
    void amountDigitsReadBack_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        // The expected text comes from FormatAmount itself, so these rows check that AmountDigits
        // agrees with FormatAmount rather than with fixed strings; for example -45.6 formats as
        // -45.60, and its places 0 to 4 hold "0","6","5","4","-", which read back as -4560.
        for (double a : {0.0, 0.05, 1.0, 12.5, 300.0, 1234567.89, 99999999.99, 123456789012.34, -45.6})
            QTest::newRow(qPrintable(QString::number(a, 'f', 2))) << a << FormatAmount(a, 2);
    }
    void amountDigitsReadBack()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        const QStringList digits = AmountDigits(amount);
        QCOMPARE(digits.size(), 10);
        QString read;
        // Going from place 9 down to 0 puts the highest place first, and empty places above the
        // number add nothing.
        for (int place = 9; place >= 0; --place)
            read += digits.at(place);
        QCOMPARE(read, QString(text).remove(QLatin1Char('.')));
    }
    void amountToChinese_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << "零元整";
        QTest::newRow("0.01") << 0.01 << "壹分";
        QTest::newRow("0.5") << 0.5 << "伍角";
        QTest::newRow("0.55") << 0.55 << "伍角伍分";
        QTest::newRow("0.30") << 0.30 << "叁角";
        QTest::newRow("0.05") << 0.05 << "伍分";
        QTest::newRow("10") << 10.0 << "壹拾元整";
        // Zeros between nonzero digits are spoken once as 零: 10.05 has a zero 角 before 伍分, giving
        // 壹拾元零伍分, while trailing zeros, as in 1000.5, are dropped.
        QTest::newRow("10.05") << 10.05 << "壹拾元零伍分";
        QTest::newRow("101") << 101.0 << "壹佰零壹元整";
        QTest::newRow("1000.5") << 1000.5 << "壹仟元伍角";
        QTest::newRow("1005.20") << 1005.20 << "壹仟零伍元贰角";
        QTest::newRow("1680.02") << 1680.02 << "壹仟陆佰捌拾元零贰分";
        QTest::newRow("100000") << 100000.0 << "壹拾万元整";
        QTest::newRow("1000001") << 1000001.0 << "壹佰万零壹元整";
        QTest::newRow("20000000") << 20000000.0 << "贰仟万元整";
        QTest::newRow("100000000") << 100000000.0 << "壹亿元整";
        QTest::newRow("100010000") << 100010000.0 << "壹亿零壹万元整";
        // No 零 appears here although the 万 group is all zeros, yet 100010000 and 100000100 both
        // get one; the rows put 零 only where the next nonzero digit is not the top digit of its
        // four-digit group.
        QTest::newRow("100001000") << 100001000.0 << "壹亿壹仟元整";
        QTest::newRow("100000100") << 100000100.0 << "壹亿零壹佰元整";
        QTest::newRow("1000000001") << 1000000001.0 << "壹拾亿零壹元整";
        QTest::newRow("1234567890123.45") << 1234567890123.45
            << "壹万亿贰仟叁佰肆拾伍亿陆仟柒佰捌拾玖万零壹佰贰拾叁元肆角伍分";
        QTest::newRow("-5") << -5.0 << "负伍元整";
        QTest::newRow("-1005.2") << -1005.2 << "负壹仟零伍元贰角";
        // The sign follows the rounded value: -0.004 rounds to zero and shows no 负, while -0.005
        // rounds away from zero to one cent.
        QTest::newRow("-0.004 rounds to zero") << -0.004 << "零元整";
        QTest::newRow("0.004 rounds to zero") << 0.004 << "零元整";
        QTest::newRow("-0.005") << -0.005 << "负壹分";
        // These halves are not exact in binary, yet the rows expect them to round up as written in
        // decimal.
        QTest::newRow("2.675") << 2.675 << "贰元陆角捌分";
        QTest::newRow("1.005") << 1.005 << "壹元零壹分";
        // Seventeen integer digits is the largest size that still has text; the high groups stack
        // units as 万亿 and 亿亿.
        QTest::newRow("17 digits") << 12345678901234567.0
            << "壹亿亿贰仟叁佰肆拾伍万亿陆仟柒佰捌拾玖亿零壹佰贰拾叁万肆仟伍佰陆拾捌元整";
        // From eighteen digits on, and for NaN and both infinities, the expected result is an
        // empty string.
        QTest::newRow("18 digits") << 123456789012345678.0 << "";
        QTest::newRow("1E18") << 1e18 << "";
        QTest::newRow("-1E18") << -1e18 << "";
        QTest::newRow("1E300") << 1e300 << "";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "";
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << "";
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << "";
    }
    void amountToChinese()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(AmountToChinese(amount), text);
    }

    void amountDigit_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QStringList>("places");   // places 0..9
        QTest::newRow("5.00") << 5.0 << QStringList{"0", "0", "5", "", "", "", "", "", "", ""};
        QTest::newRow("-5.00") << -5.0 << QStringList{"0", "0", "5", "-", "", "", "", "", "", ""};
        QTest::newRow("1680.02") << 1680.02 << QStringList{"2", "0", "0", "8", "6", "1", "", "", "", ""};
        QTest::newRow("2.675") << 2.675 << QStringList{"8", "6", "2", "", "", "", "", "", "", ""};
        QTest::newRow("-0.004") << -0.004 << QStringList{"0", "0", "0", "", "", "", "", "", "", ""};
        QTest::newRow("-0.005") << -0.005 << QStringList{"1", "0", "0", "-", "", "", "", "", "", ""};
        QTest::newRow("all places") << 87654321.09
            << QStringList{"9", "0", "1", "2", "3", "4", "5", "6", "7", "8"};
        // Everything above place 8 goes whole into place 9, with the sign in front, so that place
        // can hold more than one character.
        QTest::newRow("-123456789") << -123456789.0
            << QStringList{"0", "0", "9", "8", "7", "6", "5", "4", "3", "-12"};
        QTest::newRow("123456789012.34") << 123456789012.34
            << QStringList{"4", "3", "2", "1", "0", "9", "8", "7", "6", "12345"};
        // The sign takes the place just above the highest digit, here place 6 above the thousands
        // digit in place 5.
        QTest::newRow("sign above 千") << -1234.5
            << QStringList{"0", "5", "4", "3", "2", "1", "-", "", "", ""};
    }
    void amountDigit()
    {
        QFETCH(double, amount);
        QFETCH(QStringList, places);
        QCOMPARE(AmountDigits(amount), places);
    }

    void amountDigitNotANumber()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // NaN gives ten empty places, not zeros.
        QCOMPARE(AmountDigits(nan), QStringList(10, QString()));
    }

    // The capital amount, the digit columns and the formatted amount agree on rounding.
    void roundingAgrees()
    {
        QCOMPARE(FormatAmount(2.675, 2), QStringLiteral("2.68"));
        QCOMPARE(AmountDigits(2.675).at(0) + AmountDigits(2.675).at(1), QStringLiteral("86"));
        QCOMPARE(AmountToChinese(2.675), QStringLiteral("贰元陆角捌分"));
        QCOMPARE(RoundTwoDecimals(2.675), 2.68);
        QCOMPARE(RoundTwoDecimals(-2.675), -2.68);
        // Rounding -0.004 must give +0 and not -0, matching the zero rows that show no 负.
        QVERIFY(!std::signbit(RoundTwoDecimals(-0.004)));
    }

    void formatAmount_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("2 of 3") << 2 << 3.0 << "3.00";
        // A negative decimals count gives the shortest text, and the row after it shows that 7 is
        // handled the same way.
        QTest::newRow("-1 of 3") << -1 << 3.0 << "3";
        QTest::newRow("-1 of 0.1+0.2") << -1 << 0.1 + 0.2 << "0.3";
        QTest::newRow("7 as -1") << 7 << 0.1 + 0.2 << "0.3";
        // 2.5 giving 3 and 0.25 giving 0.3 show that halves round away from zero, not to even.
        QTest::newRow("0 of 2.5") << 0 << 2.5 << "3";
        QTest::newRow("1 of 0.25") << 1 << 0.25 << "0.3";
        QTest::newRow("3 of 1.0005") << 3 << 1.0005 << "1.001";
        QTest::newRow("4 of -1") << 4 << -1.0 << "-1.0000";
        QTest::newRow("5 of 1/3") << 5 << 1.0 / 3 << "0.33333";
        QTest::newRow("2 of 1234567.891") << 2 << 1234567.891 << "1234567.89";
        // A negative value that rounds to zero is written without a minus sign.
        QTest::newRow("2 of -0.001") << 2 << -0.001 << "0.00";
    }
    void formatAmount()
    {
        QFETCH(int, decimals);
        QFETCH(double, x);
        QFETCH(QString, text);
        QCOMPARE(FormatAmount(x, decimals), text);
    }

    void digitsToChinese_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        const char16_t* caps[10] = {u"零", u"壹", u"贰", u"叁", u"肆", u"伍", u"陆", u"柒", u"捌", u"玖"};
        for (int d = 0; d < 10; ++d)
            QTest::addRow("%d", d) << QString::number(d) << QString::fromUtf16(caps[d]);
        QTest::newRow("minus") << "-" << "负";
        // Anything but a single digit or a minus sign, including empty and multi-digit input, maps
        // to 零.
        QTest::newRow("empty") << "" << "零";
        QTest::newRow("two digits") << "12" << "零";
        QTest::newRow("letter") << "a" << "零";
        QTest::newRow("blank") << " " << "零";
    }
    void digitsToChinese()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(DigitsToChinese(in), out);
    }
};

QTEST_GUILESS_MAIN(TstAmount)
#include "tst_amount.moc"
