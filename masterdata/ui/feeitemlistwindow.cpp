#include "masterdata/ui/feeitemlistwindow.h"

#include "core/database.h"
#include "core/globals.h"
#include "core/ui/listwindow.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"
#include "masterdata/feeitems.h"
#include "masterdata/ui/categorytreeview.h"
#include "masterdata/ui/categorytreewindow.h"
#include "masterdata/ui/feeitemdialog.h"
#include "masterdata/ui/masterutil.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

FeeItemListWindow::FeeItemListWindow(QWidget* parent) : MasterListWindow(parent, FeeItems::HiddenCode)
{
    QVBoxLayout* layout = SetUpListWindow(this, WindowId::FeeItemList, QStringLiteral("项目目录"), 835, 500);
    addTopBar(layout, {QStringLiteral("按编号查询"), QStringLiteral("按名称查询"), QStringLiteral("按规格查询"),
                       QStringLiteral("按单位查询"), QStringLiteral("按条码查询"), QStringLiteral("模糊查询"),
                       QStringLiteral("显示全部")});

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setFixedWidth(160);
    TreeView1 = new QTreeWidget(PageControl1);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setToolTip(QStringLiteral("单击右键刷新类别"));
    PageControl1->addTab(TreeView1, QStringLiteral("类别"));
    TreePopup = new QMenu(this);
    N4 = NamedAction(TreePopup, "N4", QStringLiteral("刷新类别"));
    SetContextMenu(TreeView1, TreePopup);

    ListView1 = NewListView(this, ReportList::CheckBoxes);
    ListView1->setColumns({{QStringLiteral("编号"), 120},
                             {QStringLiteral("名称"), 200},
                             {QStringLiteral("助记码"), 100},
                             {QStringLiteral("类别"), 100},
                             {QStringLiteral("规格"), 160},
                             {QStringLiteral("单位"), 60},
                             {QStringLiteral("单价"), 80, Qt::AlignRight},
                             {QStringLiteral("条码"), 138}});
    ListView1->setRowTextColour([](const ListModel& rows, int row) {
        return rows.hiddenText(row, FeeItems::HiddenFixFlag) != QStringLiteral("0") ? QColor(Qt::red) : QColor();
    });
    StatusBar1 = AddSideAndList(this, layout, PageControl1, ListView1, 3);

    startListPopup();
    N10 = NamedAction(AutoResfreshPop1, "N10", QStringLiteral("复制项目"));
    N1 = NamedAction(AutoResfreshPop1, "N1", QStringLiteral("更新项目类别"));
    N5 = NamedAction(AutoResfreshPop1, "N5", QStringLiteral("设置固定项目"));
    N6 = NamedAction(AutoResfreshPop1, "N6", QStringLiteral("取消固定项目"));
    MenuItem3 = finishListPopup("MenuItem3");

    connectCommands();
    connect(N4, &QAction::triggered, this, &FeeItemListWindow::N4Click);
    connect(N10, &QAction::triggered, this, [this] { SpBtEditClick(); });
    connect(N1, &QAction::triggered, this, &FeeItemListWindow::N1Click);
    connect(N5, &QAction::triggered, this, &FeeItemListWindow::N5Click);
    connect(N6, &QAction::triggered, this, &FeeItemListWindow::N6Click);

    LoadTreeFromTable(true, TreeView1, QStringLiteral("aa_goodstype"), QStringLiteral("goodstypeid"));
}

void FeeItemListWindow::setConditionAll() { Condition = FeeItems::AllItems(); }

void FeeItemListWindow::RefreshList()
{
    if (!ShareDM1)
        return;
    WaitPopup wait;
    ListRows rows;
    if (!FeeItems::LoadRows(*ShareDM1, Condition, &rows)) {
        ListView1->updateStatus();
        return;
    }
    ListView1->fill(std::move(rows));
}

QTreeWidgetItem* FeeItemListWindow::selectedNode() const
{
    const QList<QTreeWidgetItem*> sel = TreeView1->selectedItems();
    return sel.isEmpty() ? nullptr : sel.first();
}

