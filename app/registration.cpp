/*
 * Calls each ui library's registration function in turn: core first, then system, report, master
 * data, SMS, receipts and import.
 */
#include "app/registration.h"

#include "core/ui/register.h"
#include "import/ui/register.h"
#include "masterdata/ui/register.h"
#include "receipts/ui/register.h"
#include "report/ui/register.h"
#include "sms/ui/register.h"
#include "system/ui/register.h"

void RegisterAllWindows()
{
    RegisterCoreWindows();
    RegisterSystemWindows();
    RegisterReportWindows();
    RegisterMasterdataWindows();
    RegisterSmsWindows();
    RegisterReceiptsWindows();
    RegisterImportWindows();
}
