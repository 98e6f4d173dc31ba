#include "report/ui/printerservices.h"

#include "core/services.h"
#include "report/ui/reportdesigner.h"
#include "report/ui/reportpreview.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace rpt {

bool PrinterReportServices::print(const PreparedReport& pages, const QString& jobName, QWidget* parent)
{
    if (pages.pages.isEmpty())
        return false;
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (!PrintFolder().isEmpty() || printer.isNull())
        return PrintToFolder(pages, parent);
    QPrinter dev(printer, QPrinter::HighResolution);
    dev.setDocName(jobName);
    dev.setFullPage(true);
    if (RenderToDevice(pages, dev))
        return true;
    MsgError(parent, QStringLiteral("打印失败：无法使用打印机“%1”。").arg(printer.printerName()));
    return false;
}

void PrinterReportServices::preview(const PreparedReport& pages, const QString& title, QWidget* parent)
{
    ReportPreviewDialog dlg(pages, parent);
    if (!title.isEmpty())
        dlg.setWindowTitle(title);
    dlg.exec();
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
    return dlg.saved();
}

}  // namespace rpt
