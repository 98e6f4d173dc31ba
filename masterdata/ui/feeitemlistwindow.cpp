#include "masterdata/ui/feeitemlistwindow.h"

#include "core/database.h"
#include "core/globals.h"
#include "core/services.h"
#include "core/ui/failedrecordswindow.h"
#include "core/ui/listwindow.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"
#include "masterdata/goods.h"
#include "masterdata/ui/categorytreeview.h"
#include "masterdata/ui/categorytreewindow.h"
#include "masterdata/ui/feeitemdialog.h"
#include "masterdata/ui/masterutil.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

FeeItemListWindow::FeeItemListWindow(QWidget* parent) : QWidget(parent)
{
    QVBoxLayout* layout = SetUpListWindow(this, WindowId::FeeItemList, QStringLiteral("项目目录"), 835, 500);
    auto* top = new QWidget(this);
    top->setFixedHeight(50);
    auto* topLayout = new QHBoxLayout(top);
    AddQueryRow(top, topLayout,
                {QStringLiteral("按编号查询"), QStringLiteral("按名称查询"), QStringLiteral("按规格查询"),
                 QStringLiteral("按单位查询"), QStringLiteral("按条码查询"), QStringLiteral("模糊查询"),
                 QStringLiteral("显示全部")},
                &ComboBox1, &Edit1, &SpeedButton3);
    topLayout->addStretch(1);
    AddEditButtons(top, topLayout, &SpBtAdd, &SpBtEdit, &SpBtDelete, &SpBtClose);
    layout->addWidget(top);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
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
    body->addWidget(PageControl1);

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
        return rows.hiddenText(row, Goods::HiddenFixFlag) != QStringLiteral("0") ? QColor(Qt::red) : QColor();
    });
    body->addWidget(ListView1, 1);
    layout->addLayout(body, 1);

    StatusBar1 = NewListStatusBar(this, ListView1, 3);
    layout->addWidget(StatusBar1);

    AutoResfreshPop1 = NewListPopup(this, ListView1, "AutoResfreshPop1", "MenuItem1", &MenuItem1, {"N2", "N3", "N13"}, {&N2, &N3, &N13});
    AutoResfreshPop1->addSeparator();
    N10 = NamedAction(AutoResfreshPop1, "N10", QStringLiteral("复制项目"));
    N1 = NamedAction(AutoResfreshPop1, "N1", QStringLiteral("更新项目类别"));
    N5 = NamedAction(AutoResfreshPop1, "N5", QStringLiteral("设置固定项目"));
    N6 = NamedAction(AutoResfreshPop1, "N6", QStringLiteral("取消固定项目"));
    AutoResfreshPop1->addSeparator();
    MenuItem3 = NamedAction(AutoResfreshPop1, "MenuItem3", QStringLiteral("导出Excel"));

    OnEscape(this, [this] { CloseWindowOf(this); });

    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
    connect(N4, &QAction::triggered, this, &FeeItemListWindow::N4Click);
    connect(SpeedButton3, &QPushButton::clicked, this, &FeeItemListWindow::SpeedButton3Click);
    connect(Edit1, &QLineEdit::returnPressed, this, &FeeItemListWindow::SpeedButton3Click);
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connect(SpBtAdd, &QPushButton::clicked, this, &FeeItemListWindow::SpBtAddClick);
    connect(SpBtEdit, &QPushButton::clicked, this, &FeeItemListWindow::SpBtEditClick);
    connect(ListView1, &QAbstractItemView::doubleClicked, this, [this] { SpBtEditClick(); });
    connect(N10, &QAction::triggered, this, &FeeItemListWindow::SpBtEditClick);
    connect(SpBtDelete, &QPushButton::clicked, this, &FeeItemListWindow::SpBtDeleteClick);
    connect(SpBtClose, &QPushButton::clicked, this, [this] { CloseWindowOf(this); });
    connect(MenuItem1, &QAction::triggered, this, &FeeItemListWindow::RefreshList);
    connect(N1, &QAction::triggered, this, &FeeItemListWindow::N1Click);
    connect(N5, &QAction::triggered, this, &FeeItemListWindow::N5Click);
    connect(N6, &QAction::triggered, this, &FeeItemListWindow::N6Click);
    connect(MenuItem3, &QAction::triggered, this, [this] { ExportListView(ListView1); });

    ComboBox1->installEventFilter(this);   // Enter moves on to the keyword
    LoadTreeFromTable(true, TreeView1, QStringLiteral("aa_goodstype"), QStringLiteral("goodstypeid"));
}

bool FeeItemListWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ComboBox1 && IsEnterKey(event)) {
        Edit1->setFocus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FeeItemListWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    Condition = Goods::AllItems();
    RefreshList();
    ComboBox1->setCurrentIndex(0);
    Edit1->setFocus();
}

