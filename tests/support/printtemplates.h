#pragma once
// The shipped print templates for tests that print or edit print styles.
#include <QString>

// Copies resources/Print and resources/Print_bak into the program folder.
void CopyPrintTemplates(const QString& programDir);
