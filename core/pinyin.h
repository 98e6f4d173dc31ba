#pragma once
#include <QByteArray>
#include <QString>

// The mnemonic code of a name: the pinyin initials of its characters.
QString MakeNameCode(const QString& name);
// The mnemonic code a store writes for a record whose code was not given:
// MakeNameCode without the characters no code may hold (a tab or line break
// of a remark, an invisible character of a name an earlier version stored),
// so that the code it derives is never refused.
QString DerivedNameCode(const QString& name);
QByteArray PinyinInitialsGbk(const QByteArray& gbk);
