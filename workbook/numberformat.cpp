/*
 * Turns numbers into display text by spreadsheet number-format codes, and date serials into date
 * and time text. The NumberFormat constructor sorts a code into general, date or numeric. A
 * numeric code is split into sections, and each section is parsed into either an exponent or
 * fraction shape (parseShape) or a list of placeholder and literal tokens with grouping,
 * thousands-division and percent counts. text() picks a section with sectionFor and renders the
 * absolute value through renderShape or render, falling back to FormatNumber whenever nothing
 * fits. A date code is kept whole and expanded by dateText, which converts the serial with
 * SerialDateTime and writes each piece that datePieces reads from the code.
 */
#include "workbook/numberformat.h"

#include "core/numtext.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// The sections of a code (positive; negative; zero; text), split at ";"
// outside quotes, escapes and brackets.
QStringList sectionsOf(const QString& code)
{
    // Each character is added to current before the state checks, so quotes and brackets stay in
    // the section text and only a splitting ";" is chopped off. For example, 0;"a;b" gives the two
    // sections 0 and "a;b".
    QStringList out;
    QString current;
    bool quoted = false;
    bool bracket = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        current += c;
        if (quoted) {
            quoted = c != QLatin1Char('"');
        } else if (bracket) {
            bracket = c != QLatin1Char(']');
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('[')) {
            bracket = true;
        } else if ((c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) && i + 1 < code.size()) {
            current += code.at(++i);
        } else if (c == QLatin1Char(';')) {
            current.chop(1);
            out << current;
            current.clear();
        }
    }
    // The last section is always appended, even when empty: "0;" gives two sections, the second
    // one empty, and an empty code gives one empty section.
    out << current;
    return out;
}

bool isPlaceholder(QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('?'); }

// Digits grouped by three from the right: 1234567 -> 1,234,567.
QString grouped(const QString& digits)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        // The i > 0 test keeps a run whose length is a multiple of three from starting with a
        // comma: for six digits, (6 - 0) % 3 is 0 at the first digit.
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

}  // namespace

bool IsBuiltInDateFormat(int id)
{
    // builtIn() gives every id in these ranges a date format with no code, which dateText then
    // writes in its own fixed form.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

bool IsDateFormatCode(const QString& code)
{
    // Only the first section (positive numbers) decides.
    bool quoted = false;
    bool bracket = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            if (c == QLatin1Char('"'))
                quoted = false;
            continue;
        }
        if (bracket) {
            if (c == QLatin1Char(']'))
                bracket = false;
            continue;
        }
        // Letters are lowered, so "D", "M", "Y", "H" and "S" count as date letters just as the
        // lower-case ones do.
        switch (c.toLower().unicode()) {
        case '"': quoted = true; break;
        case '[': {
            // [h], [mm], [ss]: elapsed time
            const int close = code.indexOf(QLatin1Char(']'), i);
            // Any bracket made only of h, only of m or only of s (such as [h] or [mm]) is elapsed
            // time, so the code is a date code. A colour such as [Red] only switches on bracket
            // skipping.
            const QString inner = close > i ? code.mid(i + 1, close - i - 1).toLower() : QString();
            if (!inner.isEmpty() && (inner.count(QLatin1Char('h')) == inner.size() || inner.count(QLatin1Char('m')) == inner.size()
                                     || inner.count(QLatin1Char('s')) == inner.size()))
                return true;
            bracket = true;
            break;
        }
        case '\\':
        case '_':
        // Skipping the following character keeps an escaped letter, as in "\d", from counting as a
        // date field.
        case '*': ++i; break;
        // Reaching the second section without a date letter means the code is numeric; later
        // sections are never looked at.
        case ';': return false;
        case 'g':
            // "General" holds no date code, though its letters are no literal either.
            if (code.mid(i, 7).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
                i += 6;
            break;
        // Any of these letters outside quotes, brackets and escapes makes the code a date code,
        // for example the "m" in "mm:ss" or the "y" in "yyyy".
        case 'd':
        case 'm':
        case 'y':
        case 'h':
        case 's':
            return true;
        default: break;
        }
    }
    return false;
}

NumberFormat::NumberFormat(const QString& code)
{
    // An empty or General code returns before m_general is cleared, so text() writes the value
    // with FormatNumber.
    if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return;
    m_general = false;
    // A date code keeps its text for dateText and parses no sections, so text() on a date format
    // writes the plain number.
    m_date = IsDateFormatCode(code);
    if (m_date) {
        m_dateCode = code;
        return;
    }
    for (const QString& s : sectionsOf(code))
        m_sections << parseSection(s);
}

NumberFormat NumberFormat::builtIn(int id)
{
    // Date ids get no code: m_dateCode stays empty, and dateText takes its built-in branch for
    // them.
    if (IsBuiltInDateFormat(id)) {
        NumberFormat f;
        f.m_general = false;
        f.m_date = true;
        return f;
    }
    switch (id) {
    case 1: return NumberFormat(QStringLiteral("0"));
    case 2: return NumberFormat(QStringLiteral("0.00"));
    case 3: return NumberFormat(QStringLiteral("#,##0"));
    case 4: return NumberFormat(QStringLiteral("#,##0.00"));
    case 9: return NumberFormat(QStringLiteral("0%"));
    case 10: return NumberFormat(QStringLiteral("0.00%"));
    case 11: return NumberFormat(QStringLiteral("0.00E+00"));
    case 12: return NumberFormat(QStringLiteral("# ?/?"));
    case 13: return NumberFormat(QStringLiteral("# ?\?/?\?"));
    case 37: return NumberFormat(QStringLiteral("#,##0 ;(#,##0)"));
    case 38: return NumberFormat(QStringLiteral("#,##0 ;[Red](#,##0)"));
    case 39: return NumberFormat(QStringLiteral("#,##0.00;(#,##0.00)"));
    case 40: return NumberFormat(QStringLiteral("#,##0.00;[Red](#,##0.00)"));
    case 48: return NumberFormat(QStringLiteral("##0.0E+0"));
    // An id with no entry here gives a default-constructed format.
    default: return NumberFormat();
    }
}

