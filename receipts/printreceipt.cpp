/*
 * Reads a print style, loads its template, fills the two datasets the templates bind by name and
 * lays out one receipt's pages, then records the print and queues its SMS. The column lists of
 * PrintHeaderColumns and PrintLineColumns fix the field names the templates read.
 * BuildReceiptPages fills both datasets through FillPrintDataSets before building. RecordPrint
 * keeps the count and the log in one transaction.
 */
#include "receipts/printreceipt.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/filenames.h"
#include "core/globals.h"
#include "core/oplog.h"
#include "core/receiptwriter.h"
#include "core/services.h"
#include "report/reportservices.h"
#include "sms/smsqueue.h"

#include <QFileInfo>
#include <exception>

QString PrintStyle::filePath() const { return FileInFolder(AppPath + QStringLiteral("/Print"), printFile); }

PrintStyle ReadPrintStyle(Database& db, int styleRecId)
{
    PrintStyle s;
    Rows q = db.select(QStringLiteral("select * from pr_printcfg where RecID=?"), {styleRecId});
    // Without a matching row, found stays false and every field stays empty, which
    // LoadStyleTemplate refuses.
    if (q.next()) {
        s.found = true;
        s.recId = styleRecId;
        s.printFile = q.value(QStringLiteral("PrintFile")).toString();
        s.title = q.value(QStringLiteral("MydefineName")).toString();
        s.styleName = q.value(QStringLiteral("stylename")).toString();
    }
    return s;
}

namespace {
// A field of the receipt, or of its line, under its caption (report/reportmodel.h HeaderFieldNames).
template <typename Member, typename Row>
QString underCaption(const StoreColumnsOf<Member, Row>& table, Member m)
{
    // Gives "column as caption", and the caption becomes the field name the template reads.
    return QString::fromUtf8(table.name(m)) + QStringLiteral(" as ") + table.caption(m);
}
}   // namespace

QString PrintHeaderColumns()
{
    using H = ReceiptColumn;
    const auto as = [](H c) { return underCaption(ReceiptWriter::HeaderColumns(), c); };
    // The date parts assume billdate is laid out as yyyy-mm-dd, taking characters 1–4, 6–7 and
    // 9–10. 空金额 is empty when totalamt is 0, so a zero total prints blank.
    return QStringList{QStringLiteral("billdate as 收款日期"), as(H::Number), as(H::OpName), as(H::Student),
                       QStringLiteral("substr(billdate,1,4) as 年,substr(billdate,6,2) as 月,substr(billdate,9,2) as 日"),
                       as(H::Supervisor), as(H::Accountant), as(H::Payee), as(H::PaymentMethod), as(H::Total),
                       QStringLiteral("cnamt as 大写人民币"), as(H::PrintCount),
                       QStringLiteral("qw1 as 千万,bw1 as 百万,sw1 as 十万,w1 as 万,q1 as 千,b1 as 百,s1 as 十,y1 as 元,j1 as 角,f1 as 分"),
                       as(H::Contact), as(H::Phone), as(H::Address), as(H::Remark),
                       QStringLiteral("content as 收据内容,iif(totalamt=0,'',totalamt) as 空金额"), as(H::Sex), as(H::Class)}
        .join(QLatin1Char(','));
}

QString PrintLineColumns()
{
    using L = LineColumn;
    const auto as = [](L c) { return underCaption(ReceiptWriter::LineColumns(), c); };
    return QStringList{as(L::Code), as(L::Name), as(L::Model), as(L::Unit), as(L::Price), as(L::Amount), as(L::Remark),
                       QStringLiteral("qw1 as 千万,bw1 as 百万,sw1 as 十万,w1 as 万,q1 as 千,b1 as 百,s1 as 十,y1 as 元,j1 as 角,f1 as 分"),
                       as(L::Qty)}
        .join(QLatin1Char(','));
}

