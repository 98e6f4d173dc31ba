#pragma once
// Registers this folder's windows with the main window (core/windowregistry.h).
void RegisterReportWindows();
