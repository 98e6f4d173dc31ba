#include "receipts/register.h"

#include "core/windowregistry.h"

void RegisterReceiptsWindows() {}
