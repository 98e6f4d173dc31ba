#include "import/importmapping.h"

#include "core/clock.h"
#include "core/errorlog.h"
#include "core/globals.h"
#include "core/numtext.h"
#include "core/safefile.h"
#include "core/textutil.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <climits>

namespace {
// One error-log entry holds at most this many characters (the log cuts longer ones).
constexpr int kLogEntryChars = 65000;
}

QStringList ImportMappingKeys(ImportKind kind)
{
    static const QStringList receiptHeader{
        QStringLiteral("*收据模式(0-有明细模式 1-无明细模式)"), QStringLiteral("单据编号"), QStringLiteral("开单日期"),
        QStringLiteral("开单人"), QStringLiteral("*学员姓名"), QStringLiteral("性别"), QStringLiteral("学员班级"),
        QStringLiteral("联系人"), QStringLiteral("联系电话"), QStringLiteral("地址"), QStringLiteral("主管"),
        QStringLiteral("会计"), QStringLiteral("收款人"), QStringLiteral("收款方式"), QStringLiteral("单据备注")};
    switch (kind) {
    case ImportKind::ReceiptsLineRows:
        return QStringList{QStringLiteral("*明细行数")} + receiptHeader
            + QStringList{QStringLiteral("项目编号"), QStringLiteral("*名称"), QStringLiteral("规格"), QStringLiteral("单位"),
                          QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额"), QStringLiteral("明细备注")};
    case ImportKind::ReceiptsItemColumns:
        return QStringList{QStringLiteral("*明细列数")} + receiptHeader
            + QStringList{QStringLiteral("*项目1"), QStringLiteral("项目2"), QStringLiteral("项目3"), QStringLiteral("项目4"),
                          QStringLiteral("项目5"), QStringLiteral("项目6"), QStringLiteral("项目7"), QStringLiteral("项目8"),
                          QStringLiteral("明细备注")};
    case ImportKind::FeeItems:
        return {QStringLiteral("*编号"), QStringLiteral("*名称"), QStringLiteral("规格"), QStringLiteral("单位"),
                QStringLiteral("单价"), QStringLiteral("条码"), QStringLiteral("项目类别")};
    case ImportKind::Students:
        return {QStringLiteral("*学号"), QStringLiteral("*姓名"), QStringLiteral("性别"), QStringLiteral("班级"),
                QStringLiteral("联系人"), QStringLiteral("联系电话"), QStringLiteral("地址"), QStringLiteral("入学日期"),
                QStringLiteral("交费方式"), QStringLiteral("天数/日期"), QStringLiteral("下次交费"), QStringLiteral("结业日期"),
                QStringLiteral("备注")};
    }
    return {};
}

ImportMapping AutoMapColumns(ImportKind kind, const QStringList& columns)
{
    ImportMapping m;
    for (const QString& key : ImportMappingKeys(kind)) {
        ImportMappingRow row{key, QString()};
        for (const QString& c : columns) {
            if (c == key || QLatin1Char('*') + c == key) {
                row.column = c;
                break;
            }
        }
        m << row;
    }
    return m;
}

QString FirstUnmappedRequiredKey(const ImportMapping& mapping)
{
    for (const ImportMappingRow& r : mapping)
        if (r.key.contains(QLatin1Char('*')) && r.column.isEmpty())
            return r.key;
    return QString();
}

QStringList ImportErrorLogEntries(const QStringList& errorLines, int maxEntryChars)
{
    QStringList entries;
    if (errorLines.isEmpty())
        return entries;
    const QString stamp = QStringLiteral("【") + NowStamp() + QStringLiteral("】");
    const QString crlf = QStringLiteral("\r\n");
    QString entry;
    for (const QString& line : errorLines) {
        QString piece = line + stamp;
        if (piece.size() > maxEntryChars - crlf.size()) {
            // A line longer than an entry: cut, but never inside a surrogate pair.
            int cut = maxEntryChars - int(crlf.size());
            if (cut > 0 && piece.at(cut - 1).isHighSurrogate())
                --cut;
            piece.truncate(cut);
        }
        if (!entry.isEmpty() && entry.size() + crlf.size() + piece.size() > maxEntryChars - crlf.size()) {
            entries << entry + crlf;
            entry.clear();
        } else if (!entry.isEmpty()) {
            entry += crlf;
        }
        entry += piece;
    }
    entries << entry;
    return entries;
}

void WriteImportErrorLog(const QStringList& errorLines)
{
    for (const QString& e : ImportErrorLogEntries(errorLines, kLogEntryChars))
        WriteErrorLog(e);
}

QString ImportSuccessFile() { return AppPath + QStringLiteral("/InDataSuccess.txt"); }
QString ImportErrorFile() { return AppPath + QStringLiteral("/InDataError.txt"); }

bool WriteImportResultFile(const QString& path, const QStringList& lines, QString* error)
{
    QByteArray bytes;
    for (const QString& l : lines) {
        bytes += l.toUtf8();
        bytes += "\r\n";
    }
    if (WriteFileReplacing(path, bytes))
        return true;
    if (error)
        *error = QStringLiteral("文件无法写入：") + QDir::toNativeSeparators(path);
    return false;
}

namespace {
bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u <= 0x20 || (u >= 0x7F && u <= 0x9F) || c.isSpace() || u == 0x200B || u == 0xFEFF;
}
}  // namespace

