/*
 * Sends prepared report pages to a printer's queue, a PDF file or the print folder, and opens the
 * preview and designer dialogs modally. print and printChosen run the same first checks: no pages,
 * a print folder that is set, or no printer. After those checks both end in PrintToQueue, which
 * checks the queue before it builds a PDF and hands the PDF to SubmitJob. Every failure is shown
 * to the operator here, so callers only see a boolean or an Outcome.
 */
#include "report/ui/printerservices.h"

#include "core/services.h"
#include "report/ui/printqueue.h"
#include "report/ui/reportdesigner.h"
#include "report/ui/reportpreview.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace rpt {

namespace {
// A non-empty queue message is wrapped in full-width brackets; an empty one adds nothing, so the
// sentence reads without a gap.
QString inBrackets(const QString& text) { return text.isEmpty() ? QString() : QStringLiteral("（%1）").arg(text); }
}  // namespace

bool PrintToQueue(const PreparedReport& pages, const QString& jobName, const PrintChoice& target, QWidget* parent)
{
    // The queue is checked before any PDF is built, so a missing or rejecting printer costs no
    // rendering.
    const QueueState state = ReadQueueState(target.printer);
    if (!state.found) {
        ShowPrintMessage(parent, MsgIcon::Critical, QStringLiteral("打印失败：找不到打印机“%1”，没有打印任何内容。").arg(target.printer));
        return false;
    }
    if (!state.accepting) {
        ShowPrintMessage(parent, MsgIcon::Critical, QStringLiteral("打印失败：打印机“%1”不接受新的打印任务%2，没有打印任何内容。")
                             .arg(target.printer, inBrackets(state.message)));
        return false;
    }
    QueueJob job;
    job.printer = target.printer;
    job.title = jobName;
    // A copy count below 1 still prints one copy.
    job.copies = qMax(1, target.copies);
    job.collate = target.collate;
    job.pdf = PdfDocument(pages);
    if (job.pdf.isEmpty()) {
        ShowPrintMessage(parent, MsgIcon::Critical, QStringLiteral("打印失败：无法生成打印内容。"));
        return false;
    }
    // Only the first page sets the sheet and orientation for the whole job.
    const PreparedPage& first = pages.pages.first();
    job.landscape = first.landscape;
    // The sheet is given upright plus the landscape option: a landscape page with paper 297 × 210
    // is sent as a 210 × 297 sheet.
    job.firstSheet = first.landscape ? first.paper.transposed() : first.paper;
    QString error;
    if (SubmitJob(job, &error) <= 0) {
        ShowPrintMessage(parent, MsgIcon::Critical, QStringLiteral("打印失败：打印机“%1”没有接收打印任务：%2。没有打印任何内容。").arg(target.printer, error));
        return false;
    }
    // A stopped queue has kept the job, so this is only a warning and the result stays true.
    if (state.stopped)
        ShowPrintMessage(parent, MsgIcon::Warning, QStringLiteral("打印机“%1”已停止%2。打印任务已在打印队列中等待，打印机恢复后才会打印。")
                            .arg(target.printer, inBrackets(state.message)));
    return true;
}

bool PrinterReportServices::print(const PreparedReport& pages, const QString& jobName, QWidget* parent)
{
    if (pages.pages.isEmpty())
        return false;
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    // A print folder that is set always wins; otherwise the folder is the fallback when there is
    // no default printer.
    if (!PrintFolder().isEmpty() || printer.isNull())
        return PrintToFolder(pages, parent);
    PrintChoice target;
    target.printer = printer.printerName();
    return PrintToQueue(pages, jobName, target, parent);
}

ReportServices::Outcome PrinterReportServices::printChosen(const PreparedReport& pages, const QString& jobName,
                                                           QWidget* parent)
{
    if (pages.pages.isEmpty())
        return Outcome::Failed;
    const auto sentIf = [](bool ok) { return ok ? Outcome::Sent : Outcome::Failed; };
    // Here any installed printer is enough to show the dialog, even if none is the default.
    if (!PrintFolder().isEmpty() || QPrinterInfo::availablePrinterNames().isEmpty())
        return sentIf(PrintToFolder(pages, parent));
    PrintChoice choice;
    choice.printer = QPrinterInfo::defaultPrinterName();
    // Cancelling is its own outcome, not a failure, and nothing is shown.
    if (!choosePrinter(&choice, parent))
        return Outcome::Cancelled;
    // A PDF file chosen in the dialog skips the queue; copies and collation are not applied to it.
    if (!choice.file.isEmpty()) {
        QString error;
        if (ExportPdf(pages, choice.file, &error))
            return Outcome::Sent;
        ShowPrintMessage(parent, MsgIcon::Critical, QStringLiteral("打印失败：%1").arg(error));
        return Outcome::Failed;
    }
    return sentIf(PrintToQueue(pages, jobName, choice, parent));
}

bool PrinterReportServices::choosePrinter(PrintChoice* choice, QWidget* parent)
{
    QPrinter printer(QPrinterInfo::printerInfo(choice->printer), QPrinter::HighResolution);
    printer.setCopyCount(choice->copies);
    printer.setCollateCopies(choice->collate);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    dialog.setWindowTitle(QStringLiteral("打印"));
    // The pages are laid out already; only the printer and the copies are chosen here.
    dialog.setOptions(QAbstractPrintDialog::PrintCollateCopies);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Any output format other than PDF means a real printer, so file is cleared and the job goes
    // to the queue.
    choice->file = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    choice->printer = printer.printerName();
    choice->copies = printer.copyCount();
    choice->collate = printer.collateCopies();
    return true;
}

bool PrinterReportServices::preview(const PreparedReport& pages, const QString& title, QWidget* parent)
{
    ReportPreviewDialog dlg(pages, parent);
    if (!title.isEmpty())
        dlg.setWindowTitle(title);
    dlg.exec();
    return !dlg.printRefused();
}

bool PrinterReportServices::design(const QString& file, QWidget* parent)
{
    ReportDesignerDialog dlg(parent);
    QString error;
    if (!dlg.openFile(file, &error)) {
        MsgWarn(parent, error);
        return false;
    }
    dlg.exec();
    // True only when the designer saved; a failed open warns and returns false without showing the
    // designer.
    return dlg.saved();
}

}  // namespace rpt
