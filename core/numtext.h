#pragma once
// The general number text: every computed number that has no fixed decimals
// becomes text here (at most 15 significant digits, no trailing zeros, "."
// as the point, no grouping, exponent form like "1E16" / "1E-6" outside
// 1e-5 <= |v| < 1e15). Numbers typed by people are read by ParseNumber
// (C locale; "inf", "nan" and grouping commas are not numbers).
//
// Rounding here is half away from zero on the decimal value of a double (the
// shortest text that reads back as the same double), so 2.675 rounds to 2.68
// even though the binary double lies a hair below it.
#include <QString>

QString FormatNumber(double v);                              // empty for NaN and infinity
double ParseNumber(const QString& text, bool* ok = nullptr);   // surrounding blanks allowed

// The digits a number can be stored with exactly (a double holds 15 of them).
constexpr int kMaxSignificantDigits = 15;
// The significant digits of a number text as ParseNumber reads it: from the
// first digit that is not zero to the last one that is not, the zeros of its
// whole part always counted ("99999999999999999" 17, "1e17" 18, "0.00120" 2,
// "123.4500" 5); 0 for zero and for a text that is no number.
int SignificantDigits(const QString& text);
// A number typed or read as text that cannot be stored exactly: more than
// kMaxSignificantDigits significant digits. Every number the operator types
// or an import reads goes through here before it is stored.
bool TooManyDigits(const QString& text);
// A number read as a value (a workbook cell, which keeps 15 digits) whose
// general number text has more than kMaxSignificantDigits significant digits:
// its whole part has lost digits ("1E15" and up).
bool TooManyDigits(double v);
// The refusal of such a number, naming the field as its label reads.
QString TooManyDigitsRefusal(const QString& caption);
// The same refusal's end, for a caller that puts the field's name first.
QString TooManyDigitsEnding();

// FormatNumber's text written into out without an allocation (for lists of
// millions of cells); returns its length, 0 for NaN and infinity.
qsizetype FormatNumberInto(double v, char16_t (&out)[32]);
// v as the general number text reads back: v rounded to 15 significant
// digits, as ParseNumber(FormatNumber(v)) gives it (running sums held as text).
double GeneralNumber(double v);

// v with exactly `decimals` decimals (0..17), rounded half away from zero on
// the decimal value; no grouping, "." as the point, never "-0.00". Empty for
// NaN and infinity.
QString FormatFixed(double v, int decimals);
// v rounded to `decimals` decimals (0..17) the same way; never negative zero.
double RoundDecimal(double v, int decimals);
