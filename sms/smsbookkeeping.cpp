#include "sms/smsbookkeeping.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/oplog.h"
#include "core/receiptwriter.h"
#include "core/schema.h"
#include "core/storedtext.h"
#include "core/studentstore.h"

#include <QSqlQuery>

QueuedSms TakeOldestQueuedSms(Database& db)
{
    QueuedSms row;
    static const QString sql = QStringLiteral("select smsid,content,mobile from sm_sms where ") + QueuedSmsCondition("sm_sms")
                               + QStringLiteral(" order by smsid asc limit 1");
    Rows q = db.select(sql);
    if (q.next()) {
        row.smsid = q.value(0).toInt();
        row.content = q.value(1).toString();
        row.mobile = q.value(2).toString();
    }
    return row;
}

SmsLogEntry SmsSentLogEntry(SmsSource source)
{
    switch (source) {
    case SmsSource::AfterSave: return {OpLog::SmsAfterSave(), OpLogKind::Receipt};
    case SmsSource::AfterPrint: return {OpLog::SmsAfterPrint(), OpLogKind::Receipt};
    case SmsSource::OneReceipt: return {OpLog::SmsOneReceipt(), OpLogKind::Receipt};
    case SmsSource::SeveralReceipts: return {OpLog::SmsSeveralReceipts(), OpLogKind::Receipt};
    case SmsSource::FreeMessage: return {OpLog::SmsFree(), OpLogKind::FreeSms};
    case SmsSource::PaymentReminder: return {OpLog::SmsPaymentReminders(), OpLogKind::PaymentReminder};
    }
    return {};   // a stored number that names no source
}

void SmsSendResult(Database& db, int smsid, const QString& operatorName)
{
    // The source is read before the row is marked, so that the mark is the one
    // write that decides: a failure before it leaves the row as it was, and a
    // caller that tries again never marks or counts a message twice.
    SmsSource source{};   // no row: no source
    int id = 0;
    QString receiptNumber;
    {
        Rows q = db.select(QStringLiteral("select referbilltype,referbillid,billcode from sm_sms where smsid=?"), {smsid});
        if (q.next()) {
            source = SmsSource(q.value(0).toInt());
            id = q.value(1).toInt();
            receiptNumber = q.value(2).toString();
        }
    }
    MarkSmsSent(db, smsid);
    const SmsLogEntry log = SmsSentLogEntry(source);
    if (log.text.isEmpty())
        return;
    CountSmsSent(db, log, id, receiptNumber, operatorName);
}

void CountSmsSent(Database& db, const SmsLogEntry& log, int referReceiptId, const QString& receiptNumber, const QString& operatorName)
{
    try {
        Transaction t(db);
        if (log.kind == OpLogKind::Receipt)
            ReceiptWriter::CountSms(db, referReceiptId);
        else if (log.kind == OpLogKind::PaymentReminder)
            StudentStore::CountReminderSms(db, referReceiptId, DateText(Clock::today()));
        WriteOpLog(db, operatorName, log.text, BoundText(receiptNumber), referReceiptId, log.kind);
        t.commit();
    } catch (const DbError& e) {
        LogCaughtError(e);
        // The message is sent and marked so; only its count is lost.
    }
}
