#pragma once
#include <QByteArray>
#include <QString>

// The mnemonic code of a name: the pinyin initials of its characters.
QString MakeNameCode(const QString& name);
// The mnemonic code derived from a name (a store's for a record whose code
// was not given, a dialog's 助记码 following the name): MakeNameCode of the
// name without the characters no code may hold (a tab or line break of a
// remark, an invisible character such as U+200B, typed, pasted or stored by
// an earlier version), so that the code it derives is never refused.
QString DerivedNameCode(const QString& name);
QByteArray PinyinInitialsGbk(const QByteArray& gbk);
