/*
 * Builds 选择学员, a maximizable modal dialog in which the user ticks students that are handed back to
 * the caller. It shares the class tree and the list set-up of StudentWidgets with the student
 * list, but it has its own keyword query, its own row loader and an attending-first order. The
 * first show loads all students. After that, the tree and the keyword box rebuild Condition and
 * reload, and the refresh menu item only reloads. PickStudents runs the dialog maximized and
 * returns the ticked students' id, name, contact and phone, or an empty list unless 确定 was pressed
 * while the list held rows.
 */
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
    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    okAction = toolBar->addAction(QStringLiteral("确定"));
    okAction->setObjectName(QStringLiteral("ToolButton1"));
    toolBar->addSeparator();
    // The spaces around 退出 only widen its tool button.
    exitAction = toolBar->addAction(QStringLiteral("    退出    "));
    exitAction->setObjectName(QStringLiteral("ToolButton4"));
    toolBar->addSeparator();
    auto* panel = new QWidget(toolBar);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(4, 0, 4, 0);
    panelLayout->addWidget(new QLabel(QStringLiteral("关键词："), panel));
    keywordEdit = new QLineEdit(panel);
    keywordEdit->setObjectName(QStringLiteral("Edit3"));
    keywordEdit->setMinimumWidth(200);
    panelLayout->addWidget(keywordEdit);
    queryButton = FlatButton(panel, "SpeedButton3", QStringLiteral("查询"));
    panelLayout->addWidget(queryButton);
    toolBar->addWidget(panel);
    layout->addWidget(toolBar);

    tree = StudentWidgets::AddClassTree(this, &sideTabs);
    list = NewListView(this, ReportList::CheckBoxes);
    // These are the picker's widths for the same fifteen columns the student list uses, most of
    // them narrower.
    StudentWidgets::SetStudentColumns(list, {120, 120, 70, 50, 100, 100, 120, 150, 85, 85, 100, 80, 85, 85, 200});
    statusBar = AddSideAndList(this, layout, sideTabs, list, 3);
    StudentWidgets::FollowStudents(list, &Condition, StudentWidgets::StudentOrder::AttendingFirst);

    listMenu = NewListPopup(this, list, "AutoResfreshPop1", "MenuItem1", &refreshAction, {"N2", "N3", "N13"});

    connect(okAction, &QAction::triggered, this, &StudentPickerWindow::onOkTriggered);
    connect(exitAction, &QAction::triggered, this, &QDialog::reject);
    connect(queryButton, &QPushButton::clicked, this, &StudentPickerWindow::onQueryClicked);
    connect(keywordEdit, &QLineEdit::returnPressed, this, &StudentPickerWindow::onQueryClicked);
    // The lambda drops the arguments of itemClicked.
    connect(tree, &QTreeWidget::itemClicked, this, [this] { onTreeClicked(); });
    connect(refreshAction, &QAction::triggered, this, &StudentPickerWindow::RefreshList);
}

void StudentPickerWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show loads the list, so later shows keep the list and the query as they were.
    if (m_shown)
        return;
    m_shown = true;
    Condition = Students::AllStudents();
    RefreshList();
    keywordEdit->setFocus();
}

void StudentPickerWindow::RefreshList()
{
    StudentWidgets::ReloadStudents(list, Students::LoadPickerRows, Condition);
}

void StudentPickerWindow::onTreeClicked()
{
    if (StudentWidgets::ClickCondition(tree, &Condition))
        RefreshList();
}

void StudentPickerWindow::onQueryClicked()
{
    // Without a database the old condition stays, but the list is still reloaded. Focus then
    // returns to the keyword box with the cursor at the end of its text.
    if (AppDb)
        Condition = Students::PickerCondition(*AppDb, keywordEdit->text(), StudentWidgets::SelectedClass(tree));
    RefreshList();
    keywordEdit->setFocus();
    keywordEdit->end(false);
}

void StudentPickerWindow::onOkTriggered()
{
    // 确定 on an empty list still closes the dialog but leaves Confirmed false, so PickStudents
    // returns nothing.
    if (list->rowCount() > 0)
        Confirmed = true;
    accept();
}

QList<StudentContact> StudentPickerWindow::picked() const
{
    QList<StudentContact> r;
    // As in the student list, the hidden index is the cell index minus the visible column count.
    const int id = Students::CellStudentId - Students::kVisibleColumns;
    // Only ticked rows are returned, so a selected row that is not ticked is not picked.
    for (int row : list->rows()->checkedRows())
        r.append({list->hiddenInt(row, id), list->text(row, Students::CellName),
                  list->text(row, Students::CellContact), list->text(row, Students::CellPhone)});
    return r;
}

QList<StudentContact> PickStudents(QWidget* parent)
{
    StudentPickerWindow w(parent);
    // The window state is set before exec so that the dialog opens maximized.
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
    w.exec();
    // picked() is read after exec returns, while w still exists.
    return w.Confirmed ? w.picked() : QList<StudentContact>();
}
