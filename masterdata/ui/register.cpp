#include "masterdata/ui/register.h"

#include "core/ui/handovers.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "masterdata/ui/categorytreewindow.h"
#include "masterdata/ui/feeitemlistwindow.h"
#include "masterdata/ui/operatorlogwindow.h"
#include "masterdata/ui/paymentreminderwindow.h"
#include "masterdata/ui/simplemasterlistwindow.h"
#include "masterdata/ui/stafflistwindow.h"
#include "masterdata/ui/studentlistwindow.h"
#include "masterdata/ui/studentpickerwindow.h"

namespace {
template <class W>
void openModal(QWidget* mainWindow)
{
    W w(mainWindow);
    w.exec();
}

// A tab of the main window, opened once: an open one with the caption comes forward.
template <class W>
void openTab(const QString& caption)
{
    Handovers& h = Handover();
    if (h.activateChild && h.activateChild(caption))
        return;
    auto* w = new W;
    if (h.addChild) {
        h.addChild(w);   // its sub-window frees it when closed
    } else {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }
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
    RegisterWindow(WindowId::FeeItemList, [](QWidget*) { openTab<FeeItemListWindow>(QStringLiteral("项目目录")); });
    RegisterWindow(WindowId::StudentList, [](QWidget*) { openTab<StudentListWindow>(QStringLiteral("学员目录")); });
    RegisterWindow(WindowId::StaffList, [](QWidget*) { openTab<StaffListWindow>(QStringLiteral("员工目录")); });
    RegisterWindow(WindowId::PaymentReminders, &OpenPaymentReminders);
    // The operation log of one receipt.
    // The student picker of the compose-a-message dialog.
    Handover().pickStudents = &PickStudents;
    Handover().showReceiptOpLog = [](QWidget* parent, int saleId) { ShowOperatorLog(saleId, 1, parent); };
}
