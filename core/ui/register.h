#pragma once
// Installs the shared screens of core/ui: the real message and file dialogs as
// the default UiServices, and the failed-records hand-over
// (core/ui/handovers.h). Called first at start-up.
void RegisterCoreWindows();
