#pragma once
// The message queue sm_sms: the one insert every writer uses, and the
// automatic notice of a stored receipt.
#include <QString>

class Database;
struct SmsSettings;

// What queued a message (sm_sms.referbilltype).
namespace SmsSource {
inline constexpr int AfterSave = 1;
inline constexpr int AfterPrint = 2;
inline constexpr int OneReceipt = 3;
inline constexpr int SeveralReceipts = 4;
inline constexpr int FreeMessage = 5;
inline constexpr int PaymentReminder = 6;
}

struct SmsQueueRow {
    QString operatorName;
    QString createDate;     // "yyyy-MM-dd HH:mm:ss"
    QString content;        // signature included
    QString mobile;
    QString linkman;
    QString receiptNumber;
    int referReceiptType = 0;
    int referReceiptId = 0;    // ignored for free messages: their own smsid
};

// Inserts one queued row (billstate, sendtimes and billtype 0) with a key from
// xt_tablekey, inside the caller's open transaction; returns the key. Throws DbError.
int InsertQueuedSms(Database& db, const SmsQueueRow& row);

// Queues the SMS notice of a stored receipt when settings allow sending: the
// default template filled, then the signature, by the settings' operator, the
// send type as its source. Runs in its own transaction after the caller's
// commit; never raises.
void QueueReceiptSms(Database& db, const SmsSettings& settings, int receiptId, const QString& receiptNumber);
