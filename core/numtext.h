#pragma once
// The general number text: every computed number that has no fixed decimals
// becomes text here (at most 15 significant digits, no trailing zeros, "."
// as the point, no grouping, exponent form like "1E16" / "1E-6" outside
// 1e-5 <= |v| < 1e15). Numbers typed by people are read by ParseNumber
// (C locale; "inf", "nan" and grouping commas are not numbers).
#include <QString>

QString FormatNumber(double v);
double ParseNumber(const QString& text, bool* ok = nullptr);   // surrounding blanks allowed
