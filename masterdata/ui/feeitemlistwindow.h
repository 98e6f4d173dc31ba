#pragma once
// 项目目录: the fee-item list, an MDI child of the main window.
#include "core/sqlcondition.h"
#include "core/ui/batchrunner.h"
#include "masterdata/feeitems.h"
#include "masterdata/ui/masterlistwindow.h"

#include <QString>

class QAction;
class QMenu;
class QTreeWidgetItem;

class FeeItemListWindow : public MasterListWindow {
    Q_OBJECT
public:
    explicit FeeItemListWindow(QWidget* parent = nullptr);

    SqlCondition Condition;   // the list query's condition

    // list hidden: goodsid, code, category id, fixed flag
    QMenu* treeMenu = nullptr;
    QAction* refreshCategoriesAction = nullptr;   // 刷新类别
    QAction* copyAction = nullptr;                // 复制项目
    QAction* updateCategoryAction = nullptr;      // 更新项目类别
    QAction* setFixedAction = nullptr;            // 设置固定项目
    QAction* clearFixedAction = nullptr;          // 取消固定项目
    QAction* exportAction = nullptr;              // 导出Excel

    void RefreshList() override;
    void onTreeClicked() override;
    void onRefreshCategories();   // reload the tree
    void onUpdateCategory();      // 更新项目类别
    void onSetFixed();            // 设置固定项目
    void onClearFixed();          // 取消固定项目

    // The batch update without its result window.
    BatchResult UpdateRows(const FeeItems::RowWrite& write);
    // Applies the set clause to the ticked rows (or the selected row) and shows the result.
    void UpdateCheckedItems(const FeeItems::RowWrite& write);

    QTreeWidgetItem* selectedNode() const;
    // The levelcode of the selected node, empty for none or the root.
    QString selectedLevelCode() const;

protected:
    void setConditionAll() override;
    bool setQueryCondition(int choice, const QString& keyword) override;
    void setShowAllCondition() override;
    void openEditor(EditMode mode) override;
    bool deleteRecord(Database& db, int row) override;
};
