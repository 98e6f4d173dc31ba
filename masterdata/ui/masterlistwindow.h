#pragma once
// What the fee-item and student lists share. Each is a query row (fieldBox,
// keywordEdit, 查询) with 新增/修改/删除/退出 over a category tree and a ticking list;
// the list's pop-up opens with 刷新 and the check commands and ends with
// 导出Excel. Enter in the field box moves on to the keyword; the first show
// lists every row; the batch delete and updates walk the ticked rows (or the
// selected one) and collect the failures.
//
// A subclass builds its widgets into these members (addTopBar, its tree,
// list, AddSideAndList, startListPopup, its commands, finishListPopup),
// then calls connectCommands(). It owns its list condition and says how the
// condition is made, how its record dialog opens and how one row is deleted.
#include "core/kinds.h"
#include "core/ui/batchrunner.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class Database;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTreeWidget;
class QVBoxLayout;
class ReportList;

class MasterListWindow : public QWidget {
    Q_OBJECT
public:
    QComboBox* fieldBox = nullptr;
    QLineEdit* keywordEdit = nullptr;
    QPushButton* queryButton = nullptr;   // 查询
    QPushButton* addButton = nullptr;
    QPushButton* editButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* closeButton = nullptr;
    QTabWidget* sideTabs = nullptr;
    QTreeWidget* tree = nullptr;
    ReportList* list = nullptr;
    QStatusBar* statusBar = nullptr;
    QMenu* listMenu = nullptr;
    QAction* refreshAction = nullptr;           // 刷新 F5
    QAction* selectAllAction = nullptr;         // 全选
    QAction* clearAllAction = nullptr;          // 全清
    QAction* invertSelectionAction = nullptr;   // 反选

    virtual void RefreshList() = 0;
    // A click on a node of the tree: the rows under it.
    virtual void onTreeClicked() = 0;
    void onQueryClicked();   // 查询
    void onFieldChosen();    // choosing 显示全部 lists at once
    void onAddClicked();
    void onEditClicked();     // also a double click
    void onDeleteClicked();   // asks, deletes, shows the failed rows

    // The delete walk without its question: from the last row up, each row
    // deleted is removed; afterwards the first row is selected.
    BatchResult DeleteRows();

protected:
    // hiddenCode: the hidden cell holding a row's code, which failure lines name.
    MasterListWindow(QWidget* parent, int hiddenCode);

    // The top bar (50 high): the query row with these fields, and at its
    // right the edit buttons, in a panel of their own when buttonPanelName is given.
    void addTopBar(QVBoxLayout* layout, const QStringList& fields, const char* barName = nullptr,
                   const char* buttonPanelName = nullptr);
    // The list's pop-up up to the window's own commands: 刷新, 全选, 全清, 反选, a separator.
    void startListPopup();
    // Ends the pop-up after the window's own commands: a separator and 导出Excel.
    QAction* finishListPopup(const char* exportName);
    // Escape and 退出 close the window; the tree, 查询, the field box, the edit
    // buttons, the double click and 刷新 run their handlers.
    void connectCommands();

    // The condition of the first show: every row.
    virtual void setConditionAll() = 0;
    // The condition of 查询 (the field box's choice, as its place in the box, and
    // the keyword); false when 查询 does nothing.
    virtual bool setQueryCondition(int choice, const QString& keyword) = 0;
    // The condition of choosing 显示全部.
    virtual void setShowAllCondition() = 0;
    // Opens the record dialog on a new record or on the selected row.
    virtual void openEditor(EditMode mode) = 0;
    // Deletes one row's record; false when it could not.
    virtual bool deleteRecord(Database& db, int row) = 0;

    // Are there rows, and rows a batch command works on?
    bool hasBatchRows() const;
    // The update walk in list order: update writes a row's record (the list
    // reads its row again from the store's announcement); false: a failure line.
    BatchResult updateBatchRows(const std::function<bool(Database& db, int row)>& update);
    // "修改成功！", or the failed rows.
    void showUpdateResult(const QString& failureText);

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_hiddenCode;
    bool m_shown = false;
};
