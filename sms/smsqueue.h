#pragma once
// The message queue sm_sms: the one insert every writer uses, and the
// automatic notice of a stored receipt.
#include "sms/smssettings.h"

#include <QString>

class Database;

// What queued a message, stored as sm_sms.referbilltype: the automatic notice
// of a saved or printed receipt, one receipt's or several receipts' messages
// written by hand, a message to anyone, payment reminders. What referbillid
// holds follows from it: a receipt's saleid (the first four), the message's
// own smsid, a student's companyid.
enum class SmsSource { AfterSave = 1, AfterPrint = 2, OneReceipt = 3, SeveralReceipts = 4, FreeMessage = 5, PaymentReminder = 6 };

struct SmsQueueRow {
    QString operatorName;
    QString createDate;     // "yyyy-MM-dd HH:mm:ss"
    QString content;        // signature included
    QString mobile;
    QString linkman;
    QString receiptNumber;
    SmsSource source = SmsSource::FreeMessage;
    int referReceiptId = 0;    // ignored for free messages: their own smsid
};

// Inserts one queued row (billstate, sendtimes and billtype 0) with a key from
// xt_tablekey, inside the caller's open transaction; returns the key. Throws DbError.
int InsertQueuedSms(Database& db, const SmsQueueRow& row);

// Queues the SMS notice of a stored receipt at the moment "when" (after its
// save or after it was printed) when the settings send one then and allow
// sending: the default template filled, then the signature, by the settings'
// operator, the moment as its source. Runs in its own transaction after the
// caller's commit; never raises.
void QueueReceiptSms(Database& db, const SmsSettings& settings, SmsSendType when, int receiptId, const QString& receiptNumber);