void NumberFormat::appendLiteral(Section& s, const QString& text)
{
    // Adjacent literal characters merge into one token, so "abc" becomes a single Literal token
    // rather than three.
    if (!s.tokens.isEmpty() && s.tokens.last().kind == Token::Literal)
        s.tokens.last().literal += text;
    else
        s.tokens.append({Token::Literal, text});
}

// A bracket from code[i]: a currency sign shows, a condition or other
// numerals mark the section as not shown, a colour shows nothing. Answers
// where the bracket closes.
int NumberFormat::readBracket(Section& s, const QString& code, int i)
{
    const int close = code.indexOf(QLatin1Char(']'), i + 1);
    // A bracket with no "]" runs to the end of the code, and the return value then ends the
    // caller's loop.
    const QString inner = code.mid(i + 1, (close < 0 ? code.size() : close) - i - 1);
    if (inner.startsWith(QLatin1Char('$'))) {
        // [$¥-804]: a currency sign and a locale; [$-804]: a locale alone.
        const int dash = inner.indexOf(QLatin1Char('-'));
        // For "[$¥-804]" the dash is at index 2, so mid(1, 1) gives "¥". For "[$-804]" the dash is
        // at 1 and an empty literal is added. For "[$USD]" there is no dash and the whole "USD" is
        // shown.
        appendLiteral(s, inner.mid(1, (dash < 0 ? inner.size() : dash) - 1));
    } else if (readCondition(inner, &s.condition)) {
        // [<=9999]: the section serves the numbers it holds for
    } else if (inner.isEmpty() || inner.contains(QLatin1Char('<')) || inner.contains(QLatin1Char('>'))
               || inner.contains(QLatin1Char('=')) || inner.startsWith(QLatin1String("DBNum"), Qt::CaseInsensitive)
               || inner.startsWith(QLatin1String("NatNum"), Qt::CaseInsensitive)) {
        s.shown = false;   // a condition not understood, or numerals of another script
    }
    // anything else (a colour) shows nothing
    return close < 0 ? int(code.size()) : close;
}

// A condition: an operator and a number ("<=9999", ">-1.5", "<>0").
bool NumberFormat::readCondition(const QString& inner, Condition* out)
{
    // The two-character operators come before "<", ">" and "=", so "<=9999" is read as LessOrEqual
    // 9999 rather than as "<" followed by the text "=9999".
    static const QList<QPair<QString, Condition::Op>> ops{
        {QStringLiteral("<="), Condition::LessOrEqual}, {QStringLiteral(">="), Condition::GreaterOrEqual},
        {QStringLiteral("<>"), Condition::NotEqual},    {QStringLiteral("<"), Condition::Less},
        {QStringLiteral(">"), Condition::Greater},      {QStringLiteral("="), Condition::Equal}};
    for (const auto& [text, op] : ops) {
        if (!inner.startsWith(text))
            continue;
        bool ok = false;
        const double value = ParseNumber(inner.mid(text.size()).trimmed(), &ok);
        // The first operator that matches decides: if its number does not parse, as in "<=abc",
        // the answer is false without trying a shorter operator.
        if (!ok)
            return false;
        *out = {op, value};
        return true;
    }
    return false;
}

// A section with no condition (None) takes every value, which is how sectionFor falls through to
// an unconditional section.
bool NumberFormat::Condition::holds(double v) const
{
    switch (op) {
    case None: return true;
    case Less: return v < value;
    case LessOrEqual: return v <= value;
    case Greater: return v > value;
    case GreaterOrEqual: return v >= value;
    case Equal: return v == value;
    case NotEqual: return v != value;
    }
    return false;
}

bool NumberFormat::Condition::onlyNegative() const
{
    // This is true only when every value the condition admits is below zero. "[<0]" and "[<=-1]"
    // qualify, but "[<=0]" does not, because it admits zero. sectionFor then drops the minus,
    // since such a section writes its own sign.
    return (op == Less && value <= 0) || (op == LessOrEqual && value < 0);
}

