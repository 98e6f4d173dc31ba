#pragma once
// The UiServices the program uses (core/services.h): real Qt message boxes,
// input boxes and file dialogs. RegisterCoreWindows installs it as the default.
#include "core/services.h"

class DialogUiServices : public UiServices {
public:
    int message(QWidget* parent, MsgIcon icon, const QString& caption, const QString& text, int buttons,
                int defaultButton) override;
    bool inputText(QWidget* parent, const QString& caption, const QString& prompt, QString* value) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override;
    QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir) override;
};
