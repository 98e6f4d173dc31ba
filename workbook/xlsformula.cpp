/*
 * Turns the token bytes of one formula, read left to right as a postfix program, into either the
 * text of the formula or the kind of value it gives. Reader and KindReader walk the tokens in the
 * same way: each step reads one token byte, folds any byte from 0x20 up onto its base, reads that
 * token's operand, and pushes or pops a stack (texts in Reader, kinds in KindReader). Both use
 * kFunctions through functionOf for names and fixed argument counts. Tokens count as one formula
 * only when every read stays within the bytes and exactly one stack entry is left; anything else
 * gives an empty text or Unknown.
 */
#include "workbook/xlsformula.h"

#include "core/numtext.h"

#include <QList>
#include <QStringList>

#include <cstring>

namespace {

// Longer token arrays or texts are not shown: a message names a formula, it
// does not print a program.
constexpr int kMaxTokenBytes = 1024;
// Reader also applies this cap to every piece it pushes, so a formula whose text passes 256
// characters at any step is not shown at all.
constexpr int kMaxTextChars = 256;

// `arguments` is how many entries fixedCall pops; a function listed with -1 can only be read
// through countedCall, which takes the count from the token.
struct Function {
    quint16 index;
    const char* name;
    int arguments;   // fixed count, -1 when the call says how many
};

// The worksheet functions by their number in the file format (the ones a
// fee sheet is likely to hold).
constexpr Function kFunctions[] = {
    {0, "COUNT", -1},      {1, "IF", -1},         {2, "ISNA", 1},        {3, "ISERROR", 1},     {4, "SUM", -1},
    {5, "AVERAGE", -1},    {6, "MIN", -1},        {7, "MAX", -1},        {8, "ROW", -1},        {9, "COLUMN", -1},
    {10, "NA", 0},         {13, "DOLLAR", -1},    {14, "FIXED", -1},     {19, "PI", 0},         {20, "SQRT", 1},
    {24, "ABS", 1},        {25, "INT", 1},        {26, "SIGN", 1},       {27, "ROUND", 2},      {28, "LOOKUP", -1},
    {29, "INDEX", -1},     {30, "REPT", 2},       {31, "MID", 3},        {32, "LEN", 1},        {33, "VALUE", 1},
    {34, "TRUE", 0},       {35, "FALSE", 0},      {36, "AND", -1},       {37, "OR", -1},        {38, "NOT", 1},
    {39, "MOD", 2},        {48, "TEXT", 2},       {63, "RAND", 0},       {64, "MATCH", -1},     {65, "DATE", 3},
    {66, "TIME", 3},       {67, "DAY", 1},        {68, "MONTH", 1},      {69, "YEAR", 1},       {70, "WEEKDAY", -1},
    {74, "NOW", 0},        {100, "CHOOSE", -1},   {101, "HLOOKUP", -1},  {102, "VLOOKUP", -1},  {109, "LOG", -1},
    {111, "CHAR", 1},      {112, "LOWER", 1},     {113, "UPPER", 1},     {114, "PROPER", 1},    {115, "LEFT", -1},
    {116, "RIGHT", -1},    {117, "EXACT", 2},     {118, "TRIM", 1},      {119, "REPLACE", 4},   {120, "SUBSTITUTE", -1},
    {124, "FIND", -1},     {169, "COUNTA", -1},   {183, "PRODUCT", -1},  {184, "FACT", 1},      {197, "TRUNC", -1},
    {212, "ROUNDUP", 2},   {213, "ROUNDDOWN", 2}, {221, "TODAY", 0},     {336, "CONCATENATE", -1}, {337, "POWER", 2},
    {344, "SUBTOTAL", -1}, {345, "SUMIF", -1},    {346, "COUNTIF", 2},   {347, "COUNTBLANK", 1},
};

// A linear search of kFunctions; a number that is not listed gives nullptr, and both readers then
// refuse the call.
const Function* functionOf(quint16 index)
{
    for (const Function& f : kFunctions)
        if (f.index == index)
            return &f;
    return nullptr;
}

// Bijective base 26 with A as 1, built from the last letter backwards. Example: col 27 gives c =
// 28, (27 % 26) = 1 → "B", then c = 27 / 26 = 1 → "A", so "AB".
QString columnName(int col)
{
    QString s;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        s.prepend(QChar(char16_t('A' + (c - 1) % 26)));
    return s;
}

// A cell reference: row, then the column with its two "relative" flags.
QString cellName(quint16 row, quint16 colField)
{
    // A set bit means relative and leaves out the "$"; the column is the low 14 bits. Example: row
    // 1 with colField 0xC002 gives "C2", with 0x0002 gives "$C$2".
    const bool rowRelative = colField & 0x8000;
    const bool colRelative = colField & 0x4000;
    return (colRelative ? QString() : QStringLiteral("$")) + columnName(colField & 0x3FFF)
        + (rowRelative ? QString() : QStringLiteral("$")) + QString::number(int(row) + 1);
}

// Reads the token array of one formula into the text of its expression.
class Reader {
public:
    // Keeps a reference, so the bytes have to outlive the Reader; XlsFormulaText uses it only as a
    // temporary.
    explicit Reader(const QByteArray& b) : m_b(b) {}