// A comma at code[i]: between digit places it groups by thousands, after the
// last digit each one divides by a thousand, anywhere else it is a literal.
// Answers the last character read.
int NumberFormat::readComma(Section& s, const QString& code, int i, bool afterPoint)
{
    const QChar next = i + 1 < code.size() ? code.at(i + 1) : QChar();
    // The comma follows a digit place only when the previous token is a placeholder, not a
    // literal, the point or General. A leading comma, as in ",0", is therefore plain text.
    const bool afterDigit = !s.tokens.isEmpty() && s.tokens.last().kind != Token::Literal && s.tokens.last().kind != Token::Point
        && s.tokens.last().kind != Token::General;
    // In "#,##0" the comma sits between "#" and "#" in the whole part, so it only turns on
    // grouping and adds no token. One such comma groups the whole part.
    if (afterDigit && isPlaceholder(next) && !afterPoint) {
        s.grouping = true;
        return i;
    }
    if (!afterDigit) {
        appendLiteral(s, QStringLiteral(","));
        return i;
    }
    int j = i;
    // A run of commas is read together: "0,," has a run of two.
    while (j < code.size() && code.at(j) == QLatin1Char(','))
        ++j;
    bool digitsFollow = false;
    for (int k = j; k < code.size(); ++k)
        digitsFollow = digitsFollow || isPlaceholder(code.at(k));
    // If placeholders come anywhere later, the run is text between digits. Otherwise each comma
    // divides by a thousand in render: "0,," on 5000000 shows 5.
    if (digitsFollow)
        appendLiteral(s, QString(j - i, QLatin1Char(',')));
    else
        s.thousands += j - i;
    // Returning the last comma of the run lets the caller's ++i move past the whole run.
    return j - 1;
}

// The literal text of a piece of format code: quotes and escapes taken off,
// "_x" a blank, "*x" nothing, brackets (colours, locales) left out.
static QString literalText(const QString& code)
{
    // Builds the prefix and suffix of exponent and fraction shapes: for example, "\$" gives "$",
    // "_)" gives a blank, and "[Red]" gives nothing.
    QString out;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"')) {
            const int close = code.indexOf(QLatin1Char('"'), i + 1);
            out += code.mid(i + 1, (close < 0 ? code.size() : close) - i - 1);
            i = close < 0 ? int(code.size()) : close;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            if (c != QLatin1Char('*') && i + 1 < code.size())
                out += c == QLatin1Char('_') ? QStringLiteral(" ") : QString(code.at(i + 1));
            ++i;
        } else if (c == QLatin1Char('[')) {
            const int close = code.indexOf(QLatin1Char(']'), i + 1);
            i = close < 0 ? int(code.size()) : close;
        } else {
            out += c;
        }
    }
    return out;
}

bool NumberFormat::parseShape(Section& s, const QString& code)
{
    // The exponent pattern takes a prefix, whole places with any commas, optional decimals, E with
    // a sign, exponent places and a suffix. The fraction pattern takes an optional whole part
    // followed by spaces, numerator places and either denominator places or a fixed number. The
    // exponent pattern is tried first.
    static const QRegularExpression exponent(QStringLiteral("^(.*?)([#0?][#0?,]*)(?:\\.([#0?]*))?[Ee]([+-])([#0?]+)(.*)$"));
    static const QRegularExpression fraction(QStringLiteral("^(.*?)(?:([#0?][#0?,]*)( +))?([#0?]+)/([#0?]+|[1-9][0-9]*)(.*)$"));
    if (const auto m = exponent.match(code); m.hasMatch()) {
        s.shape = Section::Exponent;
        s.prefix = literalText(m.captured(1));
        s.suffix = literalText(m.captured(6));
        const QString whole = m.captured(2).remove(QLatin1Char(','));
        s.wholeDigits = int(whole.size());
        // "0.00E+00" gives 1 whole digit, 2 decimals, a plus and 2 exponent digits. "##0.0E+0"
        // gives 3 whole digits with wholeHash set, so renderShape steps the exponent by 3.
        s.wholeHash = whole.startsWith(QLatin1Char('#')) || whole.startsWith(QLatin1Char('?'));
        s.decimals = int(m.captured(3).size());
        s.exponentPlus = m.captured(4) == QLatin1String("+");
        s.exponentDigits = int(m.captured(5).size());
        return true;
    }
    if (const auto m = fraction.match(code); m.hasMatch()) {
        s.shape = Section::Fraction;
        s.prefix = literalText(m.captured(1));
        s.suffix = literalText(m.captured(6));
        s.wholeDigits = int(m.captured(2).remove(QLatin1Char(',')).size());
        s.numeratorDigits = int(m.captured(4).size());
        const QString den = m.captured(5);
        // A denominator written as a number, as in "?/8", is fixed. Otherwise its count of places
        // sets how large a denominator the search in renderShape may try.
        if (den.at(0).isDigit())
            s.denominator = den.toInt();
        else
            s.denominatorDigits = int(qMin<qsizetype>(den.size(), 4));
        return true;
    }
    return false;
}

