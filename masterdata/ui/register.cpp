#include "masterdata/ui/register.h"

#include "core/ui/handovers.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "masterdata/ui/categorytreewindow.h"
#include "masterdata/ui/feeitemlistwindow.h"
#include "masterdata/ui/operatorlogwindow.h"
#include "masterdata/ui/simplemasterlistwindow.h"

namespace {
template <class W>
void openModal(QWidget* mainWindow)
{
    W w(mainWindow);
    w.exec();
}
}   // namespace

void RegisterMasterdataWindows()
{
    RegisterWindow(WindowId::UnitList, &openModal<UnitListWindow>);
    RegisterWindow(WindowId::ReceiptRemarkList, &openModal<ReceiptRemarkListWindow>);
    RegisterWindow(WindowId::StudentClassList, &openModal<StudentClassListWindow>);
    RegisterWindow(WindowId::PaymentMethodList, &openModal<PaymentMethodListWindow>);
    RegisterWindow(WindowId::CategoryTree, [](QWidget* mainWindow) {
        CategoryTreeWindow w(mainWindow);
        w.SelectMode = 0;
        w.KeyField = QStringLiteral("goodstypeid");
        w.TableName = QStringLiteral("aa_goodstype");
        w.setWindowTitle(QStringLiteral("项目分类"));
        w.exec();
    });
    RegisterWindow(WindowId::FeeItemList, [](QWidget*) {
        Handovers& h = Handover();
        if (h.activateChild && h.activateChild(QStringLiteral("项目目录")))
            return;
        auto* w = new FeeItemListWindow;
        if (h.addChild) {
            h.addChild(w);   // a tab of the main window: its sub-window frees it when closed
        } else {
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->show();
        }
    });
    // The operation log of one receipt.
    Handover().showReceiptOpLog = [](QWidget* parent, int saleId) { ShowOperatorLog(saleId, 1, parent); };
}
