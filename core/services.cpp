#include "core/services.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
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

bool UiServices::openExternal(const QString& fileOrUrl)
{
    const QUrl url = QFileInfo::exists(fileOrUrl) ? QUrl::fromLocalFile(fileOrUrl) : QUrl(fileOrUrl);
    return QDesktopServices::openUrl(url);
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
