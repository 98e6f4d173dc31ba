/*
 * Builds three category windows over one category table. The first is a dialog that edits the
 * category tree or, after setPickMode, picks one node from it. The second is a small dialog that
 * adds or changes one category. The third is a bordered bare tree that a drop-down fills. The tree
 * window loads its nodes on its first show and reloads them whenever the category dialog reports a
 * save through Saved. Its add, edit and delete commands take ids from the selected node's
 * CategoryNode record. In pick mode it ends with Picked set and accept(), and the caller reads the
 * selected node.
 */
#include "masterdata/ui/categorytreewindow.h"

#include "core/ui/columnlimits.h"
#include "core/ui/failure.h"
#include "core/database.h"
#include "core/pinyin.h"
#include "core/services.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"
#include "masterdata/recordsave.h"
#include "masterdata/ui/categorytreeview.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

// ------------------------------------------------------------------ editor / picker

CategoryTreeWindow::CategoryTreeWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(WindowId::CategoryTree);
    setMinimumSize(470, 500);
    resize(470, 500);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QWidget(this);   // the top panel, 50 high
    panel->setFixedHeight(50);
    auto* top = new QHBoxLayout(panel);
    addSiblingButton = FlatButton(panel, "SpBtAdd1", QStringLiteral("新增同级"));
    addChildButton = FlatButton(panel, "SpBtAdd2", QStringLiteral("新增下级"));
    editButton = FlatButton(panel, "SpBtEdit", QStringLiteral("修改"));
    deleteButton = FlatButton(panel, "SpBtDelete", QStringLiteral("删除"));
    pickButton = FlatButton(panel, "SpeedButton1", QStringLiteral("开始更新"));
    closeButton = FlatButton(panel, "SpBtClose", QStringLiteral("退出"));
    pickButton->hide();
    top->addWidget(addSiblingButton);
    top->addWidget(addChildButton);
    top->addWidget(editButton);
    top->addWidget(deleteButton);
    top->addStretch(1);
    top->addWidget(pickButton);
    top->addWidget(closeButton);
    layout->addWidget(panel);
    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("TreeView1"));
    tree->setHeaderHidden(true);
    tree->setToolTip(QStringLiteral("单击右键操作"));
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(tree, 1);

    treeMenu = new QMenu(this);
    refreshAction = NamedAction(treeMenu, "N6", QStringLiteral("刷新"));
    refreshAction->setShortcut(QKeySequence(Qt::Key_F5));
    addAction(refreshAction);
    deleteAllAction = NamedAction(treeMenu, "N4", QStringLiteral("全部删除"));
    treeMenu->addSeparator();
    expandAllAction = NamedAction(treeMenu, "N8", QStringLiteral("展开全部"));
    firstLevelOnlyAction = NamedAction(treeMenu, "N9", QStringLiteral("只显示第一级"));
    SetContextMenu(tree, treeMenu);

    connect(addSiblingButton, &QPushButton::clicked, this, &CategoryTreeWindow::onAddSiblingClicked);
    connect(addChildButton, &QPushButton::clicked, this, &CategoryTreeWindow::onAddChildClicked);
    connect(editButton, &QPushButton::clicked, this, &CategoryTreeWindow::onEditClicked);
    connect(deleteButton, &QPushButton::clicked, this, &CategoryTreeWindow::onDeleteClicked);
    connect(pickButton, &QPushButton::clicked, this, &CategoryTreeWindow::onPickClicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(refreshAction, &QAction::triggered, this, &CategoryTreeWindow::onRefresh);
    connect(deleteAllAction, &QAction::triggered, this, &CategoryTreeWindow::onDeleteAll);
    connect(expandAllAction, &QAction::triggered, tree, &QTreeView::expandAll);
    connect(firstLevelOnlyAction, &QAction::triggered, tree, &QTreeView::collapseAll);
    // In edit mode onPickClicked returns at once, so a double click on a node only expands or
    // collapses it there.
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] { onPickClicked(); });
    // A double click on the tree's empty area picks too (or asks for a node):
    // itemDoubleClicked only comes from a node.
    tree->viewport()->installEventFilter(this);
}

