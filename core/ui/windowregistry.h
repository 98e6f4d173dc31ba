#pragma once
// How the main window opens the menu windows of other libraries without
// linking to them. Each ui library registers an opener per window id
// (RegisterWindow(WindowId::FeeItemList, ...), ids in core/ui/windowids.h)
// from its register function; the main window enables a menu command only
// when its window is registered. Calls that carry arguments or results go
// through the typed hand-overs instead (core/ui/handovers.h).
#include <QString>
#include <functional>

class QWidget;

using WindowOpener = std::function<void(QWidget* mainWindow)>;
void RegisterWindow(const QString& windowId, WindowOpener opener);
bool HasWindow(const QString& windowId);
bool OpenWindow(const QString& windowId, QWidget* mainWindow);   // false when not registered
