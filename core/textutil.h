#pragma once
// Small shared text helpers.
#include <QString>

QString NormalizeMobile(const QString& text);      // one 11-digit mobile number, or empty
QString UrlEncodeUtf8(const QString& text);
QString UrlEncodeAnsi(const QString& text);        // GBK bytes, percent-encoded

// What a stored text may hold (which columns are which: core/storedtext.h).
enum class TextShape {
    SingleValue,   // a name, a code, a single value: no control or invisible format character at all
    FreeText,      // an address, a remark, a model: line breaks and tabs inside it are kept
};
// Does the text hold a character that a text of that shape may not hold? A
// single value refuses every control character (NUL, a tab, a line break,
// DEL, ..., Unicode category Cc), every invisible format character (U+200B,
// U+FEFF, ..., Cf) and the line and paragraph separators (U+2028, U+2029: Zl,
// Zp); a free text refuses the same except tabs, line feeds and carriage
// returns. Such a text looks like another one on screen and no search finds
// it. *found (when given) receives the first such character (its first half
// outside the basic plane).
bool HasControlCharacter(const QString& text, TextShape shape = TextShape::SingleValue, QChar* found = nullptr);
// The refusal of a save whose field of that caption holds one:
// "姓名含有不可见的控制字符，请删除后再保存！"
QString ControlCharacterRefusal(const QString& caption);
