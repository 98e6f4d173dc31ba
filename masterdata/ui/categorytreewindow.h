#pragma once
// The category tree windows: the editor and picker CategoryTreeWindow, the category
// dialog CategoryDialog and the drop-down frame CategoryPickerFrame.
#include "core/ui/recorddialog.h"

#include <QDialog>
#include <QFrame>
#include <QString>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CategoryTreeWindow : public QDialog {
    Q_OBJECT
public:
    explicit CategoryTreeWindow(QWidget* parent = nullptr);

    bool PicksCategory = false;   // picks a category (setPickMode); else edits the tree
    QString TableName = QStringLiteral("aa_goodstype");
    QString KeyField = QStringLiteral("goodstypeid");
    bool Picked = false;

    QPushButton* addSiblingButton = nullptr;   // 新增同级
    QPushButton* addChildButton = nullptr;     // 新增下级
    QPushButton* editButton = nullptr;         // 修改
    QPushButton* deleteButton = nullptr;       // 删除
    QPushButton* pickButton = nullptr;         // 开始更新 (pick mode)
    QPushButton* closeButton = nullptr;        // 退出
    QTreeWidget* tree = nullptr;
    QMenu* treeMenu = nullptr;
    QAction* refreshAction = nullptr;          // 刷新
    QAction* deleteAllAction = nullptr;        // 全部删除
    QAction* expandAllAction = nullptr;        // 展开全部
    QAction* firstLevelOnlyAction = nullptr;   // 只显示第一级

    // Hides the editing commands and shows 开始更新 (the picker).
    void setPickMode();
    QTreeWidgetItem* selectedNode() const;

    void FormShow();
    void onRefresh();
    void onAddSiblingClicked();
    void onAddChildClicked();
    void onEditClicked();
    void onDeleteClicked();
    void onDeleteAll();
    void onPickClicked();   // double-click or 开始更新

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openEditor(EditMode mode, int parentId, int nodeId, const QString& name, const QString& code);
    bool m_shown = false;
};

class CategoryDialog : public RecordDialog {
    Q_OBJECT
public:
    explicit CategoryDialog(QWidget* parent = nullptr);

    // A new category under ParentId (-1: the top level), or a change of NodeId.
    int ParentId = -1;
    int NodeId = 0;
    QString TableName = QStringLiteral("aa_goodstype");
    QString KeyField = QStringLiteral("goodstypeid");
    bool Saved = false;
    QString LoadedName;
    QString LoadedCode;

    QLabel* nameLabel = nullptr;
    QLabel* codeLabel = nullptr;
    QLineEdit* nameEdit = nullptr;   // 名称
    QLineEdit* codeEdit = nullptr;   // 编号

    void LoadEditFields(FieldLoad load) override;
    bool SaveEditRecord(EditMode mode) override;
    bool IsChanged() const override;
    // The save of both buttons: adds a new category or changes the node.
    bool Save();
    void onSaveAndNewClicked() override;   // save, stay open
    void onSaveAndCloseClicked() override;   // save, close on success

protected:
    void FormShow() override;

private:
    bool fail(const QString& message, QLineEdit* focus);
};

// The drop-down category list of the fee-item dialog: a bordered bare tree.
class CategoryPickerFrame : public QFrame {
    Q_OBJECT
public:
    explicit CategoryPickerFrame(QWidget* parent = nullptr);
    QFrame* leftBorder = nullptr;
    QFrame* rightBorder = nullptr;
    QFrame* topBorder = nullptr;
    QFrame* bottomBorder = nullptr;
    QTreeWidget* tree = nullptr;
};

// Fills the frame's tree with every category under the root "全部".
void FillTreeFrame(CategoryPickerFrame* frame, const QString& table, const QString& keyField);
