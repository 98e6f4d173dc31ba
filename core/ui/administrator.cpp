#include "core/ui/administrator.h"

#include "core/operator.h"
#include "core/services.h"

bool RequireAdministrator(QWidget* parent, RefusalWording wording)
{
    if (CurrentOperator().isAdministrator())
        return true;
    MsgInfo(parent, wording == RefusalWording::CompanyInfo ? CompanyInfoRefusalText() : AdministratorRefusalText());
    return false;
}
