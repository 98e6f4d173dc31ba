#pragma once
// Amounts: rounding, formatting to the configured decimals, digit places and
// amounts in Chinese capital money words.
#include <QString>
#include <QStringList>

double RoundTwoDecimals(double x);                 // half away from zero on the decimal value
QString FormatAmount(double x, int decimals);      // 0..5 decimals; another number (-1): the general number text
// The digit of each of the ten places of the amount with two decimals, place
// 0 (分) first, then 角, 元, 十 .. 百万 and at place 9 千万 and all above it;
// a place above the leading digit holds the sign or nothing (every place is
// empty for a value that is no number).
QStringList AmountDigits(double amount);
// The amount as plain text with exactly two decimals, rounded half away from
// zero on its decimal value; empty for NaN and infinity.
QString TwoDecimalText(double amount);
// One digit place of such a text, as AmountDigits gives it (a view into the
// text): to compare the places without making ten strings.
QStringView DigitPlace(QStringView twoDecimalText, int place);
QString AmountToChinese(double amount);            // "零元整" for zero; empty when not representable
QString DigitsToChinese(const QString& digit);     // one digit (or "-") as a capital digit

// An amount that cannot be stored and said in capitals exactly: its text with
// two decimals has more than 15 significant digits (9999999999999.99 is the
// largest that fits).
bool AmountTooLarge(double amount);
// The refusal of such an amount (and its end for a caller that names the field first).
QString AmountTooLargeRefusal(const QString& caption);
QString AmountTooLargeEnding();
