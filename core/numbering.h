#pragma once
// Document numbers from the rules of xt_billconfig (1 fee items, 2 students,
// 3 staff, 4 receipts). Nothing is reserved: two calls with no save between
// return the same code.
#include <QString>

class Database;

QString NextBillCode(Database& db, int ruleId);    // throws DbError
QString NextBillCode(int ruleId);                  // on ShareDM1
qint64 NumericTail(const QString& code, const QString& width);
QString PadNumber(const QString& zeros, qint64 n);
