/*
 * Defines RegisterImportWindows, whose body is empty, so it registers nothing.
 */
#include "import/register.h"

#include "core/windowregistry.h"

void RegisterImportWindows() {}
