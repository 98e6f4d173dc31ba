/*
 * Builds the 项目目录 fee-item list on top of MasterListWindow: a category tree beside a ticking list,
 * a query row whose choices come from kSearchChoices, and a pop-up with copy, category and
 * fixed-flag commands. Each command that changes what is listed first sets Condition, and
 * RefreshList then loads the rows for it through FeeItems::LoadRows. The selected tree node feeds
 * two things: the levelcode used by 查询 and 显示全部, and the category preset of a new item's dialog.
 * Batch commands go through UpdateCheckedItems, which writes each batch row's record by its hidden
 * id and reports the failures together.
 */
#include "masterdata/ui/feeitemlistwindow.h"

#include "core/database.h"
#include "core/feeitemstore.h"
#include "core/globals.h"
#include "core/ui/listwindow.h"
#include "core/ui/recordfollower.h"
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

namespace {
// The query box's choices, in their order.
using S = FeeItems::SearchField;
using C = FeeItemColumn;
// The order matters because setQueryCondition gets the field box's index and maps it back through
// this list, and the constructor fills the box from it in the same order. The base class's
// onFieldChosen recognises the 显示全部 entry by its caption, not by its position.
const QList<QPair<QString, S>> kSearchChoices{
    {FeeItemStore::Columns().searchChoice(C::Code), S::Code},    {FeeItemStore::Columns().searchChoice(C::Name), S::Name},
    {FeeItemStore::Columns().searchChoice(C::Model), S::Model},  {FeeItemStore::Columns().searchChoice(C::Unit), S::Unit},
    {FeeItemStore::Columns().searchChoice(C::Barcode), S::Barcode}, {QStringLiteral("模糊查询"), S::Anything},
    {QStringLiteral("显示全部"), S::ShowAll}};
}   // namespace

