#pragma once
#include <QDate>
#include <QString>

// Name of payment-cycle code 0..15; empty outside that range.
QString ChargeCycleName(int code);
// The 16 names in code order.
QStringList ChargeCycleNames();
// Next payment date as "yyyy-m-d" (no leading zeros), or empty.
QString NextPayDate(int code, int dayOfMonth, const QDate& base);
