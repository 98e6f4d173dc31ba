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

bool PreviewOrPrint(const rpt::PreparedReport& pages, const QString& name, QWidget* parent)
{
    if (CurrentOperator().printPreview)
        return rpt::ReportUi().preview(pages, name, parent);
    // Nothing to print (an empty template) is no refusal.
    return rpt::ReportUi().print(pages, name, parent) || pages.pages.isEmpty();
}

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
        rpt::PreparedReport pages = BuildReceiptPages(db, report, receiptId);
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
    QList<QPersistentModelIndex> rows;
    for (int row : list->batchRows())
        rows.append(list->persistentRow(row));
    if (rows.isEmpty())
        return;
    if (list->rows()->icons().size() < 2 && AppImageLists)
        list->rows()->setIcons(AppImageLists->ReceiptStateIcons);
    try {
        PrintStyle style;
        rpt::Report report;
        if (!LoadPrintStyle(db, styleRecId, &style, &report, parent))
            return;
        // The wait popup while the job is prepared; hidden with its usual text back on every way out.
        struct WaitPopup {
            WaitPopup()
            {
                if (AppWaitPopup) {
                    AppWaitPopup->setText(QStringLiteral("正在准备报表，请稍候......"));
                    AppWaitPopup->showNow();
                }
            }
            ~WaitPopup() { close(); }
            void close()
            {
                if (AppWaitPopup && !closed) {
                    AppWaitPopup->hide();
                    AppWaitPopup->setText(HintPopup::defaultText());
                }
                closed = true;
            }
            bool closed = false;
        } wait;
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
        if (!PreviewOrPrint(job, style.styleName, parent))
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
