#include "core/numtext.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A finite double as decimal digits: value = (neg ? -1 : 1) * 0.d1d2...dn * 10^point.
// `digits` has no leading zeros; it is empty for zero.
struct Decimal {
    bool neg = false;
    std::string digits;
    int point = 0;
};

Decimal ToDecimal(double v)
{
    Decimal d;
    d.neg = std::signbit(v);
    if (v == 0)
        return d;
    char buf[64];
    // The shortest text that reads back as v, in scientific form: d.ddde[+-]xx
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    const std::string s(buf, res.ptr);
    const auto e = s.find('e');
    for (std::size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            d.digits.push_back(s[i]);
    d.point = std::atoi(s.c_str() + e + 1) + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Keeps the first `keep` digits, rounding half away from zero on the rest.
void RoundDigits(Decimal& d, long keep)
{
    const long n = static_cast<long>(d.digits.size());
    if (keep >= n)
        return;
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        long i = keep - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
            d.digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[static_cast<std::size_t>(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

void RoundToDecimals(Decimal& d, int decimals)
{
    RoundDigits(d, static_cast<long>(d.point) + decimals);
}

// Digit at position i (0 = first digit after the notional "0."), zero outside.
char DigitAt(const Decimal& d, long i)
{
    return (i >= 0 && i < static_cast<long>(d.digits.size())) ? d.digits[static_cast<std::size_t>(i)] : '0';
}

QString FixedText(const Decimal& d, int decimals)
{
    std::string out;
    if (d.neg && !d.digits.empty())
        out.push_back('-');
    if (d.point <= 0) {
        out.push_back('0');
    } else {
        for (long i = 0; i < d.point; ++i)
            out.push_back(DigitAt(d, i));
    }
    if (decimals > 0) {
        out.push_back('.');
        for (long i = d.point; i < static_cast<long>(d.point) + decimals; ++i)
            out.push_back(DigitAt(d, i));
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

int ClampDecimals(int decimals)
{
    return decimals < 0 ? 0 : (decimals > 17 ? 17 : decimals);
}

} // namespace

QString FormatNumber(double v)
{
    if (!std::isfinite(v))
        return QString();
    Decimal d = ToDecimal(v);
    RoundDigits(d, 15);
    if (d.digits.empty())
        return QStringLiteral("0");
    const int exp = d.point - 1;   // scientific exponent of the first digit
    std::string out;
    if (d.neg)
        out.push_back('-');
    if (exp >= 15 || exp < -5) {
        out.push_back(d.digits[0]);
        if (d.digits.size() > 1) {
            out.push_back('.');
            out.append(d.digits, 1, std::string::npos);
        }
        out.push_back('E');
        out.append(std::to_string(exp));
    } else if (d.point <= 0) {
        out.append("0.");
        out.append(static_cast<std::size_t>(-d.point), '0');
        out.append(d.digits);
    } else if (static_cast<long>(d.digits.size()) <= d.point) {
        out.append(d.digits);
        out.append(static_cast<std::size_t>(d.point) - d.digits.size(), '0');
    } else {
        out.append(d.digits, 0, static_cast<std::size_t>(d.point));
        out.push_back('.');
        out.append(d.digits, static_cast<std::size_t>(d.point), std::string::npos);
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

namespace {

// The shortest text of v in plain decimals when it has at most 15
// significant digits and needs no exponent form: FormatNumber's text then.
// Returns its length, or 0 when FormatNumber must decide.
int ShortPlainText(double v, char (&buf)[40])
{
    const double a = std::fabs(v);
    if (!(a >= 1e-5 && a < 1e15))
        return 0;
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (res.ec != std::errc())
        return 0;
    int significant = 0;
    bool leading = true;
    for (const char* p = buf; p != res.ptr; ++p) {
        if (*p < '0' || *p > '9')
            continue;
        if (leading && *p == '0')
            continue;
        leading = false;
        ++significant;
    }
    // Trailing zeros of a whole number are places, not digits, for the count.
    if (std::memchr(buf, '.', size_t(res.ptr - buf)) == nullptr)
        for (const char* p = res.ptr; p != buf && p[-1] == '0'; --p)
            --significant;
    return significant <= 15 ? int(res.ptr - buf) : 0;
}

}   // namespace

qsizetype FormatNumberInto(double v, char16_t (&out)[32])
{
    if (!std::isfinite(v))
        return 0;
    if (v == 0) {
        out[0] = u'0';
        return 1;
    }
    char buf[40];
    if (const int n = ShortPlainText(v, buf); n > 0 && n <= 32) {
        for (int i = 0; i < n; ++i)
            out[i] = char16_t(buf[i]);
        return n;
    }
    const QString text = FormatNumber(v);
    const qsizetype n = std::min<qsizetype>(text.size(), 32);
    std::copy(text.utf16(), text.utf16() + n, out);
    return n;
}

double GeneralNumber(double v)
{
    if (!std::isfinite(v) || v == 0)
        return std::isfinite(v) ? 0.0 : v;
    char buf[40];
    if (ShortPlainText(v, buf) > 0)
        return v;   // its shortest text reads back as v
    return ParseNumber(FormatNumber(v));
}

QString FormatFixed(double v, int decimals)
{
    if (!std::isfinite(v))
        return QString();
    decimals = ClampDecimals(decimals);
    Decimal d = ToDecimal(v);
    RoundToDecimals(d, decimals);
    return FixedText(d, decimals);
}

double RoundDecimal(double v, int decimals)
{
    if (!std::isfinite(v))
        return v;
    decimals = ClampDecimals(decimals);
    Decimal d = ToDecimal(v);
    RoundToDecimals(d, decimals);
    if (d.digits.empty())
        return 0.0;
    const QByteArray text = FixedText(d, decimals).toLatin1();
    double r = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), r);
    return r;
}

double ParseNumber(const QString& text, bool* ok)
{
    const QString t = text.trimmed();
    bool good = !t.isEmpty();
    for (QChar c : t) {
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-')
            && c != QLatin1Char('+') && c != QLatin1Char('e') && c != QLatin1Char('E')) {
            good = false;
            break;
        }
    }
    double v = 0;
    if (good) {
        // The plain decimal the program writes, read straight; any other
        // shape (a leading plus, an exponent out of range) goes through the
        // locale's reading below.
        char digits[64];
        if (t.size() < qsizetype(sizeof digits)) {
            for (qsizetype i = 0; i < t.size(); ++i)
                digits[i] = char(t.at(i).unicode());
            const auto [end, error] = std::from_chars(digits, digits + t.size(), v);
            if (error == std::errc() && end == digits + t.size() && std::isfinite(v)) {
                if (ok)
                    *ok = true;
                return v;
            }
        }
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        v = c.toDouble(t, &good);
        good = good && std::isfinite(v);
    }
    if (ok)
        *ok = good;
    return good ? v : 0.0;
}

int SignificantDigits(const QString& text)
{
    bool ok = false;
    ParseNumber(text, &ok);
    if (!ok)
        return 0;
    const QString t = text.trimmed();
    QString digits;          // the mantissa's digits without the point
    qsizetype wholeDigits = -1;   // digits before the point; -1: no point seen
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    for (; i < t.size() && t[i] != QLatin1Char('e') && t[i] != QLatin1Char('E'); ++i) {
        if (t[i] == QLatin1Char('.'))
            wholeDigits = digits.size();
        else
            digits += t[i];
    }
    if (wholeDigits < 0)
        wholeDigits = digits.size();
    if (i < t.size()) {
        bool expOk = false;
        const qint64 exponent = t.mid(i + 1).toLongLong(&expOk);
        if (!expOk)
            return 0;
        wholeDigits += exponent;   // finite, so the exponent is small
    }
    // Leading zeros carry nothing; the point moves with them.
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == QLatin1Char('0'))
        ++first;
    if (first == digits.size())
        return 0;
    digits = digits.mid(first);
    wholeDigits -= first;
    // Zeros after the point carry nothing either; the whole part's zeros count.
    qsizetype last = digits.size();
    while (last > 0 && last > wholeDigits && digits[last - 1] == QLatin1Char('0'))
        --last;
    return int(std::max<qsizetype>(last, wholeDigits));
}

bool TooManyDigits(const QString& text)
{
    // Without an exponent a text counts no more significant digits than it
    // has characters: a short one is answered without reading the number.
    if (text.size() <= kMaxSignificantDigits && !text.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        return false;
    return SignificantDigits(text) > kMaxSignificantDigits;
}

bool TooManyDigits(double v) { return std::isfinite(v) && TooManyDigits(FormatNumber(v)); }

QString TooManyDigitsEnding() { return QStringLiteral("超过15位有效数字，无法准确保存！"); }

QString TooManyDigitsRefusal(const QString& caption) { return caption + TooManyDigitsEnding(); }
