#include "import/ui/register.h"

#include "core/ui/handovers.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "import/ui/importwizard.h"

void RegisterImportWindows()
{
    // 系统 > 数据导入: the master-data wizard, starting with fee items.
    RegisterWindow(WindowId::ImportWizard, [](QWidget* mainWindow) {
        MasterDataImportWizard w(ImportKind::FeeItems, mainWindow);
        w.exec();
    });
    // The receipt wizard on receipts as line rows or with item columns (the
    // entry page's two import buttons), or the master-data wizard on fee
    // items or students.
    Handover().openImportWizard = [](QWidget* parent, ImportKind kind) {
        switch (kind) {
        case ImportKind::ReceiptsLineRows:
        case ImportKind::ReceiptsItemColumns: {
            ReceiptImportWizard w(kind, parent);
            w.exec();
            break;
        }
        case ImportKind::FeeItems:
        case ImportKind::Students: {
            MasterDataImportWizard w(kind, parent);
            w.exec();
            break;
        }
        }
    };
}