// FeeItems::HiddenCode is the hidden cell that the base class names in each failure line of a
// batch delete or update.
FeeItemListWindow::FeeItemListWindow(QWidget* parent) : MasterListWindow(parent, FeeItems::HiddenCode)
{
    QVBoxLayout* layout = SetUpListWindow(this, WindowId::FeeItemList, QStringLiteral("项目目录"), 835, 500);
    QStringList choices;
    for (const auto& choice : kSearchChoices)
        choices << choice.first;
    addTopBar(layout, choices);

    sideTabs = new QTabWidget(this);
    sideTabs->setObjectName(QStringLiteral("PageControl1"));
    sideTabs->setFixedWidth(160);
    tree = new QTreeWidget(sideTabs);
    tree->setObjectName(QStringLiteral("TreeView1"));
    tree->setHeaderHidden(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setToolTip(QStringLiteral("单击右键刷新类别"));
    sideTabs->addTab(tree, QStringLiteral("类别"));
    treeMenu = new QMenu(this);
    refreshCategoriesAction = NamedAction(treeMenu, "N4", QStringLiteral("刷新类别"));
    // The tree's context menu holds only 刷新类别, which reloads the categories without touching the
    // list.
    SetContextMenu(tree, treeMenu);

    list = NewListView(this, ReportList::CheckBoxes);
    using C = FeeItemColumn;
    const auto& item = FeeItemStore::Columns();
    list->setColumns({{item.caption(C::Code), 120},
                             {item.caption(C::Name), 200},
                             {item.caption(C::NameCode), 100},
                             {item.caption(C::Category), 100},
                             {item.caption(C::Model), 160},
                             {item.caption(C::Unit), 60},
                             {item.caption(C::Price), 80, Qt::AlignRight},
                             {item.caption(C::Barcode), 138}});
    // A row is drawn red whenever its hidden fixed flag is anything other than "0", so an empty
    // cell also shows as fixed.
    list->setRowTextColour([](const ListModel& rows, int row) {
        return rows.hiddenText(row, FeeItems::HiddenFixFlag) != QStringLiteral("0") ? QColor(Qt::red) : QColor();
    });
    statusBar = AddSideAndList(this, layout, sideTabs, list, 3);
    // Through the list's query (its condition, by number).
    FollowRecords(list, {.kind = RecordKind::FeeItem,
                         .hiddenKey = FeeItems::HiddenFeeItemId,
                         .readRow = [this](qint64 key, QStringList* cells) {
                             // Each announced fee item is read again under the current Condition,
                             // with its key narrowed to int; with no database the read counts as
                             // Failed.
                             return AppDb ? FeeItems::ReadListedRow(*AppDb, Condition, int(key), cells) : RowRead::Failed;
                         },
                         .queryOrder = {{0, QueryOrderTerm::NoCase}}});   // a.tablecode asc

    // The pop-up is built in three steps: startListPopup puts the shared refresh and tick commands
    // first, the four actions below are this window's own, and finishListPopup appends the export.
    // The call order sets the menu order.
    startListPopup();
    copyAction = NamedAction(listMenu, "N10", QStringLiteral("复制项目"));
    updateCategoryAction = NamedAction(listMenu, "N1", QStringLiteral("更新项目类别"));
    setFixedAction = NamedAction(listMenu, "N5", QStringLiteral("设置固定项目"));
    clearFixedAction = NamedAction(listMenu, "N6", QStringLiteral("取消固定项目"));
    exportAction = finishListPopup("MenuItem3");

    // connectCommands connects signals of the tree, the list, the query row and the edit buttons,
    // so it must run after all of them are built above.
    connectCommands();
    connect(refreshCategoriesAction, &QAction::triggered, this, &FeeItemListWindow::onRefreshCategories);
    // 复制项目 takes the same path as 修改: nothing happens without a selected row, and otherwise the
    // dialog opens in Change mode on that row.
    connect(copyAction, &QAction::triggered, this, [this] { onEditClicked(); });
    connect(updateCategoryAction, &QAction::triggered, this, &FeeItemListWindow::onUpdateCategory);
    connect(setFixedAction, &QAction::triggered, this, &FeeItemListWindow::onSetFixed);
    connect(clearFixedAction, &QAction::triggered, this, &FeeItemListWindow::onClearFixed);

    // The tree is filled once at construction, with a top node standing for all categories. After
    // that it is reloaded through 刷新类别.
    LoadTreeFromTable(TreeTop::AllNode, tree, QStringLiteral("aa_goodstype"), QStringLiteral("goodstypeid"));
}

void FeeItemListWindow::setConditionAll() { Condition = FeeItems::AllItems(); }

void FeeItemListWindow::RefreshList()
{
    if (!AppDb)
        return;
    // The wait popup stays up for the whole load and hides when wait leaves scope, including on
    // the early return below.
    WaitPopup wait;
    ListRows rows;
    if (!FeeItems::LoadRows(*AppDb, Condition, &rows))
        return;   // a failed query keeps the rows shown
    list->fill(std::move(rows));
}

QTreeWidgetItem* FeeItemListWindow::selectedNode() const
{
    // Only the first selected node counts; with nothing selected every caller treats the tree as
    // having no category.
    const QList<QTreeWidgetItem*> sel = tree->selectedItems();
    return sel.isEmpty() ? nullptr : sel.first();
}

QString FeeItemListWindow::selectedLevelCode() const
{
    QTreeWidgetItem* node = selectedNode();
    if (!node)
        return {};
    const CategoryNode d = NodeData(node);
    // The root node has a negative id, so a selected root gives the same empty levelcode as no
    // selection.
    return d.id < 0 ? QString() : d.levelCode;
}

void FeeItemListWindow::onTreeClicked()
{
    QTreeWidgetItem* node = selectedNode();
    if (!node)
        return;
    const CategoryNode d = NodeData(node);
    // The first argument is true only for the root node (negative id); for any other node the
    // levelcode passed is that node's.
    Condition = FeeItems::CategoryCondition(d.id < 0, d.levelCode);
    RefreshList();
}

void FeeItemListWindow::onRefreshCategories()
{
    LoadTreeFromTable(TreeTop::AllNode, tree, QStringLiteral("aa_goodstype"), QStringLiteral("goodstypeid"));
    // After a reload no node is selected, so selectedLevelCode is empty and the next 查询 covers
    // every category until a node is clicked. The list and Condition are left as they were.
    tree->collapseAll();
    tree->clearSelection();
    tree->setCurrentItem(nullptr);
}

bool FeeItemListWindow::setQueryCondition(int choice, const QString& keyword)
{
    // An index outside the choices, such as -1 for an empty box, makes 查询 do nothing.
    if (choice < 0 || choice >= kSearchChoices.size())
        return false;
    SqlCondition c;
    // When QueryCondition refuses, Condition is left unchanged and the base class skips the
    // refresh. For example, choice 1 maps to S::Name and is combined with the keyword and the
    // selected node's levelcode.
    if (!AppDb || !FeeItems::QueryCondition(*AppDb, kSearchChoices.at(choice).second, keyword, selectedLevelCode(), &c))
        return false;
    Condition = c;
    return true;
}

void FeeItemListWindow::setShowAllCondition() { Condition = FeeItems::ShowAllCondition(selectedLevelCode()); }

void FeeItemListWindow::openEditor(EditMode mode)
{
    // The dialog lives only until openEditor returns after exec, because the unique_ptr destroys
    // it then.
    auto dlg = std::make_unique<FeeItemDialog>(this);
    dlg->editMode = mode;
    dlg->OwnerList = list;
    // In Change mode the dialog loads the selected row. In New mode it gets a category preset only
    // when a node is selected and that node is not the root (id >= 0).
    if (mode == EditMode::Change) {
        dlg->setCurrentItem(list->selectedRow());
    } else {
        QTreeWidgetItem* node = selectedNode();
        const CategoryNode d = NodeData(node);
        if (node && d.id >= 0) {
            dlg->DefaultCategoryId = d.id;
            dlg->DefaultCategoryName = d.name;
        }
    }
    dlg->exec();
}

bool FeeItemListWindow::deleteRecord(Database& db, int row)
{
    bool ok = false;
    // A hidden id that is not a number fails the row, and the row then shows up in the failure
    // text under its code.
    const int id = list->hiddenText(row, FeeItems::HiddenFeeItemId).toInt(&ok);
    if (!ok)
        return false;
    FeeItems::Delete(db, id);
    return true;
}

BatchResult FeeItemListWindow::UpdateRows(const FeeItems::RowWrite& write)
{
    // updateBatchRows walks the rows top to bottom; a row whose hidden id does not parse counts as
    // a failure and is not written.
    return updateBatchRows([&](Database& db, int row) {
        bool ok = false;
        const int key = list->hiddenText(row, FeeItems::HiddenFeeItemId).toInt(&ok);
        if (!ok)
            return false;
        write(db, key);
        return true;
    });
}

void FeeItemListWindow::UpdateCheckedItems(const FeeItems::RowWrite& write)
{
    // With no batch rows nothing is written and no message is shown.
    if (list->batchRows().isEmpty())
        return;
    showUpdateResult(UpdateRows(write).failureText);
}

void FeeItemListWindow::onUpdateCategory()
{
    if (!hasBatchRows())
        return;
    // The picker is modal and in pick mode; if it closes without a pick (Picked false), no item
    // changes.
    CategoryTreeWindow picker(this);
    picker.KeyField = QStringLiteral("goodstypeid");
    picker.TableName = QStringLiteral("aa_goodstype");
    picker.setWindowTitle(QStringLiteral("商品分类"));
    picker.setPickMode();
    picker.exec();
    if (!picker.Picked)
        return;
    const CategoryNode d = NodeData(picker.selectedNode());
    // The id is captured by value, so every batch row receives the same picked category.
    UpdateCheckedItems([id = d.id](Database& db, int feeItemId) { FeeItems::SetCategory(db, feeItemId, id); });
}

void FeeItemListWindow::onSetFixed()
{
    // An empty list gives no message; UpdateCheckedItems then checks for batch rows itself.
    if (list->rowCount() == 0)
        return;
    UpdateCheckedItems([](Database& db, int feeItemId) { FeeItems::SetFixed(db, feeItemId, true); });
}

void FeeItemListWindow::onClearFixed()
{
    if (list->rowCount() == 0)
        return;
    UpdateCheckedItems([](Database& db, int feeItemId) { FeeItems::SetFixed(db, feeItemId, false); });
}
