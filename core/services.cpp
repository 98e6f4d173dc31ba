#include "core/services.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace {
UiServices g_default;
UiServices* g_current = nullptr;

QMessageBox::StandardButtons toQt(int b)
{
    QMessageBox::StandardButtons r;
    if (b & MsgOk) r |= QMessageBox::Ok;
    if (b & MsgCancel) r |= QMessageBox::Cancel;
    if (b & MsgYes) r |= QMessageBox::Yes;
    if (b & MsgNo) r |= QMessageBox::No;
    return r;
}
}

int UiServices::message(QWidget* parent, MsgIcon icon, const QString& caption, const QString& text, int buttons,
                        int defaultButton)
{
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    }
    box.setStandardButtons(toQt(buttons));
    if (defaultButton)
        box.setDefaultButton(QMessageBox::StandardButton(int(toQt(defaultButton))));
    const int r = box.exec();
    switch (r) {
    case QMessageBox::Ok: return MsgOk;
    case QMessageBox::Yes: return MsgYes;
    case QMessageBox::No: return MsgNo;
    default: return (buttons & MsgCancel) ? MsgCancel : (buttons & MsgNo) ? MsgNo : MsgOk;
    }
}

bool UiServices::inputText(QWidget* parent, const QString& caption, const QString& prompt, QString* value)
{
    bool ok = false;
    const QString r = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value ? *value : QString(), &ok);
    if (ok && value)
        *value = r;
    return ok;
}

QString UiServices::openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString UiServices::saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString UiServices::existingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

bool UiServices::openExternal(const QString& fileOrUrl)
{
    const QUrl url = QFileInfo::exists(fileOrUrl) ? QUrl::fromLocalFile(fileOrUrl) : QUrl(fileOrUrl);
    return QDesktopServices::openUrl(url);
}

UiServices& Ui() { return g_current ? *g_current : g_default; }

void SetUiServices(UiServices* services) { g_current = services; }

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
    return Ui().message(parent, MsgIcon::Information, QStringLiteral("提示"), text, MsgOk | MsgCancel, MsgOk) == MsgOk;
}
