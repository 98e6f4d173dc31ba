#pragma once
// A UiServices that records every message box and answers from a queue, for
// offscreen tests. Installed on construction, removed on destruction.
#include "core/services.h"

#include <QList>
#include <QString>
#include <QStringList>

struct RecordedMessage {
    MsgIcon icon;
    QString caption;
    QString text;
    int buttons;
};

class TestServices : public UiServices {
public:
    TestServices();
    ~TestServices() override;

    QList<RecordedMessage> messages;
    QList<int> answers;                 // answers to message boxes, in order; default: Yes/OK
    QStringList inputAnswers;           // answers to input boxes; empty answer list = cancelled
    QStringList fileAnswers;            // answers to file dialogs; empty list = cancelled
    QStringList fileDialogPaths;        // the folder or suggested file each file dialog was opened on
    QStringList opened;                 // files and addresses passed to openExternal
    bool canOpen = true;                // what openExternal answers (false: no program for the file)

    QString lastText() const { return messages.isEmpty() ? QString() : messages.last().text; }
    void clear() { messages.clear(); opened.clear(); }

    int message(QWidget*, MsgIcon icon, const QString& caption, const QString& text, int buttons, int defaultButton) override;
    bool inputText(QWidget*, const QString&, const QString&, QString* value) override;
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override;
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override;
    QString existingDirectory(QWidget*, const QString&, const QString&) override;
    bool openExternal(const QString& fileOrUrl) override;
};
