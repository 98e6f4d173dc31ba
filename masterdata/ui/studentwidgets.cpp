/*
 * Builds and reads the class tree that filters the student windows, sets up their list columns,
 * and fills or follows their lists. A click in the tree becomes a SqlCondition through
 * SelectedNode and Students::TreeCondition. ReloadStudents and the readers of FollowStudents use
 * that condition. Every database step checks AppDb first and, without it, does nothing or reports
 * failure.
 */
#include "masterdata/ui/studentwidgets.h"

#include "core/database.h"
#include "core/ui/popups.h"
#include "core/ui/recordfollower.h"
#include "core/ui/reportlist.h"
#include "masterdata/ui/masterutil.h"
#include "masterdata/students.h"

#include "core/ui/smallui.h"

#include <QAction>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>

namespace StudentWidgets {

namespace {
const QString kRoot = QStringLiteral("全部");
}   // namespace

QTreeWidget* AddClassTree(QWidget* owner, QTabWidget** pageControl)
{
    // The tab widget is parented to owner and the tree to the tab widget; pageControl must be
    // non-null.
    auto* page = new QTabWidget(owner);
    page->setObjectName(QStringLiteral("PageControl1"));
    page->setFixedWidth(160);
    auto* tree = new QTreeWidget(page);
    tree->setObjectName(QStringLiteral("TreeView1"));
    tree->setHeaderHidden(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setToolTip(QStringLiteral("单击右键刷新类别"));
    page->addTab(tree, QStringLiteral("班级"));
    FillClassTree(tree);
    *pageControl = page;
    return tree;
}

void FillClassTree(QTreeWidget* tree)
{
    tree->clear();
    const QIcon icon = TreeNodeIcon();
    // The root is added even without a database; only the class children need AppDb.
    auto* root = new QTreeWidgetItem(tree, {kRoot});
    root->setIcon(0, icon);
    if (AppDb) {
        for (const QString& name : Students::ClassNames(*AppDb)) {
            auto* node = new QTreeWidgetItem(root, {name});
            node->setIcon(0, icon);
        }
    }
    tree->expandAll();
}

bool SelectedNode(const QTreeWidget* tree, bool* root, QString* className)
{
    // In this two-level tree, an item without a parent is the root and any other item is a class;
    // only the first selected item counts, and nothing is written on false.
    const QList<QTreeWidgetItem*> sel = tree->selectedItems();
    if (sel.isEmpty())
        return false;
    *root = sel.first()->parent() == nullptr;
    *className = *root ? QString() : sel.first()->text(0);
    return true;
}

bool ClickCondition(const QTreeWidget* tree, SqlCondition* condition)
{
    bool root = false;
    QString cls;
    if (!AppDb || !SelectedNode(tree, &root, &cls))
        return false;
    *condition = Students::TreeCondition(*AppDb, root, cls);
    return true;
}

QString SelectedClass(const QTreeWidget* tree)
{
    bool root = false;
    QString cls;
    // The result is ignored: cls stays empty when nothing is selected, just as it does for the
    // root.
    SelectedNode(tree, &root, &cls);
    return cls;
}

void SetStudentColumns(ReportList* list, const QList<int>& widths)
{
    const QStringList captions = Students::ColumnCaptions();
    QList<ListColumn> columns;
    for (int i = 0; i < captions.size(); ++i)
        columns.append({captions.at(i), widths.value(i, 100),
                        i == Students::CellCycleDays ? Qt::AlignRight : Qt::AlignLeft});
    list->setColumns(columns);
    // The flag's index among the hidden cells, which come after the visible ones.
    const int useFlag = Students::CellUseFlag - Students::kVisibleColumns;
    list->setRowTextColour([useFlag](const ListModel& m, int row) {
        const QString flag = m.hiddenText(row, useFlag);
        // Any flag other than empty or "0" turns the row red (for example "1"); otherwise no
        // colour is set.
        return !flag.isEmpty() && flag != QLatin1String("0") ? QColor(Qt::red) : QColor();
    });
}

void FollowStudents(ReportList* list, const SqlCondition* condition, StudentOrder order)
{
    QList<QueryOrderTerm> terms;
    // The attending-first order sorts by the flag as a number, descending, before sorting by the
    // code.
    if (order == StudentOrder::AttendingFirst)
        terms.append({Students::CellUseFlag, QueryOrderTerm::Number, true});   // useflag desc
    terms.append({Students::CellCode, QueryOrderTerm::NoCase});                // tablecode asc
    // Both readers capture the pointer rather than a copy, so the condition must outlive the
    // following, and its value at each announcement is the one used.
    FollowRecords(list, {.kind = RecordKind::Student,
                         .hiddenKey = Students::CellStudentId - Students::kVisibleColumns,
                         .readRow = [condition](qint64 key, QStringList* cells) {
                             return AppDb ? Students::ReadListedRow(*AppDb, *condition, int(key), cells) : RowRead::Failed;
                         },
                         .queryOrder = terms,
                         .readChangedCells = [condition](qint64 key, const QList<int>& members,
                                                         QList<std::pair<int, QString>>* cells) -> std::optional<RowRead> {
                             if (!AppDb)
                                 return RowRead::Failed;
                             return Students::ReadChangedCells(*AppDb, *condition, int(key), members, cells);
                         }});
}

void Reload(ReportList* list, const std::function<bool(ListRows*)>& load)
{
    if (!AppDb)
        return;
    // The popup lasts until the function returns, so it covers both the query and the fill.
    WaitPopup wait;
    ListRows rows;
    if (!load(&rows))
        return;   // a failed query keeps the rows shown
    list->fill(std::move(rows));
}

void ReloadStudents(ReportList* list, bool (*load)(Database&, const SqlCondition&, ListRows*),
                    const SqlCondition& condition)
{
    Reload(list, [&](ListRows* rows) {
        // The reference capture holds because Reload calls load before it returns.
        return load(*AppDb, condition.isEmpty() ? Students::AllStudents() : condition, rows);
    });
}

}   // namespace StudentWidgets
