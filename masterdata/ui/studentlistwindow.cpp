#include "masterdata/ui/studentlistwindow.h"

#include "core/database.h"
#include "core/ui/windowids.h"
#include "core/globals.h"
#include "core/services.h"
#include "core/ui/listexport.h"
#include "core/ui/listwindow.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"
#include "core/ui/batchrunner.h"
#include "masterdata/ui/masterutil.h"
#include "core/ui/failedrecordswindow.h"
#include "masterdata/ui/studentbatchdialogs.h"
#include "masterdata/ui/studentdialog.h"
#include "masterdata/students.h"
#include "masterdata/ui/studentwidgets.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {
const int kHiddenId = Students::CellCompanyId - Students::kVisibleColumns;
const int kHiddenCode = Students::CellHiddenCode - Students::kVisibleColumns;
}   // namespace

StudentListWindow::StudentListWindow(QWidget* parent) : QWidget(parent)
{
    QVBoxLayout* layout = SetUpListWindow(this, WindowId::StudentList, QStringLiteral("学员目录"), 835, 500);
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel2"));
    top->setFixedHeight(50);
    auto* topLayout = new QHBoxLayout(top);
    AddQueryRow(top, topLayout,
                {QStringLiteral("按学号查询"), QStringLiteral("按名称查询"), QStringLiteral("按联系人查询"),
                 QStringLiteral("按联系电话查询"), QStringLiteral("按地址查询"), QStringLiteral("模糊查询"),
                 QStringLiteral("显示全部")},
                &ComboBox1, &Edit1, &SpeedButton3);
    topLayout->addStretch(1);
    auto* right = new QWidget(top);
    right->setObjectName(QStringLiteral("Panel3"));
    auto* rightLayout = new QHBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    AddEditButtons(right, rightLayout, &SpBtAdd, &SpBtEdit, &SpBtDelete, &SpBtClose);
    topLayout->addWidget(right);
    layout->addWidget(top);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    TreeView1 = StudentWidgets::AddClassTree(this, &PageControl1);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    MenuItem4 = NamedAction(PopupMenu1, "MenuItem4", QStringLiteral("刷新班级"));
    SetContextMenu(TreeView1, PopupMenu1);
    body->addWidget(PageControl1);

    ListView1 = NewListView(this, ReportList::CheckBoxes);
    StudentWidgets::SetStudentColumns(ListView1, {140, 120, 120, 60, 120, 100, 160, 200, 85, 85, 100, 70, 85, 85, 200});
    body->addWidget(ListView1, 1);
    layout->addLayout(body, 1);

    StatusBar1 = NewListStatusBar(this, ListView1, 3);
    layout->addWidget(StatusBar1);

    AutoResfreshPop1 = NewListPopup(this, ListView1, "AutoResfreshPop1", "MenuItem1", &MenuItem1, {"N2", "N3", "N13"}, {&N2, &N3, &N13});
    AutoResfreshPop1->addSeparator();
    N4 = NamedAction(AutoResfreshPop1, "N4", QStringLiteral("更新班级"));
    N6 = NamedAction(AutoResfreshPop1, "N6", QStringLiteral("更新性别"));
    N5 = NamedAction(AutoResfreshPop1, "N5", QStringLiteral("更新下次交费"));
    AutoResfreshPop1->addSeparator();
    N8 = NamedAction(AutoResfreshPop1, "N8", QStringLiteral("导出Excel"));

    OnEscape(this, [this] { CloseWindowOf(this); });

    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
    connect(MenuItem4, &QAction::triggered, this, &StudentListWindow::MenuItem4Click);
    connect(SpeedButton3, &QPushButton::clicked, this, &StudentListWindow::SpeedButton3Click);
    connect(Edit1, &QLineEdit::returnPressed, this, &StudentListWindow::SpeedButton3Click);
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connect(SpBtAdd, &QPushButton::clicked, this, &StudentListWindow::SpBtAddClick);
    connect(SpBtEdit, &QPushButton::clicked, this, &StudentListWindow::SpBtEditClick);
    connect(ListView1, &QAbstractItemView::doubleClicked, this, [this] { SpBtEditClick(); });
    connect(SpBtDelete, &QPushButton::clicked, this, &StudentListWindow::SpBtDeleteClick);
    connect(SpBtClose, &QPushButton::clicked, this, [this] { CloseWindowOf(this); });
    connect(MenuItem1, &QAction::triggered, this, &StudentListWindow::RefreshList);
    connect(N4, &QAction::triggered, this, &StudentListWindow::N4Click);
    connect(N6, &QAction::triggered, this, &StudentListWindow::N6Click);
    connect(N5, &QAction::triggered, this, &StudentListWindow::N5Click);
    connect(N8, &QAction::triggered, this, [this] { ExportToExcel(ListView1); });

    ComboBox1->installEventFilter(this);   // Enter moves on to the keyword
}

bool StudentListWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ComboBox1 && IsEnterKey(event)) {
        Edit1->setFocus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void StudentListWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    Condition = QStringLiteral("1=1");
    RefreshList();
    ComboBox1->setCurrentIndex(0);
    Edit1->setFocus();
}