QString TrimCell(const QString& text)
{
    int from = 0;
    int to = int(text.size());
    while (from < to && isBlank(text.at(from)))
        ++from;
    while (to > from && isBlank(text.at(to - 1)))
        --to;
    return from == 0 && to == text.size() ? text : text.mid(from, to - from);
}

QString AsciiDigits(const QString& text)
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

QString AsciiDigitsAndLetters(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if ((u >= 0xFF10 && u <= 0xFF19) || (u >= 0xFF21 && u <= 0xFF3A) || (u >= 0xFF41 && u <= 0xFF5A))
            c = QChar(char16_t(u - 0xFEE0));   // the full-width forms mirror ASCII
    }
    return out;
}

bool IsTextCodeKey(const QString& key)
{
    static const QStringList words{QStringLiteral("学号"), QStringLiteral("编号"), QStringLiteral("助记码"), QStringLiteral("电话"),
                                   QStringLiteral("手机"), QStringLiteral("邮编"), QStringLiteral("QQ"), QStringLiteral("账号"),
                                   QStringLiteral("卡号")};
    for (const QString& w : words)
        if (key.contains(w))
            return true;
    return false;
}

bool ImportNumber(const QString& text, double* value)
{
    bool ok = false;
    const double v = ParseNumber(AsciiDigits(TrimCell(text)), &ok);
    if (ok)
        *value = v;
    return ok;
}

bool ParseWholeNumber(const QString& raw, int* value)
{
    const QString text = AsciiDigits(TrimCell(raw));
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

ImportDate ParseImportDate(const QString& raw)
{
    const QString text = AsciiDigits(TrimCell(raw));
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
    if (!ok || v < 3654 || v >= 2958466)
        return {};
    return {QDate(1899, 12, 30).addDays(qint64(v)), QTime()};
}

QString CellNotNumberText(const QString& column, const QString& value)
{
    return QStringLiteral("列【%1】的值“%2”不是数字！").arg(column, value);
}

QString CellNotDateText(const QString& column, const QString& value)
{
    return QStringLiteral("列【%1】的值“%2”不是日期！").arg(column, value);
}

QString CellDateTooLateText(const QString& column, const QString& value)
{
    return QStringLiteral("列【%1】的值“%2”晚于%3，无法计算下次交费！").arg(column, value, DateText(LatestCarriedOnDate()));
}

QString CellFormulaText(const QString& column, const QString& formula)
{
    if (formula == QLatin1String("="))
        return QStringLiteral("列【%1】的公式没有计算结果！").arg(column);
    return QStringLiteral("列【%1】的公式“%2”没有计算结果！").arg(column, formula);
}

QString CellErrorValueText(const QString& column, const QString& error)
{
    return QStringLiteral("列【%1】的值“%2”是错误值！").arg(column, error);
}

QString CellControlCharacterText(const QString& column, const RefusedCharacter& character)
{
    return QStringLiteral("列【%1】的值含有不可见的控制字符（%2）！").arg(column, CharacterCode(character.point));
}

QString CellLongNumberText(const QString& column, const QString& value)
{
    return QStringLiteral("列【%1】的数字“%2”超过15位，电子表格只保存前15位，后面的数字已经丢失！请先把该列设置为文本格式，再重新输入。")
        .arg(column, value);
}

QString CellNotChargeCycleText(const QString& column, const QString& value)
{
    return QStringLiteral("列【%1】的值“%2”不是交费方式！").arg(column, value);
}

QString CellNotCycleDaysText(const QString& column, const QString& value, bool dayOfMonth)
{
    return (dayOfMonth ? QStringLiteral("列【%1】的值“%2”不是0至31之间的整数！") : QStringLiteral("列【%1】的值“%2”不能小于0！"))
        .arg(column, value);
}
