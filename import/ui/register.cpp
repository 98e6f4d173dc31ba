#include "import/ui/register.h"

void RegisterImportWindows() {}