void FeeItemListWindow::RefreshList()
{
    if (!ShareDM1)
        return;
    WaitPopup wait;
    QList<QStringList> rows;
    if (!Goods::LoadRows(*ShareDM1, Condition, &rows)) {
        ListView1->updateStatus();
        return;
    }
    ListView1->fillRows(rows);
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
    Condition = Goods::CategoryCondition(d.id < 0, d.levelcode);
    RefreshList();
}

void FeeItemListWindow::N4Click()
{
    LoadTreeFromTable(true, TreeView1, QStringLiteral("aa_goodstype"), QStringLiteral("goodstypeid"));
    TreeView1->collapseAll();
    TreeView1->clearSelection();
    TreeView1->setCurrentItem(nullptr);
}

void FeeItemListWindow::SpeedButton3Click()
{
    SqlCondition c;
    if (!Goods::QueryCondition(ComboBox1->currentIndex(), Edit1->text(), selectedLevelCode(), &c))
        return;
    Condition = c;
    RefreshList();
    Edit1->setFocus();
    Edit1->end(false);
}

void FeeItemListWindow::ComboBox1Change()
{
    if (ComboBox1->currentText() == QStringLiteral("显示全部")) {
        Condition = Goods::ShowAllCondition(selectedLevelCode());
        RefreshList();
    }
    Edit1->setFocus();
}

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

void FeeItemListWindow::SpBtAddClick() { openEditor(0); }

void FeeItemListWindow::SpBtEditClick()
{
    if (ListView1->selectedRow() < 0)
        return;
    openEditor(1);
}

BatchResult FeeItemListWindow::DeleteRows()
{
    BatchResult r;
    if (!ShareDM1)
        return r;
    Database& db = *ShareDM1;
    r = BatchRunner::run(
        ListView1, BatchRunner::LastToFirst,
        [&](int row) {
            bool ok = false;
            const int id = ListView1->hiddenText(row, Goods::HiddenGoodsId).toInt(&ok);
            if (!ok || !Goods::Delete(db, id))
                return false;
            ListView1->removeRow(row, false);
            return true;
        },
        [&](int row) { return ListView1->hiddenText(row, Goods::HiddenCode); },
        QStringLiteral("：删除失败！"));
    if (r.handled == 0)
        return r;
    if (ListView1->rowCount() > 0) {
        ListView1->selectRow(0);
    } else {
        ListView1->CurrentRow = 0;
        ListView1->updateStatus();
    }
    return r;
}

void FeeItemListWindow::SpBtDeleteClick()
{
    if (ListView1->batchRows().isEmpty())
        return;
    if (!MsgAsk(this, QStringLiteral("是否确定删除？")))
        return;
    const BatchResult r = DeleteRows();
    ShowFailedRecords(this, r.failureText);
}

BatchResult FeeItemListWindow::UpdateRows(const Goods::RowWrite& write)
{
    BatchResult r;
    if (!ShareDM1)
        return r;
    Database& db = *ShareDM1;
    r = BatchRunner::run(
        ListView1, BatchRunner::FirstToLast,
        [&](int row) {
            const QString id = ListView1->hiddenText(row, Goods::HiddenGoodsId);
            bool ok = false;
            const int key = id.toInt(&ok);
            if (!ok || !write(db, key))
                return false;
            QStringList cells;
            if (Goods::ReadRow(db, id, &cells))
                ListView1->rows()->setRowCells(row, cells);
            return true;
        },
        [&](int row) { return ListView1->hiddenText(row, Goods::HiddenCode); },
        QStringLiteral("：修改失败！"));
    ListView1->viewport()->update();
    return r;
}

void FeeItemListWindow::UpdateCheckedItems(const Goods::RowWrite& write)
{
    if (ListView1->batchRows().isEmpty())
        return;
    const BatchResult r = UpdateRows(write);
    if (!r.failureText.isEmpty())
        ShowFailedRecords(this, r.failureText);
    else
        MsgInfo(this, QStringLiteral("修改成功！"));
}

void FeeItemListWindow::N1Click()
{
    if (ListView1->rowCount() == 0 || ListView1->batchRows().isEmpty())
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
    UpdateCheckedItems([id = d.id](Database& db, int goodsId) { return Goods::SetCategory(db, goodsId, id); });
}

void FeeItemListWindow::N5Click()
{
    if (ListView1->rowCount() == 0)
        return;
    UpdateCheckedItems([](Database& db, int goodsId) { return Goods::SetFixed(db, goodsId, true); });
}

void FeeItemListWindow::N6Click()
{
    if (ListView1->rowCount() == 0)
        return;
    UpdateCheckedItems([](Database& db, int goodsId) { return Goods::SetFixed(db, goodsId, false); });
}
