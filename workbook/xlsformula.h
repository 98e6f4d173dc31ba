#pragma once
// The text of a formula that an .xls file keeps only in its parsed form (the
// tokens of a FORMULA record), so that a formula without a computed result can
// be named as the spreadsheet shows it ("=B2*C2", "=SUM(B2:D2)"). The tokens
// are untrusted: every length is checked against the bytes there are.
#include <QByteArray>
#include <QString>

// "=" and the formula; empty when the tokens use something this reader does
// not show (names, other sheets, shared formulas, functions it does not know)
// or do not add up to one formula.
QString XlsFormulaText(const QByteArray& tokens);

// The kind of value a formula's tokens can give, as far as they tell it: a
// text (="A"&"4", ="100", =LEFT(A2,3)), a number (=B2*C2, =SUM(B2:D2)), a
// truth value (=A2>0); Unknown when it depends on what the cells hold (=A2,
// =IF(...)) or the tokens use something this reader does not know.
enum class FormulaResultKind { Unknown, Number, Text, Bool };
FormulaResultKind XlsFormulaResultKind(const QByteArray& tokens);

// The text of an error value by its code in the file ("#DIV/0!" for 7, ...).
QString XlsErrorText(quint8 code);
