#pragma once
// The set-up the list windows share: the window's name, caption and size, its
// list, the status bar under it and the pop-up menu's 刷新.
#include "core/ui/reportlist.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class QStatusBar;
class QVBoxLayout;
class QWidget;

// Names the window, sets its caption and minimum size, sizes it to the main
// window's client area (the minimum when that is smaller) and gives it a
// vertical layout without margins or spacing.
QVBoxLayout* SetUpListWindow(QWidget* window, const char* objectName, const QString& title, int minWidth,
                             int minHeight);
// The list of a window: ListView1 with the hint "单击右键操作".
ReportList* NewListView(QWidget* parent, ReportList::Options options);
// StatusBar1, without size grip, with the list's panels (总记录, 当前行 and,
// with check boxes, 已勾选; panels -1: as many as the list has).
QStatusBar* NewListStatusBar(QWidget* owner, ReportList* list, int panels = -1);
// Lays a side page (a tree) left of the list without spacing, the list taking
// the width, and StatusBar1 (NewListStatusBar) under both; returns the bar.
QStatusBar* AddSideAndList(QWidget* owner, QVBoxLayout* layout, QWidget* side, ReportList* list, int panels = -1);
// The pop-up menu's 刷新 with F5, which works anywhere in the window.
QAction* AddRefreshAction(QWidget* owner, QMenu* menu, const char* name);
// The list's pop-up menu, named menuName: 刷新 (refreshName, F5 anywhere in the
// window) and, when checkNames are given, the list's 全选, 全清, 反选 under those
// names (stored through checks when given); a right click on the list pops it
// up. The window adds its own commands after these.
QMenu* NewListPopup(QWidget* owner, ReportList* list, const char* menuName, const char* refreshName, QAction** refresh,
                    const QStringList& checkNames = {}, const QList<QAction**>& checks = {});
// Escape anywhere in the window runs the action (closing the window).
void OnEscape(QWidget* window, std::function<void()> action);
