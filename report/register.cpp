#include "report/register.h"

#include "core/windowregistry.h"
#include "report/reportengine.h"

// The report layer has no menu windows of its own (its preview and designer are
// opened by the print routines); it maps the templates' Windows font names.
void RegisterReportWindows() { rpt::SetupReportFonts(); }
