/*
 * Tests the number text routines used for cells, sums and amounts. FormatNumber and
 * FormatNumberInto write a double with at most 15 significant digits. The text is plain for
 * exponents -5 to 14, uses E notation outside that range, and is empty for NaN or infinity.
 * GeneralNumber must equal parsing that text back, so the number rounding and the text rounding
 * are the same rounding. FormatFixed and RoundDecimal round half away from zero on the decimal as
 * written. ParseNumber reads only finite C-locale text. SignificantDigits, TooManyDigits and
 * AmountTooLarge decide what can be stored exactly.
 */
#include "core/amount.h"
#include "core/numtext.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

class TstNumText : public QObject {
    Q_OBJECT
private slots:
    void formatNumber_data()
    {
        QTest::addColumn<double>("v");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("integer") << 3.0 << "3";
        QTest::newRow("negative") << -5.5 << "-5.5";
        // 0.1 + 0.2 is 0.30000000000000004 in binary; cutting it to 15 significant digits drops
        // the dust and leaves "0.3".
        QTest::newRow("sum of tenths") << 0.1 + 0.2 << "0.3";
        QTest::newRow("third") << 1.0 / 3 << "0.333333333333333";
        QTest::newRow("two thirds") << 2.0 / 3 << "0.666666666666667";
        QTest::newRow("product") << 3 * 12.5 << "37.5";
        QTest::newRow("15 digits") << 123456789012345.0 << "123456789012345";
        // Rounding to 15 digits happens before the notation is chosen: 999999999999999.9 becomes
        // 1000000000000000, which has 16 digits, so it is written as 1E15.
        QTest::newRow("rounds to 1E15") << 999999999999999.9 << "1E15";
        QTest::newRow("1E15") << 1e15 << "1E15";
        QTest::newRow("1E16") << 1e16 << "1E16";
        QTest::newRow("big mantissa") << 1.5e20 << "1.5E20";
        QTest::newRow("big rounded") << 123456789012345678.0 << "1.23456789012346E17";
        QTest::newRow("smallest plain") << 0.00001 << "0.00001";
        QTest::newRow("small plain") << 0.000012345 << "0.000012345";
        QTest::newRow("1E-6") << 1e-6 << "1E-6";
        QTest::newRow("-2.5E-7") << -2.5e-7 << "-2.5E-7";
        // The 16th significant digit 5 rounds the 15th up, and the negative row rounds by
        // magnitude to the same digits, so rounding is symmetric about zero.
        QTest::newRow("half up on decimal") << 0.1234567890123455 << "0.123456789012346";
        QTest::newRow("half away negative") << -0.1234567890123455 << "-0.123456789012346";
        QTest::newRow("carry") << 9.9999999999999999 << "10";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "";
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << "";
    }
    void formatNumber()
    {
        QFETCH(double, v);
        QFETCH(QString, text);
        QCOMPARE(FormatNumber(v), text);
        // By the formats above, the longest text is a sign, 15 digits, a point, E, an exponent
        // sign and three exponent digits, 22 units in all, so 32 is enough.
        char16_t out[32];
        // FormatNumberInto returns the count of units it wrote, which sizes the view; both entry
        // points must give the same text.
        QCOMPARE(QStringView(out, FormatNumberInto(v, out)).toString(), text);
        if (std::isfinite(v))
            QCOMPARE(GeneralNumber(v), ParseNumber(text));
    }

    // The list cells' formatter and the sums' rounding agree with the general
    // number text for every kind of double: amounts, integers, tiny and huge
    // values, arbitrary bit patterns.
    void listFormatterAgrees()
    {
        // The fixed seed makes every run draw the same 200000 values, so a failure repeats.
        QRandomGenerator rnd(3);
        for (int i = 0; i < 200000; ++i) {
            double v;
            switch (i % 5) {
            // Whole cents from -50000000 to 49999999, divided by 100, give amounts from -500000.00
            // to 499999.99.
            case 0: v = double(qint64(rnd.generate64() % 100000000) - 50000000) / 100.0; break;   // amounts
            // Integers in [-1e15, 1e15) run right up to the boundary where the 16-digit E notation
            // begins.
            case 1: v = double(qint64(rnd.generate64() % 2000000000000000) - 1000000000000000); break;
            // A [0,1) fraction times 10 raised to bounded(40)-20 spreads magnitudes over exponents
            // -20 to 19, crossing both notation switch points.
            case 2: v = rnd.generateDouble() * std::pow(10.0, double(int(rnd.bounded(40)) - 20)); break;
            case 3: v = 0.1 * double(rnd.bounded(1000)) + 0.01 * double(rnd.bounded(100)); break;   // sums with rounding dust
            default: {
                // Raw bit patterns bring in NaN, infinities, subnormals and extreme exponents;
                // only the finite ones reach the round-trip check.
                const quint64 bits = rnd.generate64();
                std::memcpy(&v, &bits, sizeof v);
            }
            }
            const QString text = FormatNumber(v);
            char16_t out[32];
            QCOMPARE(QStringView(out, FormatNumberInto(v, out)).toString(), text);
            if (std::isfinite(v)) {
                const double g = GeneralNumber(v);
                // The text is the failure message, so a mismatch shows which value failed.
                QVERIFY2(g == ParseNumber(text), qPrintable(text));
            }
        }
    }

