#pragma once
// Installs the program's report seam (printer, preview, designer) and the
// templates' font names.
void RegisterReportWindows();
