#pragma once
#include <QString>

class Database;

// Queues the SMS notice of a stored receipt when the SMS settings say so.
// Runs in its own transaction after the caller's commit; never raises.
void QueueReceiptSms(int saleId, const QString& billCode);
void QueueReceiptSms(Database& db, int saleId, const QString& billCode);
