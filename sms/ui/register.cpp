#include "sms/ui/register.h"

#include "core/ui/handovers.h"

// The sender is not part of this build yet: starting and stopping it do nothing.
void RegisterSmsWindows()
{
    Handovers& h = Handover();
    h.startSmsSender = [] {};
    h.stopSmsSender = [] {};
}