QString FeeItemListWindow::selectedLevelCode() const
{
    QTreeWidgetItem* node = selectedNode();
    if (!node)
        return {};
    const NODEDATA d = NodeData(node);
    return d.id < 0 ? QString() : d.levelcode;
}

void FeeItemListWindow::TreeView1Click()
{
    QTreeWidgetItem* node = selectedNode();
    if (!node)
        return;
    const NODEDATA d = NodeData(node);
    Condition = FeeItems::CategoryCondition(d.id < 0, d.levelcode);
    RefreshList();
}

void FeeItemListWindow::N4Click()
{
    LoadTreeFromTable(true, TreeView1, QStringLiteral("aa_goodstype"), QStringLiteral("goodstypeid"));
    TreeView1->collapseAll();
    TreeView1->clearSelection();
    TreeView1->setCurrentItem(nullptr);
}

bool FeeItemListWindow::setQueryCondition(int mode, const QString& keyword)
{
    SqlCondition c;
    if (!FeeItems::QueryCondition(mode, keyword, selectedLevelCode(), &c))
        return false;
    Condition = c;
    return true;
}

void FeeItemListWindow::setShowAllCondition() { Condition = FeeItems::ShowAllCondition(selectedLevelCode()); }

void FeeItemListWindow::openEditor(int mode)
{
    auto dlg = std::make_unique<FeeItemDialog>(this);
    dlg->EditMode = mode;
    dlg->OwnerList = ListView1;
    if (mode == 1) {
        dlg->setCurrentItem(ListView1->selectedRow());
    } else {
        QTreeWidgetItem* node = selectedNode();
        const NODEDATA d = NodeData(node);
        if (node && d.id >= 0) {
            dlg->DefaultTypeId = d.id;
            dlg->DefaultTypeName = d.name;
        }
    }
    dlg->exec();
}

bool FeeItemListWindow::deleteRecord(Database& db, int row)
{
    bool ok = false;
    const int id = ListView1->hiddenText(row, FeeItems::HiddenFeeItemId).toInt(&ok);
    return ok && FeeItems::Delete(db, id);
}

BatchResult FeeItemListWindow::UpdateRows(const FeeItems::RowWrite& write)
{
    return updateBatchRows([&](Database& db, int row, QStringList* cells) {
        const QString id = ListView1->hiddenText(row, FeeItems::HiddenFeeItemId);
        bool ok = false;
        const int key = id.toInt(&ok);
        if (!ok || !write(db, key))
            return false;
        FeeItems::ReadRow(db, id, cells);
        return true;
    });
}

void FeeItemListWindow::UpdateCheckedItems(const FeeItems::RowWrite& write)
{
    if (ListView1->batchRows().isEmpty())
        return;
    showUpdateResult(UpdateRows(write).failureText);
}

void FeeItemListWindow::N1Click()
{
    if (!hasBatchRows())
        return;
    CategoryTreeWindow picker(this);
    picker.KeyField = QStringLiteral("goodstypeid");
    picker.TableName = QStringLiteral("aa_goodstype");
    picker.setWindowTitle(QStringLiteral("商品分类"));
    picker.setPickMode();
    picker.exec();
    if (!picker.Picked)
        return;
    const NODEDATA d = NodeData(picker.selectedNode());
    UpdateCheckedItems([id = d.id](Database& db, int feeItemId) { return FeeItems::SetCategory(db, feeItemId, id); });
}

void FeeItemListWindow::N5Click()
{
    if (ListView1->rowCount() == 0)
        return;
    UpdateCheckedItems([](Database& db, int feeItemId) { return FeeItems::SetFixed(db, feeItemId, true); });
}

void FeeItemListWindow::N6Click()
{
    if (ListView1->rowCount() == 0)
        return;
    UpdateCheckedItems([](Database& db, int feeItemId) { return FeeItems::SetFixed(db, feeItemId, false); });
}
