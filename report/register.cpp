#include "report/register.h"

#include "core/windowregistry.h"

void RegisterReportWindows() {}
