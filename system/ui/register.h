#pragma once
// Registers the system tools: their windows and commands by window id
// (system/ui/systemcommands.h) and the hand-overs the main window calls.
// Called right after RegisterCoreWindows.
void RegisterSystemWindows();

// Only the hand-overs (the daily copy of the exit sequence), for tests of the
// main window that register windows of their own.
void InstallSystemHandovers();
