#pragma once
// The declared lengths of the text columns that operators type into, in
// characters (SQLite itself keeps any length, so the program holds them):
// an edit box for such a column takes at most that many characters, and the
// saves cut what comes from elsewhere to it.
#include <QString>

// The declared length of table.column (names as in SQL, compared without
// letter case); 0 when none is declared.
int DeclaredLength(const QString& table, const QString& column);
// The text cut to the declared length of its column, never between the two
// halves of a character; unchanged when none is declared or it fits.
QString FitToColumn(const QString& table, const QString& column, const QString& text);
// The text cut to length characters in the same way (unchanged for 0).
QString FitToLength(int length, const QString& text);
