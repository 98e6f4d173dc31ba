#include "core/pinyin.h"

#include "core/textutil.h"

#include <QStringEncoder>

#include <optional>

namespace {

constexpr int kMaxBytes = 255;

// First-level characters (GB2312 rows 16 to 55) are ordered by reading: each
// letter starts at a row-cell code (row * 100 + cell).
const char kLevel1Letters[] = "ABCDEFGHJKLMNOPQRSTWXYZ";
const int kLevel1From[23] = {1601, 1637, 1833, 2078, 2274, 2302, 2433, 2594, 2787, 3106, 3212, 3472,
                             3635, 3722, 3730, 3858, 4027, 4086, 4390, 4558, 4684, 4925, 5249};

// Second-level characters (rows 56 to 87) are ordered by radical: one initial per cell.
const char kLevel2[] =
#include "core/pinyin_level2.inc"
    ;
static_assert(sizeof(kLevel2) == 32 * 94 + 1, "second-level table must hold 32 rows of 94 cells");

// The initial of a two-byte GBK character, or 0 when the character is copied.
char InitialOf(unsigned char lead, unsigned char trail)
{
    if (lead < 0xA1 || lead > 0xFE || trail < 0xA1 || trail > 0xFE)
        return 0;   // not GB2312: GBK extension characters are copied
    const int row = lead - 0xA0;
    const int cell = trail - 0xA0;
    if (row >= 16 && row <= 55) {
        const int code = row * 100 + cell;
        if (code < 1601 || code > 5589)
            return 0;   // unassigned cells at the end of row 55
        for (int i = 22; i >= 0; --i)
            if (kLevel1From[i] <= code)
                return kLevel1Letters[i];
        return 0;
    }
    if (row >= 56 && row <= 87)
        return kLevel2[(row - 56) * 94 + (cell - 1)];
    return 0;   // symbols, full-width letters, digits and punctuation
}

} // namespace

QByteArray PinyinInitialsGbk(const QByteArray& gbk)
{
    QByteArray out;
    const qsizetype n = gbk.size();
    for (qsizetype i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(gbk[i]);
        if (b < 0x80 || i + 1 == n) {
            if (out.size() + 1 > kMaxBytes)
                break;
            out.append(static_cast<char>(b));
            ++i;
            continue;
        }
        const auto t = static_cast<unsigned char>(gbk[i + 1]);
        if (const char letter = InitialOf(b, t)) {
            if (out.size() + 1 > kMaxBytes)
                break;
            out.append(letter);
        } else {
            if (out.size() + 2 > kMaxBytes)
                break;   // never split a character
            out.append(static_cast<char>(b));
            out.append(static_cast<char>(t));
        }
        i += 2;
    }
    return out;
}

// Works character by character so that each result character is either an
// initial or the name's own character, and the GBK size of the result is
// counted exactly: it stops before the character that would pass 255 bytes.
// A character GBK cannot hold (one outside the Basic Multilingual Plane
// included) becomes one "?".
QString DerivedNameCode(const QString& name)
{
    // The most of every name holds no such character: nothing to drop.
    if (!HasControlCharacter(name))
        return MakeNameCode(name);
    // The name's refused characters are dropped before the code is made
    // (U+200B would otherwise become a "?"), a character outside the basic
    // plane taken whole.
    QString shown;
    shown.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const qsizetype length = name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate() ? 2 : 1;
        const QString character = name.mid(i, length);
        if (!HasControlCharacter(character))
            shown += character;
        i += length - 1;
    }
    return MakeNameCode(shown);
}

QString MakeNameCode(const QString& name)
{
    if (name.isEmpty())
        return QString();
    // One encoder per thread, made again only after a character it could not
    // encode: its error flag survives resetState(), and the characters after
    // that one are judged on their own. (Making one per name costs more than
    // the name's characters: an imported sheet derives thousands.)
    thread_local std::optional<QStringEncoder> encoder;
    if (!encoder)
        encoder.emplace("GBK", QStringConverter::Flag::Stateless);
    QString out;
    out.reserve(name.size());
    int bytes = 0;
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = name[i];
        QChar piece = c;
        int pieceBytes = 1;
        if (c.unicode() < 0x80) {
            // as it is
        } else if (c.isSurrogate()) {
            if (c.isHighSurrogate() && i + 1 < n && name[i + 1].isLowSurrogate())
                ++i;   // the whole pair is one character
            piece = QLatin1Char('?');
        } else {
            encoder->resetState();
            // Encoded into a buffer of its own: no allocation per character.
            char buffer[32];
            QByteArray encoded;
            const char* enc = buffer;
            qsizetype size = 0;
            if (encoder->requiredSpace(1) <= qsizetype(sizeof buffer)) {
                size = encoder->appendToBuffer(buffer, QStringView(&c, 1)) - buffer;
            } else {
                encoded = encoder->encode(QStringView(&c, 1));
                enc = encoded.constData();
                size = encoded.size();
            }
            const bool failed = encoder->hasError();
            if (failed)
                encoder.emplace("GBK", QStringConverter::Flag::Stateless);
            if (failed || size <= 0 || size > 2) {
                piece = QLatin1Char('?');
            } else if (size == 2) {
                if (const char letter = InitialOf(static_cast<unsigned char>(enc[0]), static_cast<unsigned char>(enc[1])))
                    piece = QChar::fromLatin1(letter);
                else
                    pieceBytes = 2;
            }
        }
        if (bytes + pieceBytes > kMaxBytes)
            break;
        out += piece;
        bytes += pieceBytes;
    }
    return out;
}
