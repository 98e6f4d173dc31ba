#pragma once
// How subsystem windows reach the main window without linking to it. Each
// subsystem library registers an opener per window class name
// (RegisterWindow("TForm_AA_Goods", ...)); the main window enables a menu
// command only when its window is registered. The main window fills
// MainHooks() when it is created; tests may fill it themselves.
#include <QString>
#include <functional>

class QWidget;

using WindowOpener = std::function<void(QWidget* mainWindow)>;
void RegisterWindow(const QString& className, WindowOpener opener);
bool HasWindow(const QString& className);
bool OpenWindow(const QString& className, QWidget* mainWindow);   // false when not registered

struct MainWindowHooks {
    QWidget* mainWindow = nullptr;
    // Activates the open MDI child with that caption; false when there is none.
    std::function<bool(const QString& caption)> activateChild;
    // Adds a widget as an MDI child (one tab, main client size, deleted on close) and shows it.
    std::function<void(QWidget* child)> addChild;
    // Makes the receipt-entry page start a receipt (mode 0: copy CopySaleId, 1: student ForwardCompanyId).
    std::function<void(int mode)> forwardBillToSale;
    // Re-reads the settings into the program-wide values (LoadAccountSettings).
    std::function<void()> reloadSettings;
};
MainWindowHooks& MainHooks();
