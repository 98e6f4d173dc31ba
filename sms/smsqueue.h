#pragma once
// The message queue sm_sms and every write of its rows: the one insert every
// writer uses, the states a send gives a row, the deletion of a row; and the
// automatic notice of a stored receipt.
#include "core/storecolumns.h"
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
    QString contact;
    QString receiptNumber;
    SmsSource source = SmsSource::FreeMessage;
    int referReceiptId = 0;    // ignored for free messages: their own smsid
};

// The columns of a queued message a write sets (sm_sms), described once
// (SmsQueueColumns) with each field's caption, rule and the SmsQueueRow
// member an insert reads.
enum class SmsQueueColumn { Key, OpName, CreateDate, State, SendTimes, BillType, Content, Mobile, Contact, Number, Source, ReferId };
const StoreColumnsOf<SmsQueueColumn, SmsQueueRow>& SmsQueueColumns();

// Inserts one queued row (billstate, sendtimes and billtype 0) with a key from
// xt_tablekey, inside the caller's open transaction; returns the key. Throws DbError.
int InsertQueuedSms(Database& db, const SmsQueueRow& row);

// The gateway accepted the message: senddate now, billstate 1, sendtimes + 1,
// no longer in flight. Throws DbError.
void MarkSmsSent(Database& db, int smsid);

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

// Deletes the row; the message, in whatever state (sent, failed, under way
// or still waiting), leaves its record in sm_smsdeleted, marked as the
// clerk's deletion, for a later restore, which leaves the message out of the
// restored data and never sends it. Runs inside the caller's transaction;
// throws DbError.
void DeleteQueuedSms(Database& db, int smsid);

// Queues the SMS notice of a stored receipt at the moment "when" (after its
// save or after it was printed) when the settings send one then and allow
// sending: the default template filled, then the signature, by the settings'
// operator, the moment as its source. Runs in its own transaction after the
// caller's commit; never raises.
void QueueReceiptSms(Database& db, const SmsSettings& settings, SmsSendType when, int receiptId, const QString& receiptNumber);
