#include "import/importcell.h"

#include "core/clock.h"
#include "core/numtext.h"
#include "core/textutil.h"
#include "import/importmapping.h"
#include "workbook/numberformat.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// What a cell's text reads as.

bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u <= 0x20 || (u >= 0x7F && u <= 0x9F) || c.isSpace() || c.category() == QChar::Other_Format;
}

// Cell text as the imports read it: blanks of every kind (also U+3000, no-break
// and zero-width spaces), control and invisible format characters and line and
// paragraph separators at both ends removed (what the visible form drops).
QString trimCell(const QString& text)
{
    int from = 0;
    int to = int(text.size());
    while (from < to && isBlank(text.at(from)))
        ++from;
    while (to > from && isBlank(text.at(to - 1)))
        --to;
    return from == 0 && to == text.size() ? text : text.mid(from, to - from);
}

// Full-width digits, signs and points as their ASCII forms (a Chinese input
// method types "３００" and "－５．５"); every other character unchanged.
QString asciiDigits(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= 0xFF10 && u <= 0xFF19)
            c = QChar(char16_t(u - 0xFF10 + '0'));
        else if (u == 0xFF0E)
            c = QLatin1Char('.');
        else if (u == 0xFF0B)
            c = QLatin1Char('+');
        else if (u == 0xFF0D || u == 0x2212)
            c = QLatin1Char('-');
    }
    return out;
}

// Full-width digits and Latin letters as ASCII ("ＸＭ０１３４" -> "XM0134");
// every other character unchanged.
QString asciiDigitsAndLetters(const QString& text)
{
    auto fullWidth = [](char16_t u) { return (u >= 0xFF10 && u <= 0xFF19) || (u >= 0xFF21 && u <= 0xFF3A) || (u >= 0xFF41 && u <= 0xFF5A); };
    // The most of every code holds none: the text is kept, not copied.
    if (std::none_of(text.cbegin(), text.cend(), [&](QChar c) { return fullWidth(c.unicode()); }))
        return text;
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (fullWidth(u))
            c = QChar(char16_t(u - 0xFEE0));   // the full-width forms mirror ASCII
    }
    return out;
}

// A number as the imports read it: trimmed, full-width digits as ASCII, then a
// plain decimal number in the C locale ("1,200", "￥50", "30元", "二十" are none).
bool importNumber(const QString& text, double* value)
{
    bool ok = false;
    const double v = ParseNumber(asciiDigits(trimCell(text)), &ok);
    if (ok)
        *value = v;
    return ok;
}

// A whole number as the imports read it (blanks at both ends and a sign allowed,
// full-width digits read as ASCII).
bool parseWholeNumber(const QString& raw, int* value)
{
    const QString text = asciiDigits(trimCell(raw));
    int i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i >= text.size())
        return false;
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + (c.unicode() - '0');
        if (v > qint64(INT_MAX) + 1)
            return false;
    }
    v = negative ? -v : v;
    if (v > INT_MAX || v < INT_MIN)
        return false;
    *value = int(v);
    return true;
}

// A date typed or read from a sheet as "yyyy-mm-dd": year, month and day
// separated by "-", "/" or ".", or written 2019年9月3日, with or without a time
// of day after it; or a date serial of a spreadsheet (a number in a cell
// without a date format, 1910 onwards, in the date system of its workbook:
// `date1904`). The date is invalid when the text is
// no date; the time of day is invalid when none other than midnight is given.
struct ImportDate {
    QDate date;
    QTime time;
};
ImportDate parseImportDate(const QString& raw, bool date1904)
{
    const QString text = asciiDigits(trimCell(raw));
    // The most of every sheet writes 2019-04-01: read without the pattern below
    // (which reads it the same way).
    if (text.size() == 10) {
        const QChar sep = text.at(4);
        auto digits = [&text](int from, int count) {
            int n = 0;
            for (int i = from; i < from + count; ++i) {
                const char16_t u = text.at(i).unicode();
                if (u < '0' || u > '9')
                    return -1;
                n = n * 10 + (u - '0');
            }
            return n;
        };
        const int y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2);
        if ((sep == QLatin1Char('-') || sep == QLatin1Char('/') || sep == QLatin1Char('.')) && text.at(7) == sep && y >= 0 && mo >= 0
            && d >= 0) {
            const QDate date(y, mo, d);
            return date.isValid() ? ImportDate{date, QTime()} : ImportDate{};
        }
    }
    static const QRegularExpression re(QStringLiteral(
        "^([0-9]{4})(?:([-/.])([0-9]{1,2})\\2([0-9]{1,2})|\\s*年\\s*([0-9]{1,2})\\s*月\\s*([0-9]{1,2})\\s*[日号]?)"
        "(?:(?:\\s+|T)([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?)?$"));
    const auto m = re.match(text);
    if (m.hasMatch()) {
        const bool separated = m.capturedLength(2) > 0;
        const QDate d(m.captured(1).toInt(), m.captured(separated ? 3 : 5).toInt(), m.captured(separated ? 4 : 6).toInt());
        if (!d.isValid())
            return {};
        if (m.capturedLength(7) > 0) {
            const int h = m.captured(7).toInt(), mi = m.captured(8).toInt(), s = m.captured(9).toInt();
            if (h > 23 || mi > 59 || s > 59)
                return {};
            if (h != 0 || mi != 0 || s != 0)
                return {d, QTime(h, mi, s)};
        }
        return {d, QTime()};
    }
    // A date serial: what a date reads as in a cell that has no date format.
    // Below 1910 a number is far likelier a year or an amount than a date.
    static const QRegularExpression serial(QStringLiteral("^[0-9]{4,7}(?:\\.[0-9]+)?$"));
    if (!serial.match(text).hasMatch())
        return {};
    bool ok = false;
    const double v = ParseNumber(text, &ok);
    if (!ok || v >= 2958466)
        return {};
    // The serial counts from the workbook's own date system.
    const QDate date = (date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30)).addDays(qint64(v));
    if (date < QDate(1910, 1, 1))
        return {};
    return {date, QTime()};
}

