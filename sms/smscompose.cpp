/*
 * Turns what the compose dialog and the batch window hold into rows of the SMS queue. A composed
 * message is checked first: the typed part of its content against the content column's rule, then
 * each receiver's name through RefuseIncomingTexts. Only then is every receiver inserted, in one
 * transaction. The batch path reads each receipt or student by id into a preview row with its
 * filled template, and QueueBatchSms later inserts those rows in one transaction. Database errors
 * are logged and become a message or a false result.
 */
#include "sms/smscompose.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/startup.h"
#include "core/storedtext.h"
#include "core/textutil.h"
#include "sms/smsqueue.h"
#include "sms/smstemplate.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

QList<SmsReceiver> ParseSmsReceivers(const QString& text)
{
    QList<SmsReceiver> out;
    // CRLF, a lone CR and a lone LF all end a line; CRLF is tried first, so it counts as one break
    // and leaves no empty line between.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString& line : text.split(lineBreak)) {
        const int comma = line.indexOf(QLatin1Char(','));
        // Only the text before the first comma is the number; a line "number,a,b" gives the name
        // "a,b".
        const QString mobile = NormalizeMobile(comma < 0 ? line : line.left(comma));
        if (mobile.isEmpty())
            continue;
        out.append({mobile, comma < 0 ? QString() : line.mid(comma + 1)});
    }
    return out;
}

QString SmsReceiverLine(const QString& phone, const QString& name)
{
    const QString mobile = NormalizeMobile(phone);
    if (mobile.isEmpty())
        return {};
    return name.isEmpty() ? mobile : mobile + QLatin1Char(',') + name;
}

QString ComposedSmsText(const QString& content, const QString& signature)
{
    // Trimming comes before CR and LF are removed, so a break inside the content is joined with no
    // space: "a\nb" becomes "ab".
    QString t = content.trimmed();
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    return t + signature;
}

namespace {
// The first character of the content that its column refuses among what the
// clerk typed: the part of the content between what it shares with the
// filled text at its start and at its end. Its place counts from the
// content's first character.
std::optional<RefusedCharacter> refusedInTyped(const QString& content, const QString& filled)
{
    // Counts the shared leading characters; content "Dear X, hi!" against filled "Dear X," gives
    // start 7 and end 0, so only " hi!" is judged.
    qsizetype start = 0;
    const qsizetype shortest = qMin(content.size(), filled.size());
    while (start < shortest && content.at(start) == filled.at(start))
        ++start;
    qsizetype end = 0;
    // The tail match is capped at shortest - start so head and tail never overlap: for content
    // "aa" and filled "a", start is 1, end stays 0 and "a" is judged.
    while (end < shortest - start && content.at(content.size() - 1 - end) == filled.at(filled.size() - 1 - end))
        ++end;
    // Never between the halves of a character.
    if (start > 0 && content.at(start - 1).isHighSurrogate())
        --start;
    // A low surrogate as the tail's first character means the tail began inside a pair, so that
    // half goes back to the typed part.
    if (end > 0 && content.at(content.size() - end).isLowSurrogate())
        --end;
    const QString typed = content.mid(start, content.size() - start - end);
    std::optional<RefusedCharacter> refused =
        FindRefusedCharacter(typed, SmsQueueColumns().text(SmsQueueColumn::Content).shape());
    // The position found counts from the typed part; adding the code points before it moves it
    // into the whole content, with a surrogate pair counting once.
    if (refused)
        refused->position += int(QStringView(content).left(start).toUcs4().size());
    return refused;
}
}   // namespace