QString NumberFormat::renderShape(const Section& s, double a, bool minus)
{
    const QString sign = minus ? QStringLiteral("-") : QString();
    if (s.shape == Section::Exponent) {
        int exp = 0;
        if (a > 0) {
            // The exponent is log10 rounded down, then rounded down to a multiple of step. For
            // "##0.0E+0" and a = 12345, log10 gives 4 and step 3 gives 3, so the result is
            // 12.3E+3. For a = 0.0005, -4 becomes -6, giving 500.0E-6.
            exp = int(std::floor(std::log10(a)));
            const int step = s.wholeHash && s.wholeDigits > 1 ? s.wholeDigits : 1;
            exp = int(std::floor(double(exp) / step)) * step;
            double mantissa = a / std::pow(10.0, exp);
            const double scale = std::pow(10.0, s.decimals);
            mantissa = std::round(mantissa * scale) / scale;
            // Rounding can carry the mantissa up to 10^step. With "0.00E+00" and a = 9.996 the
            // rounded value is 10.00, so the exponent becomes 1, and the mantissa recomputed below
            // is 0.9996, which prints as 1.00E+01.
            if (mantissa >= std::pow(10.0, step)) {
                exp += step;
            }
        }
        double mantissa = a > 0 ? a / std::pow(10.0, exp) : 0;
        QString digits = QString::number(mantissa, 'f', s.decimals);
        // The exponent is zero-padded to the code's exponent places. A minus shows for a negative
        // exponent, and a plus shows only if the code had "E+". The value's own minus goes after
        // the prefix.
        const QString e = QString::number(std::abs(exp)).rightJustified(s.exponentDigits, QLatin1Char('0'));
        return s.prefix + sign + digits + QLatin1Char('E') + (exp < 0 ? QStringLiteral("-") : s.exponentPlus ? QStringLiteral("+") : QString())
            + e + s.suffix;
    }
    // A fraction: the whole part (if the code has one), then the rest as
    // the nearest fraction the denominator's digits allow.
    double whole = s.wholeDigits > 0 ? std::floor(a) : 0;
    // Without whole places, the whole value goes into the fraction: "?/?" on 1.5 gives 3/2.
    const double rest = a - whole;
    qint64 num = 0, den = 1;
    if (s.denominator > 0) {
        den = s.denominator;
        num = qint64(std::llround(rest * den));
    } else {
        // The search tries every denominator up to maxDen and keeps the nearest fraction. For
        // example, "# ?/?" on 0.333 tries denominators up to 9 and settles on 1/3.
        const qint64 maxDen = qint64(std::pow(10.0, s.denominatorDigits)) - 1;
        double best = 2;
        for (qint64 d = 1; d <= maxDen; ++d) {
            const qint64 n = qint64(std::llround(rest * double(d)));
            const double off = std::fabs(rest - double(n) / double(d));
            // A fraction replaces the best one only if it is nearer by more than 1e-12, so on a
            // tie the smaller denominator stays.
            if (off < best - 1e-12) {
                best = off;
                num = n;
                den = d;
            }
        }
    }
    // With searched denominators, rounding up to n/n moves into the whole part: "# ?/?" on 2.98
    // finds 1/1 and shows 3. A fixed denominator keeps its own form, as in "2 8/8".
    if (s.wholeDigits > 0 && num == den && s.denominator == 0) {
        whole += 1;
        num = 0;
    }
    // The whole number shows when it is nonzero or when there is no fraction, so 0 shows as "0"
    // but 0.5 shows only "1/2".
    const QString wholeText = s.wholeDigits > 0 && (whole != 0 || num == 0) ? QString::number(whole, 'f', 0) : QString();
    if (num == 0 && s.wholeDigits > 0)
        return s.prefix + sign + wholeText + s.suffix;
    const QString fractionText = QString::number(num).rightJustified(s.numeratorDigits, QLatin1Char(' ')) + QLatin1Char('/')
        + (s.denominator > 0 ? QString::number(den) : QString::number(den).leftJustified(s.denominatorDigits, QLatin1Char(' ')));
    return s.prefix + sign + (wholeText.isEmpty() ? fractionText : wholeText + QLatin1Char(' ') + fractionText) + s.suffix;
}

NumberFormat::Section NumberFormat::parseSection(const QString& code)
{
    Section s;
    // A shape's literals come from literalText, which drops brackets, so the only bracket still
    // needed is a condition, found by the pattern below.
    if (parseShape(s, code)) {
        static const QRegularExpression condition(QStringLiteral("\\[([<>=]+)[^\\]]*\\]"));
        // Only the first bracket that starts with "<", ">" or "=" is read, through readBracket, to
        // fill the section's condition.
        if (code.contains(condition))
            readBracket(s, code, int(code.indexOf(condition)));
        return s;
    }
    bool afterPoint = false;
    const auto literal = [&s](const QString& text) { appendLiteral(s, text); };
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        const QChar next = i + 1 < code.size() ? code.at(i + 1) : QChar();
        if (c == QLatin1Char('"')) {
            const int close = code.indexOf(QLatin1Char('"'), i + 1);
            literal(code.mid(i + 1, (close < 0 ? code.size() : close) - i - 1));
            i = close < 0 ? int(code.size()) : close;
        } else if (c == QLatin1Char('\\')) {
            if (!next.isNull())
                literal(QString(next));
            ++i;
        } else if (c == QLatin1Char('_')) {
            literal(QStringLiteral(" "));   // a blank as wide as the next character
            ++i;
        } else if (c == QLatin1Char('*')) {
            ++i;   // fills the cell's width: nothing of it is text
        } else if (c == QLatin1Char('[')) {
            i = readBracket(s, code, i);
        } else if (isPlaceholder(c)) {
            s.tokens.append({c == QLatin1Char('0') ? Token::Zero : c == QLatin1Char('#') ? Token::Hash : Token::Question, QString()});
        } else if (c == QLatin1Char('.') && !afterPoint && (isPlaceholder(next) || std::any_of(s.tokens.cbegin(), s.tokens.cend(), [](const Token& t) {
                       return t.kind == Token::Zero || t.kind == Token::Hash || t.kind == Token::Question;
                   }))) {
            afterPoint = true;
            s.tokens.append({Token::Point, QString()});
        } else if (c == QLatin1Char(',')) {
            // readComma may consume a run of commas, so its answer moves i to the last one.
            i = readComma(s, code, i, afterPoint);
        } else if (c == QLatin1Char('%')) {
            // Each "%" multiplies by 100 in render and also shows as a literal, so "0%%" scales by
            // 10000.
            ++s.percent;
            literal(QStringLiteral("%"));
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && (next == QLatin1Char('+') || next == QLatin1Char('-'))) {
            // An exponent that reaches this loop did not fit parseShape's pattern, so the section
            // is hidden and text() falls back to FormatNumber.
            s.shown = false;   // an exponent
        } else if (c == QLatin1Char('/')) {
            // A "/" with any placeholder or digit after it is a fraction parseShape could not
            // read. Otherwise it is text, as in "0 km/h".
            bool digitsFollow = false;
            for (int k = i + 1; k < code.size(); ++k)
                digitsFollow = digitsFollow || isPlaceholder(code.at(k)) || code.at(k).isDigit();
            if (digitsFollow)
                s.shown = false;   // a fraction
            else
                literal(QStringLiteral("/"));
        } else if (c == QLatin1Char('@')) {
            s.shown = false;   // the text placeholder, in a number's section
        } else if ((c == QLatin1Char('G') || c == QLatin1Char('g'))
                   && code.mid(i, 7).compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) {
            s.tokens.append({Token::General, QString()});
            i += 6;
        } else {
            literal(QString(c));   // a character that stands for itself
        }
    }
    return s;
}