void FillPrintDataSets(Database& db, int receiptId, rpt::DataSet& header, rpt::DataSet& lines)
{
    // Both queries bind the same id, and the lines come in ascending saledetailid order.
    Rows h = db.select(QStringLiteral("select ") + PrintHeaderColumns()
                                + QStringLiteral(" from ss_sale where saleid=? order by saleid asc"),
                            {receiptId});
    header.fill(h);
    Rows l = db.select(QStringLiteral("select ") + PrintLineColumns()
                                + QStringLiteral(" from ss_saledetail where saleid=? order by saledetailid asc"),
                            {receiptId});
    lines.fill(l);
}

bool LoadStyleTemplate(const PrintStyle& style, rpt::Report* report, QString* error)
{
    // The name check comes first, so an unsafe name gets its own refusal rather than the
    // missing-file message.
    if (style.found && !style.printFile.isEmpty() && !IsPlainFileName(style.printFile)) {
        *error = RefusedFileNameMessage(style.printFile);
        return false;
    }
    if (!style.found || style.printFile.isEmpty() || !QFileInfo(style.filePath()).isFile()) {
        *error = QStringLiteral("报表文件不存在或丢失！");
        return false;
    }
    return rpt::LoadReport(style.filePath(), report, error);
}

void SetReportTitle(rpt::Report& report, const PrintStyle& style, const QString& studentName)
{
    rpt::ReportObject* title = report.findObject(QStringLiteral("Title"));
    // A template without a text object named Title is left untouched; otherwise the text becomes
    // the student name followed by the style's title.
    if (title && title->kind == rpt::ObjectKind::Text) {
        title->visible = true;
        title->text = studentName + style.title;
    }
}

void RecordPrint(Database& db, const QString& operatorName, int receiptId, const QString& receiptNumber, const QString& styleName,
                 bool blankText)
{
    try {
        // The log entry and the count commit together, and only when both succeed.
        Transaction t(db);
        const QString text = blankText ? OpLog::PrintedBlankReceipt(styleName) : OpLog::PrintedReceipt(styleName);
        WriteOpLog(db, operatorName, text, receiptNumber, receiptId, OpLogKind::Receipt);
        ReceiptWriter::CountPrint(db, receiptId);
        t.commit();
    } catch (const std::exception& e) {
        // The error is logged and not rethrown, so the caller carries on.
        LogCaughtError(e);
        // The printout stands; a failed count or log is given up silently.
    }
}

QString PrintJobName(const PrintStyle& style, const QString& receiptNumber)
{
    // For example, style "A" and number "0012" give "A 0012"; an empty number gives the style name
    // alone.
    return receiptNumber.isEmpty() ? style.styleName : style.styleName + QLatin1Char(' ') + receiptNumber;
}



rpt::PreparedReport BuildReceiptPages(Database& db, const rpt::Report& report, int receiptId)
{
    rpt::DataSet header(QStringLiteral("frxDBDataset1"), {});
    rpt::DataSet lines(QStringLiteral("frxDBDataset2"), {});
    FillPrintDataSets(db, receiptId, header, lines);
    rpt::DataSets data;
    data.add(&header);
    data.add(&lines);
    // Many copies (a blank form of thousands) are laid out with the windows answering.
    qint64 copies = 0;
    for (const rpt::Page& p : report.pages)
        copies += qMax(1, p.copies);
    if (copies <= rpt::kPagesDrawnInPlace)
        return rpt::BuildReport(report, data);
    rpt::SetupReportFonts();
    rpt::PreparedReport out;
    rpt::RunWhileAnswering([&] { out = rpt::BuildReport(report, data); });
    return out;
}

void QueueNoticeAfterPrint(Database& db, const SmsSettings& sms, int receiptId, const QString& receiptNumber)
{
    // The receipt is passed on with the after-print send type and the settings unchanged.
    QueueReceiptSms(db, sms, SmsSendType::AfterPrint, receiptId, receiptNumber);
}
