#include "core/textutil.h"

#include <QByteArray>
#include <QStringEncoder>

#include <optional>

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

namespace {

// Characters from "!" to DEL that the gateways take as they are.
bool KeptAsIs(char16_t u)
{
    if (u < 33 || u > 127)
        return false;
    switch (u) {
    case u'*': case u'<': case u'>': case u'#': case u'%': case u'"': case u'{': case u'}':
    case u'|': case u'\\': case u'^': case u'[': case u']': case u'`': case u'+':
        return false;
    default:
        return true;
    }
}

void AppendPercent(QString& out, const QByteArray& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out += QLatin1Char('%');
        out += QLatin1Char(hex[b >> 4]);
        out += QLatin1Char(hex[b & 0x0F]);
    }
}

// Keeps the characters KeptAsIs takes and writes every other character (a
// surrogate pair as one) as the percent-encoded bytes encodeChar gives for it.
template <typename EncodeChar>
QString PercentEncode(const QString& text, EncodeChar encodeChar)
{
    QString out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (KeptAsIs(c.unicode())) {
            out += c;
            continue;
        }
        qsizetype len = 1;
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate())
            len = 2;
        AppendPercent(out, encodeChar(QStringView(text).mid(i, len)));
        i += len - 1;
    }
    return out;
}

} // namespace

QString NormalizeMobile(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    if (t.size() <= 10)
        return QString();
    static const char* const prefixes[] = {"13", "15", "16", "17", "18", "19"};
    bool prefixOk = false;
    for (const char* p : prefixes)
        if (t.startsWith(QLatin1String(p)))
            prefixOk = true;
    if (!prefixOk)
        return QString();
    for (int i = 2; i < 11; ++i)
        if (!IsAsciiDigit(t[i]))
            return QString();
    return t.left(11);
}

QString UrlEncodeUtf8(const QString& text)
{
    return PercentEncode(text, [](QStringView ch) { return ch.toUtf8(); });
}

// Each character that is not kept is written as its GBK bytes; the trail byte
// of a two-byte character is encoded as well, even where it looks like ASCII.
// A character GBK cannot hold is sent as "?" (%3F).
QString UrlEncodeAnsi(const QString& text)
{
    std::optional<QStringEncoder> encoder;
    encoder.emplace("GBK", QStringConverter::Flag::Stateless);
    return PercentEncode(text, [&encoder](QStringView ch) {
        QByteArray bytes;
        if (!ch.front().isSurrogate()) {
            encoder->resetState();
            bytes = encoder->encode(ch);
            if (encoder->hasError()) {
                bytes.clear();
                // The error flag survives resetState(): a new encoder (made in
                // place), so that the characters after this one are judged on
                // their own.
                encoder.emplace("GBK", QStringConverter::Flag::Stateless);
            }
        }
        if (bytes.isEmpty())
            bytes = QByteArray("?");
        return bytes;
    });
}

std::optional<RefusedCharacter> FindRefusedCharacter(const QString& text, TextShape shape)
{
    const bool freeText = shape == TextShape::FreeText;
    const qsizetype n = text.size();
    int position = 0;
    for (qsizetype i = 0; i < n; ++i) {
        ++position;
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F)
            continue;   // printable ASCII, the most of every text
        char32_t point = u;
        if (c.isSurrogate()) {
            // A whole character outside the basic plane, or half of one, which
            // is refused whatever it would have been.
            if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate())
                point = QChar::surrogateToUcs4(c, text.at(i + 1));
            else
                return RefusedCharacter{point, position};
        }
        switch (QChar::category(point)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            break;
        default:
            if (point > 0xFFFF)
                ++i;
            continue;
        }
        if (freeText && (u == u'\t' || u == u'\n' || u == u'\r'))
            continue;
        return RefusedCharacter{point, position};
    }
    return std::nullopt;
}

namespace {
// The name a message gives a character the clerk can type on purpose (a tab,
// a line break), or empty for an invisible one.
QString TypedCharacterName(char32_t point)
{
    switch (point) {
    case U'\t':
        return QStringLiteral("制表符");
    case U'\n':
    case U'\r':   // alone, or the first half of a CR LF
        return QStringLiteral("换行符");
    default:
        return QString();
    }
}

// What an invisible character is, as the clerk is told.
QString InvisibleCharacterName(char32_t point)
{
    switch (point) {
    case 0x00AD:
        return QStringLiteral("软连字符");
    case 0x200B:
        return QStringLiteral("零宽空格");
    case 0x200C:
        return QStringLiteral("零宽非连接符");
    case 0x200D:
        return QStringLiteral("零宽连接符");
    case 0x200E:
        return QStringLiteral("从左至右标记");
    case 0x200F:
        return QStringLiteral("从右至左标记");
    case 0x2028:
        return QStringLiteral("行分隔符");
    case 0x2029:
        return QStringLiteral("段落分隔符");
    case 0x2060:
        return QStringLiteral("零宽不换行符");
    case 0xFEFF:
        return QStringLiteral("零宽不换行空格");
    default:
        break;
    }
    if (point >= 0xD800 && point <= 0xDFFF)
        return QStringLiteral("不成对的代理字符");
    return QChar::category(point) == QChar::Other_Control ? QStringLiteral("控制字符") : QStringLiteral("格式字符");
}
}   // namespace

QString CharacterCode(char32_t point)
{
    const QString name = TypedCharacterName(point);
    if (!name.isEmpty())
        return name;
    return QStringLiteral("U+") + QString::number(uint(point), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

QString ControlCharacterRefusal(const QString& caption, const RefusedCharacter& character)
{
    const QString typed = TypedCharacterName(character.point);
    const QString what = !typed.isEmpty()
        ? typed
        : QStringLiteral("看不见的%1（%2）").arg(InvisibleCharacterName(character.point), CharacterCode(character.point));
    return QStringLiteral("%1第%2个字符是%3，请删除后再保存！").arg(caption).arg(character.position).arg(what);
}

QString FitToLength(int length, const QString& text)
{
    if (length <= 0 || text.size() <= length)
        return text;
    int cut = length;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}