QString NumberFormat::render(const Section& s, double magnitude, bool minus)
{
    // Both scalings apply to the absolute value: "0.0%" on 0.256 gives 25.6, and "0.0," on 12345
    // gives 12.345, which shows as 12.3.
    double a = magnitude * std::pow(100.0, s.percent) / std::pow(1000.0, s.thousands);
    int intPlaces = 0;
    int fracPlaces = 0;
    bool point = false;
    bool general = false;
    for (const Token& t : s.tokens) {
        if (t.kind == Token::Point)
            point = true;
        else if (t.kind == Token::General)
            general = true;
        else if (t.kind != Token::Literal)
            (point ? fracPlaces : intPlaces) += 1;
    }
    const QString sign = minus ? QStringLiteral("-") : QString();
    // A large percent count can push the value past a finite double; the unscaled value is then
    // written instead.
    if (!std::isfinite(a))
        return sign + FormatNumber(magnitude);   // scaled beyond what a number holds
    // With General, each General token writes the scaled value with FormatNumber between the
    // literals. A section with no digit places writes only its literals, after any minus.
    if (general || (intPlaces == 0 && fracPlaces == 0)) {
        // "General" between literals, or a text alone ("免费") that shows no number.
        QString out = sign;
        for (const Token& t : s.tokens)
            out += t.kind == Token::General ? FormatNumber(a) : t.literal;
        return out;
    }
    // FormatFixed gives the scaled value with fracPlaces decimals; an empty answer gives empty
    // text.
    const QString fixed = FormatFixed(a, fracPlaces);
    if (fixed.isEmpty())
        return QString();
    const int dot = int(fixed.indexOf(QLatin1Char('.')));
    QString intDigits = dot < 0 ? fixed : fixed.left(dot);
    QString fracDigits = dot < 0 ? QString() : fixed.mid(dot + 1);
    if (fracDigits.size() < fracPlaces)
        fracDigits += QString(fracPlaces - fracDigits.size(), QLatin1Char('0'));   // places beyond the 17 a double holds
    // Clearing a lone "0" lets "#.00" on 0.5 show ".50", while "0.00" gets its zero back from the
    // "0" placeholder in fillWholePart.
    if (intDigits == QLatin1String("0"))
        intDigits.clear();   // "#" shows no lone zero; "0" puts it back below

    // The whole part: digits from the right into the placeholders; what is
    // left over goes before the first one; literals between them stay.
    QList<int> intTokens, fracTokens;
    point = false;
    for (int k = 0; k < s.tokens.size(); ++k) {
        const Token& t = s.tokens.at(k);
        if (t.kind == Token::Point)
            point = true;
        else if (t.kind != Token::Literal)
            (point ? fracTokens : intTokens) << k;
    }
    // There is one slot per token. Only the slots of placeholders are filled and read; literals
    // and the point write their own text.
    QStringList pieces(s.tokens.size());
    fillWholePart(s, intTokens, intDigits, pieces);
    fillDecimals(s, fracTokens, fracDigits, pieces);
    QString out = sign;
    for (int k = 0; k < s.tokens.size(); ++k) {
        const Token& t = s.tokens.at(k);
        out += t.kind == Token::Literal ? t.literal : t.kind == Token::Point ? QStringLiteral(".") : pieces.at(k);
    }
    return out;
}

// The whole part's digits into its placeholders (pieces by token): grouped
// into the first one, or one digit each from the right with what is left over
// before the first.
void NumberFormat::fillWholePart(const Section& s, const QList<int>& intTokens, const QString& intDigits, QStringList& pieces)
{
    // With grouping, every whole digit goes into the first placeholder, padded to the count of "0"
    // places and then grouped. "#,##0" shows 0 as "0" and 1234567 as "1,234,567"; the other whole
    // placeholders stay empty.
    if (s.grouping) {
        int zeros = 0;
        for (int k : intTokens)
            zeros += s.tokens.at(k).kind == Token::Zero ? 1 : 0;
        QString digits = intDigits;
        if (digits.size() < zeros)
            digits.prepend(QString(zeros - digits.size(), QLatin1Char('0')));
        if (!intTokens.isEmpty())
            pieces[intTokens.first()] = grouped(digits);
    } else {
        // Digits fill the placeholders from the right. "00-00" on 123 gives "01-23". On 12345 the
        // leftover "1" joins the first place, giving "123-45". When the digits run out, a "0"
        // place shows 0, a "?" place a blank, and a "#" place nothing.
        int from = int(intDigits.size());
        for (int n = int(intTokens.size()) - 1; n >= 0; --n) {
            const Token::Kind kind = s.tokens.at(intTokens.at(n)).kind;
            if (from > 0)
                pieces[intTokens.at(n)] = intDigits.at(--from);
            else if (kind == Token::Zero)
                pieces[intTokens.at(n)] = QStringLiteral("0");
            else if (kind == Token::Question)
                pieces[intTokens.at(n)] = QStringLiteral(" ");
        }
        if (from > 0 && !intTokens.isEmpty())
            pieces[intTokens.first()].prepend(intDigits.left(from));
    }
}

