/*
 * Installs the dialog services, restores activation after dialogs, and routes the failed-records
 * hand-over to ShowFailedRecords.
 */
#include "core/ui/register.h"

#include "core/ui/activationreturn.h"
#include "core/ui/dialogservices.h"
#include "core/ui/failedrecordswindow.h"
#include "core/ui/handovers.h"

void RegisterCoreWindows()
{
    static DialogUiServices dialogs;
    SetDefaultUiServices(&dialogs);
    ReturnActivationAfterDialogs();
    Handover().showFailedRecords = [](QWidget* parent, const QString& caption, const QString& text) {
        // The hand-over passes caption before text; ShowFailedRecords takes text before caption.
        ShowFailedRecords(parent, text, caption);
    };
}
