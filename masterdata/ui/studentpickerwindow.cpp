#include "masterdata/ui/studentpickerwindow.h"

#include "core/database.h"
#include "core/ui/windowids.h"
#include "core/ui/listwindow.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"
#include "masterdata/ui/masterutil.h"
#include "masterdata/students.h"
#include "masterdata/ui/studentwidgets.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

StudentPickerWindow::StudentPickerWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(WindowId::StudentPicker);
    setWindowTitle(QStringLiteral("选择学员"));
    setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(835, 500);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolButton1 = ToolBar1->addAction(QStringLiteral("确定"));
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolBar1->addSeparator();
    ToolButton4 = ToolBar1->addAction(QStringLiteral("    退出    "));
    ToolButton4->setObjectName(QStringLiteral("ToolButton4"));
    ToolBar1->addSeparator();
    auto* panel = new QWidget(ToolBar1);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(4, 0, 4, 0);
    panelLayout->addWidget(new QLabel(QStringLiteral("关键词："), panel));
    Edit3 = new QLineEdit(panel);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setMinimumWidth(200);
    panelLayout->addWidget(Edit3);
    SpeedButton3 = FlatButton(panel, "SpeedButton3", QStringLiteral("查询"));
    panelLayout->addWidget(SpeedButton3);
    ToolBar1->addWidget(panel);
    layout->addWidget(ToolBar1);

    TreeView1 = StudentWidgets::AddClassTree(this, &PageControl1);
    ListView1 = NewListView(this, ReportList::CheckBoxes);
    StudentWidgets::SetStudentColumns(ListView1, {120, 120, 70, 50, 100, 100, 120, 150, 85, 85, 100, 80, 85, 85, 200});
    StatusBar1 = AddSideAndList(this, layout, PageControl1, ListView1, 3);

    AutoResfreshPop1 = NewListPopup(this, ListView1, "AutoResfreshPop1", "MenuItem1", &MenuItem1, {"N2", "N3", "N13"});

    connect(ToolButton1, &QAction::triggered, this, &StudentPickerWindow::ToolButton1Click);
    connect(ToolButton4, &QAction::triggered, this, &QDialog::reject);
    connect(SpeedButton3, &QPushButton::clicked, this, &StudentPickerWindow::SpeedButton3Click);
    connect(Edit3, &QLineEdit::returnPressed, this, &StudentPickerWindow::SpeedButton3Click);
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
    connect(MenuItem1, &QAction::triggered, this, &StudentPickerWindow::RefreshList);
}

void StudentPickerWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    Condition = Students::AllStudents();
    RefreshList();
    Edit3->setFocus();
}

void StudentPickerWindow::RefreshList()
{
    StudentWidgets::ReloadStudents(ListView1, Students::LoadPickerRows, Condition);
}

void StudentPickerWindow::TreeView1Click()
{
    if (StudentWidgets::ClickCondition(TreeView1, &Condition))
        RefreshList();
}

void StudentPickerWindow::SpeedButton3Click()
{
    Condition = Students::PickerCondition(Edit3->text(), StudentWidgets::SelectedClass(TreeView1));
    RefreshList();
    Edit3->setFocus();
    Edit3->end(false);
}

void StudentPickerWindow::ToolButton1Click()
{
    if (ListView1->rowCount() > 0)
        Confirmed = true;
    accept();
}

QList<StudentContact> StudentPickerWindow::picked() const
{
    QList<StudentContact> r;
    const int id = Students::CellStudentId - Students::kVisibleColumns;
    for (int row : ListView1->rows()->checkedRows())
        r.append({ListView1->hiddenInt(row, id), ListView1->text(row, Students::CellName),
                  ListView1->text(row, Students::CellLinkman), ListView1->text(row, Students::CellPhone)});
    return r;
}

QList<StudentContact> PickStudents(QWidget* parent)
{
    StudentPickerWindow w(parent);
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
    w.exec();
    return w.Confirmed ? w.picked() : QList<StudentContact>();
}
