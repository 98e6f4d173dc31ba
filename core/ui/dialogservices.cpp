/*
 * Carries out the program's UiServices with Qt's own dialogs. Message boxes turn the program's
 * Msg* button flags into Qt's standard buttons and turn the clerk's answer back into one of those
 * flags. The input box writes to the caller's string only when OK is pressed. The three file
 * pickers share one helper that runs Qt's non-native file dialog with NameOnlyFileIconProvider.
 * That provider picks icons and type texts from the root and folder checks and from the file
 * name's extension.
 */
#include "core/ui/dialogservices.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMimeDatabase>
#include <QMessageBox>

namespace {
// Copies each of the four known Msg* bits to its Qt button and ignores any other bit, so
// MsgYes|MsgNo gives Yes|No.
QMessageBox::StandardButtons toQt(int b)
{
    QMessageBox::StandardButtons r;
    if (b & MsgOk) r |= QMessageBox::Ok;
    if (b & MsgCancel) r |= QMessageBox::Cancel;
    if (b & MsgYes) r |= QMessageBox::Yes;
    if (b & MsgNo) r |= QMessageBox::No;
    return r;
}

// Qt's own dialog (a desktop's native one may read the files it lists as
// well) with the provider above; the chosen paths, none when cancelled.
QStringList runFileDialog(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                          QFileDialog::FileMode mode, QFileDialog::AcceptMode accept)
{
    // Declared before the dialog so that it outlives it, because the dialog only points at the
    // provider for the whole exec.
    NameOnlyFileIconProvider icons;
    QFileDialog dialog(parent, caption, dir, filter);
    // The provider is set on Qt's own dialog, and this option makes sure that dialog is the one
    // shown.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    // In directory mode the list shows folders only, so the single chosen path is a folder.
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QStringList files;
    // Each selected URL becomes a local path, and a cancelled dialog returned an empty list above.
    for (const QUrl& url : dialog.selectedUrls())
        files << url.toLocalFile();
    return files;
}
}   // namespace

// Roots and folders get the standard Drive and Folder icons. Any other file gets the themed icon
// of the MIME type matched from its name, falling back first to the type's generic icon name and
// then to the plain File icon.
QIcon NameOnlyFileIconProvider::icon(const QFileInfo& info) const
{
    if (info.isRoot())
        return icon(Drive);
    if (info.isDir())
        return icon(Folder);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    // A default type (no extension matched) skips the theme lookup, so such a file shows the File
    // icon.
    const QIcon themed = type.isDefault() ? QIcon() : QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    return themed.isNull() ? icon(File) : themed;
}

// The texts are translated in Qt's QAbstractFileIconProvider context, so the translations Qt
// already has for these words apply.
QString NameOnlyFileIconProvider::type(const QFileInfo& info) const
{
    auto text = [](const char* source) { return QCoreApplication::translate("QAbstractFileIconProvider", source); };
    if (info.isRoot())
        return text("Drive");
    if (info.isDir())
        return text("Folder");
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    if (!type.isDefault())
        return type.comment().isEmpty() ? type.name() : type.comment();
    // For a file whose extension is unknown, such as "a.xyz", the text is "xyz File". A name with
    // no suffix gives "File".
    return info.suffix().isEmpty() ? text("File") : text("%1 File").arg(info.suffix());
}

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
    // defaultButton is expected to be a single flag, because its mapped value is cast to one Qt
    // button.
    if (defaultButton)
        box.setDefaultButton(QMessageBox::StandardButton(int(toQt(defaultButton))));
    const int r = box.exec();
    switch (r) {
    case QMessageBox::Ok: return MsgOk;
    case QMessageBox::Yes: return MsgYes;
    case QMessageBox::No: return MsgNo;
    // Esc, the close box and Cancel all land here. The answer is MsgCancel when Cancel was
    // offered, else MsgNo, else MsgOk. With MsgYes|MsgNo, Esc gives MsgNo.
    default: return (buttons & MsgCancel) ? MsgCancel : (buttons & MsgNo) ? MsgNo : MsgOk;
    }
}

bool DialogUiServices::inputText(QWidget* parent, const QString& caption, const QString& prompt, QString* value)
{
    bool ok = false;
    // A null value starts the box empty, and the value is overwritten only when ok is true.
    const QString r = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value ? *value : QString(), &ok);
    if (ok && value)
        *value = r;
    return ok;
}

QString DialogUiServices::openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    // value(0) turns a cancelled dialog's empty list into an empty string.
    return runFileDialog(parent, caption, dir, filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen).value(0);
}

QString DialogUiServices::saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return runFileDialog(parent, caption, dir, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave).value(0);
}

QString DialogUiServices::existingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    return runFileDialog(parent, caption, dir, QString(), QFileDialog::Directory, QFileDialog::AcceptOpen).value(0);
}
