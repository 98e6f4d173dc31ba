#include "masterdata/ui/studentlistwindow.h"

#include "core/database.h"
#include "core/ui/windowids.h"
#include "core/globals.h"
#include "core/ui/listwindow.h"
#include "core/ui/reportlist.h"
#include "core/ui/smallui.h"
#include "masterdata/ui/studentbatchdialogs.h"
#include "masterdata/ui/studentdialog.h"
#include "masterdata/students.h"
#include "masterdata/ui/studentwidgets.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {
const int kHiddenId = Students::CellStudentId - Students::kVisibleColumns;
const int kHiddenCode = Students::CellHiddenCode - Students::kVisibleColumns;
}   // namespace

StudentListWindow::StudentListWindow(QWidget* parent) : MasterListWindow(parent, kHiddenCode)
{
    QVBoxLayout* layout = SetUpListWindow(this, WindowId::StudentList, QStringLiteral("学员目录"), 835, 500);
    addTopBar(layout,
              {QStringLiteral("按学号查询"), QStringLiteral("按名称查询"), QStringLiteral("按联系人查询"),
               QStringLiteral("按联系电话查询"), QStringLiteral("按地址查询"), QStringLiteral("模糊查询"),
               QStringLiteral("显示全部")},
              "Panel2", "Panel3");

    TreeView1 = StudentWidgets::AddClassTree(this, &PageControl1);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    MenuItem4 = NamedAction(PopupMenu1, "MenuItem4", QStringLiteral("刷新班级"));
    SetContextMenu(TreeView1, PopupMenu1);

    ListView1 = NewListView(this, ReportList::CheckBoxes);
    StudentWidgets::SetStudentColumns(ListView1, {140, 120, 120, 60, 120, 100, 160, 200, 85, 85, 100, 70, 85, 85, 200});
    StatusBar1 = AddSideAndList(this, layout, PageControl1, ListView1, 3);

    startListPopup();
    N4 = NamedAction(AutoResfreshPop1, "N4", QStringLiteral("更新班级"));
    N6 = NamedAction(AutoResfreshPop1, "N6", QStringLiteral("更新性别"));
    N5 = NamedAction(AutoResfreshPop1, "N5", QStringLiteral("更新下次交费"));
    N8 = finishListPopup("N8");

    connectCommands();
    connect(MenuItem4, &QAction::triggered, this, &StudentListWindow::MenuItem4Click);
    connect(N4, &QAction::triggered, this, &StudentListWindow::N4Click);
    connect(N6, &QAction::triggered, this, &StudentListWindow::N6Click);
    connect(N5, &QAction::triggered, this, &StudentListWindow::N5Click);
}

void StudentListWindow::setConditionAll() { Condition = Students::AllStudents(); }

void StudentListWindow::RefreshList()
{
    StudentWidgets::ReloadStudents(ListView1, Students::LoadRows, Condition);
}

void StudentListWindow::TreeView1Click()
{
    if (StudentWidgets::ClickCondition(TreeView1, &Condition))
        RefreshList();
}

void StudentListWindow::MenuItem4Click() { StudentWidgets::FillClassTree(TreeView1); }

bool StudentListWindow::setQueryCondition(int mode, const QString& keyword)
{
    SqlCondition c;
    if (!Students::QueryCondition(mode, keyword, StudentWidgets::SelectedClass(TreeView1), &c))
        return false;
    Condition = c;
    return true;
}

void StudentListWindow::setShowAllCondition() { Condition = Students::AllStudents(); }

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

bool StudentListWindow::deleteRecord(Database& db, int row)
{
    return Students::DeleteOne(db, ListView1->hiddenInt(row, kHiddenId));
}

QString StudentListWindow::UpdateRows(const QString& setClause)
{
    return updateBatchRows([&](Database& db, int row, QStringList* cells) {
               // A student not found again keeps his old texts (no cells).
               return Students::UpdateOne(db, ListView1->hiddenInt(row, kHiddenId), setClause, cells);
           })
        .failureText;
}

void StudentListWindow::UpdateCheckedStudents(const QString& setClause) { showUpdateResult(UpdateRows(setClause)); }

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
