#include "receipts/ui/receiptprinting.h"

#include "core/database.h"
#include "core/globals.h"
#include "core/services.h"
#include "core/ui/failure.h"
#include "core/ui/popups.h"
#include "core/ui/reportlist.h"
#include "core/operator.h"
#include "receipts/printreceipt.h"
#include "report/reportservices.h"
#include "sms/smsqueue.h"
#include "sms/smssettings.h"

#include <QPersistentModelIndex>
#include <optional>

bool LoadPrintStyle(Database& db, int styleRecId, PrintStyle* style, rpt::Report* report, QWidget* parent)
{
    *style = ReadPrintStyle(db, styleRecId);
    QString error;
    if (!LoadStyleTemplate(*style, report, &error)) {
        MsgWarn(parent, error);
        return false;
    }
    return true;
}

namespace {

// The wait popup while a job is prepared; hidden with its usual text back on every way out.
struct PreparingPopup {
    PreparingPopup()
    {
        if (AppWaitPopup) {
            AppWaitPopup->setText(QStringLiteral("正在准备报表，请稍候......"));
            AppWaitPopup->showNow();
        }
    }
    ~PreparingPopup() { close(); }
    void close()
    {
        if (AppWaitPopup && !closed) {
            AppWaitPopup->hide();
            AppWaitPopup->setText(HintPopup::defaultText());
        }
        closed = true;
    }
    bool closed = false;
};

}  // namespace

bool PreviewOrPrint(const rpt::PreparedReport& pages, const QString& name, QWidget* parent, rpt::PrintMessages* batch)
{
    if (CurrentOperator().printPreview)
        return rpt::ReportUi().preview(pages, name, parent);
    rpt::PrintMessages own;
    bool printed = false;
    {
        // A long job (many copies of a blank form) is drawn under the wait
        // popup, the windows answering meanwhile (rpt::PdfDocument).
        std::optional<PreparingPopup> wait;
        if (pages.pageCount() > rpt::kPagesDrawnInPlace)
            wait.emplace();
        rpt::PrintMessages::Collecting collecting(batch ? batch : &own);
        // Nothing to print (an empty template) is no refusal.
        printed = rpt::ReportUi().print(pages, name, parent) || pages.pages.isEmpty();
    }
    // What the printer said, once the popup is gone (a batch tells it at its end).
    for (const rpt::PrintMessages::Message& m : own.messages)
        rpt::ShowPrintMessage(parent, m.icon, m.text);
    return printed;
}

namespace {

// The end of a batch of receipts: one message for all of its jobs. When some
// were not printed it names how many, with the reasons the printer gave;
// otherwise what the jobs left to say (a stopped queue), once.
void tellBatchOutcome(const rpt::PrintMessages& batch, int receipts, int notPrinted, QWidget* parent)
{
    constexpr int kMostReasons = 5;
    QStringList reasons;
    MsgIcon icon = MsgIcon::Information;
    for (const rpt::PrintMessages::Message& m : batch.messages) {
        if (m.icon == MsgIcon::Critical || (m.icon == MsgIcon::Warning && icon != MsgIcon::Critical))
            icon = m.icon;
        if (reasons.size() < kMostReasons)
            reasons.append(notPrinted > 0 && m.text.startsWith(QStringLiteral("打印失败：")) ? m.text.mid(5) : m.text);
    }
    if (batch.messages.size() > kMostReasons)
        reasons.append(QStringLiteral("……"));
    if (notPrinted > 0) {
        const QString head = QStringLiteral("打印失败：所选的%1张单据中有%2张没有打印。").arg(receipts).arg(notPrinted);
        MsgError(parent, reasons.isEmpty() ? head : head + QLatin1Char('\n') + reasons.join(QLatin1Char('\n')));
    } else if (!reasons.isEmpty()) {
        rpt::ShowPrintMessage(parent, icon, reasons.join(QLatin1Char('\n')));
    }
}

// The batch rows of a list in list order (the ticked ones, or the selected one
// alone), held across the jobs; the list shows the printed state with icon 1.
QList<QPersistentModelIndex> batchRowsOf(ReportList* list)
{
    QList<QPersistentModelIndex> rows;
    for (int row : list->batchRows())
        rows.append(list->persistentRow(row));
    if (!rows.isEmpty() && list->rows()->icons().size() < 2 && AppImageLists)
        list->rows()->setIcons(AppImageLists->ReceiptStateIcons);
    return rows;
}

}  // namespace

