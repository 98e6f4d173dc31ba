/*
 * Installs itself as the UiServices on construction and uninstalls on destruction. Every dialog
 * call is recorded in a public list and answered from the front of its queue, or with a fixed
 * default when that queue is empty.
 */
#include "tests/support/testservices.h"

TestServices::TestServices() { SetUiServices(this); }
TestServices::~TestServices() { SetUiServices(nullptr); }

int TestServices::message(QWidget*, MsgIcon icon, const QString& caption, const QString& text, int buttons, int)
{
    messages.append({icon, caption, text, buttons});
    // A queued answer wins even if the box did not offer that button.
    if (!answers.isEmpty())
        return answers.takeFirst();
    // By default a Yes|No box answers Yes, and an OK|Cancel box answers OK.
    if (buttons & MsgYes) return MsgYes;
    return MsgOk;
}

bool TestServices::inputText(QWidget*, const QString&, const QString&, QString* value)
{
    if (inputAnswers.isEmpty())
        return false;
    if (value)
        *value = inputAnswers.takeFirst();
    return true;
}

QString TestServices::openFileName(QWidget*, const QString&, const QString& dir, const QString&)
{
    // All three kinds of file dialog share fileAnswers, so answers must be queued in the order the
    // dialogs open.
    fileDialogPaths.append(dir);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString TestServices::saveFileName(QWidget*, const QString&, const QString& dir, const QString&)
{
    fileDialogPaths.append(dir);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString TestServices::existingDirectory(QWidget*, const QString&, const QString& dir)
{
    fileDialogPaths.append(dir);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

bool TestServices::openExternal(const QString& fileOrUrl)
{
    // Recorded even when canOpen is false.
    opened.append(fileOrUrl);
    return canOpen;
}
