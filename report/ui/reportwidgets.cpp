/*
 * Holds two helpers for the report windows: one builds a named, auto-raised tool button that shows
 * only text, and the other sizes a window to fit the available area of its screen and centres it
 * there.
 */
#include "report/ui/reportwidgets.h"

#include <QGuiApplication>
#include <QScreen>
#include <QToolButton>
#include <QWidget>

namespace rpt {

QToolButton* TextToolButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    return b;
}

void FitToScreen(QWidget* window, const QSize& wanted)
{
    // The parent's screen is used, else the primary one; without any screen the window simply
    // takes the wanted size.
    QScreen* screen = window->parentWidget() ? window->parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(wanted);
        return;
    }
    const QRect area = screen->availableGeometry();
    // The frame is not known before the window is shown: leave room for borders and a title bar.
    const QSize frame = window->isWindow() ? QSize(16, 48) : QSize(0, 0);
    const QSize room = area.size() - frame;
    // With an available area of 1280x720 the room is 1264x672, so a wanted 1400x800 becomes
    // 1264x672; the minimum size hint can enlarge it again, but never beyond the room.
    window->resize(wanted.boundedTo(room).expandedTo(window->minimumSizeHint().boundedTo(room)));
    const QSize size = window->size() + frame;
    // Centres the framed size within the area; qMax keeps the top-left corner from going above or
    // left of the area when the window fills it.
    const QPoint topLeft(area.x() + qMax(0, (area.width() - size.width()) / 2),
                         area.y() + qMax(0, (area.height() - size.height()) / 2));
    window->move(topLeft);
}

}  // namespace rpt
