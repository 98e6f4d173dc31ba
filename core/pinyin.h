#pragma once
#include <QByteArray>
#include <QString>

// The mnemonic code of a name: the pinyin initials of its characters.
QString MakeNameCode(const QString& name);
QByteArray PinyinInitialsGbk(const QByteArray& gbk);
