#include "sms/smsqueue.h"

#include "core/database.h"

// Placeholder until the receipt notice lands.
void QueueReceiptSms(Database&, int, const QString&) {}
void QueueReceiptSms(int saleId, const QString& billCode)
{
    if (ShareDM1)
        QueueReceiptSms(*ShareDM1, saleId, billCode);
}
