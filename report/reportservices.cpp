#include "report/reportservices.h"

#include "core/globals.h"
#include "core/safefile.h"
#include "core/services.h"

#include <QDir>
#include <QFileInfo>

namespace rpt {

namespace {
ReportServices g_base;
ReportServices* g_default = &g_base;
ReportServices* g_current = nullptr;
QString g_folder;

QString nextJobFile(const QString& folder)
{
    QDir dir(folder);
    for (int n = 1;; ++n) {
        const QString name = dir.filePath(QStringLiteral("job-%1.pdf").arg(n, 4, 10, QLatin1Char('0')));
        if (!QFileInfo::exists(name))
            return name;
    }
}
}  // namespace

ReportServices& ReportUi() { return g_current ? *g_current : *g_default; }
void SetDefaultReportServices(ReportServices* services) { g_default = services ? services : &g_base; }
void SetReportServices(ReportServices* services) { g_current = services; }
void SetPrintFolder(const QString& folder) { g_folder = folder; }
QString PrintFolder() { return g_folder; }

bool ReportServices::print(const PreparedReport& pages, const QString& jobName, QWidget* parent)
{
    Q_UNUSED(jobName);
    return PrintToFolder(pages, parent);
}

bool PrintToFolder(const PreparedReport& pages, QWidget* parent)
{
    if (pages.pages.isEmpty())
        return false;
    QString folder = g_folder;
    const bool fallback = folder.isEmpty();
    if (fallback)
        folder = (AppPath.isEmpty() ? QDir::tempPath() : AppPath) + QStringLiteral("/PrintOut");
    // A PrintOut/ that is a link leading out of the program folder is not
    // looked into for a free name, nor written in (core/safefile.h).
    if (const QString first = QDir(folder).filePath(QStringLiteral("job-0001.pdf")); InFolderLeadingOut(first)) {
        MsgError(parent, QStringLiteral("打印失败：%1").arg(LinkLeavesFolderMessage(first)));
        return false;
    }
    if (!QDir().mkpath(folder)) {
        MsgError(parent, QStringLiteral("打印失败：无法创建文件夹“%1”。").arg(folder));
        return false;
    }
    const QString file = nextJobFile(folder);
    QString error;
    if (!ExportPdf(pages, file, &error)) {
        MsgError(parent, QStringLiteral("打印失败：%1").arg(error));
        return false;
    }
    if (fallback)
        MsgInfo(parent, QStringLiteral("没有找到默认打印机，打印内容已保存为文件：\n%1").arg(QDir::toNativeSeparators(file)));
    return true;
}

ReportServices::Outcome ReportServices::printChosen(const PreparedReport& pages, const QString& jobName, QWidget* parent)
{
    return print(pages, jobName, parent) ? Outcome::Sent : Outcome::Failed;
}

bool ReportServices::preview(const PreparedReport&, const QString&, QWidget*) { return true; }

bool ReportServices::design(const QString&, QWidget*) { return false; }

}  // namespace rpt
