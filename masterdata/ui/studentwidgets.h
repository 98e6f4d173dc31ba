#pragma once
// Pieces the student windows share: the class tree (root "全部" over the
// classes of aa_stuclass), the student columns of a list, and filling a list
// with student rows.
#include "core/sqlcondition.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Database;
class ListRows;
class QAction;
class QMenu;
class QStatusBar;
class ReportList;
class QTabWidget;
class QTreeWidget;
class QWidget;

namespace StudentWidgets {
// The left page "班级" (PageControl1, 160 wide) with the class tree TreeView1, filled.
QTreeWidget* AddClassTree(QWidget* owner, QTabWidget** pageControl);
// Clears the tree and adds the root "全部" with one child per class by name,
// expanded. A failed query leaves the root alone.
void FillClassTree(QTreeWidget* tree);
// The tree's selected node: none (false), the root (*root true) or a class.
bool SelectedNode(const QTreeWidget* tree, bool* root, QString* className);
// The condition of a click in the tree; false without a selected node.
bool ClickCondition(const QTreeWidget* tree, SqlCondition* condition);
// The class of the selected node; empty for none or the root.
QString SelectedClass(const QTreeWidget* tree);
// The student columns with these widths (学号 ... 备注; 天数/日期 right-aligned)
// and the red text of students who have left.
void SetStudentColumns(ReportList* list, const QList<int>& widths);
// The list follows the students the stores add, change and delete
// (core/ui/recordfollower.h) through its window's query: the condition the
// window holds (read at each announcement) and the query's order (the
// list's by number, the picker's attending students first).
enum class StudentOrder { ByNumber, AttendingFirst };
void FollowStudents(ReportList* list, const SqlCondition* condition, StudentOrder order);
// Reloads a list under the wait popup: load gives the rows (cells visible then
// hidden); when it fails the list keeps its rows and rewrites its status.
void Reload(ReportList* list, const std::function<bool(ListRows*)>& load);
// Reloads a list with the students under a condition (without its leading
// " and "; empty: every student), read by load (the list's or the picker's order).
void ReloadStudents(ReportList* list, bool (*load)(Database&, const SqlCondition&, ListRows*),
                    const SqlCondition& condition);
}   // namespace StudentWidgets
