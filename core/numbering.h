#pragma once
// Document numbers from the rules of xt_billconfig (1 fee items, 2 students,
// 3 staff, 4 receipts). Nothing is reserved: two calls with no save between
// return the same code.
//
// A code is mark + separator [+ date part + separator] + a zero-filled serial
// number one above the highest found: among the codes that begin with the
// prefix when the rule restarts per prefix (notype), else among the last
// width characters of every code of the table (the whole codes when the
// prefix is empty). Codes whose tail is not a number are skipped. A code that
// is taken already (after the serial has outgrown its width) is never handed
// out: the serial moves on to the first free one. A connection keeps the
// serials it found taken there, so that the next drawing does not read them
// again: past the width a drawing reads a few rows more than within it, and
// only the first after this connection changed or deleted a row of the table
// reads the codes past the width once.
#include <QString>

class Database;

// The four numbering rules; the values are their keys in xt_billconfig.
enum class NumberingRule { FeeItems = 1, Students = 2, Staff = 3, Receipts = 4 };

// The next code of the rule's table. Throws DbError (also for a missing rule).
QString NextNumber(Database& db, NumberingRule rule);
QString NextNumber(NumberingRule rule);   // on AppDb
// A typed code, trimmed, or the rule's next code when it is empty (a new
// student's or fee item's code). Throws DbError.
QString TypedOrNextNumber(Database& db, const QString& typed, NumberingRule rule);
// Each connection keeps the rules it read (with their SQL and the day's
// prefix) until a rule may have changed; writes through the connection and
// commits of other connections are noticed by themselves. The dialog that
// saves the rules calls this as well.
void InvalidateNumberingRules();
// The number held by the trailing digits of the last width characters of code
// (width given as decimal text); 0 when code is shorter than width; -1 when
// those characters do not end in a digit (or width is not a positive number).
qint64 NumericTail(const QString& code, const QString& width);
// The decimal digits of n put over the right end of zeros ("0000", 12 -> "0012");
// when n has more digits than zeros has characters, just the digits.
QString PadNumber(const QString& zeros, qint64 n);
