/*
 * Installs the exit-time daily copy hand-over and registers the system tool windows.
 * RegisterSystemWindows does both, installing the hand-over first.
 */
#include "system/ui/register.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/ui/handovers.h"
#include "system/dbcopy.h"
#include "system/ui/systemcommands.h"

void InstallSystemHandovers()
{
    Handover().dailyCopyOnExit = [] {
        if (AppDb && AppDb->isOpen())
            DailyCopy(*AppDb, AppPath, Clock::today());   // a failure stays silent
    };
}

void RegisterSystemWindows()
{
    InstallSystemHandovers();
    RegisterSystemToolWindows();
}
