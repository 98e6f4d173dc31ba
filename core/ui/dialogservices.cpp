#include "core/ui/dialogservices.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
QMessageBox::StandardButtons toQt(int b)
{
    QMessageBox::StandardButtons r;
    if (b & MsgOk) r |= QMessageBox::Ok;
    if (b & MsgCancel) r |= QMessageBox::Cancel;
    if (b & MsgYes) r |= QMessageBox::Yes;
    if (b & MsgNo) r |= QMessageBox::No;
    return r;
}
}   // namespace

int DialogUiServices::message(QWidget* parent, MsgIcon icon, const QString& caption, const QString& text,
                              int buttons, int defaultButton)
{
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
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

bool DialogUiServices::inputText(QWidget* parent, const QString& caption, const QString& prompt, QString* value)
{
    bool ok = false;
    const QString r = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value ? *value : QString(), &ok);
    if (ok && value)
        *value = r;
    return ok;
}

QString DialogUiServices::openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString DialogUiServices::saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString DialogUiServices::existingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}