// Only a double click on the viewport where itemAt finds no node is consumed, and returning true
// keeps it from the tree. Every other event goes on to the base filter. A node that is still
// selected is picked even by a click on empty space.
bool CategoryTreeWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tree->viewport() && event->type() == QEvent::MouseButtonDblClick
        && !tree->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        onPickClicked();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// FormShow reads PicksCategory only on the first show, so this must be called before that for the
// tree to get its "全部" node.
void CategoryTreeWindow::setPickMode()
{
    PicksCategory = true;
    addSiblingButton->hide();
    addChildButton->hide();
    editButton->hide();
    deleteButton->hide();
    deleteAllAction->setVisible(false);
    pickButton->show();
    // Without this a double click would both pick and toggle the node.
    tree->setExpandsOnDoubleClick(false);   // a double click picks
}

void CategoryTreeWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The tree loads only once, so hiding and showing the dialog again keeps its nodes, selection
    // and expansion.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void CategoryTreeWindow::FormShow() { LoadTreeFromTable(PicksCategory ? TreeTop::AllNode : TreeTop::Categories, tree, TableName, KeyField); }

// A refresh always loads without the "全部" node, whatever PicksCategory is.
void CategoryTreeWindow::onRefresh() { LoadTreeFromTable(TreeTop::Categories, tree, TableName, KeyField); }

// The tree is SingleSelection, so there is at most one selected node; nullptr means none is
// selected.
QTreeWidgetItem* CategoryTreeWindow::selectedNode() const
{
    const QList<QTreeWidgetItem*> sel = tree->selectedItems();
    if (!sel.isEmpty())
        return sel.first();
    return nullptr;
}

// The dialog is modal and owned by the unique_ptr, so it is destroyed when this returns. In Change
// mode the texts go into the edits before exec, because CategoryDialog::FormShow takes whatever
// the edits hold as its loaded baseline.
void CategoryTreeWindow::openEditor(EditMode mode, int parentId, int nodeId, const QString& name, const QString& code)
{
    auto dlg = std::make_unique<CategoryDialog>(this);
    dlg->editMode = mode;
    dlg->ParentId = parentId;
    dlg->NodeId = nodeId;
    dlg->TableName = TableName;
    dlg->KeyField = KeyField;
    if (mode == EditMode::Change) {
        dlg->nameEdit->setText(name);
        dlg->codeEdit->setText(code);
    }
    dlg->exec();
    // Saved stays true after any successful save, including several "save and new" adds before the
    // dialog closes, so one reload covers all of them.
    if (dlg->Saved)
        LoadTreeFromTable(TreeTop::Categories, tree, TableName, KeyField);
}

// A sibling goes under the selected node's parent. For example, a selected child of node 7 gives
// parentId 7. A top-level node, or no selection, gives -1, the top level.
void CategoryTreeWindow::onAddSiblingClicked()
{
    QTreeWidgetItem* node = selectedNode();
    int parentId = -1;
    if (node && node->parent())
        parentId = NodeData(node->parent()).id;
    openEditor(EditMode::New, parentId, 0, {}, {});
}

// A child goes under the selected node itself; with no selection it goes to the top level (-1).
void CategoryTreeWindow::onAddChildClicked()
{
    QTreeWidgetItem* node = selectedNode();
    openEditor(EditMode::New, node ? NodeData(node).id : -1, 0, {}, {});
}

void CategoryTreeWindow::onEditClicked()
{
    // Nothing is edited without a selected node; the parent id is passed along, but a change is
    // applied to NodeId.
    QTreeWidgetItem* node = selectedNode();
    if (!node)
        return;
    const CategoryNode d = NodeData(node);
    openEditor(EditMode::Change, node->parent() ? NodeData(node->parent()).id : -1, d.id, d.name, d.code);
}

void CategoryTreeWindow::onDeleteClicked()
{
    QTreeWidgetItem* node = selectedNode();
    if (!node || !AppDb)
        return;
    // The confirmation comes before the child check, so a node with children is refused only after
    // the user has confirmed.
    if (!MsgAsk(this, QStringLiteral("是否确定删除数据？")))
        return;
    if (node->childCount() > 0) {
        MsgInfo(this, QStringLiteral("该类别包含下级分类，请先删除下级分类！"));
        return;
    }
    // On success the item is removed directly instead of reloading the tree; deleting a
    // QTreeWidgetItem also takes it out of its tree.
    if (DeleteCategory(*AppDb, NodeData(node).id))
        delete node;
    else
        MsgInfo(this, QStringLiteral("删除失败！"));
}