// Why a cell does not convert.

// The end of a result line for a cell that does not convert, naming the sheet
// column and the cell: 列【单价】的值“1,200.00”不是数字！
QString cellNotNumberText(const QString& column, const QString& value)
{
    return QStringLiteral("列【%1】的值“%2”不是数字！").arg(column, value);
}

QString cellNotDateText(const QString& column, const QString& value)
{
    return QStringLiteral("列【%1】的值“%2”不是日期！").arg(column, value);
}

// A date later than the program carries a payment cycle on from.
QString cellDateTooLateText(const QString& column, const QString& value)
{
    return QStringLiteral("列【%1】的值“%2”晚于%3，无法计算下次交费！").arg(column, value, DateText(LatestCarriedOnDate()));
}

// 列【金额】的公式“=B2*C2”没有计算结果！ (without the formula when the file's
// formula cannot be shown: "=" alone)
QString cellFormulaText(const QString& column, const QString& formula)
{
    if (formula == QLatin1String("="))
        return QStringLiteral("列【%1】的公式没有计算结果！").arg(column);
    return QStringLiteral("列【%1】的公式“%2”没有计算结果！").arg(column, formula);
}

// 列【单价】的值“#DIV/0!”是错误值！
QString cellErrorValueText(const QString& column, const QString& error)
{
    return QStringLiteral("列【%1】的值“%2”是错误值！").arg(column, error);
}

// The character named: 列【姓名】的值含有不可见的控制字符（制表符）！, （换行符）,
// （U+0001）, （U+E0001） (a character outside the basic plane whole, a lone
// half of one as itself)
QString cellControlCharacterText(const QString& column, const RefusedCharacter& character)
{
    return QStringLiteral("列【%1】的值含有不可见的控制字符（%2）！").arg(column, CharacterCode(character.point));
}

// A number of more than 15 digits in a column kept as text: 列【学号】的数字“1.10101199003071E17”
// 超过15位，电子表格只保存前15位，后面的数字已经丢失！请先把该列设置为文本格式，再重新输入。
QString cellLongNumberText(const QString& column, const QString& value)
{
    return QStringLiteral("列【%1】的数字“%2”超过15位，电子表格只保存前15位，后面的数字已经丢失！请先把该列设置为文本格式，再重新输入。")
        .arg(column, value);
}

// Reading a cell for its column's kind.

// The first character the kind may not hold inside its text (the stores'
// rule, core/textutil.h), if any.
std::optional<RefusedCharacter> forbiddenCharacter(const QString& text, ColumnKind kind)
{
    return FindRefusedCharacter(text, kind == ColumnKind::FreeText ? TextShape::FreeText : TextShape::SingleValue);
}

// A spreadsheet keeps 15 significant digits: a number of more in a column
// kept as text has lost its last digits before it was saved.
bool tooManyDigits(double v) { return TooManyDigits(v); }

ImportValue failed(const QString& failure)
{
    ImportValue v;
    v.blank = false;
    v.failure = failure;
    return v;
}

// A number of more than 15 significant digits in a number column: it cannot
// be stored as it stands.
ImportValue failedTooManyDigits(const QString& column, const QString& value)
{
    return failed(TooManyDigitsRefusal(QStringLiteral("列【%1】的值“%2”").arg(column, value)));
}

ImportValue readText(const SheetCell& cell, ColumnKind kind, const QString& column)
{
    ImportValue v;
    if (cell.kind == CellKind::Number && tooManyDigits(cell.number))
        return failed(cellLongNumberText(column, cell.text));
    v.text = trimCell(cell.text);
    if (kind == ColumnKind::TextCode)
        v.text = asciiDigitsAndLetters(v.text);
    v.blank = v.text.isEmpty();
    if (const std::optional<RefusedCharacter> bad = forbiddenCharacter(v.text, kind))
        return failed(cellControlCharacterText(column, *bad));
    return v;
}

