#include "core/services.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {
UiServices g_base;
UiServices* g_default = &g_base;
UiServices* g_current = nullptr;
}

// Without windows a message box cannot be answered: it is written to the
// debug output and answered as if closed (Cancel, else No, else OK).
int UiServices::message(QWidget*, MsgIcon, const QString& caption, const QString& text, int buttons, int)
{
    qWarning().noquote() << caption << text;
    return (buttons & MsgCancel) ? MsgCancel : (buttons & MsgNo) ? MsgNo : MsgOk;
}

bool UiServices::inputText(QWidget*, const QString&, const QString&, QString*) { return false; }

QString UiServices::openFileName(QWidget*, const QString&, const QString&, const QString&) { return {}; }

QString UiServices::saveFileName(QWidget*, const QString&, const QString&, const QString&) { return {}; }

QString UiServices::existingDirectory(QWidget*, const QString&, const QString&) { return {}; }

// On a Linux desktop the address goes to xdg-open, as Qt would send it, but
// its answer is read: xdg-open ends with a non-zero status when no program
// takes the file ("no method available"), where Qt would already have
// answered true. An opener still running after a few seconds holds the
// program it started in the foreground: that counts as opened.
bool UiServices::openExternal(const QString& fileOrUrl)
{
    const QUrl url = QFileInfo::exists(fileOrUrl) ? QUrl::fromLocalFile(fileOrUrl) : QUrl(fileOrUrl);
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start();
    if (!process->waitForStarted(5000))
        return false;
    QEventLoop wait;
    bool finished = false, opened = false;
    QObject::connect(process, &QProcess::finished, &wait, [&](int code, QProcess::ExitStatus status) {
        finished = true;
        opened = status == QProcess::NormalExit && code == 0;
        wait.quit();
    });
    QTimer::singleShot(openerWaitMs, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    return finished ? opened : true;
}

UiServices& Ui() { return g_current ? *g_current : *g_default; }

void SetUiServices(UiServices* services) { g_current = services; }

void SetDefaultUiServices(UiServices* services) { g_default = services ? services : &g_base; }
void MsgInfo(QWidget* parent, const QString& text)
{
    Ui().message(parent, MsgIcon::Information, QStringLiteral("提示"), text, MsgOk, MsgOk);
}

void MsgWarn(QWidget* parent, const QString& text)
{
    Ui().message(parent, MsgIcon::Warning, QStringLiteral("提示"), text, MsgOk, MsgOk);
}

void MsgError(QWidget* parent, const QString& text)
{
    Ui().message(parent, MsgIcon::Critical, QStringLiteral("错误"), text, MsgOk, MsgOk);
}

bool MsgAsk(QWidget* parent, const QString& text)
{
    return Ui().message(parent, MsgIcon::Question, QStringLiteral("询问"), text, MsgYes | MsgNo, MsgYes) == MsgYes;
}

int MsgAskYesNoCancel(QWidget* parent, const QString& text)
{
    return Ui().message(parent, MsgIcon::Question, QStringLiteral("询问"), text, MsgYes | MsgNo | MsgCancel, MsgYes);
}

bool MsgConfirm(QWidget* parent, const QString& text)
{
    return Ui().message(parent, MsgIcon::None, QStringLiteral("提示"), text, MsgOk | MsgCancel, MsgOk) == MsgOk;
}
