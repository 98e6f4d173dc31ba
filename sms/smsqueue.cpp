#include "sms/smsqueue.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/schema.h"
#include "core/storedtext.h"
#include "core/textutil.h"
#include "sms/smssettings.h"
#include "sms/smstemplate.h"

int InsertQueuedSms(Database& db, const SmsQueueRow& row)
{
    // Each text as its column holds it (core/storedtext.h), an empty one as
    // ''; the content is the program's composition, judged where it was typed.
    auto stored = [&db](const char* column, const QString& text) {
        return TextColumnOf(QStringLiteral("sm_sms"), QLatin1String(column)).text(db, BoundText(text));
    };
    const QVariantList texts{stored("opname", row.operatorName), stored("content", row.content), stored("mobile", row.mobile),
                             stored("linkman", row.contact), stored("billcode", row.receiptNumber)};
    const int key = db.NextTableKey(QStringLiteral("sm_sms"));
    const int referId = row.source == SmsSource::FreeMessage ? key : row.referReceiptId;
    db.exec(QStringLiteral("insert into sm_sms(opname,createdate,billstate,sendtimes,billtype,content,mobile,linkman,"
                           "billcode,referbilltype,referbillid,smsid)values(?,?,0,0,0,?,?,?,?,?,?,?)"),
            {texts.at(0), row.createDate, texts.at(1), texts.at(2), texts.at(3), texts.at(4), int(row.source), referId, key});
    return key;
}

void MarkSmsSent(Database& db, int smsid)
{
    db.exec(QStringLiteral("update sm_sms set senddate=?,billstate=1,sendtimes=sendtimes+1,sendstart=null where smsid=?"),
            {NowStamp(), smsid});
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

void DeleteQueuedSms(Database& db, int smsid)
{
    // The deletion and what became of the message (sent, failed, under way
    // or still waiting) outlive its row: a restore of a backup that still
    // holds it leaves it out, whatever its state there, and never sends it.
    db.exec(QStringLiteral("insert or replace into sm_smsdeleted(smsid,mobile,content,billstate,sendtimes,senddate,sendstart,delflag) "
                           "select smsid,mobile,content,billstate,sendtimes,senddate,sendstart,-1 from sm_sms where smsid=?"),
            {smsid});
    db.exec(QStringLiteral("delete from sm_sms where smsid=?"), {smsid});
}

void QueueReceiptSms(Database& db, const SmsSettings& settings, SmsSendType when, int receiptId, const QString& receiptNumber)
{
    if (when == SmsSendType::None || settings.sendType != when || !settings.canSend())
        return;
    const SmsSource source = when == SmsSendType::AfterSave ? SmsSource::AfterSave : SmsSource::AfterPrint;
    if (db.inTransaction())
        return;   // runs only after the caller's commit, in a transaction of its own
    try {
        const QString created = NowStamp();
        const QString receiver = FillSmsTemplate(db, settings, SmsFill::Receiver, receiptId, QString());
        const int comma = receiver.indexOf(QLatin1Char(','));
        const QString mobile = NormalizeMobile(comma < 0 ? receiver : receiver.left(comma));
        const QString contact = comma < 0 ? QString() : receiver.mid(comma + 1);
        if (mobile.isEmpty())
            return;
        const QString content = FillSmsTemplate(db, settings, SmsFill::Receipt, receiptId, SmsTemplateByType(settings, settings.defaultTemplate))
                                + settings.signature;
        if (content.isEmpty())
            return;
        Transaction t(db);
        InsertQueuedSms(db, {settings.operatorName, created, content, mobile, contact, receiptNumber, source, receiptId});
        t.commit();
    } catch (const std::exception& e) {
        // The notice never touches the saved receipt: a failure queues nothing
        // and says nothing on screen; the error log has it.
        LogCaughtError(e);
    }
    if (db.inTransaction())
        db.rollback();
}
