/*
 * Maps each master-data window name to a function that opens it, through RegisterWindow from
 * core/windowregistry.h. The small dialogs run modally on the stack with the main window as
 * parent. The goods, student and staff lists open as MDI children through the main window's hooks,
 * or as free top-level windows when no hook is set.
 */
#include "masterdata/register.h"

#include "core/windowregistry.h"
#include "masterdata/aa_goods.h"
#include "masterdata/aa_tree.h"
#include "masterdata/operatorlog.h"
#include "masterdata/paymentreminderwindow.h"
#include "masterdata/simplemaster.h"
#include "masterdata/stafflistwindow.h"
#include "masterdata/studentlistwindow.h"

namespace {
template <class W>
void openModal(QWidget* mainWindow)
{
    // The dialog lives on the stack only for the length of exec(), so it is destroyed as soon as
    // the modal loop returns, and no pointer to it may outlive this call.
    W w(mainWindow);
    w.exec();
}

// An MDI child opened once: an open one with the caption is brought forward.
template <class W>
void openChild(const QString& caption)
{
    MainWindowHooks& hooks = MainHooks();
    // Either hook may be unset, so each is tested before it is called. activateChild returning
    // true means a window with this caption was found and brought forward, so no second copy is
    // made.
    if (hooks.activateChild && hooks.activateChild(caption))
        return;
    auto* w = new W;
    if (hooks.addChild) {
        hooks.addChild(w);   // its sub-window frees it when closed
    } else {
        // Without an MDI area the window owns itself: WA_DeleteOnClose frees it when the user
        // closes it, because nothing here keeps the pointer.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }
}
}   // namespace

void RegisterMasterdataWindows()
{
    RegisterWindow(QStringLiteral("TForm_AA_Unit"), &openModal<TForm_AA_Unit>);
    RegisterWindow(QStringLiteral("TForm_AA_Remark"), &openModal<TForm_AA_Remark>);
    RegisterWindow(QStringLiteral("TForm_AA_StuClass"), &openModal<TForm_AA_StuClass>);
    RegisterWindow(QStringLiteral("TForm_AA_Chargetype"), &openModal<TForm_AA_Chargetype>);
    // The tree dialog is configured before exec(), by its table, key field and title; here it
    // edits aa_goodstype keyed by goodstypeid.
    RegisterWindow(QStringLiteral("TForm_AA_Tree"), [](QWidget* mainWindow) {
        TForm_AA_Tree w(mainWindow);
        w.SelectMode = 0;
        w.KeyField = QStringLiteral("goodstypeid");
        w.TableName = QStringLiteral("aa_goodstype");
        w.setWindowTitle(QStringLiteral("项目分类"));
        w.exec();
    });
    // The operation log of one record; its callers open it through ShowOperatorLog.
    RegisterWindow(QStringLiteral("TForm_AA_OperatorLog"), [](QWidget*) { ShowOperatorLog(0, 1); });
    // The three lists open as single MDI children, each found again by its caption. Opening one a
    // second time only activates the open window.
    RegisterWindow(QStringLiteral("TForm_AA_Goods"), [](QWidget*) { openChild<TForm_AA_Goods>(QStringLiteral("项目目录")); });
    RegisterWindow(QStringLiteral("TForm_AA_Company"), [](QWidget*) { openChild<StudentListWindow>(QStringLiteral("学员目录")); });
    RegisterWindow(QStringLiteral("TForm_AA_Staff"), [](QWidget*) { openChild<StaffListWindow>(QStringLiteral("员工目录")); });
    // The payment reminders use their own opener, which receives the main window as given.
    RegisterWindow(QStringLiteral("TForm_AA_Company_Edit2"), &OpenPaymentReminders);
}