    // Any step that fails, and any end with zero or several entries left on the stack, gives an
    // empty text rather than a part of the formula.
    QString run()
    {
        while (m_at < m_b.size()) {
            if (!step())
                return QString();
        }
        if (m_stack.size() != 1)
            return QString();
        return QLatin1Char('=') + m_stack.first();
    }

private:
    bool has(int n) const { return m_at + n <= m_b.size(); }
    // No bounds check here: every caller proves its bytes with has() first, and the first u8() in
    // step() is covered by run()'s loop condition.
    quint8 u8() { return quint8(m_b[m_at++]); }
    // Little-endian, low byte first.
    quint16 u16()
    {
        const quint16 v = quint16(quint8(m_b[m_at]) | (quint8(m_b[m_at + 1]) << 8));
        m_at += 2;
        return v;
    }
    // Refusing a piece over kMaxTextChars fails the whole formula, because run() stops at the
    // first false step.
    bool push(const QString& s)
    {
        if (s.size() > kMaxTextChars)
            return false;
        m_stack << s;
        return true;
    }
    bool pop(QString* s)
    {
        if (m_stack.isEmpty())
            return false;
        *s = m_stack.takeLast();
        return true;
    }
    // Pops the right operand first, so the order is kept: a stack of ["B2", "C2"] and "*" leave
    // "B2*C2".
    bool binary(const char* op)
    {
        QString a, b;
        return pop(&b) && pop(&a) && push(a + QLatin1String(op) + b);
    }
    bool wrap(const QString& before, const QString& after)
    {
        QString a;
        return pop(&a) && push(before + a + after);
    }
    // The last `arguments` entries, in stack order, become the call's arguments. Example: ["B2",
    // "C2"] with SUM and 2 leave "SUM(B2,C2)"; asking for more entries than the stack holds, or a
    // null function, fails.
    bool call(const Function* f, int arguments)
    {
        if (!f || arguments < 0 || arguments > m_stack.size())
            return false;
        const QStringList args = m_stack.mid(m_stack.size() - arguments);
        m_stack.resize(m_stack.size() - arguments);
        return push(QLatin1String(f->name) + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')'));
    }

    // Skips a token's operand of n bytes.
    bool skip(int n)
    {
        if (!has(n))
            return false;
        m_at += n;
        return true;
    }

