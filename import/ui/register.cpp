#include "import/ui/register.h"

#include "core/ui/handovers.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "import/ui/importwizard.h"

void RegisterImportWindows()
{
    // 系统 > 数据导入: the master-data wizard, starting with fee items.
    RegisterWindow(WindowId::ImportWizard, [](QWidget* mainWindow) {
        MasterDataImportWizard w(0, mainWindow);
        w.exec();
    });
    // The receipt wizard in layout 1 or 2 (the entry page's two import
    // buttons), or the master-data wizard on fee items or students.
    Handover().openImportWizard = [](QWidget* parent, ImportWizardKind kind) {
        switch (kind) {
        case ImportWizardKind::ReceiptsLineRows:
        case ImportWizardKind::ReceiptsItemColumns: {
            ReceiptImportWizard w(kind == ImportWizardKind::ReceiptsItemColumns ? 1 : 0, parent);
            w.exec();
            break;
        }
        case ImportWizardKind::FeeItems:
        case ImportWizardKind::Students: {
            MasterDataImportWizard w(kind == ImportWizardKind::Students ? 1 : 0, parent);
            w.exec();
            break;
        }
        }
    };
}
