#pragma once
// The UiServices the program uses (core/services.h): real Qt message boxes,
// input boxes and file dialogs (Qt's own, listing files with the provider
// above). RegisterCoreWindows installs it as the default.
#include "core/services.h"

#include <QFileIconProvider>

// The icons and type texts of the file dialogs' lists, told by the file's name
// alone. Qt's own provider reads the first bytes of a file whose name does not
// tell its type; in the program folder those are the database's -wal and -shm
// files, and closing a file that this process also has open drops every lock
// the process holds on it (POSIX locks belong to the process, not to the
// descriptor). With SQLite's locks gone, another program opening the database
// (a backup tool, a viewer) takes the shared memory for unused and resets it
// under the running program, which then dies of SIGBUS.
class NameOnlyFileIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

class DialogUiServices : public UiServices {
public:
    int message(QWidget* parent, MsgIcon icon, const QString& caption, const QString& text, int buttons,
                int defaultButton) override;
    bool inputText(QWidget* parent, const QString& caption, const QString& prompt, QString* value) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override;
    QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir) override;
};
