/*
 * Turns operator, period and keyword into a where-clause with bound values, and reads sm_sms rows
 * through it. Each row's billstate and sendtimes become a state text. Also deletes a row through
 * the queue's deletion and reads the compose dialog's phrases and receiver files. Every filter
 * starts with the operator condition, and each added piece begins with " and ", so pieces append
 * in any order.
 */
#include "sms/smsmessagelist.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/schema.h"
#include "core/sqlcondition.h"
#include "core/visibletext.h"
#include "sms/smsqueue.h"

#include <QFile>
#include <QSqlQuery>
#include <QStringDecoder>

QStringList SmsPeriodNames()
{
    return {QStringLiteral("今日短信"), QStringLiteral("本月短信"), QStringLiteral("全部短信")};
}

SmsPeriod SmsPeriodFromName(const QString& name)
{
    const QStringList names = SmsPeriodNames();
    // Matched by exact text against the box items; anything else, empty text included, falls
    // through to All.
    if (name == names[0])
        return SmsPeriod::Today;
    if (name == names[1])
        return SmsPeriod::ThisMonth;
    return SmsPeriod::All;
}

// Narrows by a prefix of createdate: its first 10 characters against the day's DateText for Today,
// its first 7 against that text's first 7 for ThisMonth; All adds nothing. This only matches when
// createdate starts in the same format DateText writes.
static void addPeriod(SmsListFilter& f, SmsPeriod period, const QDate& today)
{
    if (period == SmsPeriod::Today) {
        f.where += QStringLiteral(" and substr(createdate,1,10)=?");
        f.binds << DateText(today);
    } else if (period == SmsPeriod::ThisMonth) {
        f.where += QStringLiteral(" and substr(createdate,1,7)=?");
        f.binds << DateText(today).left(7);
    }
}

SmsListFilter SmsPeriodFilter(const QString& operatorName, SmsPeriod period, const QDate& today)
{
    SmsListFilter f{QStringLiteral("opname=?"), {operatorName}};
    addPeriod(f, period, today);
    return f;
}

SmsListFilter SmsKeywordFilter(Database& db, const QString& operatorName, const QString& keyword, SmsPeriod period, const QDate& today)
{
    SmsListFilter f{QStringLiteral("opname=?"), {operatorName}};
    // An empty keyword adds no condition, so the result is the same as SmsPeriodFilter's.
    if (!keyword.isEmpty()) {
        // Each column found by its stored and its visible form (core/visibletext.h).
        const SqlCondition any = VisibleLikeAny(db, "sm_sms", {"billcode", "content", "mobile", "linkman"}, ContainsPattern(keyword));
        f.where += QStringLiteral(" and ") + any.text;
        f.binds += any.binds;
    }
    addPeriod(f, period, today);
    return f;
}

QString SmsStateText(int receiptState, int sendTimes)
{
    // State 2 stays in the queue until sendtimes reaches 4: (2,3) gives 发送队列中 and (2,4) gives
    // 发送失败. State 2 with sendtimes above 4, or any state other than 0 to 3, gives empty text.
    if (receiptState == 0 || (receiptState == 2 && sendTimes < 4))
        return QStringLiteral("发送队列中");
    if (receiptState == 1)
        return QStringLiteral("发送成功");
    if (receiptState == 2 && sendTimes == 4)
        return QStringLiteral("发送失败");
    if (receiptState == 3)
        return QStringLiteral("接收短信");
    return QString();
}

QList<SmsListRow> LoadSmsList(Database& db, const SmsListFilter& filter)
{
    QList<SmsListRow> out;
    // Only the filter's values are bound; its where text is pasted into the statement as it
    // stands.
    Rows q = db.select(QStringLiteral("select billstate,sendtimes,createdate,opname,senddate,linkman,mobile,billcode,"
                                           "smsid,content from sm_sms where ") +
                                filter.where + QStringLiteral(" order by smsid desc"),
                            filter.binds);
    while (q.next()) {
        SmsListRow r;
        r.state = SmsStateText(q.value(QStringLiteral("billstate")).toInt(), q.value(QStringLiteral("sendtimes")).toInt());
        r.createDate = q.value(QStringLiteral("createdate")).toString();
        r.opName = q.value(QStringLiteral("opname")).toString();
        r.sendDate = q.value(QStringLiteral("senddate")).toString();
        r.contact = q.value(QStringLiteral("linkman")).toString();
        r.mobile = q.value(QStringLiteral("mobile")).toString();
        r.receiptNumber = q.value(QStringLiteral("billcode")).toString();
        r.smsid = q.value(QStringLiteral("smsid")).toInt();
        r.content = q.value(QStringLiteral("content")).toString();
        out.append(r);
    }
    return out;
}

bool DeleteSms(Database& db, int smsid)
{
    // A DbError from the record copy or the delete skips the commit and is logged, and the caller
    // gets false.
    try {
        Transaction t(db);
        DeleteQueuedSms(db, smsid);
        t.commit();
        return true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        return false;
    }
}

QStringList LoadSmsPhrases(Database& db)
{
    QStringList out;
    try {
        Rows q = db.select(QStringLiteral("select name from aa_phrase order by name asc"));
        while (q.next())
            out << q.value(0).toString();
    } catch (const DbError& e) {
        LogCaughtError(e);
        // Phrases only help typing: without them the box is empty and sending works as before.
    }
    return out;
}

bool ReadReceiverFile(const QString& path, QString* text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    // The whole file is decoded in one call, so any invalid byte anywhere sets hasError, and the
    // same bytes are then decoded again as GBK.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString t = utf8.decode(bytes);
    if (utf8.hasError()) {
        QStringDecoder gbk("GBK");
        t = gbk.decode(bytes);
    }
    // The byte-order mark is dropped whichever decoder was used; text is only written once the
    // file has opened.
    if (t.startsWith(QChar(0xFEFF)))
        t.remove(0, 1);
    *text = t;
    return true;
}
