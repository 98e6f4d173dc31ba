#pragma once
#include <QDate>
#include <QString>

// Name of payment-cycle code 0..15; empty outside that range.
QString ChargeCycleName(int code);
// The 16 names in code order.
QStringList ChargeCycleNames();
// Do the days suit the cycle? Never below 0; a cycle other than 固定天数
// (code 0) takes a day of the month, a whole number from 0 to 31.
bool CycleDaysFit(int code, double days);
// Next payment date as "yyyy-m-d" (no leading zeros), or empty.
QString NextPayDate(int code, int dayOfMonth, const QDate& base);
