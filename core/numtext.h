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
