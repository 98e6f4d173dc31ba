#include "masterdata/register.h"

#include "core/windowregistry.h"
#include "masterdata/aa_goods.h"
#include "masterdata/aa_tree.h"
#include "masterdata/operatorlog.h"
#include "masterdata/simplemaster.h"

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
    RegisterWindow(QStringLiteral("TForm_AA_Unit"), &openModal<TForm_AA_Unit>);
    RegisterWindow(QStringLiteral("TForm_AA_Remark"), &openModal<TForm_AA_Remark>);
    RegisterWindow(QStringLiteral("TForm_AA_StuClass"), &openModal<TForm_AA_StuClass>);
    RegisterWindow(QStringLiteral("TForm_AA_Chargetype"), &openModal<TForm_AA_Chargetype>);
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
    RegisterWindow(QStringLiteral("TForm_AA_Goods"), [](QWidget*) {
        MainWindowHooks& hooks = MainHooks();
        if (hooks.activateChild && hooks.activateChild(QStringLiteral("项目目录")))
            return;
        auto* w = new TForm_AA_Goods;
        if (hooks.addChild) {
            hooks.addChild(w);   // an MDI child: its sub-window frees it when closed
        } else {
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->show();
        }
    });
}
