#include "masterdata/ui/masterlistwindow.h"

#include "core/database.h"
#include "core/globals.h"
#include "core/services.h"
#include "core/ui/failedrecordswindow.h"
#include "core/ui/listexport.h"
#include "core/ui/listwindow.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"
#include "masterdata/ui/masterutil.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

MasterListWindow::MasterListWindow(QWidget* parent, int hiddenCode) : QWidget(parent), m_hiddenCode(hiddenCode) {}

void MasterListWindow::addTopBar(QVBoxLayout* layout, const QStringList& fields, const char* barName,
                                 const char* buttonPanelName)
{
    auto* top = new QWidget(this);
    if (barName)
        top->setObjectName(QString::fromLatin1(barName));
    top->setFixedHeight(50);
    auto* topLayout = new QHBoxLayout(top);
    AddQueryRow(top, topLayout, fields, &ComboBox1, &Edit1, &SpeedButton3);
    topLayout->addStretch(1);
    if (buttonPanelName) {
        auto* right = new QWidget(top);
        right->setObjectName(QString::fromLatin1(buttonPanelName));
        auto* rightLayout = new QHBoxLayout(right);
        rightLayout->setContentsMargins(0, 0, 0, 0);
        AddEditButtons(right, rightLayout, &SpBtAdd, &SpBtEdit, &SpBtDelete, &SpBtClose);
        topLayout->addWidget(right);
    } else {
        AddEditButtons(top, topLayout, &SpBtAdd, &SpBtEdit, &SpBtDelete, &SpBtClose);
    }
    layout->addWidget(top);
}

void MasterListWindow::startListPopup()
{
    AutoResfreshPop1 = NewListPopup(this, ListView1, "AutoResfreshPop1", "MenuItem1", &MenuItem1, {"N2", "N3", "N13"},
                                    {&N2, &N3, &N13});
    AutoResfreshPop1->addSeparator();
}

QAction* MasterListWindow::finishListPopup(const char* exportName)
{
    AutoResfreshPop1->addSeparator();
    QAction* excel = NamedAction(AutoResfreshPop1, exportName, QStringLiteral("导出Excel"));
    connect(excel, &QAction::triggered, this, [this] { ExportToExcel(ListView1); });
    return excel;
}

void MasterListWindow::connectCommands()
{
    OnEscape(this, [this] { CloseWindowOf(this); });
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { SpeedButton3Click(); });
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connect(SpBtAdd, &QPushButton::clicked, this, [this] { SpBtAddClick(); });
    connect(SpBtEdit, &QPushButton::clicked, this, [this] { SpBtEditClick(); });
    connect(ListView1, &QAbstractItemView::doubleClicked, this, [this] { SpBtEditClick(); });
    connect(SpBtDelete, &QPushButton::clicked, this, [this] { SpBtDeleteClick(); });
    connect(SpBtClose, &QPushButton::clicked, this, [this] { CloseWindowOf(this); });
    connect(MenuItem1, &QAction::triggered, this, [this] { RefreshList(); });
    ComboBox1->installEventFilter(this);   // Enter moves on to the keyword
}

bool MasterListWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ComboBox1 && IsEnterKey(event)) {
        Edit1->setFocus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MasterListWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    setConditionAll();
    RefreshList();
    ComboBox1->setCurrentIndex(0);
    Edit1->setFocus();
}

void MasterListWindow::SpeedButton3Click()
{
    if (!setQueryCondition(ComboBox1->currentIndex(), Edit1->text()))
        return;
    RefreshList();
    Edit1->setFocus();
    Edit1->end(false);
}

void MasterListWindow::ComboBox1Change()
{
    if (ComboBox1->currentText() == QStringLiteral("显示全部")) {
        setShowAllCondition();
        RefreshList();
    }
    Edit1->setFocus();
}

void MasterListWindow::SpBtAddClick() { openEditor(0); }

void MasterListWindow::SpBtEditClick()
{
    if (ListView1->selectedRow() < 0)
        return;
    openEditor(1);
}

bool MasterListWindow::hasBatchRows() const { return ListView1->rowCount() > 0 && !ListView1->batchRows().isEmpty(); }

BatchResult MasterListWindow::DeleteRows()
{
    BatchResult r;
    if (!ShareDM1)
        return r;
    Database& db = *ShareDM1;
    r = BatchRunner::run(
        ListView1, BatchRunner::LastToFirst,
        [&](int row) {
            if (!deleteRecord(db, row))
                return false;
            ListView1->removeRow(row, false);
            return true;
        },
        [this](int row) { return ListView1->hiddenText(row, m_hiddenCode); }, QStringLiteral("：删除失败！"));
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

void MasterListWindow::SpBtDeleteClick()
{
    if (!hasBatchRows())
        return;
    if (!MsgAsk(this, QStringLiteral("是否确定删除？")))
        return;
    ShowFailedRecords(this, DeleteRows().failureText);
}

BatchResult MasterListWindow::updateBatchRows(const std::function<bool(Database& db, int row, QStringList* cells)>& update)
{
    if (!ShareDM1)
        return {};
    Database& db = *ShareDM1;
    const BatchResult r = BatchRunner::run(
        ListView1, BatchRunner::FirstToLast,
        [&](int row) {
            QStringList cells;
            if (!update(db, row, &cells))
                return false;
            if (!cells.isEmpty())
                ListView1->rows()->setRowCells(row, cells);
            return true;
        },
        [this](int row) { return ListView1->hiddenText(row, m_hiddenCode); }, QStringLiteral("：修改失败！"));
    ListView1->viewport()->update();
    return r;
}

void MasterListWindow::showUpdateResult(const QString& failureText)
{
    if (!failureText.isEmpty())
        ShowFailedRecords(this, failureText);
    else
        MsgInfo(this, QStringLiteral("修改成功！"));
}
