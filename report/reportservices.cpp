/*
 * Sends print jobs to numbered PDF files in a folder, reports each outcome through
 * ShowPrintMessage, and lets callers swap the services object. ReportUi returns the installed
 * replacement when there is one, else the default, which falls back to g_base. Messages open a
 * message box unless a Collecting object is alive; collectors nest by saving the one before them.
 * Job file numbering resumes per folder from the number last handed out.
 */
#include "report/reportservices.h"

#include "core/globals.h"
#include "core/safefile.h"
#include "core/services.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace rpt {

namespace {
ReportServices g_base;
ReportServices* g_default = &g_base;
ReportServices* g_current = nullptr;
QString g_folder;
PrintMessages* g_collecting = nullptr;

// The number of the job file last named in each print folder: a session
// printing thousands of receipts looks for a free name from there on, not
// from the first file again (from the first when that file is gone).
QHash<QString, int> g_lastJob;

// The number is zero-padded to four digits: n = 7 gives job-0007.pdf.
QString jobFile(const QDir& dir, int n) { return dir.filePath(QStringLiteral("job-%1.pdf").arg(n, 4, 10, QLatin1Char('0'))); }

QString nextJobFile(const QString& folder)
{
    const QDir dir(folder);
    // Keyed by absolute path, so relative and absolute spellings of one folder share a counter.
    int& last = g_lastJob[dir.absolutePath()];
    // When the last named file is gone, the search restarts from job-0001. For example, with last
    // = 5 and job-0005.pdf deleted, earlier freed numbers are reused.
    if (last > 0 && !QFileInfo::exists(jobFile(dir, last)))
        last = 0;
    // The search has no upper bound and returns the first name that does not exist yet.
    for (int n = last + 1;; ++n) {
        const QString name = jobFile(dir, n);
        if (!QFileInfo::exists(name)) {
            last = n;
            return name;
        }
    }
}
}  // namespace

ReportServices& ReportUi() { return g_current ? *g_current : *g_default; }
void SetDefaultReportServices(ReportServices* services) { g_default = services ? services : &g_base; }
void SetReportServices(ReportServices* services) { g_current = services; }
void SetPrintFolder(const QString& folder) { g_folder = folder; }
QString PrintFolder() { return g_folder; }

void PrintMessages::add(MsgIcon icon, const QString& text)
{
    // A repeated text is dropped even when its icon differs, so the first icon stays.
    for (const Message& m : messages)
        if (m.text == text)
            return;
    messages.append({icon, text});
}

// The destructor restores the saved collector, so nested collectors must end in reverse order.
PrintMessages::Collecting::Collecting(PrintMessages* into) : m_previous(g_collecting) { g_collecting = into; }
PrintMessages::Collecting::~Collecting() { g_collecting = m_previous; }

void ShowPrintMessage(QWidget* parent, MsgIcon icon, const QString& text)
{
    if (g_collecting) {
        g_collecting->add(icon, text);
        return;
    }
    switch (icon) {
    case MsgIcon::Critical: MsgError(parent, text); break;
    case MsgIcon::Warning: MsgWarn(parent, text); break;
    default: MsgInfo(parent, text); break;
    }
}

bool ReportServices::print(const PreparedReport& pages, const QString& jobName, QWidget* parent)
{
    Q_UNUSED(jobName);
    return PrintToFolder(pages, parent);
}

bool PrintToFolder(const PreparedReport& pages, QWidget* parent)
{
    // An empty prepared report fails without telling the operator.
    if (pages.pages.isEmpty())
        return false;
    QString folder = g_folder;
    const bool fallback = folder.isEmpty();
    if (fallback)
        folder = (AppPath.isEmpty() ? QDir::tempPath() : AppPath) + QStringLiteral("/PrintOut");
    // A PrintOut/ that is a link leading out of the program folder is not
    // looked into for a free name, nor written in (core/safefile.h).
    if (const QString first = QDir(folder).filePath(QStringLiteral("job-0001.pdf")); InFolderLeadingOut(first)) {
        ShowPrintMessage(parent, MsgIcon::Critical, QStringLiteral("打印失败：%1").arg(LinkLeavesFolderMessage(first)));
        return false;
    }
    if (!QDir().mkpath(folder)) {
        ShowPrintMessage(parent, MsgIcon::Critical, QStringLiteral("打印失败：无法创建文件夹“%1”。").arg(folder));
        return false;
    }
    const QString file = nextJobFile(folder);
    QString error;
    if (!ExportPdf(pages, file, &error)) {
        ShowPrintMessage(parent, MsgIcon::Critical, QStringLiteral("打印失败：%1").arg(error));
        return false;
    }
    if (fallback)
        ShowPrintMessage(parent, MsgIcon::Information, QStringLiteral("没有找到默认打印机，打印内容已保存为文件：\n%1").arg(QDir::toNativeSeparators(file)));
    return true;
}

ReportServices::Outcome ReportServices::printChosen(const PreparedReport& pages, const QString& jobName, QWidget* parent)
{
    // This base never returns Cancelled.
    return print(pages, jobName, parent) ? Outcome::Sent : Outcome::Failed;
}

bool ReportServices::preview(const PreparedReport&, const QString&, QWidget*) { return true; }

bool ReportServices::design(const QString&, QWidget*) { return false; }

}  // namespace rpt