    // 2.675 and 1.005 are stored slightly below their decimals in binary, yet the expected texts
    // round up. This shows FormatFixed rounds the decimal value, not the raw binary one.
    void formatFixed_data()
    {
        QTest::addColumn<double>("v");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("2.675") << 2.675 << 2 << "2.68";
        QTest::newRow("1.005") << 1.005 << 2 << "1.01";
        QTest::newRow("-2.675") << -2.675 << 2 << "-2.68";
        QTest::newRow("0.125 to 2") << 0.125 << 2 << "0.13";
        QTest::newRow("2.5 to 0") << 2.5 << 0 << "3";
        QTest::newRow("-2.5 to 0") << -2.5 << 0 << "-3";
        QTest::newRow("0.4 to 0") << 0.4 << 0 << "0";
        // -0.004 rounds to zero and prints without a sign, while -0.005 rounds away from zero to
        // -0.01.
        QTest::newRow("no negative zero") << -0.004 << 2 << "0.00";
        QTest::newRow("-0.005") << -0.005 << 2 << "-0.01";
        QTest::newRow("padding") << 3.0 << 2 << "3.00";
        QTest::newRow("small") << 0.05 << 2 << "0.05";
        QTest::newRow("tiny to 5") << 0.000004 << 5 << "0.00000";
        QTest::newRow("tiny up to 5") << 0.000005 << 5 << "0.00001";
        QTest::newRow("carry") << 9.995 << 2 << "10.00";
        QTest::newRow("big") << 100000000.0 << 2 << "100000000.00";
        // Fixed text writes every whole digit of 1e18 with no E notation, although it has more
        // than 15 digits.
        QTest::newRow("1E18") << 1e18 << 2 << "1000000000000000000.00";
        QTest::newRow("1005.2") << -1005.2 << 2 << "-1005.20";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 2 << "";
    }
    void formatFixed()
    {
        QFETCH(double, v);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(FormatFixed(v, decimals), text);
    }

    void roundDecimal()
    {
        // RoundDecimal returns the double nearest the rounded decimal, so exact comparison with
        // the literal holds.
        QCOMPARE(RoundDecimal(2.675, 2), 2.68);
        QCOMPARE(RoundDecimal(-2.675, 2), -2.68);
        // 13 whole digits and 2 decimals make 15 significant digits, the most an amount holds, and
        // the half still rounds up.
        QCOMPARE(RoundDecimal(1234567890123.455, 2), 1234567890123.46);
        // Rounding -0.001 to two decimals gives zero without the sign bit.
        QVERIFY(!std::signbit(RoundDecimal(-0.001, 2)));
    }

