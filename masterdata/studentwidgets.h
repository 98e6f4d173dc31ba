#pragma once
// Pieces the student windows share: the class tree (root "全部" over the
// classes of aa_stuclass), the student columns of a list, and filling a list
// with student rows.
#include <QList>
#include <QString>
#include <QStringList>

class ReportList;
class QTreeWidget;

namespace StudentWidgets {
// Clears the tree and adds the root "全部" with one child per class by name,
// expanded. A failed query leaves the root alone.
void FillClassTree(QTreeWidget* tree);
// The tree's selected node: none (false), the root (*root true) or a class.
bool SelectedNode(const QTreeWidget* tree, bool* root, QString* className);
// The class of the selected node; empty for none or the root.
QString SelectedClass(const QTreeWidget* tree);
// The student columns with these widths (学号 ... 备注; 天数/日期 right-aligned)
// and the red text of students who have left.
void SetStudentColumns(ReportList* list, const QList<int>& widths);
// Fills the list with student rows (cells as Students::RowCells).
void FillRows(ReportList* list, const QList<QStringList>& rows);
}   // namespace StudentWidgets
