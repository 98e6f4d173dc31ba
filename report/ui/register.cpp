#include "report/ui/register.h"

#include "report/reportengine.h"
#include "report/ui/printerservices.h"

// The report layer has no menu windows of its own: its preview and designer
// are reached through the report seam, whose default this installs. It also
// maps the templates' Windows font names.
void RegisterReportWindows()
{
    static rpt::PrinterReportServices services;
    rpt::SetDefaultReportServices(&services);
    rpt::SetupReportFonts();
}
