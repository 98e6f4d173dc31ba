#include "masterdata/register.h"

#include "core/windowregistry.h"

void RegisterMasterdataWindows() {}