ComposeOutcome QueueComposedSms(Database& db, const QString& operatorName, const QString& receiverText,
                                const QString& contentText, const QString& filledContent, const QString& signature,
                                int receiptId, const QString& receiptNumber)
{
    ComposeOutcome o;
    // Taken once before any check, so every row this call queues carries the same creation time.
    const QString created = NowStamp();
    if (receiverText.trimmed().isEmpty()) {
        o.message = QStringLiteral("手机号码不能为空，请重新输入！");
        return o;
    }
    if (contentText.trimmed().isEmpty()) {
        o.message = QStringLiteral("发送内容不能为空，请重新输入！");
        o.focus = ComposeOutcome::Content;
        return o;
    }
    const QString text = ComposedSmsText(contentText, signature);
    const QList<SmsReceiver> receivers = ParseSmsReceivers(receiverText);
    // The texts stored with the messages hold to their columns' rule
    // (core/storedtext.h): what was typed is judged, what the database holds
    // passes.
    if (const std::optional<RefusedCharacter> refused = refusedInTyped(contentText, filledContent)) {
        o.message = ControlCharacterRefusal(SmsQueueColumns().caption(SmsQueueColumn::Content), *refused);
        o.focus = ComposeOutcome::Content;
        return o;
    }
    try {
        // Each name is checked against the contact column. A non-empty result is the refusal to
        // show, and an error here returns before anything is queued.
        QList<IncomingText> names;
        for (const SmsReceiver& r : receivers)
            names.append({&SmsQueueColumns().text(SmsQueueColumn::Contact), r.name,
                          QStringLiteral("接收手机号码和联系人中的联系人“%1”").arg(r.name)});
        o.message = RefuseIncomingTexts(db, names);
        if (!o.message.isEmpty())
            return o;
    } catch (const DbError& e) {
        LogCaughtError(e);
        o.message = QStringLiteral("发送失败！");
        return o;
    }
    try {
        // An error in any insert throws before commit, so the rows already inserted by this call
        // are not committed.
        Transaction t(db);
        for (const SmsReceiver& r : receivers)
            InsertQueuedSms(db, {operatorName, created, text, r.mobile, r.name, receiptNumber,
                                 receiptId ? SmsSource::OneReceipt : SmsSource::FreeMessage, receiptId});
        t.commit();
    } catch (const DbError& e) {
        LogCaughtError(e);
        o.message = QStringLiteral("发送失败！");
        return o;
    }
    o.count = int(receivers.size());
    // When no line held a valid number, count is 0 and nothing was inserted, so the message asks
    // for a correct number instead of reporting success.
    o.queued = o.count > 0;
    o.message = o.queued ? QStringLiteral("加入发送队列成功！") : QStringLiteral("请输入正确的接收手机号码！");
    return o;
}

QList<BatchSmsRow> BuildBatchSmsPreview(Database& db, const SmsSettings& settings, BatchSmsTarget target, const QList<int>& ids,
                                        const QString& templateText, const QString& signature, const std::function<void()>& step)
{
    const bool receipts = target == BatchSmsTarget::Receipts;
    // Both read under the same names.
    const QString sql = receipts
        ? QStringLiteral("select smsqty as sentcount,companyname as name,sex,stuclassname as classname,linkman,phone,"
                         "billcode as code,saleid as id from ss_sale where saleid=?")
        : QStringLiteral("select jf_smsqty as sentcount,name,sex,stuclass_name as classname,linkman,phone,"
                         "tablecode as code,companyid as id from aa_company where companyid=?");
    QList<BatchSmsRow> out;
    for (int id : ids) {
        // A stop request ends the reading (nothing is queued by it).
        if (TerminationRequested())
            break;
        if (step)
            step();
        try {
            Rows q = db.select(sql, {id});
            if (!q.next())
                continue;
            BatchSmsRow row;
            row.mobile = NormalizeMobile(q.value(QStringLiteral("phone")).toString());
            if (row.mobile.isEmpty())
                continue;
            row.content = FillSmsTemplate(db, settings, receipts ? SmsFill::Receipt : SmsFill::Student, id, templateText) + signature;
            // Empty only when the filled template and the signature are both empty.
            if (row.content.isEmpty())
                continue;
            row.sentCount = q.value(QStringLiteral("sentcount")).toString();
            row.name = q.value(QStringLiteral("name")).toString();
            row.sex = q.value(QStringLiteral("sex")).toString();
            row.className = q.value(QStringLiteral("classname")).toString();
            row.contact = q.value(QStringLiteral("linkman")).toString();
            row.code = q.value(QStringLiteral("code")).toString();
            row.id = q.value(QStringLiteral("id")).toInt();
            out.append(row);
        } catch (const DbError& e) {
            LogCaughtError(e);
            // A record that cannot be read gives no row.
        }
    }
    return out;
}

bool QueueBatchSms(Database& db, const QString& operatorName, BatchSmsTarget target, const QList<BatchSmsRow>& rows,
                   const std::function<void()>& step)
{
    const SmsSource source = target == BatchSmsTarget::Receipts ? SmsSource::SeveralReceipts : SmsSource::PaymentReminder;
    try {
        Transaction t(db);
        for (const BatchSmsRow& r : rows) {
            // NowStamp is read per row here, unlike QueueComposedSms, so the rows' creation times
            // may differ.
            InsertQueuedSms(db, {operatorName, NowStamp(), r.content, r.mobile, r.contact, r.code, source, r.id});
            // Runs after each insert, so the progress counts rows inserted, though a later error
            // still leaves none of them committed.
            if (step)
                step();
        }
        t.commit();
        return true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        return false;
    }
}
