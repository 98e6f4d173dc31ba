/*
 * Binds each masterdata menu window id to the function that opens it, then fills two hand-over
 * slots that other folders call through. The four simple lists and the category tree run as modal
 * dialogs that are gone when the call returns. The three directories go to ShowTabOnce with a
 * caption and a factory, and the reminders go to OpenPaymentReminders.
 */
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
// W must be a dialog type that takes the parent. It lives on the stack, so exec() blocks until it
// closes and it is destroyed on return.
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
    // The key field, table and title are set after construction and before exec, so they are in
    // place before the dialog runs.
    RegisterWindow(WindowId::CategoryTree, [](QWidget* mainWindow) {
        CategoryTreeWindow w(mainWindow);
        w.KeyField = QStringLiteral("goodstypeid");
        w.TableName = QStringLiteral("aa_goodstype");
        w.setWindowTitle(QStringLiteral("项目分类"));
        w.exec();
    });
    RegisterWindow(WindowId::FeeItemList, [](QWidget*) { ShowTabOnce(QStringLiteral("项目目录"), [] { return new FeeItemListWindow; }); });
    RegisterWindow(WindowId::StudentList, [](QWidget*) { ShowTabOnce(QStringLiteral("学员目录"), [] { return new StudentListWindow; }); });
    RegisterWindow(WindowId::StaffList, [](QWidget*) { ShowTabOnce(QStringLiteral("员工目录"), [] { return new StaffListWindow; }); });
    RegisterWindow(WindowId::PaymentReminders, &OpenPaymentReminders);
    // The operation log of one receipt.
    // The student picker of the compose-a-message dialog.
    Handover().pickStudents = &PickStudents;
    // Reorders the hand-over's (parent, receipt id) into ShowOperatorLog's arguments and fixes the
    // kind to receipts.
    Handover().showReceiptOpLog = [](QWidget* parent, int receiptId) { ShowOperatorLog(receiptId, OpLogKind::Receipt, parent); };
}
