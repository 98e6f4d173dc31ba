/*
 * Keeps one process-wide map from window class names to openers, filled by RegisterWindow and read
 * by HasWindow and OpenWindow, beside one shared MainWindowHooks.
 */
#include "core/windowregistry.h"

#include <QHash>

namespace {
QHash<QString, WindowOpener>& registry()
{
    static QHash<QString, WindowOpener> r;
    return r;
}
}

// A second registration under the same name replaces the earlier opener.
void RegisterWindow(const QString& className, WindowOpener opener) { registry().insert(className, std::move(opener)); }

bool HasWindow(const QString& className) { return registry().contains(className); }

bool OpenWindow(const QString& className, QWidget* mainWindow)
{
    auto it = registry().constFind(className);
    if (it == registry().constEnd())
        return false;
    it.value()(mainWindow);
    return true;
}

MainWindowHooks& MainHooks()
{
    static MainWindowHooks hooks;
    return hooks;
}
