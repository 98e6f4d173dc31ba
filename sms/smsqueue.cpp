#include "sms/smsqueue.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/textutil.h"
#include "sms/smssettings.h"
#include "sms/smstemplate.h"

namespace {
// Texts are stored as empty text, never NULL.
QString text(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }
}

int InsertQueuedSms(Database& db, const SmsQueueRow& row)
{
    const int key = db.NextTableKey(QStringLiteral("sm_sms"));
    const int referId = row.source == SmsSource::FreeMessage ? key : row.referReceiptId;
    db.exec(QStringLiteral("insert into sm_sms(opname,createdate,billstate,sendtimes,billtype,content,mobile,linkman,"
                           "billcode,referbilltype,referbillid,smsid)values(?,?,0,0,0,?,?,?,?,?,?,?)"),
            {text(row.operatorName), row.createDate, text(row.content), text(row.mobile), text(row.linkman),
             text(row.receiptNumber), int(row.source), referId, key});
    return key;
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
        const QString linkman = comma < 0 ? QString() : receiver.mid(comma + 1);
        if (mobile.isEmpty())
            return;
        const QString content = FillSmsTemplate(db, settings, SmsFill::Receipt, receiptId, SmsTemplateByType(settings, settings.defaultTemplate))
                                + settings.signature;
        if (content.isEmpty())
            return;
        Transaction t(db);
        InsertQueuedSms(db, {settings.operatorName, created, content, mobile, linkman, receiptNumber, source, receiptId});
        t.commit();
    } catch (const std::exception& e) {
        // The notice never touches the saved receipt: a failure queues nothing
        // and says nothing on screen; the error log has it.
        LogCaughtError(e);
    }
    if (db.inTransaction())
        db.rollback();
}
