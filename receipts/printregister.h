#pragma once
// Registers the print windows of this folder (style list, blank receipts).
void RegisterPrintWindows();
