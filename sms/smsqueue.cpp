#include "sms/smsqueue.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/schema.h"
#include "core/storedtext.h"
#include "core/textutil.h"
#include "sms/smssettings.h"
#include "sms/smstemplate.h"

const StoreColumnsOf<SmsQueueColumn, SmsQueueRow>& SmsQueueColumns()
{
    using C = SmsQueueColumn;
    using R = SmsQueueRow;
    constexpr auto single = FieldShape::SingleValue;
    // A message's receiver is a stored student or a receipt's, its content
    // the program's own composition (what the clerk types into it is judged
    // in the compose window).
    static const StoreColumnsOf<SmsQueueColumn, SmsQueueRow> described(
        "sm_sms",
        {{C::Key, {.column = "smsid"}},
         {C::OpName, {.column = "opname", .caption = "操作员", .shape = single, .length = 50, .from = {"aa_staff.name"}}, &R::operatorName},
         {C::CreateDate, {.column = "createdate"}, &R::createDate},
         {C::State, {.column = "billstate"}},
         {C::SendTimes, {.column = "sendtimes"}},
         {C::BillType, {.column = "billtype"}},
         {C::Content, {.column = "content", .caption = "发送内容", .shape = FieldShape::FreeText, .composed = true}, &R::content},
         {C::Mobile,
          {.column = "mobile", .caption = "手机号码", .shape = single, .length = 50, .from = {"aa_company.phone", "ss_sale.phone"}},
          &R::mobile},
         {C::Contact,
          {.column = "linkman",
           .caption = "联系人",
           .shape = single,
           .length = 50,
           .from = {"aa_company.name", "aa_company.linkman", "ss_sale.companyname", "ss_sale.linkman"}},
          &R::contact},
         {C::Number, {.column = "billcode", .caption = "单据编号", .shape = single, .length = 50, .from = {"ss_sale.billcode"}},
          &R::receiptNumber},
         {C::Source, {.column = "referbilltype"}},
         {C::ReferId, {.column = "referbillid"}}});
    return described;
}

int InsertQueuedSms(Database& db, const SmsQueueRow& row)
{
    // Each text as its column holds it (core/storedtext.h), an empty one as ''.
    using C = SmsQueueColumn;
    ChangedColumns<SmsQueueColumn> values = SmsQueueColumns().rowValues(row);
    const int key = db.NextTableKey(QStringLiteral("sm_sms"));
    values.value(C::State, 0);
    values.value(C::SendTimes, 0);
    values.value(C::BillType, 0);
    values.value(C::Source, int(row.source));
    values.value(C::ReferId, row.source == SmsSource::FreeMessage ? key : row.referReceiptId);
    values.value(C::Key, key);
    SmsQueueColumns().insert(db, values);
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