// The decimals: trailing zeros of "#" places are left out, of "?" places blank.
void NumberFormat::fillDecimals(const Section& s, const QList<int>& fracTokens, const QString& fracDigits, QStringList& pieces)
{
    int keep = int(fracTokens.size());
    while (keep > 0 && fracDigits.at(keep - 1) == QLatin1Char('0') && s.tokens.at(fracTokens.at(keep - 1)).kind != Token::Zero)
        --keep;
    for (int n = 0; n < fracTokens.size(); ++n) {
        const Token::Kind kind = s.tokens.at(fracTokens.at(n)).kind;
        pieces[fracTokens.at(n)] = n < keep ? QString(fracDigits.at(n)) : kind == Token::Question ? QStringLiteral(" ") : QString();
    }
}

const NumberFormat::Section* NumberFormat::sectionFor(double v, bool* minus) const
{
    // Only the first two sections decide whether the format is conditional. Any section after the
    // third is never chosen.
    const int n = int(qMin<qsizetype>(m_sections.size(), 3));   // a fourth section is for text
    *minus = v < 0;
    bool conditional = false;
    for (int i = 0; i < qMin(n, 2); ++i)
        conditional = conditional || m_sections.at(i).condition.op != Condition::None;
    // With "[<=9999]000-0000;(000) 000-0000", the value 5551234 meets the first condition. The
    // value 5551234567 does not, so it takes the second section, which has no condition.
    if (conditional) {
        // The first section whose condition holds, else the first one after
        // them without a condition; a negative number keeps its minus unless
        // its section is for negative numbers only.
        for (int i = 0; i < n; ++i) {
            const Section& s = m_sections.at(i);
            if (s.condition.op == Condition::None || s.condition.holds(v)) {
                *minus = v < 0 && !s.condition.onlyNegative();
                return &s;
            }
        }
        // A nullptr here makes text() fall back to FormatNumber.
        return nullptr;
    }
    // One section serves every number (a minus before the negative ones); two
    // split positive and zero from negative; three give zero its own.
    if (v < 0 && n >= 2) {
        *minus = false;
        // The negative section writes its own sign, as in "#,##0 ;(#,##0)", which shows -5 as
        // "(5)". With two sections, zero uses the first one.
        return &m_sections.at(1);
    }
    if (v == 0 && n >= 3)
        return &m_sections.at(2);
    return &m_sections.first();
}

QString NumberFormat::text(double v) const
{
    // Order of checks: a non-finite value gives empty text; general, date or sectionless formats
    // and hidden or unmatched sections use FormatNumber; the rest render the absolute value with
    // the minus flag from sectionFor.
    if (!std::isfinite(v))
        return QString();
    if (m_general || m_date || m_sections.isEmpty())
        return FormatNumber(v);
    bool minus = false;
    const Section* s = sectionFor(v, &minus);
    if (!s || !s->shown)
        return FormatNumber(v);
    if (s->shape != Section::Digits)
        return renderShape(*s, std::fabs(v), minus);
    return render(*s, std::fabs(v), minus);
}

bool SerialDateTime(double serial, bool date1904, QDate* date, int* seconds, qint64* days)
{
    // Serials below zero, not finite, or at or past 2958466 give false and leave the outputs
    // untouched.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466.0)
        return false;
    qint64 d = qint64(std::floor(serial));
    qint64 secs = qint64(std::llround((serial - double(d)) * 86400.0));
    // The fraction of the day is rounded to whole seconds, and rounding up to 86400 moves into the
    // next day: 0.9999999 becomes day 1 at 00:00:00.
    if (secs >= 86400) {
        ++d;
        secs -= 86400;
    }
    // In the 1904 system, serial 0 is 1904-01-01. Otherwise serials from 61 count from 1899-12-30,
    // so 61 is 1900-03-01. Lower serials count from 1899-12-31, so 1 is 1900-01-01, 0 is
    // 1899-12-31, and 60 gives 1900-02-28.
    if (date1904)
        *date = QDate(1904, 1, 1).addDays(d);
    else if (d >= 61)
        *date = QDate(1899, 12, 30).addDays(d);
    else
        *date = QDate(1899, 12, 31).addDays(d == 60 ? 59 : d);   // serial 60 is the 29 February 1900 that never was
    // Dates past year 9999 give false. On success, days is the whole day count that dateText uses
    // for elapsed time.
    if (!date->isValid() || date->year() > 9999)
        return false;
    *seconds = int(secs);
    *days = d;
    return true;
}

