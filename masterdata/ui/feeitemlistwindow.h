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

    // ListView1 hidden: goodsid, code, category id, fixed flag
    QMenu* TreePopup = nullptr;
    QAction* N4 = nullptr;          // 刷新类别
    QAction* N10 = nullptr;         // 复制项目
    QAction* N1 = nullptr;          // 更新项目类别
    QAction* N5 = nullptr;          // 设置固定项目
    QAction* N6 = nullptr;          // 取消固定项目
    QAction* MenuItem3 = nullptr;   // 导出Excel

    void RefreshList() override;
    void TreeView1Click() override;
    void N4Click();           // reload the tree
    void N1Click();           // 更新项目类别
    void N5Click();           // 设置固定项目
    void N6Click();           // 取消固定项目

    // The batch update without its result window.
    BatchResult UpdateRows(const FeeItems::RowWrite& write);
    // Applies the set clause to the ticked rows (or the selected row) and shows the result.
    void UpdateCheckedItems(const FeeItems::RowWrite& write);

    QTreeWidgetItem* selectedNode() const;
    // The levelcode of the selected node, empty for none or the root.
    QString selectedLevelCode() const;

protected:
    void setConditionAll() override;
    bool setQueryCondition(int mode, const QString& keyword) override;
    void setShowAllCondition() override;
    void openEditor(int mode) override;
    bool deleteRecord(Database& db, int row) override;
};