    // A byte from 0x20 up keeps its low five bits over 0x20, so 0x44 and 0x64 both read as 0x24 (a
    // cell). Bytes 0x03 to 0x15 are the operators handled by operation().
    bool step()
    {
        const quint8 token = u8();
        const quint8 base = token >= 0x20 ? quint8((token & 0x1F) | 0x20) : token;
        if (base >= 0x03 && base <= 0x15)
            return operation(base);
        switch (base) {
        case 0x16: return push(QString());   // a missing argument
        case 0x17: return text();
        case 0x19: return attribute();
        // The byte is an error code and goes through XlsErrorText, so an unknown code shows as
        // "#ERROR!".
        case 0x1C: return has(1) && push(XlsErrorText(u8()));
        case 0x1D: return has(1) && push(u8() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        // An unsigned 16-bit integer, so 0 to 65535.
        case 0x1E: return has(2) && push(QString::number(u16()));
        case 0x1F: return number();
        case 0x21: return fixedCall();
        case 0x22: return countedCall();
        case 0x24: return cell();
        case 0x25: return area();
        case 0x26: return skip(6);   // the area that follows is computed once: read on
        case 0x27:
        // Their operands are skipped without anything pushed, so they leave the stack as it was.
        case 0x28: return skip(6);
        case 0x29: return skip(2);
        // A reference that no longer points anywhere: its operand is skipped and "#REF!" stands in
        // its place.
        case 0x2A: return skip(4) && push(QStringLiteral("#REF!"));
        case 0x2B: return skip(8) && push(QStringLiteral("#REF!"));
        default:
            return false;   // names, other sheets, shared and array formulas, tables
        }
    }

    // The binary and unary operators and the parentheses.
    bool operation(quint8 base)
    {
        switch (base) {
        case 0x03: return binary("+");
        case 0x04: return binary("-");
        case 0x05: return binary("*");
        case 0x06: return binary("/");
        case 0x07: return binary("^");
        case 0x08: return binary("&");
        case 0x09: return binary("<");
        case 0x0A: return binary("<=");
        case 0x0B: return binary("=");
        case 0x0C: return binary(">=");
        case 0x0D: return binary(">");
        case 0x0E: return binary("<>");
        // Space, comma and colon are written between their two operands, just as the other binary
        // operators are.
        case 0x0F: return binary(" ");
        case 0x10: return binary(",");
        case 0x11: return binary(":");
        // Unary operators take the top entry only: "-" becomes a prefix and "%" a suffix, e.g.
        // "A1" becomes "A1%".
        case 0x12: return wrap(QStringLiteral("+"), QString());
        case 0x13: return wrap(QStringLiteral("-"), QString());
        case 0x14: return wrap(QString(), QStringLiteral("%"));
        // Parentheses are a token of their own, applied to the expression already on the stack.
        case 0x15: return wrap(QStringLiteral("("), QStringLiteral(")"));
        default: return false;
        }
    }

    // A character count byte, then a flag byte whose low bit selects two bytes per character.
    // Quotes inside are doubled, so a"b is written as "a""b".
    bool text()
    {
        if (!has(2))
            return false;
        const int count = u8();
        const bool wide = u8() & 0x01;
        if (!has(count * (wide ? 2 : 1)))
            return false;
        QString s;
        for (int i = 0; i < count; ++i)
            s.append(wide ? QChar(u16()) : QChar(u8()));
        s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return push(QLatin1Char('"') + s + QLatin1Char('"'));
    }

    // Attributes: spaces, jumps, and the one-argument SUM.
    bool attribute()
    {
        // The kind byte comes before two data bytes. Bit 0x04 is followed by (data + 1) two-byte
        // entries that are skipped, so with data 2 six bytes go. Bit 0x10 wraps the top entry in
        // SUM(...). Any other kind leaves the stack as it was.
        if (!has(3))
            return false;
        const quint8 kind = u8();
        const quint16 data = u16();
        if ((kind & 0x04) && !skip((int(data) + 1) * 2))   // a CHOOSE jump table follows
            return false;
        if (kind & 0x10)
            return wrap(QStringLiteral("SUM("), QStringLiteral(")"));
        return true;
    }

    // The eight bytes are copied as they stand into a double and written with FormatNumber.
    bool number()
    {
        if (!has(8))
            return false;
        double v = 0;
        std::memcpy(&v, m_b.constData() + m_at, sizeof v);
        m_at += 8;
        return push(FormatNumber(v));
    }

    // A function of a fixed number of arguments.
    bool fixedCall()
    {
        // Accepts only a listed function that has a fixed count (never -1).
        if (!has(2))
            return false;
        const Function* f = functionOf(u16());
        return f && f->arguments >= 0 && call(f, f->arguments);
    }

    // A function that says how many arguments it has.
    bool countedCall()
    {
        // The count is the low seven bits of the first byte and the function number the low
        // fifteen bits of the next two, so a function that is not listed fails in call().
        if (!has(3))
            return false;
        const int count = u8() & 0x7F;
        return call(functionOf(u16() & 0x7FFF), count);
    }

    // The row field comes before the column field; cellName adds the "$" signs.
    bool cell()
    {
        if (!has(4))
            return false;
        const quint16 row = u16();
        return push(cellName(row, u16()));
    }

    // The fields are read in this order: first row, last row, first column, last column. The area
    // is written as its two corners joined by ":".
    bool area()
    {
        if (!has(8))
            return false;
        const quint16 firstRow = u16(), lastRow = u16(), firstCol = u16(), lastCol = u16();
        return push(cellName(firstRow, firstCol) + QLatin1Char(':') + cellName(lastRow, lastCol));
    }

    const QByteArray& m_b;
    int m_at = 0;
    // Expressions in postfix order; each operator or call replaces its operands with one combined
    // text.
    QStringList m_stack;
};

}  // namespace