void CategoryTreeWindow::onDeleteAll()
{
    if (!AppDb)
        return;
    if (!MsgAsk(this, QStringLiteral("是否确定删除所有数据？")))
        return;
    // On failure the tree is reloaded so that it shows what the table still holds.
    if (DeleteAllCategories(*AppDb)) {
        tree->clear();
    } else {
        MsgInfo(this, QStringLiteral("删除失败！"));
        LoadTreeFromTable(TreeTop::Categories, tree, TableName, KeyField);
    }
}

void CategoryTreeWindow::onPickClicked()
{
    // Outside pick mode a pick does nothing; in pick mode a selected node is required, and any
    // node, "全部" included, can be picked.
    if (!PicksCategory)
        return;
    if (!selectedNode()) {
        MsgInfo(this, QStringLiteral("请先选择类别！"));
        return;
    }
    Picked = true;
    accept();
}

// ------------------------------------------------------------------ category dialog

CategoryDialog::CategoryDialog(QWidget* parent) : RecordDialog(parent, false)
{
    setObjectName(WindowId::Category);
    setWindowTitle(QStringLiteral("分类资料"));
    auto* grid = new QGridLayout(fieldPanel);
    nameLabel = new QLabel(CategoryColumns().label(CategoryColumn::Name), fieldPanel);
    codeLabel = new QLabel(CategoryColumns().label(CategoryColumn::Code), fieldPanel);
    nameEdit = new QLineEdit(fieldPanel);
    nameEdit->setObjectName(QStringLiteral("Edit1"));
    LimitToLength(nameEdit, 50);
    codeEdit = new QLineEdit(fieldPanel);
    codeEdit->setObjectName(QStringLiteral("Edit2"));
    LimitToLength(codeEdit, 50);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(nameEdit, 0, 1);
    grid->addWidget(codeLabel, 1, 0);
    grid->addWidget(codeEdit, 1, 1);
    grid->setRowStretch(2, 1);
    // Enter moves from the name to the code.
    setEnterChain({nameEdit, codeEdit});
    resize(347, 138);
}

// In Change mode the texts prefilled by CategoryTreeWindow become the baseline that IsChanged
// compares against. For a new category the baseline is empty, so any typing counts as a change.
void CategoryDialog::FormShow()
{
    if (editMode == EditMode::Change) {
        LoadedName = nameEdit->text();
        LoadedCode = codeEdit->text();
    } else {
        LoadedName.clear();
        LoadedCode.clear();
    }
    Cancelled = false;
    focusEnd(nameEdit);
}

// There is no list row to load from, because the opening window fills the edits before exec.
void CategoryDialog::LoadEditFields(FieldLoad) {}

bool CategoryDialog::IsChanged() const { return nameEdit->text() != LoadedName || codeEdit->text() != LoadedCode; }

bool CategoryDialog::SaveEditRecord(EditMode) { return Save(); }

// Stays open: after an add, Save clears only the name, ready for the next sibling.
void CategoryDialog::onSaveAndNewClicked() { Save(); }

void CategoryDialog::onSaveAndCloseClicked()
{
    if (Save())
        QDialog::accept();
}

bool CategoryDialog::fail(const QString& message, QLineEdit* focus)
{
    MsgInfo(this, message);
    focusEnd(focus);
    return false;
}

