#include "workbook/numberformat.h"

#include "core/numtext.h"

#include <algorithm>
#include <cmath>

namespace {

// The sections of a code (positive; negative; zero; text), split at ";"
// outside quotes, escapes and brackets.
QStringList sectionsOf(const QString& code)
{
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
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

}  // namespace

bool IsBuiltInDateFormat(int id)
{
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
        switch (c.toLower().unicode()) {
        case '"': quoted = true; break;
        case '[': {
            // [h], [mm], [ss]: elapsed time
            const int close = code.indexOf(QLatin1Char(']'), i);
            const QString inner = close > i ? code.mid(i + 1, close - i - 1).toLower() : QString();
            if (!inner.isEmpty() && (inner.count(QLatin1Char('h')) == inner.size() || inner.count(QLatin1Char('m')) == inner.size()
                                     || inner.count(QLatin1Char('s')) == inner.size()))
                return true;
            bracket = true;
            break;
        }
        case '\\':
        case '_':
        case '*': ++i; break;
        case ';': return false;
        case 'g':
            // "General" holds no date code, though its letters are no literal either.
            if (code.mid(i, 7).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
                i += 6;
            break;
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
    if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return;
    m_general = false;
    m_date = IsDateFormatCode(code);
    if (m_date)
        return;
    for (const QString& s : sectionsOf(code))
        m_sections << parseSection(s);
}

NumberFormat NumberFormat::builtIn(int id)
{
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
    default: return NumberFormat();
    }
}

void NumberFormat::appendLiteral(Section& s, const QString& text)
{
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
    const QString inner = code.mid(i + 1, (close < 0 ? code.size() : close) - i - 1);
    if (inner.startsWith(QLatin1Char('$'))) {
        // [$¥-804]: a currency sign and a locale; [$-804]: a locale alone.
        const int dash = inner.indexOf(QLatin1Char('-'));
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
    static const QList<QPair<QString, Condition::Op>> ops{
        {QStringLiteral("<="), Condition::LessOrEqual}, {QStringLiteral(">="), Condition::GreaterOrEqual},
        {QStringLiteral("<>"), Condition::NotEqual},    {QStringLiteral("<"), Condition::Less},
        {QStringLiteral(">"), Condition::Greater},      {QStringLiteral("="), Condition::Equal}};
    for (const auto& [text, op] : ops) {
        if (!inner.startsWith(text))
            continue;
        bool ok = false;
        const double value = ParseNumber(inner.mid(text.size()).trimmed(), &ok);
        if (!ok)
            return false;
        *out = {op, value};
        return true;
    }
    return false;
}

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
    return (op == Less && value <= 0) || (op == LessOrEqual && value < 0);
}

// A comma at code[i]: between digit places it groups by thousands, after the
// last digit each one divides by a thousand, anywhere else it is a literal.
// Answers the last character read.
int NumberFormat::readComma(Section& s, const QString& code, int i, bool afterPoint)
{
    const QChar next = i + 1 < code.size() ? code.at(i + 1) : QChar();
    const bool afterDigit = !s.tokens.isEmpty() && s.tokens.last().kind != Token::Literal && s.tokens.last().kind != Token::Point
        && s.tokens.last().kind != Token::General;
    if (afterDigit && isPlaceholder(next) && !afterPoint) {
        s.grouping = true;
        return i;
    }
    if (!afterDigit) {
        appendLiteral(s, QStringLiteral(","));
        return i;
    }
    int j = i;
    while (j < code.size() && code.at(j) == QLatin1Char(','))
        ++j;
    bool digitsFollow = false;
    for (int k = j; k < code.size(); ++k)
        digitsFollow = digitsFollow || isPlaceholder(code.at(k));
    if (digitsFollow)
        appendLiteral(s, QString(j - i, QLatin1Char(',')));
    else
        s.thousands += j - i;
    return j - 1;
}

NumberFormat::Section NumberFormat::parseSection(const QString& code)
{
    Section s;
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
            i = readComma(s, code, i, afterPoint);
        } else if (c == QLatin1Char('%')) {
            ++s.percent;
            literal(QStringLiteral("%"));
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && (next == QLatin1Char('+') || next == QLatin1Char('-'))) {
            s.shown = false;   // an exponent
        } else if (c == QLatin1Char('/')) {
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
    if (!std::isfinite(a))
        return sign + FormatNumber(magnitude);   // scaled beyond what a number holds
    if (general || (intPlaces == 0 && fracPlaces == 0)) {
        // "General" between literals, or a text alone ("免费") that shows no number.
        QString out = sign;
        for (const Token& t : s.tokens)
            out += t.kind == Token::General ? FormatNumber(a) : t.literal;
        return out;
    }
    const QString fixed = FormatFixed(a, fracPlaces);
    if (fixed.isEmpty())
        return QString();
    const int dot = int(fixed.indexOf(QLatin1Char('.')));
    QString intDigits = dot < 0 ? fixed : fixed.left(dot);
    QString fracDigits = dot < 0 ? QString() : fixed.mid(dot + 1);
    if (fracDigits.size() < fracPlaces)
        fracDigits += QString(fracPlaces - fracDigits.size(), QLatin1Char('0'));   // places beyond the 17 a double holds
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
    const int n = int(qMin<qsizetype>(m_sections.size(), 3));   // a fourth section is for text
    *minus = v < 0;
    bool conditional = false;
    for (int i = 0; i < qMin(n, 2); ++i)
        conditional = conditional || m_sections.at(i).condition.op != Condition::None;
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
        return nullptr;
    }
    // One section serves every number (a minus before the negative ones); two
    // split positive and zero from negative; three give zero its own.
    if (v < 0 && n >= 2) {
        *minus = false;
        return &m_sections.at(1);
    }
    if (v == 0 && n >= 3)
        return &m_sections.at(2);
    return &m_sections.first();
}

QString NumberFormat::text(double v) const
{
    if (!std::isfinite(v))
        return QString();
    if (m_general || m_date || m_sections.isEmpty())
        return FormatNumber(v);
    bool minus = false;
    const Section* s = sectionFor(v, &minus);
    if (!s || !s->shown)
        return FormatNumber(v);
    return render(*s, std::fabs(v), minus);
}
