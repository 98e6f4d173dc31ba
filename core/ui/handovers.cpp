#include "core/ui/handovers.h"

Handovers& Handover()
{
    static Handovers h;
    return h;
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
