/*
 * Turns amounts into text: a two-decimal text, the ten digit places read from the end of that
 * text, and Chinese capital money words. AmountToChinese rounds and formats the amount, splits the
 * text into sign, integer digits and two decimals, and joins the words for the integer part with
 * those for 角 and 分; any text outside the accepted shape gives an empty result. AmountTooLarge
 * counts the digits of the same two-decimal text.
 */
#include "core/amount.h"

#include "core/numtext.h"

#include <cmath>

namespace {

// Indexed by the digit's value.
const char16_t* const kCapitalDigits[10] = {u"零", u"壹", u"贰", u"叁", u"肆", u"伍", u"陆", u"柒", u"捌", u"玖"};

// Units of the integer places, index = place counted from 1 at the units digit.
const char16_t* const kPlaceUnits[18] = {
    u"",   u"元", u"拾", u"佰", u"仟", u"万", u"拾", u"佰", u"仟", u"亿",
    u"拾", u"佰", u"仟", u"万亿", u"拾", u"佰", u"仟", u"亿亿"};
// Matches places 1..17 of kPlaceUnits.
constexpr int kMaxIntegerDigits = 17;

// Places 1, 5, 9, 13 and 17 end a four-digit group; their unit can be needed even when the digit
// there is zero.
bool IsGroupEnd(int place)
{
    return place == 1 || place == 5 || place == 9 || place == 13 || place == 17;
}

} // namespace

QString TwoDecimalText(double amount)
{
    return FormatFixed(amount, 2);
}

double RoundTwoDecimals(double x)
{
    return RoundDecimal(x, 2);
}

QString FormatAmount(double x, int decimals)
{
    if (decimals >= 0 && decimals <= 5)
        return FormatFixed(x, decimals);
    return FormatNumber(x);
}

// For "12345.67" (n = 8): place 0 is "7", place 1 is "6", place 2 skips the dot and gives "5",
// place 6 gives "1" and place 7 is empty; a text under four characters, such as an empty one,
// gives every place empty.
QStringView DigitPlace(QStringView s, int place)
{
    const qsizetype n = s.size();
    if (n < 4)
        return {};
    switch (place) {
    case 0:
        return s.mid(n - 1, 1);
    case 1:
        return s.mid(n - 2, 1);
    case 2:
        return s.mid(n - 4, 1);
    case 3: case 4: case 5: case 6: case 7: case 8:
        // Keeps the index at 0 or above, so places above the leading digit come back empty.
        if (n >= place + 2)
            return s.mid(n - place - 2, 1);
        return {};
    case 9:
        // Place 9 takes everything left of the last ten characters, sign included: "-123456789.00"
        // gives "-12".
        if (n >= 11)
            return s.left(n - 10);
        return {};
    default:
        return {};
    }
}

QStringList AmountDigits(double amount)
{
    const QString s = TwoDecimalText(amount);
    QStringList out;
    out.reserve(10);
    for (int place = 0; place < 10; ++place)
        out << DigitPlace(s, place).toString();
    return out;
}