// Checks run in this order: a database, a non-blank name, a non-blank code, then
// RefuseIncomingTexts on both texts; after that it changes or adds. In Change mode with nothing
// changed it returns true without writing and without setting Saved.
bool CategoryDialog::Save()
{
    if (!AppDb)
        return false;
    Database& db = *AppDb;
    const QString name = nameEdit->text();
    const QString code = codeEdit->text();
    if (name.trimmed().isEmpty())
        return fail(CategoryColumns().emptyRefusal(CategoryColumn::Name), nameEdit);
    if (code.trimmed().isEmpty())
        return fail(CategoryColumns().emptyRefusal(CategoryColumn::Code), codeEdit);
    // which is the index of the refused pair, 0 for the name and 1 for the code, and chooses the
    // field that gets the focus.
    int which = -1;
    QString refusal;
    // When RunReported returns false the save stops and refusal is not consulted.
    if (!RunReported(this, QStringLiteral("保存失败！"), [&] {
            const auto& columns = CategoryColumns();
            refusal = RefuseIncomingTexts(db, {{&columns.text(CategoryColumn::Name), name}, {&columns.text(CategoryColumn::Code), code}},
                                          &which);
        }))
        return false;
    if (!refusal.isEmpty())
        return fail(refusal, which == 0 ? nameEdit : codeEdit);
    if (editMode == EditMode::Change) {
        const bool nameChanged = name != LoadedName;
        const bool codeChanged = code != LoadedCode;
        if (!nameChanged && !codeChanged)
            return true;
        // Only the changed columns are passed; the others go as nullptr. For example, a changed
        // code alone sends null name and name code, and only the code pointer.
        const QString nameCode = DerivedNameCode(name);
        const QString result = ChangeCategory(db, NodeId, nameChanged ? &name : nullptr, nameChanged ? &nameCode : nullptr,
                                              codeChanged ? &code : nullptr);
        // A non-empty result is a refusal. One that starts with the duplicate-code refusal focuses
        // the code field; any other focuses the name.
        if (!result.isEmpty())
            return fail(result, result.startsWith(CategoryColumns().duplicateRefusal(CategoryColumn::Code)) ? codeEdit : nameEdit);
        // Moving the baseline makes a second save with no new edits write nothing.
        LoadedName = name;
        LoadedCode = code;
        Saved = true;
        return true;
    }
    const QString result = AddCategory(db, name, DerivedNameCode(name), code, ParentId);
    if (!result.isEmpty())
        return fail(result, nameEdit);
    // The name is cleared while the code stays in its field and becomes the baseline, so IsChanged
    // is false until a new name is typed.
    nameEdit->clear();
    LoadedName.clear();
    LoadedCode = code;
    focusEnd(nameEdit);
    Saved = true;
    return true;
}

// ------------------------------------------------------------------ drop-down frame

CategoryPickerFrame::CategoryPickerFrame(QWidget* parent) : QFrame(parent)
{
    setObjectName(WindowId::CategoryPicker);
    resize(180, 120);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Each border is a one-pixel black strip; horizontal strips have a fixed height and vertical
    // strips a fixed width.
    auto line = [this](const char* name, bool horizontal) {
        auto* f = new QFrame(this);
        f->setObjectName(QString::fromLatin1(name));
        f->setFrameShape(QFrame::NoFrame);
        f->setAutoFillBackground(true);
        QPalette pal = f->palette();
        pal.setColor(QPalette::Window, Qt::black);
        f->setPalette(pal);
        if (horizontal)
            f->setFixedHeight(1);
        else
            f->setFixedWidth(1);
        return f;
    };
    leftBorder = line("Shape1", false);
    rightBorder = line("Shape2", false);
    topBorder = line("Shape3", true);
    bottomBorder = line("Shape4", true);
    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("TreeView1"));
    tree->setHeaderHidden(true);
    tree->setFrameShape(QFrame::NoFrame);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double click is left for picking, which the fee-item dialog connects to itemDoubleClicked.
    tree->setExpandsOnDoubleClick(false);
    tree->setToolTip(QStringLiteral("提示：双击选择。选择全部则类别为空。"));
    QPalette pal = tree->palette();
    // The tree's background takes the tooltip background colour.
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    tree->setPalette(pal);
    // In the 3×3 grid the top and bottom strips span all three columns, and the tree sits in the
    // middle cell between the side strips.
    grid->addWidget(topBorder, 0, 0, 1, 3);
    grid->addWidget(leftBorder, 1, 0);
    grid->addWidget(tree, 1, 1);
    grid->addWidget(rightBorder, 1, 2);
    grid->addWidget(bottomBorder, 2, 0, 1, 3);
    // The frame stays hidden until a drop-down opens it.
    hide();
}

void FillTreeFrame(CategoryPickerFrame* frame, const QString& table, const QString& keyField)
{
    // A null frame is ignored.
    if (frame)
        LoadTreeFromTable(TreeTop::AllNode, frame->tree, table, keyField);
}
