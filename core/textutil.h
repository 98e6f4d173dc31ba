#pragma once
// Small shared text helpers.
#include <QString>

QString NormalizeMobile(const QString& text);      // one 11-digit mobile number, or empty
QString UrlEncodeUtf8(const QString& text);
QString UrlEncodeAnsi(const QString& text);        // GBK bytes, percent-encoded

// What a stored text may hold (which columns are which: core/storedtext.h).
enum class TextShape {
    SingleValue,   // a name, a code, a single value: no control character at all
    FreeText,      // an address, a remark, a model: line breaks and tabs inside it are kept
};
// Does the text hold a control character (NUL, a tab, a line break, DEL, ...)
// that a text of that shape may not hold? A free text may hold tabs, line
// feeds and carriage returns. Such a text looks like another one on screen
// and no search finds it. *found (when given) receives the first such character.
bool HasControlCharacter(const QString& text, TextShape shape = TextShape::SingleValue, QChar* found = nullptr);
// The refusal of a save whose field of that caption holds one:
// "姓名含有不可见的控制字符，请删除后再保存！"
QString ControlCharacterRefusal(const QString& caption);
