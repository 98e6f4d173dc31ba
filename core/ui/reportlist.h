#pragma once
// The report-style list every list window of the program shows: a QTreeView
// over its own ListModel (listmodel.h) with the shared list conventions.
//
//     auto* list = new ReportList(ReportList::CheckBoxes, this);
//     list->setObjectName(QStringLiteral("ListView1"));
//     list->setColumns({{"编号", 120}, {"名称", 200}, {"单价", 80, Qt::AlignRight}});
//     ListRows rows;
//     rows.append({"XM0001", "学费", "1200", "17"});   // three visible cells, the key hidden
//     list->fill(std::move(rows));
//     const int key = list->hiddenInt(list->selectedRow(), 0);
//
// What the conventions give the list (see LISTS_API in the hand-over notes):
//  * report style: headings, grid lines, whole-row selection, rows 20 px high,
//    no root decoration, uniform row heights, not editable in place;
//  * tints from ListModel::rowTint, decided when a row is drawn;
//  * header-click sort: SortAsText (left-aligned column), SortColumn, SortInvert
//    flipped on every click and shared by all columns, then ListModel's stable
//    sort with ListModel::compareCells; selection and check marks follow rows;
//  * check boxes: a click on the box of one of several selected rows, or the
//    space bar, gives every selected row the same new state; 全选/全清/反选;
//    CheckedCount() is counted from the rows' check marks;
//  * CurrentRow: 1-based position of the row last selected, 0 when none;
//    currentRowChanged whenever it moves or another record takes its place
//    (a fill, a removal), so that what shows the selected record follows it;
//  * after a removal (a delete) the list selects the next row, or the new last;
//  * status panels "总记录：" (the rows the list holds, following every fill,
//    append and removal), "当前行：", "已勾选：", kept by the list itself;
//  * hidden values in item roles, read through hiddenText(row, k);
//  * batchRows(): the ticked rows, or the selected row when none is ticked.
// Rows are model rows (0-based, in list order); a sort moves them, so hold a
// QPersistentModelIndex (persistentRow) across a sort, never a row number.
// A window reads its current record from the list (selectedRow, hiddenInt)
// when an action runs and keeps no copy of it.
#include "core/ui/listmodel.h"

#include <QLabel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeView>

class QAction;
class QMenu;
class QStatusBar;

class ReportList : public QTreeView {
    Q_OBJECT
public:
    enum Option {
        None = 0,
        CheckBoxes = 0x1,    // rows carry a check box in column 0
        MultiSelect = 0x2,   // several rows may be selected (extended selection)
    };
    Q_DECLARE_FLAGS(Options, Option)

    explicit ReportList(Options options = None, QWidget* parent = nullptr);
    explicit ReportList(QWidget* parent) : ReportList(None, parent) {}

    ListModel* rows() const { return m_model; }
    Options options() const { return m_options; }
    bool hasCheckBoxes() const { return m_options.testFlag(CheckBoxes); }

    // ---- columns
    void setColumns(const QList<ListColumn>& columns);   // captions, widths, alignments
    void setColumnAlignment(int column, Qt::Alignment alignment);
    Qt::Alignment columnAlignment(int column) const { return m_model->columnAlignment(column); }
    bool isColumnNumeric(int column) const { return m_model->isColumnNumeric(column); }
    int columnCount() const { return m_model->columnCount(); }

    // ---- rows (0-based model rows; -1 = none)
    // Replaces every row, selects the first (CurrentRow 1) or none (CurrentRow 0).
    void fill(ListRows&& rows);
    void fillRows(const QList<QStringList>& rows);   // the same from cell lists (visible, then hidden)
    void clearRows();
    // Appends a row at the end (outside the sort order), optionally selecting it.
    int appendRow(const QStringList& cells, bool select = true);
    // Removes a row. The list then selects a row: the one that took its place
    // (the next), or the new last; none when no row remains. CurrentRow and
    // the panels follow, so that the window's commands work on that row.
    void removeRow(int row);
    // Removes a row whose record left the list's query elsewhere (another
    // window, a batch command): a row the clerk did not select goes without
    // moving the selection; the selected row, or any row within a removal
    // batch, goes by removeRow's rule.
    void removeFollowedRow(int row);
    // Holds the selection back while a batch command removes rows one by one:
    // when the batch ends the list selects once, by removeRow's rule, after the
    // last row removed (a batch from the last row up: after the first).
    class RemovalBatch {
    public:
        explicit RemovalBatch(ReportList* list);
        ~RemovalBatch();
        RemovalBatch(const RemovalBatch&) = delete;
        RemovalBatch& operator=(const RemovalBatch&) = delete;

