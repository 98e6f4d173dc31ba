#pragma once
// 项目目录: the fee-item list, an MDI child of the main window.
#include "core/sqlcondition.h"
#include "core/ui/batchrunner.h"
#include "masterdata/goods.h"

#include <QString>
#include <QWidget>

class ReportList;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class FeeItemListWindow : public QWidget {
    Q_OBJECT
public:
    explicit FeeItemListWindow(QWidget* parent = nullptr);

    SqlCondition Condition;   // the list query's condition

    QComboBox* ComboBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* SpeedButton3 = nullptr;   // 查询
    QPushButton* SpBtAdd = nullptr;
    QPushButton* SpBtEdit = nullptr;
    QPushButton* SpBtDelete = nullptr;
    QPushButton* SpBtClose = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QMenu* TreePopup = nullptr;
    QAction* N4 = nullptr;   // 刷新类别
    ReportList* ListView1 = nullptr;   // hidden: goodsid, code, category id, fixed flag
    QStatusBar* StatusBar1 = nullptr;
    QMenu* AutoResfreshPop1 = nullptr;
    QAction* MenuItem1 = nullptr;   // 刷新 F5
    QAction* N2 = nullptr;          // 全选
    QAction* N3 = nullptr;          // 全清
    QAction* N13 = nullptr;         // 反选
    QAction* N10 = nullptr;         // 复制项目
    QAction* N1 = nullptr;          // 更新项目类别
    QAction* N5 = nullptr;          // 设置固定项目
    QAction* N6 = nullptr;          // 取消固定项目
    QAction* MenuItem3 = nullptr;   // 导出Excel

    void RefreshList();
    // Category filter: a click on a node of the tree.
    void TreeView1Click();
    void N4Click();           // reload the tree
    void SpeedButton3Click(); // 查询
    void ComboBox1Change();
    void SpBtAddClick();
    void SpBtEditClick();     // also double click and 复制项目
    void SpBtDeleteClick();
    void N1Click();           // 更新项目类别
    void N5Click();           // 设置固定项目
    void N6Click();           // 取消固定项目

    // The batch commands without their question and result windows.
    BatchResult DeleteRows();
    BatchResult UpdateRows(const Goods::RowWrite& write);
    // Applies the set clause to the ticked rows (or the selected row) and shows the result.
    void UpdateCheckedItems(const Goods::RowWrite& write);

    QTreeWidgetItem* selectedNode() const;
    // The levelcode of the selected node, empty for none or the root.
    QString selectedLevelCode() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openEditor(int mode);
    bool m_shown = false;
};