// Maps the error byte of cells and formula tokens to its text; 0x07 gives "#DIV/0!".
QString XlsErrorText(quint8 code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QStringLiteral("#ERROR!");   // no code the format defines
    }
}

// Empty tokens, or tokens over kMaxTokenBytes, give an empty text before any reading starts.
QString XlsFormulaText(const QByteArray& tokens)
{
    if (tokens.isEmpty() || tokens.size() > kMaxTokenBytes)
        return QString();
    return Reader(tokens).run();
}

namespace {

// The kinds of value the tokens of a formula give, on a stack as the tokens
// compute; Unknown for a token whose value depends on what the cells hold.
class KindReader {
public:
    explicit KindReader(const QByteArray& b) : m_b(b) {}

    // A step that fails, or anything other than one entry left at the end, gives Unknown.
    FormulaResultKind run()
    {
        while (m_at < m_b.size()) {
            if (!step())
                return FormulaResultKind::Unknown;
        }
        return m_stack.size() == 1 ? m_stack.first() : FormulaResultKind::Unknown;
    }

private:
    using Kind = FormulaResultKind;
    bool has(int n) const { return m_at + n <= m_b.size(); }
    bool skip(int n)
    {
        if (!has(n))
            return false;
        m_at += n;
        return true;
    }
    quint8 u8() { return quint8(m_b[m_at++]); }
    quint16 u16()
    {
        const quint16 v = quint16(quint8(m_b[m_at]) | (quint8(m_b[m_at + 1]) << 8));
        m_at += 2;
        return v;
    }
    // Keeps the kind stack to at most kMaxTokenBytes entries.
    bool push(Kind k)
    {
        if (m_stack.size() >= kMaxTokenBytes)
            return false;
        m_stack << k;
        return true;
    }
    // Fails if it would pop more entries than there are, so counted calls that claim too many
    // arguments make the whole formula Unknown.
    bool pop(int n)
    {
        if (n < 0 || n > m_stack.size())
            return false;
        m_stack.resize(m_stack.size() - n);
        return true;
    }
    // The kinds that are popped are not looked at: "*" on two texts is still Number.
    bool replace(int popped, Kind k) { return pop(popped) && push(k); }

    // What a worksheet function gives, by its number in the file format.
    static Kind functionKind(quint16 index)
    {
        // Only these numbers give a known kind; IF, LOOKUP, INDEX, CHOOSE and the other functions
        // that can return any of their arguments fall to Unknown.
        switch (index) {
        case 13: case 14: case 30: case 31: case 48: case 111: case 112: case 113: case 114: case 115: case 116:
        case 118: case 119: case 120: case 336:
            return Kind::Text;   // DOLLAR FIXED REPT MID TEXT CHAR LOWER UPPER PROPER LEFT RIGHT TRIM REPLACE SUBSTITUTE CONCATENATE
        case 0: case 4: case 5: case 6: case 7: case 19: case 20: case 24: case 25: case 26: case 27: case 32: case 33:
        case 39: case 63: case 65: case 66: case 67: case 68: case 69: case 70: case 74: case 109: case 124: case 169:
        case 183: case 184: case 197: case 212: case 213: case 221: case 337: case 344: case 345: case 346: case 347:
            return Kind::Number;
        case 2: case 3: case 34: case 35: case 36: case 37: case 38: case 117:
            return Kind::Bool;   // ISNA ISERROR TRUE FALSE AND OR NOT EXACT
        default:
            return Kind::Unknown;
        }
    }

