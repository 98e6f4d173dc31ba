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
    // Kinds 0 and 1: the receipt wizard in layout 1 or 2 (the entry page's two
    // import buttons); 2 and 3: the master-data wizard on fee items or students.
    Handover().openImportWizard = [](QWidget* parent, int kind) {
        if (kind == 0 || kind == 1) {
            ReceiptImportWizard w(kind, parent);
            w.exec();
        } else {
            MasterDataImportWizard w(kind == 3 ? 1 : 0, parent);
            w.exec();
        }
    };
}
