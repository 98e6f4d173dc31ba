#pragma once
// The queue rows the sender works on and what a send writes: the row marked
// sent (its states are written by sms/smsqueue.h), the counter of the receipt
// or student, one operation-log row. Runs on the sender thread's own
// connection; the operator's name is passed in.
#include "core/oplog.h"
#include "sms/smsqueue.h"

#include <QString>

class Database;

// The oldest row still to send: queued, or refused fewer than four times, and
// no request of it under way.
struct QueuedSms {
    int smsid = -1;     // -1: the queue is empty
    QString content;
    QString mobile;
};
QueuedSms TakeOldestQueuedSms(Database& db);   // throws DbError

// The operation-log text and kind of a sent message by its source; an empty
// text for a number stored as the source that names none.
struct SmsLogEntry {
    QString text;
    OpLogKind kind = OpLogKind::SystemEvent;
};
SmsLogEntry SmsSentLogEntry(SmsSource source);

// The gateway accepted message smsid: the row is marked sent (senddate,
// billstate 1, sendtimes + 1) and the send is counted. Throws DbError when the
// row could not be marked: then nothing is written and the caller tries again.
// Once the row is marked, a failing counter or log is rolled back quietly.
void SmsSendResult(Database& db, int smsid, const QString& operatorName);

// Raises the counter of what the message was about (a receipt: ss_sale.smsqty;
// a payment reminder: aa_company.jf_smsqty and jf_smsdate; a free message:
// none) and writes the log row, in one transaction; an error rolls both back
// quietly.
void CountSmsSent(Database& db, const SmsLogEntry& log, int referReceiptId, const QString& receiptNumber, const QString& operatorName);
