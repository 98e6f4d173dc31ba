/*
 * Keeps the single Handovers object and the wrappers that call its members only when they are set.
 */
#include "core/ui/handovers.h"

#include <QWidget>

Handovers& Handover()
{
    // Built on first use, and the same object for the whole run.
    static Handovers h;
    return h;
}

void ShowTabOnce(const QString& caption, const std::function<QWidget*()>& make)
{
    Handovers& h = Handover();
    // An open tab with that caption wins, and make() is not called then.
    if (h.activateChild && h.activateChild(caption))
        return;
    QWidget* w = make();
    if (h.addChild) {
        h.addChild(w);
    } else {
        // With no main window to take it, the widget is shown by itself and freed when closed.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }
}

void StartSmsSender()
{
    if (Handover().startSmsSender)
        Handover().startSmsSender();
}

void StopSmsSender()
{
    if (Handover().stopSmsSender)
        Handover().stopSmsSender();
}

void RunSmsBalanceQuery()
{
    if (Handover().runSmsBalanceQuery)
        Handover().runSmsBalanceQuery();
}

void ReloadSmsSettings(bool resume)
{
    if (Handover().reloadSmsSettings)
        Handover().reloadSmsSettings(resume);
}
