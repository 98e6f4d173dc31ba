#pragma once
// Small widget helpers shared by the report windows.
#include <QString>

class QToolButton;
class QWidget;

namespace rpt {

// An auto-raised tool-bar button named `name` that shows its text only.
QToolButton* TextToolButton(QWidget* parent, const char* name, const QString& text);

}  // namespace rpt
