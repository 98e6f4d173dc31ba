/*
 * Builds the 学员目录 list window on MasterListWindow and supplies the student-specific parts: the
 * query choices, the class tree, the fifteen list columns and the batch commands. The overridden
 * condition setters only store an SqlCondition in Condition, which RefreshList hands to
 * Students::LoadRows. Each of the three batch commands asks for a value in one of the small
 * dialogs, turns it into a StudentChanges, and writes it into every batch row through
 * updateBatchRows, then shows the result. Editing goes through a modal StudentDialog that owns no
 * list state of its own.
 */
#include "masterdata/ui/studentlistwindow.h"

#include "core/database.h"
#include "core/studentstore.h"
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
// Hidden cells are counted from the first cell after the visible columns, so a row cell's index
// minus kVisibleColumns gives its hidden index.
const int kHiddenId = Students::CellStudentId - Students::kVisibleColumns;
const int kHiddenCode = Students::CellHiddenCode - Students::kVisibleColumns;

// The query box's choices, in their order; the name is searched as 名称.
using S = Students::SearchField;
using C = StudentColumn;
const QList<QPair<QString, S>> kSearchChoices{
    {StudentStore::Columns().searchChoice(C::Code), S::Code},       {QStringLiteral("按名称查询"), S::Name},
    {StudentStore::Columns().searchChoice(C::Contact), S::Contact}, {StudentStore::Columns().searchChoice(C::Phone), S::Phone},
    {StudentStore::Columns().searchChoice(C::Address), S::Address}, {QStringLiteral("模糊查询"), S::Anything},
    {QStringLiteral("显示全部"), S::ShowAll}};
}   // namespace

StudentListWindow::StudentListWindow(QWidget* parent) : MasterListWindow(parent, kHiddenCode)
{
    QVBoxLayout* layout = SetUpListWindow(this, WindowId::StudentList, QStringLiteral("学员目录"), 835, 500);
    QStringList choices;
    // The box's choices are taken from kSearchChoices in order, because setQueryCondition looks up
    // the chosen position in that same list.
    for (const auto& choice : kSearchChoices)
        choices << choice.first;
    addTopBar(layout, choices, "Panel2", "Panel3");

    tree = StudentWidgets::AddClassTree(this, &sideTabs);
    treeMenu = new QMenu(this);
    treeMenu->setObjectName(QStringLiteral("PopupMenu1"));
    refreshClassesAction = NamedAction(treeMenu, "MenuItem4", QStringLiteral("刷新班级"));
    SetContextMenu(tree, treeMenu);

    list = NewListView(this, ReportList::CheckBoxes);
    // These are the widths of the fifteen columns, in the order SetStudentColumns lays them out.
    StudentWidgets::SetStudentColumns(list, {140, 120, 120, 60, 120, 100, 160, 200, 85, 85, 100, 70, 85, 85, 200});
    statusBar = AddSideAndList(this, layout, sideTabs, list, 3);
    // Condition is passed by address and the rows are ordered by number. The picker passes
    // AttendingFirst instead.
    StudentWidgets::FollowStudents(list, &Condition, StudentWidgets::StudentOrder::ByNumber);

    // The batch items go between startListPopup and finishListPopup, which returns the 导出Excel
    // action.
    startListPopup();
    updateClassAction = NamedAction(listMenu, "N4", QStringLiteral("更新班级"));
    updateSexAction = NamedAction(listMenu, "N6", QStringLiteral("更新性别"));
    updateNextPaymentAction = NamedAction(listMenu, "N5", QStringLiteral("更新下次交费"));
    exportAction = finishListPopup("N8");

    connectCommands();
    connect(refreshClassesAction, &QAction::triggered, this, &StudentListWindow::onRefreshClasses);
    connect(updateClassAction, &QAction::triggered, this, &StudentListWindow::onUpdateClass);
    connect(updateSexAction, &QAction::triggered, this, &StudentListWindow::onUpdateSex);
    connect(updateNextPaymentAction, &QAction::triggered, this, &StudentListWindow::onUpdateNextPayment);
}

// This and setShowAllCondition set the same condition: all students.
void StudentListWindow::setConditionAll() { Condition = Students::AllStudents(); }

void StudentListWindow::RefreshList()
{
    StudentWidgets::ReloadStudents(list, Students::LoadRows, Condition);
}

void StudentListWindow::onTreeClicked()
{
    // The list is reloaded only when ClickCondition returns true.
    if (StudentWidgets::ClickCondition(tree, &Condition))
        RefreshList();
}

void StudentListWindow::onRefreshClasses() { StudentWidgets::FillClassTree(tree); }

bool StudentListWindow::setQueryCondition(int choice, const QString& keyword)
{
    // An out-of-range choice or a refused condition leaves Condition as it was and returns false.
    // The class selected in the tree narrows the query.
    if (choice < 0 || choice >= kSearchChoices.size())
        return false;
    SqlCondition c;
    if (!AppDb || !Students::QueryCondition(*AppDb, kSearchChoices.at(choice).second, keyword, StudentWidgets::SelectedClass(tree), &c))
        return false;
    Condition = c;
    return true;
}

void StudentListWindow::setShowAllCondition() { Condition = Students::AllStudents(); }

void StudentListWindow::openEditor(EditMode mode)
{
    // The dialog runs modally and is destroyed when openEditor returns. The list gets the saved
    // row from the store's announcement, not from this window.
    auto dlg = std::make_unique<StudentDialog>(this);
    dlg->editMode = mode;
    dlg->OwnerList = list;
    // A change edits the selected row, while a new student starts in the class selected in the
    // tree.
    if (mode == EditMode::Change)
        dlg->setCurrentItem(list->selectedRow());
    else
        dlg->DefaultClassName = StudentWidgets::SelectedClass(tree);
    dlg->exec();
}

bool StudentListWindow::deleteRecord(Database& db, int row)
{
    // The student id comes from the row's hidden id cell.
    Students::DeleteOne(db, list->hiddenInt(row, kHiddenId));
    return true;
}

QString StudentListWindow::UpdateRows(const StudentChanges& set)
{
    // Only the failure text of updateBatchRows is kept, and UpdateCheckedStudents turns it into
    // the shown result.
    return updateBatchRows([&](Database& db, int row) {
               Students::UpdateOne(db, list->hiddenInt(row, kHiddenId), set);
               return true;
           })
        .failureText;
}

void StudentListWindow::UpdateCheckedStudents(const StudentChanges& set) { showUpdateResult(UpdateRows(set)); }

void StudentListWindow::updateFromValueDialog(StudentValueDialog::Kind kind)
{
    // When there are no ticked or selected rows, nothing is asked.
    if (!hasBatchRows())
        return;
    QString value;
    {
        StudentValueDialog dlg(kind, this);
        dlg.exec();
        if (!dlg.Confirmed)
            return;
        value = dlg.value();
    }
    // An empty value from the first choice is passed on as well, to SetClass or SetSex.
    UpdateCheckedStudents(kind == StudentValueDialog::Kind::Class ? Students::SetClass(value) : Students::SetSex(value));
}

void StudentListWindow::onUpdateClass() { updateFromValueDialog(StudentValueDialog::Kind::Class); }

void StudentListWindow::onUpdateSex() { updateFromValueDialog(StudentValueDialog::Kind::Sex); }

void StudentListWindow::onUpdateNextPayment()
{
    if (!hasBatchRows())
        return;
    // The same pattern applies here. An empty NewDate is passed on, and the dialog's header treats
    // it as no date.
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
