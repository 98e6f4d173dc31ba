#include "masterdata/ui/categorytreewindow.h"

#include "core/database.h"
#include "core/pinyin.h"
#include "core/services.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"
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
    SpBtAdd1 = FlatButton(panel, "SpBtAdd1", QStringLiteral("新增同级"));
    SpBtAdd2 = FlatButton(panel, "SpBtAdd2", QStringLiteral("新增下级"));
    SpBtEdit = FlatButton(panel, "SpBtEdit", QStringLiteral("修改"));
    SpBtDelete = FlatButton(panel, "SpBtDelete", QStringLiteral("删除"));
    SpeedButton1 = FlatButton(panel, "SpeedButton1", QStringLiteral("开始更新"));
    SpBtClose = FlatButton(panel, "SpBtClose", QStringLiteral("退出"));
    SpeedButton1->hide();
    top->addWidget(SpBtAdd1);
    top->addWidget(SpBtAdd2);
    top->addWidget(SpBtEdit);
    top->addWidget(SpBtDelete);
    top->addStretch(1);
    top->addWidget(SpeedButton1);
    top->addWidget(SpBtClose);
    layout->addWidget(panel);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setToolTip(QStringLiteral("单击右键操作"));
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(TreeView1, 1);

    PopupMenu1 = new QMenu(this);
    N6 = NamedAction(PopupMenu1, "N6", QStringLiteral("刷新"));
    N6->setShortcut(QKeySequence(Qt::Key_F5));
    addAction(N6);
    N4 = NamedAction(PopupMenu1, "N4", QStringLiteral("全部删除"));
    PopupMenu1->addSeparator();
    N8 = NamedAction(PopupMenu1, "N8", QStringLiteral("展开全部"));
    N9 = NamedAction(PopupMenu1, "N9", QStringLiteral("只显示第一级"));
    SetContextMenu(TreeView1, PopupMenu1);

    connect(SpBtAdd1, &QPushButton::clicked, this, &CategoryTreeWindow::SpBtAdd1Click);
    connect(SpBtAdd2, &QPushButton::clicked, this, &CategoryTreeWindow::SpBtAdd2Click);
    connect(SpBtEdit, &QPushButton::clicked, this, &CategoryTreeWindow::SpBtEditClick);
    connect(SpBtDelete, &QPushButton::clicked, this, &CategoryTreeWindow::SpBtDeleteClick);
    connect(SpeedButton1, &QPushButton::clicked, this, &CategoryTreeWindow::PickClick);
    connect(SpBtClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(N6, &QAction::triggered, this, &CategoryTreeWindow::N6Click);
    connect(N4, &QAction::triggered, this, &CategoryTreeWindow::N4Click);
    connect(N8, &QAction::triggered, TreeView1, &QTreeView::expandAll);
    connect(N9, &QAction::triggered, TreeView1, &QTreeView::collapseAll);
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { PickClick(); });
    // A double click on the tree's empty area picks too (or asks for a node):
    // itemDoubleClicked only comes from a node.
    TreeView1->viewport()->installEventFilter(this);
}

bool CategoryTreeWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TreeView1->viewport() && event->type() == QEvent::MouseButtonDblClick
        && !TreeView1->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        PickClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CategoryTreeWindow::setPickMode()
{
    SelectMode = 1;
    SpBtAdd1->hide();
    SpBtAdd2->hide();
    SpBtEdit->hide();
    SpBtDelete->hide();
    N4->setVisible(false);
    SpeedButton1->show();
    TreeView1->setExpandsOnDoubleClick(false);   // a double click picks
}

void CategoryTreeWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void CategoryTreeWindow::FormShow() { LoadTreeFromTable(SelectMode != 0, TreeView1, TableName, KeyField); }

void CategoryTreeWindow::N6Click() { LoadTreeFromTable(false, TreeView1, TableName, KeyField); }

QTreeWidgetItem* CategoryTreeWindow::selectedNode() const
{
    const QList<QTreeWidgetItem*> sel = TreeView1->selectedItems();
    if (!sel.isEmpty())
        return sel.first();
    return nullptr;
}

void CategoryTreeWindow::openEditor(int mode, int parentId, int nodeId, const QString& name, const QString& code)
{
    auto dlg = std::make_unique<CategoryDialog>(this);
    dlg->EditMode = mode;
    dlg->ParentId = parentId;
    dlg->NodeId = nodeId;
    dlg->TableName = TableName;
    dlg->KeyField = KeyField;
    if (mode == 2) {
        dlg->Edit1->setText(name);
        dlg->Edit2->setText(code);
    }
    dlg->exec();
    if (dlg->Saved)
        LoadTreeFromTable(false, TreeView1, TableName, KeyField);
}

void CategoryTreeWindow::SpBtAdd1Click()
{
    QTreeWidgetItem* node = selectedNode();
    int parentId = -1;
    if (node && node->parent())
        parentId = NodeData(node->parent()).id;
    openEditor(0, parentId, 0, {}, {});
}

