#pragma once
// The queue rows the sender works on and what a send writes: the row marked
// sent, the counter of the receipt or student, one operation-log row. Runs on
// the sender thread's own connection; the operator's name is passed in.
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

// Marks the row as in flight (sendstart = now) before its request goes out.
// False when the row is gone or already in flight (another sender has it):
// then nothing may be sent. Throws DbError.
bool MarkSmsInFlight(Database& db, int smsid);
// The request cannot have arrived (the stop came before it was handed to the
// network, the connection was refused, the host was not found): the mark
// goes, the row stays queued as it was. Throws DbError.
void ClearSmsInFlight(Database& db, int smsid);

// A send the gateway refused with one of its error codes: billstate 2 and one
// more try; the fourth try leaves the row failed for good (sendtimes 4).
// Clears the in-flight mark. Throws DbError.
void SmsSendFailed(Database& db, int smsid);
// A row that can never be sent (no number or no text), or one whose request
// may have reached the gateway without a clear answer (no reply, a late, cut
// or unreadable one, an HTTP error, a broken connection, a deadline or a stop
// while the request was under way): failed at once
// (billstate 2, sendtimes 4, shown as 发送失败), never sent again by the
// sender. Clears the in-flight mark. Throws DbError.
void SmsSendImpossible(Database& db, int smsid);
// Rows left in flight by a run that ended during their request: failed, as
// above. Returns how many. Throws DbError.
int BookSmsLeftInFlight(Database& db);
