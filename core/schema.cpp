#include "core/schema.h"

#include "core/database.h"

bool CreateDeliveredDatabase(const QString&, QString* error)
{
    if (error)
        *error = QStringLiteral("not built yet");
    return false;
}

void RunUpgradeSteps(Database&) {}
