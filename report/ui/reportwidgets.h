#pragma once
// Small widget helpers shared by the report windows.
#include <QSize>
#include <QString>

class QToolButton;
class QWidget;

namespace rpt {

// An auto-raised tool-bar button named `name` that shows its text only.
QToolButton* TextToolButton(QWidget* parent, const char* name, const QString& text);

// Sizes a window to `wanted`, or smaller where the available area of its screen
// (the parent's, else the primary one) is smaller, and places it inside that area,
// so that its buttons, scroll bars and window frame stay on the screen.
void FitToScreen(QWidget* window, const QSize& wanted);

}  // namespace rpt