void StudentListWindow::RefreshList()
{
    StudentWidgets::Reload(ListView1, [this](QList<QStringList>* rows) {
        return Students::LoadRows(*ShareDM1, Condition.isEmpty() ? QStringLiteral("1=1") : Condition, rows);
    });
}

void StudentListWindow::TreeView1Click()
{
    if (StudentWidgets::ClickCondition(TreeView1, &Condition))
        RefreshList();
}

void StudentListWindow::MenuItem4Click() { StudentWidgets::FillClassTree(TreeView1); }

void StudentListWindow::SpeedButton3Click()
{
    QString c;
    if (!Students::QueryCondition(ComboBox1->currentIndex(), Edit1->text(), StudentWidgets::SelectedClass(TreeView1), &c))
        return;
    Condition = c;
    RefreshList();
    Edit1->setFocus();
    Edit1->end(false);
}

void StudentListWindow::ComboBox1Change()
{
    if (ComboBox1->currentText() == QStringLiteral("显示全部")) {
        Condition = QStringLiteral("1=1");
        RefreshList();
    }
    Edit1->setFocus();
}

void StudentListWindow::openEditor(int mode)
{
    auto dlg = std::make_unique<StudentDialog>(this);
    dlg->EditMode = mode;
    dlg->OwnerList = ListView1;
    if (mode == 1)
        dlg->setCurrentItem(ListView1->selectedRow());
    else
        dlg->DefaultClassName = StudentWidgets::SelectedClass(TreeView1);
    dlg->exec();
}

void StudentListWindow::SpBtAddClick() { openEditor(0); }

void StudentListWindow::SpBtEditClick()
{
    if (ListView1->selectedRow() < 0)
        return;
    openEditor(1);
}

bool StudentListWindow::hasBatchRows() const { return ListView1->rowCount() > 0 && !ListView1->batchRows().isEmpty(); }

QString StudentListWindow::DeleteRows()
{
    if (!ShareDM1)
        return {};
    // From the last row to the first, exactly the ticked rows (or the selected one).
    const BatchResult r = BatchRunner::run(
        ListView1, BatchRunner::LastToFirst,
        [this](int row) {
            if (!Students::DeleteOne(*ShareDM1, ListView1->hiddenInt(row, kHiddenId)))
                return false;
            ListView1->removeRow(row, false);
            return true;
        },
        [this](int row) { return ListView1->hiddenText(row, kHiddenCode); }, QStringLiteral("：删除失败！"));
    if (r.handled == 0)
        return {};
    if (ListView1->rowCount() > 0) {
        ListView1->selectRow(0);
    } else {
        ListView1->CurrentRow = 0;
        ListView1->updateStatus();
    }
    return r.failureText;
}

void StudentListWindow::SpBtDeleteClick()
{
    if (!hasBatchRows())
        return;
    if (!MsgAsk(this, QStringLiteral("是否确定删除？")))
        return;
    ShowFailedRecords(this, DeleteRows());
}

QString StudentListWindow::UpdateRows(const QString& setClause)
{
    if (!ShareDM1)
        return {};
    const BatchResult r = BatchRunner::run(
        ListView1, BatchRunner::FirstToLast,
        [&](int row) {
            QStringList cells;
            if (!Students::UpdateOne(*ShareDM1, ListView1->hiddenInt(row, kHiddenId), setClause, &cells))
                return false;
            if (!cells.isEmpty())   // a student not found again keeps his old texts
                ListView1->rows()->setRowCells(row, cells);
            return true;
        },
        [this](int row) { return ListView1->hiddenText(row, kHiddenCode); }, QStringLiteral("：修改失败！"));
    return r.failureText;
}

void StudentListWindow::UpdateCheckedStudents(const QString& setClause)
{
    const QString failures = UpdateRows(setClause);
    if (!failures.isEmpty())
        ShowFailedRecords(this, failures);
    else
        MsgInfo(this, QStringLiteral("修改成功！"));
}

void StudentListWindow::updateFromValueDialog(int kind)
{
    if (!hasBatchRows())
        return;
    QString value;
    {
        StudentValueDialog dlg(StudentValueDialog::Kind(kind), this);
        dlg.exec();
        if (!dlg.Confirmed)
            return;
        value = dlg.value();
    }
    UpdateCheckedStudents(kind == StudentValueDialog::Class ? Students::SetClass(value) : Students::SetSex(value));
}

void StudentListWindow::N4Click() { updateFromValueDialog(StudentValueDialog::Class); }

void StudentListWindow::N6Click() { updateFromValueDialog(StudentValueDialog::Sex); }

void StudentListWindow::N5Click()
{
    if (!hasBatchRows())
        return;
    QString date;
    {
        NextPaymentDateDialog dlg(this);
        dlg.exec();
        if (!dlg.Confirmed)
            return;
        date = dlg.NewDate;
    }
    UpdateCheckedStudents(Students::SetNextDate(date));
}
