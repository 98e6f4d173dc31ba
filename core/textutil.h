#pragma once
// Small shared text helpers.
#include <QString>

QString NormalizeMobile(const QString& text);      // one 11-digit mobile number, or empty
QString UrlEncodeUtf8(const QString& text);
QString UrlEncodeAnsi(const QString& text);        // GBK bytes, percent-encoded

// Does the text hold a control character (NUL, a tab, a line break, DEL, ...)?
// Such a text looks like another one on screen and no search finds it.
bool HasControlCharacter(const QString& text);
// The refusal of a save whose field of that caption holds one:
// "姓名含有不可见的控制字符，请删除后再保存！"
QString ControlCharacterRefusal(const QString& caption);