    // The operators by their result: arithmetic gives Number, "&" gives Text, comparisons give
    // Bool, space, comma and colon give Unknown, and unary plus, minus and percent give Number.
    // Example: ="A"&"4" pushes Text and Text, then "&" replaces both with Text.
    bool step()
    {
        const quint8 token = u8();
        const quint8 base = token >= 0x20 ? quint8((token & 0x1F) | 0x20) : token;
        if (base >= 0x03 && base <= 0x07)
            return replace(2, Kind::Number);
        if (base == 0x08)
            return replace(2, Kind::Text);
        if (base >= 0x09 && base <= 0x0E)
            return replace(2, Kind::Bool);
        if (base >= 0x0F && base <= 0x11)
            return replace(2, Kind::Unknown);
        if (base >= 0x12 && base <= 0x14)
            return replace(1, Kind::Number);
        switch (base) {
        case 0x15: return true;   // parentheses
        // A missing argument has no value to go by.
        case 0x16: return push(Kind::Unknown);
        // Skips the characters just as Reader::text does, one or two bytes each depending on the
        // flag byte.
        case 0x17: {
            if (!has(2))
                return false;
            const int count = u8();
            const bool wide = u8() & 0x01;
            return skip(count * (wide ? 2 : 1)) && push(Kind::Text);
        }
        // The same layout as Reader::attribute; the SUM bit turns the top entry into a Number.
        case 0x19: {
            if (!has(3))
                return false;
            const quint8 kind = u8();
            const quint16 data = u16();
            if ((kind & 0x04) && !skip((int(data) + 1) * 2))
                return false;
            return (kind & 0x10) ? replace(1, Kind::Number) : true;
        }
        // An error literal is counted Unknown, not as any of the three kinds of result.
        case 0x1C: return skip(1) && push(Kind::Unknown);
        case 0x1D: return skip(1) && push(Kind::Bool);
        case 0x1E: return skip(2) && push(Kind::Number);
        case 0x1F: return skip(8) && push(Kind::Number);
        // The arguments are popped by the listed count, and the function's kind is pushed in their
        // place.
        case 0x21: {
            if (!has(2))
                return false;
            const quint16 index = u16();
            const Function* f = functionOf(index);
            return f && f->arguments >= 0 && replace(f->arguments, functionKind(index));
        }
        // Unlike Reader, a function number that is not listed passes here, and gives Unknown.
        case 0x22: {
            if (!has(3))
                return false;
            const int count = u8() & 0x7F;
            return replace(count, functionKind(u16() & 0x7FFF));
        }
        // Cell and area references depend on what the cells hold; their operands are skipped.
        case 0x24: return skip(4) && push(Kind::Unknown);
        case 0x25: return skip(8) && push(Kind::Unknown);
        // These carry nothing onto the stack; only their operand bytes are passed over.
        case 0x26:
        case 0x27:
        case 0x28: return skip(6);
        case 0x29: return skip(2);
        case 0x2A: return skip(4) && push(Kind::Unknown);
        case 0x2B: return skip(8) && push(Kind::Unknown);
        default: return false;
        }
    }

    const QByteArray& m_b;
    int m_at = 0;
    QList<Kind> m_stack;
};

}  // namespace

// Returns Unknown for empty tokens or tokens over kMaxTokenBytes without reading them.
FormulaResultKind XlsFormulaResultKind(const QByteArray& tokens)
{
    if (tokens.isEmpty() || tokens.size() > kMaxTokenBytes)
        return FormulaResultKind::Unknown;
    return KindReader(tokens).run();
}