namespace {

// One piece of a date format: a literal, or a field with its letter and how
// many times it stands.
struct DatePiece {
    // Kind says which field a piece writes; Minute is not produced by the scan itself, only by the
    // second pass that re-reads a short Month.
    enum Kind : quint8 { Literal, Year, Month, Minute, Day, WeekdayChinese, Hour, Second, AmPm, Elapsed } kind;
    // This is how many times the letter stood, as in "mmm" giving 3. Elapsed pieces store the
    // bracket's length.
    int count = 0;
    QString text;   // a literal; AmPm: the form ("AM/PM", "A/P", "上午/下午"); Elapsed: its letter
};

QList<DatePiece> datePieces(const QString& code)
{
    // The first section serves the serials a date has (none below zero).
    QList<DatePiece> pieces;
    // Consecutive literal characters join one Literal piece, as appendLiteral does for number
    // sections.
    auto literal = [&](const QString& t) {
        if (!pieces.isEmpty() && pieces.last().kind == DatePiece::Literal)
            pieces.last().text += t;
        else
            pieces.append({DatePiece::Literal, 0, t});
    };
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        const QChar low = c.toLower();
        // Counts the run of the current letter, ignoring case, and moves i to the run's last
        // character, so "YyYy" is one year field of 4.
        auto run = [&] {
            int n = 1;
            while (i + n < code.size() && code.at(i + n).toLower() == low)
                ++n;
            i += n - 1;
            return n;
        };
        // Only the first section is read; the rest of the code is ignored.
        if (c == QLatin1Char(';'))
            break;
        if (c == QLatin1Char('"')) {
            const int close = code.indexOf(QLatin1Char('"'), i + 1);
            literal(code.mid(i + 1, (close < 0 ? code.size() : close) - i - 1));
            i = close < 0 ? int(code.size()) : close;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < code.size())
                literal(code.at(++i));
        } else if (c == QLatin1Char('_')) {
            ++i;
            literal(QStringLiteral(" "));
        } else if (c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            const int close = code.indexOf(QLatin1Char(']'), i + 1);
            const QString inner = code.mid(i + 1, (close < 0 ? code.size() : close) - i - 1);
            i = close < 0 ? int(code.size()) : close;
            const QString lower = inner.toLower();
            // A bracket holding one letter, h, m or s, repeated ("[h]", "[mm]") is elapsed time. A
            // "[$…]" bracket shows its currency text as in readBracket.
            if (!lower.isEmpty() && (lower.count(lower.at(0)) == lower.size())
                && (lower.at(0) == QLatin1Char('h') || lower.at(0) == QLatin1Char('m') || lower.at(0) == QLatin1Char('s')))
                pieces.append({DatePiece::Elapsed, int(lower.size()), QString(lower.at(0))});
            else if (inner.startsWith(QLatin1Char('$'))) {
                const int dash = inner.indexOf(QLatin1Char('-'));
                literal(inner.mid(1, (dash < 0 ? inner.size() : dash) - 1));
            }   // a colour or a locale shows nothing
        } else if (code.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            // The AM/PM forms are checked before the single letters, so the "A" of "AM/PM" is not
            // read as a field.
            pieces.append({DatePiece::AmPm, 0, QStringLiteral("AM/PM")});
            i += 4;
        } else if (code.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
            pieces.append({DatePiece::AmPm, 0, QStringLiteral("A/P")});
            i += 2;
        } else if (code.mid(i, 5) == QStringLiteral("上午/下午")) {
            pieces.append({DatePiece::AmPm, 0, QStringLiteral("上午/下午")});
            i += 4;
        } else if (low == QLatin1Char('y') || low == QLatin1Char('e')) {
            // Any run of "e" is a four-digit year.
            const int n = run();
            pieces.append({DatePiece::Year, low == QLatin1Char('e') ? 4 : n, {}});
        } else if (low == QLatin1Char('m')) {
            pieces.append({DatePiece::Month, run(), {}});
        } else if (low == QLatin1Char('d')) {
            pieces.append({DatePiece::Day, run(), {}});
        } else if (low == QLatin1Char('a') && i + 2 < code.size() && code.at(i + 1).toLower() == low && code.at(i + 2).toLower() == low) {
            // Three or more "a" are the weekday in Chinese; a shorter run falls through to the
            // literal branch.
            pieces.append({DatePiece::WeekdayChinese, run(), {}});
        } else if (low == QLatin1Char('n') && i + 1 < code.size() && code.at(i + 1).toLower() == low) {
            // "nn" gives the short weekday name (Day with count 3) and "nnn" or longer the full
            // one (count 4). A single "n" is a literal.
            const int n = run();   // the day of the week as LibreOffice writes it
            pieces.append({DatePiece::Day, n >= 3 ? 4 : 3, {}});
        } else if (low == QLatin1Char('h')) {
            pieces.append({DatePiece::Hour, run(), {}});
        } else if (low == QLatin1Char('s')) {
            pieces.append({DatePiece::Second, run(), {}});
        } else if (c == QLatin1Char('@')) {
            // the text of a text cell: no part of a date
        } else {
            // Any other character, including a lone letter such as "a" or "b", shows as itself.
            literal(c);
        }
    }
    // "m" right after an hour or right before a second is the minute.
    int lastField = -1;
    // lastField moves only over field pieces, so the literal in "h:mm" does not hide the hour from
    // the month that follows. "yyyy-mm-dd" keeps its month, while "mm:ss" gets a minute.
    for (int i = 0; i < pieces.size(); ++i) {
        if (pieces.at(i).kind == DatePiece::Literal)
            continue;
        if (pieces.at(i).kind == DatePiece::Month && pieces.at(i).count <= 2) {
            bool minute = lastField >= 0 && (pieces.at(lastField).kind == DatePiece::Hour
                                             || (pieces.at(lastField).kind == DatePiece::Elapsed && pieces.at(lastField).text == QLatin1String("h")));
            // Only the first field after the month is checked, and only a second or an elapsed
            // "[s]" there makes it a minute.
            for (int j = i + 1; j < pieces.size() && !minute; ++j) {
                if (pieces.at(j).kind == DatePiece::Literal)
                    continue;
                minute = pieces.at(j).kind == DatePiece::Second || (pieces.at(j).kind == DatePiece::Elapsed && pieces.at(j).text == QLatin1String("s"));
                break;
            }
            if (minute)
                pieces[i].kind = DatePiece::Minute;
        }
        lastField = i;
    }
    return pieces;
}