void CategoryTreeWindow::SpBtAdd2Click()
{
    QTreeWidgetItem* node = selectedNode();
    openEditor(1, node ? NodeData(node).id : -1, 0, {}, {});
}

void CategoryTreeWindow::SpBtEditClick()
{
    QTreeWidgetItem* node = selectedNode();
    if (!node)
        return;
    const NODEDATA d = NodeData(node);
    openEditor(2, node->parent() ? NodeData(node->parent()).id : -1, d.id, d.name, d.tablecode);
}

void CategoryTreeWindow::SpBtDeleteClick()
{
    QTreeWidgetItem* node = selectedNode();
    if (!node || !ShareDM1)
        return;
    if (!MsgAsk(this, QStringLiteral("是否确定删除数据？")))
        return;
    if (node->childCount() > 0) {
        MsgInfo(this, QStringLiteral("该类别包含下级分类，请先删除下级分类！"));
        return;
    }
    if (DeleteCategory(*ShareDM1, NodeData(node).id))
        delete node;
    else
        MsgInfo(this, QStringLiteral("删除失败！"));
}

void CategoryTreeWindow::N4Click()
{
    if (!ShareDM1)
        return;
    if (!MsgAsk(this, QStringLiteral("是否确定删除所有数据？")))
        return;
    if (DeleteAllCategories(*ShareDM1)) {
        TreeView1->clear();
    } else {
        MsgInfo(this, QStringLiteral("删除失败！"));
        LoadTreeFromTable(false, TreeView1, TableName, KeyField);
    }
}

void CategoryTreeWindow::PickClick()
{
    if (SelectMode == 0)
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
    Label1 = new QLabel(QStringLiteral("名称："), fieldPanel);
    Label2 = new QLabel(QStringLiteral("编号："), fieldPanel);
    Edit1 = new QLineEdit(fieldPanel);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(50);
    Edit2 = new QLineEdit(fieldPanel);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(50);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->setRowStretch(2, 1);
    setEnterChain({Edit1, Edit2});
    resize(347, 138);
}

void CategoryDialog::FormShow()
{
    if (EditMode == 2) {
        LoadedName = Edit1->text();
        LoadedCode = Edit2->text();
    } else {
        LoadedName.clear();
        LoadedCode.clear();
    }
    Cancelled = false;
    focusEnd(Edit1);
}

void CategoryDialog::LoadEditFields(int) {}

bool CategoryDialog::IsChanged() const { return Edit1->text() != LoadedName || Edit2->text() != LoadedCode; }

bool CategoryDialog::SaveEditRecord(int) { return Save(); }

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

bool CategoryDialog::Save()
{
    if (!ShareDM1)
        return false;
    Database& db = *ShareDM1;
    const QString name = Edit1->text();
    const QString code = Edit2->text();
    if (name.trimmed().isEmpty())
        return fail(QStringLiteral("名称不能为空！"), Edit1);
    if (code.trimmed().isEmpty())
        return fail(QStringLiteral("编号不能为空！"), Edit2);
    if (EditMode == 2) {
        const bool nameChanged = name != LoadedName;
        const bool codeChanged = code != LoadedCode;
        if (!nameChanged && !codeChanged)
            return true;
        const QString nameCode = MakeNameCode(name);
        const QString result = ChangeCategory(db, NodeId, nameChanged ? &name : nullptr, nameChanged ? &nameCode : nullptr,
                                              codeChanged ? &code : nullptr);
        if (!result.isEmpty())
            return fail(result, result == QStringLiteral("编号重复！") ? Edit2 : Edit1);
        LoadedName = name;
        LoadedCode = code;
        Saved = true;
        return true;
    }
    const QString result = AddCategory(db, name, MakeNameCode(name), code, ParentId);
    if (!result.isEmpty())
        return fail(result, Edit1);
    Edit1->clear();
    LoadedName.clear();
    LoadedCode = code;
    focusEnd(Edit1);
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
    Shape1 = line("Shape1", false);
    Shape2 = line("Shape2", false);
    Shape3 = line("Shape3", true);
    Shape4 = line("Shape4", true);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setFrameShape(QFrame::NoFrame);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setExpandsOnDoubleClick(false);
    TreeView1->setToolTip(QStringLiteral("提示：双击选择。选择全部则类别为空。"));
    QPalette pal = TreeView1->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    TreeView1->setPalette(pal);
    grid->addWidget(Shape3, 0, 0, 1, 3);
    grid->addWidget(Shape1, 1, 0);
    grid->addWidget(TreeView1, 1, 1);
    grid->addWidget(Shape2, 1, 2);
    grid->addWidget(Shape4, 2, 0, 1, 3);
    hide();
}

void FillTreeFrame(CategoryPickerFrame* frame, const QString& table, const QString& keyField)
{
    if (frame)
        LoadTreeFromTable(true, frame->TreeView1, table, keyField);
}
