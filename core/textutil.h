#pragma once
// Small shared text helpers.
#include <QString>

#include <optional>

// A plain ASCII digit, 0 to 9 (no other script's digits).
bool IsAsciiDigit(QChar c);

QString NormalizeMobile(const QString& text);      // one 11-digit mobile number, or empty
QString UrlEncodeUtf8(const QString& text);
QString UrlEncodeAnsi(const QString& text);        // GBK bytes, percent-encoded

// What a stored text may hold (which columns are which: core/storedtext.h).
enum class TextShape {
    SingleValue,   // a name, a code, a single value: no control or invisible format character at all
    FreeText,      // an address, a remark, a model: line breaks and tabs inside it are kept
};

// A character a text of its shape may not hold, and where it stands.
struct RefusedCharacter {
    char32_t point = 0;   // the whole character (one outside the basic plane whole, a lone surrogate as itself)
    int position = 0;     // its place, 1 for the first character (a character outside the basic plane counts once)
};
// The first character of the text that a text of that shape may not hold,
// if any. A single value refuses every control character (NUL, a tab, a line
// break, DEL, ..., Unicode category Cc), every invisible format character
// (U+200B, U+FEFF, ..., Cf), the line and paragraph separators (U+2028,
// U+2029: Zl, Zp) and a lone half of a surrogate pair, which no file or
// database can store; a free text refuses the same except tabs, line feeds
// and carriage returns. Such a text looks like another one on screen and no
// search finds it.
std::optional<RefusedCharacter> FindRefusedCharacter(const QString& text, TextShape shape = TextShape::SingleValue);
inline bool HasControlCharacter(const QString& text, TextShape shape = TextShape::SingleValue)
{
    return FindRefusedCharacter(text, shape).has_value();
}
// The character as a message names it: 制表符, 换行符 (LF or CR), or its code
// ("U+200B", "U+E0001": a character outside the basic plane whole).
QString CharacterCode(char32_t point);
// The refusal of a typed text whose field of that caption holds one, naming
// the character and its place:
// "姓名第2个字符是看不见的零宽空格（U+200B），请删除后再保存！",
// "备注第3个字符是制表符，请删除后再保存！".
QString ControlCharacterRefusal(const QString& caption, const RefusedCharacter& character);

// The text cut to length characters, never between the two halves of a
// character; unchanged for a length of 0 or a text that fits.
QString FitToLength(int length, const QString& text);
