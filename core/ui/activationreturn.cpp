#include "core/ui/activationreturn.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {
// Watches every dialog, and every window with an owner (a list window shown
// beside the main window), being hidden. Right after, unless another window
// has become active meanwhile, it activates the dialog still open under it,
// or else the window of its owner.
class ActivationReturner : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            const Qt::WindowType type = w->windowType();
            const bool ownedWindow = type == Qt::Window && w->parentWidget();
            if (w->isWindow() && (type == Qt::Dialog || type == Qt::Sheet || ownedWindow)) {
                QPointer<QWidget> owner = w->parentWidget() ? w->parentWidget()->window() : nullptr;
                QMetaObject::invokeMethod(this, [owner] { activateAfterDialog(owner); }, Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void activateAfterDialog(QWidget* owner)
    {
        QWidget* active = QApplication::activeWindow();
        if (active && active->isVisible())
            return;
        QWidget* target = QApplication::activeModalWidget();
        if (!target)
            target = owner;
        if (target && target->isVisible())
            target->activateWindow();
    }
};
}   // namespace

void ReturnActivationAfterDialogs()
{
    static QPointer<ActivationReturner> installed;
    if (installed || !qApp)
        return;
    installed = new ActivationReturner(qApp);
    qApp->installEventFilter(installed);
}