ImportValue readNumber(const SheetCell& cell, ColumnKind kind, const QString& column)
{
    ImportValue v;
    v.blank = false;
    v.text = cell.text;
    if (cell.kind == CellKind::Number) {
        v.number = cell.number;
    } else {
        // A count and a mode are read as they stand; any other number trimmed.
        v.text = kind == ColumnKind::WholeNumber ? cell.text : trimCell(cell.text);
        v.blank = trimCell(cell.text).isEmpty();
        if (v.blank)
            return v;
        if (const std::optional<RefusedCharacter> bad = forbiddenCharacter(trimCell(cell.text), ColumnKind::Text))
            return failed(cellControlCharacterText(column, *bad));
        if (kind == ColumnKind::WholeNumber) {
            int whole = 0;
            v.whole = parseWholeNumber(v.text, &whole);
            v.number = whole;
            return v;
        }
        if (cell.kind != CellKind::Text || !importNumber(v.text, &v.number))
            return failed(cellNotNumberText(column, v.text));
        if (TooManyDigits(asciiDigits(v.text)))
            return failedTooManyDigits(column, v.text);
        return v;
    }
    if (tooManyDigits(v.number))
        return failedTooManyDigits(column, v.text);
    v.whole = v.number == std::floor(v.number) && std::fabs(v.number) <= 2147483647.0;
    return v;
}

// A date a payment cycle starts from that the program cannot carry on from fails the row.
ImportValue cycleStart(const ImportValue& v, const QString& column)
{
    if (v.blank || !v.ok())
        return v;
    if (v.date.isValid() && !DateCarriesOn(v.date))
        return failed(cellDateTooLateText(column, v.text));
    return v;
}

ImportValue readDate(const SheetCell& cell, ColumnKind kind, const QString& column)
{
    ImportValue v;
    v.blank = false;
    const bool keepTime = kind == ColumnKind::DateTime || kind == ColumnKind::CycleStartDateTime;
    ImportDate when;
    if (cell.kind == CellKind::Number && cell.format == CellFormat::Date) {
        // The date of the serial, with its time of day, in the workbook's
        // date system; a time of day alone (below one day) is no date.
        int seconds = 0;
        qint64 days = 0;
        if (!SerialDateTime(cell.number, cell.date1904, &when.date, &seconds, &days) || days == 0)
            return failed(cellNotDateText(column, cell.text));
        if (seconds != 0)
            when.time = QTime(0, 0).addSecs(seconds);
    } else {
        const QString text = trimCell(cell.text);
        v.blank = text.isEmpty();
        if (v.blank)
            return v;
        if (cell.kind != CellKind::Bool)
            when = parseImportDate(text, cell.kind == CellKind::Number && cell.date1904);
        if (!when.date.isValid())
            return failed(cellNotDateText(column, text));
    }
    v.date = when.date;
    v.time = keepTime ? when.time : QTime();
    v.text = DateText(v.date);
    return v;
}

}  // namespace

ColumnKind ColumnKindOfField(const FieldEntry& field)
{
    if (field.shape == FieldShape::FreeText)
        return ColumnKind::FreeText;
    switch (field.kind) {
    case FieldKind::Plain: return ColumnKind::Text;
    case FieldKind::Code: return ColumnKind::TextCode;
    case FieldKind::Number: return ColumnKind::Number;
    case FieldKind::Date: return ColumnKind::Date;
    case FieldKind::CycleStartDate: return ColumnKind::CycleStartDate;
    case FieldKind::CycleStartDateTime: return ColumnKind::CycleStartDateTime;
    }
    return ColumnKind::Text;
}

ColumnKind ColumnKindOf(const QString& key)
{
    const auto bare = [](const QString& k) { return k.startsWith(QLatin1Char('*')) ? k.mid(1) : k; };
    for (ImportKind kind : {ImportKind::ReceiptsLineRows, ImportKind::ReceiptsItemColumns, ImportKind::FeeItems, ImportKind::Students})
        for (const ImportKey& k : ImportKeys(kind))
            if (bare(k.key) == bare(key))
                return k.kind;
    return ColumnKind::Text;
}

bool CellHoldsAnything(const SheetCell& cell)
{
    return cell.kind != CellKind::Empty && (cell.kind != CellKind::Text || !trimCell(cell.text).isEmpty());
}

ImportValue ReadImportCell(const SheetCell& cell, ColumnKind kind, const QString& column)
{
    switch (cell.kind) {
    case CellKind::Empty: return ImportValue();
    case CellKind::Error: return failed(cellErrorValueText(column, cell.text));
    case CellKind::FormulaWithoutResult: return failed(cellFormulaText(column, cell.text));
    case CellKind::Number:
    case CellKind::Text:
    case CellKind::Bool: break;
    }
    switch (kind) {
    case ColumnKind::Text:
    case ColumnKind::TextCode:
    case ColumnKind::FreeText: return readText(cell, kind, column);
    case ColumnKind::Number:
    case ColumnKind::WholeNumber: return readNumber(cell, kind, column);
    case ColumnKind::Date:
    case ColumnKind::DateTime: return readDate(cell, kind, column);
    case ColumnKind::CycleStartDate:
    case ColumnKind::CycleStartDateTime: return cycleStart(readDate(cell, kind, column), column);
    }
    return ImportValue();
}
