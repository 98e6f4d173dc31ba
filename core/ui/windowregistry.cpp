/*
 * Keeps one process-wide map from window id to opener: RegisterWindow adds an opener or replaces
 * one under the same id, HasWindow checks for it, and OpenWindow calls it with the main window.
 */
#include "core/ui/windowregistry.h"

#include <QHash>

namespace {
QHash<QString, WindowOpener>& registry()
{
    static QHash<QString, WindowOpener> r;
    return r;
}
}

void RegisterWindow(const QString& windowId, WindowOpener opener) { registry().insert(windowId, std::move(opener)); }

bool HasWindow(const QString& windowId) { return registry().contains(windowId); }

bool OpenWindow(const QString& windowId, QWidget* mainWindow)
{
    auto it = registry().constFind(windowId);
    if (it == registry().constEnd())
        return false;
    it.value()(mainWindow);
    return true;
}
