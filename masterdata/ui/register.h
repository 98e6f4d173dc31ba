#pragma once
// Registers this folder's menu windows (core/ui/windowregistry.h) and its
// hand-overs (core/ui/handovers.h).
void RegisterMasterdataWindows();