    // Surrounding blanks are trimmed. Infinity, NaN, grouping, a comma as the decimal point,
    // trailing letters and values that overflow a double are refused, and refused text reads as 0.
    void parseNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("v");
        QTest::newRow("plain") << " 12.5 " << true << 12.5;
        QTest::newRow("negative") << "-3" << true << -3.0;
        QTest::newRow("exponent") << "1E-6" << true << 1e-6;
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("grouping") << "1,000" << false << 0.0;
        QTest::newRow("comma point") << "1,5" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("letters") << "12a" << false << 0.0;
        QTest::newRow("overflow") << "1e400" << false << 0.0;
    }
    void parseNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, v);
        // good starts opposite to the expected result, so the comparison proves ParseNumber sets
        // the flag in both directions.
        bool good = !ok;
        QCOMPARE(ParseNumber(text, &good), v);
        QCOMPARE(good, ok);
    }

    // What can be stored exactly: at most 15 significant digits, the zeros of
    // the whole part counted; as typed text, as a value read from a workbook,
    // and as an amount with two decimals.
    void significantDigits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("digits");
        QTest::addColumn<bool>("tooMany");        // TooManyDigits of the text
        QTest::addColumn<bool>("valueTooMany");   // TooManyDigits of its value
        QTest::addColumn<bool>("amountTooLarge");
        // Leading zeros and trailing zeros after the point are dropped, whole-part zeros count,
        // and an exponent is applied first. So "9e15" has 16 digits, "1e17" has 18, "0.00120" has
        // 2 and "12345e-3" has 5. Text with no number counts 0.
        QTest::newRow("seventeen 9s") << "99999999999999999" << 17 << true << true << true;
        QTest::newRow("fifteen 9s") << "999999999999999" << 15 << false << false << true;
        QTest::newRow("fifteen 9s signed") << "-999999999999999" << 15 << false << false << true;
        QTest::newRow("sixteen 9s after a blank") << " 9999999999999999" << 16 << true << true << true;
        QTest::newRow("short with an exponent") << "9e15" << 16 << true << true << true;
        // AmountTooLarge allows 13 whole digits: 9999999999999.99 fits and 10000000000000 does
        // not. "999999999999.995" rounds to 1000000000000.00, which is still 13 whole digits.
        QTest::newRow("largest amount") << "9999999999999.99" << 15 << false << false << false;
        QTest::newRow("rounding up to 13 whole digits") << "999999999999.995" << 15 << false << false << false;
        QTest::newRow("amount of 16 with decimals") << "10000000000000" << 14 << false << false << true;
        QTest::newRow("1e17: its zeros count") << "1e17" << 18 << true << true << true;
        QTest::newRow("1E15") << "1E15" << 16 << true << true << true;
        QTest::newRow("small fraction") << "0.00120" << 2 << false << false << false;
        QTest::newRow("trailing zeros after the point") << "123.4500" << 5 << false << false << false;
        // The typed text has 16 digits, but its double formats within 15. So the text check and
        // the value check can disagree here.
        QTest::newRow("sixteen after the point") << "0.1234567890123456" << 16 << true << false << false;
        QTest::newRow("blanks and sign") << " -12.5 " << 3 << false << false << false;
        QTest::newRow("leading zeros") << "000123" << 3 << false << false << false;
        QTest::newRow("exponent into the fraction") << "12345e-3" << 5 << false << false << false;
        QTest::newRow("zero") << "0.000" << 0 << false << false << false;
        QTest::newRow("no number") << "12a" << 0 << false << false << false;
    }
    void significantDigits()
    {
        QFETCH(QString, text);
        QFETCH(int, digits);
        QFETCH(bool, tooMany);
        QFETCH(bool, valueTooMany);
        QFETCH(bool, amountTooLarge);
        QCOMPARE(SignificantDigits(text), digits);
        QCOMPARE(TooManyDigits(text), tooMany);
        QCOMPARE(TooManyDigits(ParseNumber(text)), valueTooMany);
        QCOMPARE(AmountTooLarge(ParseNumber(text)), amountTooLarge);
        // Every amount within the limit must yield non-empty words.
        if (!amountTooLarge)
            QVERIFY(!AmountToChinese(ParseNumber(text)).isEmpty());
    }

    // Every shape of number text reads as the C locale reads it (group
    // separators refused, a finite number only), the plain ones included.
    void parseNumberReadsAsTheLocale_data()
    {
        // The expected results come from QLocale::c with group separators refused. These shapes
        // cover signs, bare points, exponents without digits, and overflow and underflow.
        QTest::addColumn<QString>("text");
        for (const char* t : {"5.", ".5", "-.5", "+7", "+-5", "--5", "-+5", "1e5", "1e+5", "1E-05", "1e", "e5", "1.2.3", "007",
                              "-0", "0.1", "1e-400", "1e308", "2e308", "123456789012345678901234567890", "4.35", "-", "+", "."})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void parseNumberReadsAsTheLocale()
    {
        QFETCH(QString, text);
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        bool localeOk = false;
        double expected = c.toDouble(text, &localeOk);
        localeOk = localeOk && std::isfinite(expected);
        if (!localeOk)
            expected = 0;
        bool good = !localeOk;
        QCOMPARE(ParseNumber(text, &good), expected);
        QCOMPARE(good, localeOk);
    }
};

QTEST_GUILESS_MAIN(TstNumText)
#include "tst_numtext.moc"