    private:
        QPointer<ReportList> m_list;
    };
    // Makes the row the selected and current one and scrolls it into view.
    void selectRow(int row);
    // After rows moved, came or went around the selected one without a
    // selection change (a list following the stores): CurrentRow and
    // "当前行：" say where the selected row stands now.
    void followSelection();
    int selectedRow() const;          // the current selected row, or -1
    QList<int> selectedRows() const;  // in list order
    int rowCount() const { return m_model->rowCount(); }
    QString text(int row, int column) const { return m_model->text(row, column); }
    QModelIndex indexOfRow(int row, int column = 0) const { return m_model->index(row, column); }
    QPersistentModelIndex persistentRow(int row) const { return QPersistentModelIndex(indexOfRow(row)); }

    // The one accessor of a row's hidden values (k = 0 the first after the
    // visible cells: a key, a receipt number, ...). Empty when absent.
    QString hiddenText(int row, int k) const { return m_model->hiddenText(row, k); }
    int hiddenInt(int row, int k) const { return m_model->hiddenInt(row, k); }


    // ---- sorting
    // A click on a column heading: SortAsText, SortColumn, flip SortInvert, sort.
    void columnClicked(int column);
    // Re-sorts every row with the present SortColumn / SortAsText / SortInvert.
    void sortRows();
    // Are the rows in a heading's order (sorted since the last fill), rather
    // than in the order of the query that filled them?
    bool sortedByHeader() const { return m_sortedByHeader; }

    // ---- check boxes
    int CheckedCount() const { return m_model->checkedCount(); }
    bool isChecked(int row) const { return m_model->isChecked(row); }
    void setChecked(int row, bool checked) { m_model->setChecked(row, checked); }
    void checkAll() { m_model->checkAll(); }
    void clearAll() { m_model->clearAll(); }
    void invertAll() { m_model->invertAll(); }
    // The space bar: every selected row takes the new state of the current one.
    void toggleSelected();
    // Adds "全选", "全清", "反选" to a menu (objectNames given or empty) and returns them.
    QList<QAction*> addCheckActions(QMenu* menu, const QStringList& objectNames = {});

    // Rows a batch command works on: the ticked rows in list order, or the
    // selected row alone when none is ticked, or nothing.
    QList<int> batchRows() const;

    // ---- status panels
    // Adds the panels (each 105 wide) to a status bar: 总记录, 当前行 and, with
    // check boxes, 已勾选. Returns the labels.
    // The panels follow the rows, the selection and the check marks by themselves.
    QList<QLabel*> attachStatusBar(QStatusBar* bar, int panels = -1);
    void setStatusLabels(QLabel* total, QLabel* current, QLabel* checked = nullptr);
    QString totalText() const;
    QString currentText() const;
    QString checkedText() const;

    // ---- colours
    // A window's own text colour per row (an invalid colour keeps the list's).
    void setRowTextColour(std::function<QColor(const ListModel&, int row)> colour);
    // The tint of the odd positions (2nd, 4th, ...) of this list; invalid: the shared tool-tip base.
    void setOddRowColour(const QColor& colour);
    QColor oddRowColour() const { return m_oddColour; }

    // ---- members every list window keeps
    int SortColumn = 0;
    bool SortAsText = true;
    int SortInvert = 1;   // the first click sorts text descending, numbers ascending
    int CurrentRow = 0;

signals:
    void currentRowChanged(int row);   // CurrentRow, or the record at it
    void checkStateChanged();          // after CheckedCount changed
    void sorted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // A change of rows (全选, 全清, 反选, a row the stores changed) repaints
    // the rows shown when it touches them, and nothing else: rows here are
    // one height and never have children.
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    void setCurrentRow(int row);
    void selectAfterRemoval(int place);
    void updateStatus();
    ListModel* m_model;
    Options m_options;
    QPointer<QLabel> m_total;
    QPointer<QLabel> m_current;
    QPointer<QLabel> m_checked;
    QPersistentModelIndex m_currentRecord;   // the record CurrentRow stood for when last announced
    int m_guard = 0;
    int m_removalBatches = 0;
    int m_removedPlace = -1;   // within a batch: where the last removed row stood
    bool m_sortedByHeader = false;
    QColor m_oddColour;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ReportList::Options)
