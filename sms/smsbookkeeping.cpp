#include "sms/smsbookkeeping.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/oplog.h"
#include "core/schema.h"

#include <QSqlQuery>

QueuedSms TakeOldestQueuedSms(Database& db)
{
    QueuedSms row;
    static const QString sql = QStringLiteral("select smsid,content,mobile from sm_sms where ") + QueuedSmsCondition("sm_sms")
                               + QStringLiteral(" order by smsid asc limit 1");
    QSqlQuery q = db.select(sql);
    if (q.next()) {
        row.smsid = q.value(0).toInt();
        row.content = q.value(1).toString();
        row.mobile = q.value(2).toString();
    }
    return row;
}

SmsLogEntry SmsSentLogEntry(int referReceiptType)
{
    switch (referReceiptType) {
    case 1: return {OpLog::SmsAfterSave(), OpLog::Receipt};
    case 2: return {OpLog::SmsAfterPrint(), OpLog::Receipt};
    case 3: return {OpLog::SmsOneReceipt(), OpLog::Receipt};
    case 4: return {OpLog::SmsSeveralReceipts(), OpLog::Receipt};
    case 5: return {OpLog::SmsFree(), OpLog::FreeSms};
    case 6: return {OpLog::SmsPaymentReminders(), OpLog::PaymentReminder};
    default: return {};
    }
}

void SmsSendResult(Database& db, int smsid, const QString& operatorName)
{
    // The source is read before the row is marked, so that the mark is the one
    // write that decides: a failure before it leaves the row as it was, and a
    // caller that tries again never marks or counts a message twice.
    int type = 0, id = 0;
    QString receiptNumber;
    {
        QSqlQuery q = db.select(QStringLiteral("select referbilltype,referbillid,billcode from sm_sms where smsid=?"), {smsid});
        if (q.next()) {
            type = q.value(0).toInt();
            id = q.value(1).toInt();
            receiptNumber = q.value(2).toString();
        }
    }
    db.exec(QStringLiteral("update sm_sms set senddate=?,billstate=1,sendtimes=sendtimes+1,sendstart=null where smsid=?"),
            {NowStamp(), smsid});
    const SmsLogEntry log = SmsSentLogEntry(type);
    if (log.text.isEmpty())
        return;
    CountSmsSent(db, type, id, receiptNumber, log.text, log.kind, operatorName);
}

void CountSmsSent(Database& db, int referReceiptType, int referReceiptId, const QString& receiptNumber, const QString& logText,
                  int logKind, const QString& operatorName)
{
    try {
        Transaction t(db);
        if (referReceiptType <= 4)
            db.exec(QStringLiteral("update ss_sale set smsqty=ifnull(smsqty,0)+1 where saleid=?"), {referReceiptId});
        else if (referReceiptType == 6)
            db.exec(QStringLiteral("update aa_company set jf_smsqty=ifnull(jf_smsqty,0)+1,jf_smsdate=? where companyid=?"),
                    {DateText(Clock::today()), referReceiptId});
        WriteOpLog(db, operatorName, logText, receiptNumber.isNull() ? QStringLiteral("") : receiptNumber, referReceiptId, logKind);
        t.commit();
    } catch (const DbError& e) {
        LogCaughtError(e);
        // The message is sent and marked so; only its count is lost.
    }
}

bool MarkSmsInFlight(Database& db, int smsid)
{
    return db.exec(QStringLiteral("update sm_sms set sendstart=? where smsid=? and sendstart is null"), {NowStamp(), smsid}) == 1;
}

void ClearSmsInFlight(Database& db, int smsid)
{
    db.exec(QStringLiteral("update sm_sms set sendstart=null where smsid=?"), {smsid});
}

void SmsSendFailed(Database& db, int smsid)
{
    db.exec(QStringLiteral("update sm_sms set billstate=2,sendtimes=case when ifnull(sendtimes,0)>=3 then 4 else ifnull(sendtimes,0)+1 end,"
                           "sendstart=null where smsid=?"),
            {smsid});
}

void SmsSendImpossible(Database& db, int smsid)
{
    db.exec(QStringLiteral("update sm_sms set billstate=2,sendtimes=4,sendstart=null where smsid=?"), {smsid});
}

int BookSmsLeftInFlight(Database& db)
{
    return db.exec(QStringLiteral("update sm_sms set billstate=2,sendtimes=4,sendstart=null where sendstart is not null and billstate<>1"));
}