bool PrintReceipt(ReceiptPrintAction action, int receiptId, const QString& receiptNumber, int styleRecId, int pageCount, QWidget* parent)
{
    if (!AppDb)
        return false;
    Database& db = *AppDb;
    try {
        PrintStyle style;
        rpt::Report report;
        if (!LoadPrintStyle(db, styleRecId, &style, &report, parent))
            return false;
        if (action == ReceiptPrintAction::Design) {
            rpt::ReportUi().design(style.filePath(), parent);
            return false;
        }
        if (pageCount > 1) {
            for (rpt::Page& p : report.pages)
                p.copies = pageCount;
        }
        SetReportTitle(report, style, CompanyName);
        rpt::PreparedReport pages;
        {
            // Many copies (a blank form) take a while to lay out: under the wait popup.
            std::optional<PreparingPopup> wait;
            if (pageCount > rpt::kPagesDrawnInPlace)
                wait.emplace();
            pages = BuildReceiptPages(db, report, receiptId);
        }
        pages.title = style.styleName;
        if (!PreviewOrPrint(pages, PrintJobName(style, receiptNumber), parent))
            return false;
        RecordPrint(db, CurrentOperator().name, receiptId, receiptNumber, style.styleName, receiptId < 1);
        return true;
    } catch (const std::exception& e) {
        ReportFailure(parent, QStringLiteral("打印失败！"), e);
    }
    return false;
}

void PrintReceipts(ReportList* list, int styleRecId, QWidget* parent)
{
    if (!AppDb || !list)
        return;
    Database& db = *AppDb;
    // The rows of the job in list order: the ticked ones, or the selected one alone.
    const QList<QPersistentModelIndex> rows = batchRowsOf(list);
    if (rows.isEmpty())
        return;
    try {
        PrintStyle style;
        rpt::Report report;
        if (!LoadPrintStyle(db, styleRecId, &style, &report, parent))
            return;
        PreparingPopup wait;
        SetReportTitle(report, style, CompanyName);
        rpt::PreparedReport job;
        const SmsSettings sms = CurrentSmsSettings();
        // The rows are marked, counted, logged and noticed by SMS once the job
        // has gone to the printer (or the preview closed without a refused print).
        QList<QPersistentModelIndex> inJob;
        for (const QPersistentModelIndex& at : rows) {
            if (!at.isValid())
                continue;
            job.append(BuildReceiptPages(db, report, list->hiddenInt(at.row(), 1)));
            inJob.append(at);
        }
        job.title = style.styleName;
        wait.close();
        rpt::PrintMessages batch;
        const bool printed = PreviewOrPrint(job, style.styleName, parent, &batch);
        tellBatchOutcome(batch, int(inJob.size()), printed ? 0 : int(inJob.size()), parent);
        if (!printed)
            return;
        for (const QPersistentModelIndex& at : inJob) {
            if (!at.isValid())
                continue;
            const int row = at.row();
            const QString receiptNumber = list->hiddenText(row, 0);
            const int receiptId = list->hiddenInt(row, 1);
            list->rows()->setIcon(row, 1);
            QueueNoticeAfterPrint(db, sms, receiptId, receiptNumber);
            RecordPrint(db, CurrentOperator().name, receiptId, receiptNumber, style.styleName, false);
        }
    } catch (const std::exception& e) {
        ReportFailure(parent, QStringLiteral("打印失败！"), e);
    }
}

void PrintReceiptsOneByOne(ReportList* list, int styleRecId, QWidget* parent)
{
    if (!AppDb || !list)
        return;
    Database& db = *AppDb;
    const QList<QPersistentModelIndex> rows = batchRowsOf(list);
    if (rows.isEmpty())
        return;
    rpt::PrintMessages batch;
    int receipts = 0;
    int notPrinted = 0;
    try {
        // The style is read once: a missing template is told once, not once a receipt.
        PrintStyle style;
        rpt::Report report;
        if (!LoadPrintStyle(db, styleRecId, &style, &report, parent))
            return;
        SetReportTitle(report, style, CompanyName);
        const SmsSettings sms = CurrentSmsSettings();
        // One job per receipt, in list order; the modal preview keeps the rows where they are.
        for (const QPersistentModelIndex& at : rows) {
            if (!at.isValid())
                continue;
            const QString receiptNumber = list->hiddenText(at.row(), 0);
            const int receiptId = list->hiddenInt(at.row(), 1);
            ++receipts;
            rpt::PreparedReport pages = BuildReceiptPages(db, report, receiptId);
            pages.title = style.styleName;
            // A receipt the printer did not take is neither counted, marked nor noticed.
            if (!PreviewOrPrint(pages, PrintJobName(style, receiptNumber), parent, &batch)) {
                ++notPrinted;
                continue;
            }
            RecordPrint(db, CurrentOperator().name, receiptId, receiptNumber, style.styleName, false);
            if (at.isValid())
                list->rows()->setIcon(at.row(), 1);
            QueueNoticeAfterPrint(db, sms, receiptId, receiptNumber);
        }
    } catch (const std::exception& e) {
        ReportFailure(parent, QStringLiteral("打印失败！"), e);
        return;
    }
    tellBatchOutcome(batch, receipts, notPrinted, parent);
}
