#include "core/textutil.h"

#include <QByteArray>
#include <QStringEncoder>

#include <optional>

namespace {

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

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

bool HasControlCharacter(const QString& text, TextShape shape, QChar* found)
{
    const bool freeText = shape == TextShape::FreeText;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F)
            continue;   // printable ASCII, the most of every text
        char32_t point = u;
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate())
            point = QChar::surrogateToUcs4(c, text.at(i + 1));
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
        if (freeText && (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')))
            continue;
        if (found)
            *found = c;
        return true;
    }
    return false;
}

QString ControlCharacterRefusal(const QString& caption)
{
    return caption + QStringLiteral("含有不可见的控制字符，请删除后再保存！");
}
