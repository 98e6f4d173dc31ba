#include "import/importcell.h"

#include "core/clock.h"
#include "core/numtext.h"
#include "core/textutil.h"
#include "import/importmapping.h"

#include <cmath>

namespace {

QString bareKey(const QString& key) { return key.startsWith(QLatin1Char('*')) ? key.mid(1) : key; }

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
        return failed(CellLongNumberText(column, cell.text));
    v.text = TrimCell(cell.text);
    if (kind == ColumnKind::TextCode)
        v.text = AsciiDigitsAndLetters(v.text);
    v.blank = v.text.isEmpty();
    if (const std::optional<RefusedCharacter> bad = forbiddenCharacter(v.text, kind))
        return failed(CellControlCharacterText(column, *bad));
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
        v.text = kind == ColumnKind::WholeNumber ? cell.text : TrimCell(cell.text);
        v.blank = TrimCell(cell.text).isEmpty();
        if (v.blank)
            return v;
        if (const std::optional<RefusedCharacter> bad = forbiddenCharacter(TrimCell(cell.text), ColumnKind::Text))
            return failed(CellControlCharacterText(column, *bad));
        if (kind == ColumnKind::WholeNumber) {
            int whole = 0;
            v.whole = ParseWholeNumber(v.text, &whole);
            v.number = whole;
            return v;
        }
        if (cell.kind != CellKind::Text || !ImportNumber(v.text, &v.number))
            return failed(CellNotNumberText(column, v.text));
        if (TooManyDigits(AsciiDigits(v.text)))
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
        return failed(CellDateTooLateText(column, v.text));
    return v;
}

ImportValue readDate(const SheetCell& cell, ColumnKind kind, const QString& column)
{
    ImportValue v;
    v.blank = false;
    const bool keepTime = kind == ColumnKind::DateTime || kind == ColumnKind::CycleStartDateTime;
    ImportDate when;
    if (cell.kind == CellKind::Number && cell.format == CellFormat::Date) {
        // The date the cell shows ("yyyy-mm-dd", with " hh:mm:ss" for a time of
        // day); a time of day alone ("hh:mm:ss") is no date.
        when.date = QDate::fromString(cell.text.left(10), QStringLiteral("yyyy-MM-dd"));
        if (cell.text.size() > 10)
            when.time = QTime::fromString(cell.text.mid(11), QStringLiteral("HH:mm:ss"));
        if (cell.text.size() < 10 || !when.date.isValid())
            return failed(CellNotDateText(column, cell.text));
    } else {
        const QString text = TrimCell(cell.text);
        v.blank = text.isEmpty();
        if (v.blank)
            return v;
        if (cell.kind != CellKind::Bool)
            when = ParseImportDate(text);
        if (!when.date.isValid())
            return failed(CellNotDateText(column, text));
    }
    v.date = when.date;
    v.time = keepTime ? when.time : QTime();
    v.text = DateText(v.date);
    return v;
}

}  // namespace

ColumnKind ColumnKindOf(const QString& key)
{
    const QString bare = bareKey(key);
    static const QStringList numbers{QStringLiteral("单价"), QStringLiteral("数量"), QStringLiteral("金额"), QStringLiteral("天数/日期")};
    static const QStringList dates{QStringLiteral("入学日期"), QStringLiteral("结业日期")};
    static const QStringList freeTexts{QStringLiteral("地址"), QStringLiteral("备注"), QStringLiteral("规格"), QStringLiteral("单据备注"),
                                       QStringLiteral("明细备注")};
    if (numbers.contains(bare)
        || (bare.size() == 3 && bare.startsWith(QStringLiteral("项目")) && bare.at(2) >= QLatin1Char('1') && bare.at(2) <= QLatin1Char('8')))
        return ColumnKind::Number;
    if (bare == QStringLiteral("明细行数") || bare == QStringLiteral("明细列数") || bare.startsWith(QStringLiteral("收据模式")))
        return ColumnKind::WholeNumber;
    if (dates.contains(bare))
        return ColumnKind::Date;
    if (bare == QStringLiteral("下次交费"))
        return ColumnKind::CycleStartDate;
    if (bare == QStringLiteral("开单日期"))
        return ColumnKind::CycleStartDateTime;
    if (freeTexts.contains(bare))
        return ColumnKind::FreeText;
    if (IsTextCodeKey(bare))
        return ColumnKind::TextCode;
    return ColumnKind::Text;
}

bool CellHoldsAnything(const SheetCell& cell)
{
    return cell.kind != CellKind::Empty && (cell.kind != CellKind::Text || !TrimCell(cell.text).isEmpty());
}

ImportValue ReadImportCell(const SheetCell& cell, ColumnKind kind, const QString& column)
{
    switch (cell.kind) {
    case CellKind::Empty: return ImportValue();
    case CellKind::Error: return failed(CellErrorValueText(column, cell.text));
    case CellKind::FormulaWithoutResult: return failed(CellFormulaText(column, cell.text));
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