namespace {

bool AllDigits(const QString& t)
{
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Reads the shape [-] ("0" | [1-9][0-9]*) "." [0-9]+ with at most the
// integer digits there are units for; false for any other text.
bool SplitAmountText(const QString& s, bool* negative, QString* intPart, QString* decPart)
{
    qsizetype pos = 0;
    *negative = s.startsWith(QLatin1Char('-'));
    if (*negative)
        pos = 1;
    // The dot is searched after any sign, so "-.5" leaves an empty integer part, which is then
    // refused.
    const qsizetype dot = s.indexOf(QLatin1Char('.'), pos);
    if (dot < 0)
        return false;
    *intPart = s.mid(pos, dot - pos);
    *decPart = s.mid(dot + 1);
    if (intPart->isEmpty() || decPart->isEmpty() || !AllDigits(*intPart) || !AllDigits(*decPart))
        return false;
    // A leading zero before other digits, as in "01.00", is refused.
    if (intPart->size() > 1 && intPart->at(0) == QLatin1Char('0'))
        return false;
    return intPart->size() <= kMaxIntegerDigits;
}

// The integer places in capitals with their units; a run of zeros is said
// once, and a group's unit only where a digit above it within the group is
// not zero.
QString IntegerPartInWords(const QString& intPart, bool whole)
{
    const bool intIsZero = intPart == QLatin1String("0");
    QString out;
    const int n = static_cast<int>(intPart.size());
    bool zeroPending = false;
    // k walks the digits from the left and p counts places from the units: for "1005", k = 1 is p
    // = 4. The result is "壹仟零伍元": the two inner zeros set zeroPending, and the 5 writes a single 零
    // before itself.
    for (int k = 1; k <= n; ++k) {
        const int p = n - k + 1;
        const int d = intPart[k - 1].unicode() - '0';
        if (d == 0) {
            if (!IsGroupEnd(p)) {
                zeroPending = true;
                continue;
            }
            // AmountToChinese has already returned for 0.00, so here nothing is written and 0.50
            // becomes just "伍角".
            if (intIsZero) {
                if (whole)
                    out += QStringLiteral("零");
            } else if (p == 1) {
                out += QStringLiteral("元");
            } else {
                // Looks at places p+1..p+3 of the same group: for "100000" the zero at place 5 has
                // a 1 at place 6, so "万" is written and the result is "壹拾万元".
                bool above = false;
                for (int q = p + 1; q <= p + 3 && q <= n; ++q)
                    if (intPart[n - q] != QLatin1Char('0'))
                        above = true;
                if (above)
                    out += QString::fromUtf16(kPlaceUnits[p]);
            }
            // Zeros that end at a group's end are not said.
            zeroPending = false;
        } else {
            if (zeroPending) {
                out += QStringLiteral("零");
                zeroPending = false;
            }
            out += QString::fromUtf16(kCapitalDigits[d]);
            out += QString::fromUtf16(kPlaceUnits[p]);
        }
    }
    return out;
}

// 角 and 分, or 整 when both are zero.
QString DecimalPartInWords(int jiao, int fen, bool intIsZero)
{
    if (jiao == 0 && fen == 0)
        return QStringLiteral("整");
    QString out;
    if (jiao != 0) {
        out += QString::fromUtf16(kCapitalDigits[jiao]);
        out += QStringLiteral("角");
    } else if (!intIsZero) {
        out += QStringLiteral("零");
    }
    if (fen != 0) {
        out += QString::fromUtf16(kCapitalDigits[fen]);
        out += QStringLiteral("分");
    }
    return out;
}

} // namespace

QString AmountToChinese(double amount)
{
    const double v = RoundTwoDecimals(amount);
    const QString s = TwoDecimalText(v);
    // An empty text means NaN or infinity; any text over 30 characters is refused too.
    if (s.isEmpty() || s.size() > 30)
        return QString();

    bool negative = false;
    QString intPart, decPart;
    if (!SplitAmountText(s, &negative, &intPart, &decPart))
        return QString();

    const int jiao = decPart[0].unicode() - '0';
    // The split makes sure there is at least one decimal digit; a missing second one counts as 0.
    const int fen = decPart.size() > 1 ? decPart[1].unicode() - '0' : 0;
    const bool intIsZero = intPart == QLatin1String("0");
    if (intIsZero && jiao == 0 && fen == 0)
        return QStringLiteral("零元整");
    const bool whole = jiao == 0 && fen == 0;

    QString out;
    // -12.30 gives "负壹拾贰元叁角".
    if (negative)
        out += QStringLiteral("负");
    out += IntegerPartInWords(intPart, whole);
    out += DecimalPartInWords(jiao, fen, intIsZero);
    return out;
}

// Any text other than one ASCII digit or "-" gives 零.
QString DigitsToChinese(const QString& digit)
{
    if (digit.size() == 1) {
        const QChar c = digit[0];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return QString::fromUtf16(kCapitalDigits[c.unicode() - '0']);
        if (c == QLatin1Char('-'))
            return QStringLiteral("负");
    }
    return QStringLiteral("零");
}

bool AmountTooLarge(double amount)
{
    // Both decimals of the text count: its whole part may have 13 digits,
    // which an amount under 10^12 cannot pass however it rounds.
    if (std::abs(amount) < 1e12)
        return false;
    const QString s = TwoDecimalText(amount);
    // Counts the digits before the dot, leaving out a leading minus sign.
    const qsizetype wholeDigits = s.indexOf(QLatin1Char('.')) - (s.startsWith(QLatin1Char('-')) ? 1 : 0);
    // NaN and infinity are never reported as too large; otherwise the whole digits plus two
    // decimals are compared with kMaxSignificantDigits.
    return std::isfinite(amount) && wholeDigits + 2 > kMaxSignificantDigits;
}

QString AmountTooLargeEnding() { return QStringLiteral("超过15位有效数字（含两位小数），无法准确保存和大写！"); }

QString AmountTooLargeRefusal(const QString& caption) { return caption + AmountTooLargeEnding(); }