// Pads to at least two digits; a wider value such as 123 stays as it is.
QString twoDigits(qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

}  // namespace

QString NumberFormat::dateText(double serial, bool date1904) const
{
    QDate date;
    int secs = 0;
    qint64 days = 0;
    // A serial out of range gives empty text.
    if (!SerialDateTime(serial, date1904, &date, &secs, &days))
        return QString();
    const QTime time = QTime(0, 0).addSecs(secs);
    // A serial below one day shows only the time. Otherwise the date shows, with the time added
    // only when seconds are nonzero, such as "2024-03-01 06:00:00".
    if (m_dateCode.isEmpty()) {
        // A built-in date format, shown by the locale: the program's own form.
        if (days == 0)
            return time.toString(QStringLiteral("HH:mm:ss"));
        QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
        if (secs != 0)
            text += QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
        return text;
    }
    static const char* const kMonths[] = {"January", "February", "March", "April", "May", "June", "July",
                                          "August", "September", "October", "November", "December"};
    static const char* const kDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    static const char16_t kChineseDays[] = u"一二三四五六日";
    const QList<DatePiece> pieces = datePieces(m_dateCode);
    // Any AM/PM piece in the code switches every hour field to the 12-hour clock.
    bool twelve = false;
    for (const DatePiece& p : pieces)
        twelve = twelve || p.kind == DatePiece::AmPm;
    QString out;
    for (const DatePiece& p : pieces) {
        switch (p.kind) {
        case DatePiece::Literal: out += p.text; break;
        // One or two letters give the year modulo 100, padded: 2005 shows as "05". Three or more
        // give the full year.
        case DatePiece::Year: out += p.count <= 2 ? twoDigits(date.year() % 100) : QString::number(date.year()); break;
        case DatePiece::Month: {
            const QString name = QLatin1String(kMonths[date.month() - 1]);
            // One letter is the month number and two the padded number. Three give the short name
            // and five the initial. Four, or six and more, give the full name.
            out += p.count == 1 ? QString::number(date.month())
                : p.count == 2  ? twoDigits(date.month())
                : p.count == 3  ? name.left(3)
                : p.count == 5  ? name.left(1)
                                : name;
            break;
        }
        case DatePiece::Minute: out += p.count == 1 ? QString::number(time.minute()) : twoDigits(time.minute()); break;
        case DatePiece::Day: {
            const QString name = QLatin1String(kDays[date.dayOfWeek() - 1]);
            // One or two letters are the day of the month. Three give the short weekday name, and
            // four or more the full one; dayOfWeek counts from Monday as 1.
            out += p.count == 1 ? QString::number(date.day()) : p.count == 2 ? twoDigits(date.day()) : p.count == 3 ? name.left(3) : name;
            break;
        }
        case DatePiece::WeekdayChinese: {
            const QString day = QChar(kChineseDays[date.dayOfWeek() - 1]);
            // Four or more "a" put "星期" before the weekday character; three give the character
            // alone.
            out += p.count >= 4 ? QStringLiteral("星期") + day : day;
            break;
        }
        case DatePiece::Hour: {
            int h = time.hour();
            // Hour 0 shows as 12 and 13 as 1.
            if (twelve)
                h = h % 12 == 0 ? 12 : h % 12;
            out += p.count == 1 ? QString::number(h) : twoDigits(h);
            break;
        }
        case DatePiece::Second: out += p.count == 1 ? QString::number(time.second()) : twoDigits(time.second()); break;
        case DatePiece::AmPm: {
            const bool pm = time.hour() >= 12;
            if (p.text == QLatin1String("A/P"))
                out += pm ? QStringLiteral("P") : QStringLiteral("A");
            else if (p.text == QLatin1String("AM/PM"))
                out += pm ? QStringLiteral("PM") : QStringLiteral("AM");
            else
                out += pm ? QStringLiteral("下午") : QStringLiteral("上午");
            break;
        }
        case DatePiece::Elapsed: {
            // Elapsed fields count from serial zero and do not wrap: serial 1.5 gives 129600
            // seconds, so "[h]" shows 36. Other fields in the same code still show the clock's
            // minute and second.
            const qint64 total = days * 86400 + secs;
            const qint64 v = p.text == QLatin1String("h") ? total / 3600 : p.text == QLatin1String("m") ? total / 60 : total;
            out += p.count >= 2 ? twoDigits(v) : QString::number(v);
            break;
        }
        }
    }
    return out;
}
