#pragma once
// The list conventions shared by every list window of the program.
//
// A list window keeps an ordinary QTreeWidget (objectName "ListView1" as a
// rule) and installs the conventions on it once:
//
//     auto* lc = ListConventions::install(ListView1, ListConventions::CheckBoxes);
//     lc->setColumns({{"编号", 120}, {"名称", 200}, {"单价", 80, Qt::AlignRight}});
//
// What the conventions give the list:
//  * report style: column headings, grid lines, whole-row selection, rows 20 px
//    high (an icon only where a row sets one), no root decoration, uniform row
//    heights (fast for large lists);
//  * tints, decided when a row is drawn, the later rule winning: odd positions
//    (2nd, 4th, ...) the tool-tip base colour, selected rows (and in lists with
//    check boxes ticked rows) aqua, a totals row money green;
//  * header-click sort: left-aligned columns (and always column 0) sort as text
//    compared code unit by code unit with only A-Z folded, other columns as
//    numbers (values closer than 0.0001 are equal; a cell that is no number
//    counts less than every number); one SortInvert flag shared by all columns
//    flips on every click, so with the default first value 1 the first click
//    sorts a text column descending and a number column ascending. Sorting
//    moves the existing items (pointers held by an open dialog stay valid);
//  * check boxes: a click on one box of several selected rows, or the space bar,
//    gives all selected rows the same new state; 全选 / 全清 / 反选;
//    CheckedCount() is always derived from the rows' check states;
//  * CurrentRow: 1-based position of the row last selected, 0 when none;
//  * status panels "总记录：" (rows at the last load), "当前行：", "已勾选：";
//  * hidden cells: a row keeps its key and further hidden values as texts in the
//    columns beyond the visible ones (hiddenText(item, 0) is the first).
// Batch commands take batchItems(): the ticked rows, or the selected row alone
// when none is ticked.
#include <QColor>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QAction;
class QMenu;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

class ListConventions : public QObject {
    Q_OBJECT
public:
    enum Option {
        None = 0,
        CheckBoxes = 0x1,     // rows carry a check box in column 0
        MultiSelect = 0x2,    // several rows may be selected (extended selection)
    };
    Q_DECLARE_FLAGS(Options, Option)

    struct Column {
        QString caption;
        int width = 100;
        Qt::Alignment alignment = Qt::AlignLeft;   // anything but left sorts as numbers
    };

    // Installs the conventions on the list (once; a second call returns the first object).
    // The object is a child of the list and lives as long as it.
    static ListConventions* install(QTreeWidget* list, Options options = None);
    // The conventions installed on a list, or nullptr.
    static ListConventions* of(const QTreeWidget* list);

    QTreeWidget* list() const { return m_list; }
    Options options() const { return m_options; }
    bool hasCheckBoxes() const { return m_options.testFlag(CheckBoxes); }

    // ---- columns
    void setColumns(const QList<Column>& columns);
    void setColumnAlignment(int column, Qt::Alignment alignment);
    void setColumnNumeric(int column, bool numeric = true);   // right-aligned numbers
    Qt::Alignment columnAlignment(int column) const;
    bool isColumnNumeric(int column) const;   // sorts as numbers (column 0 never does)
    int columnCount() const;

    // ---- rows
    // A new item with these cells (visible and hidden), unchecked when the list
    // has check boxes; not yet in the list.
    QTreeWidgetItem* makeItem(const QStringList& cells) const;
    // Replaces every row by these items with painting suspended, selects the
    // first row (CurrentRow 1) or none (CurrentRow 0) and records the row count
    // for "总记录：". Check marks of the new rows are as the items carry them.
    void fill(const QList<QTreeWidgetItem*>& items);
    // The same from cell texts (one list of cells per row, visible then hidden).
    void fillRows(const QList<QStringList>& rows);
    // Removes every row (painting suspended); CurrentRow 0.
    void clearRows();
    // Appends one item at the end (outside the sort order), optionally selecting it.
    QTreeWidgetItem* appendItem(const QStringList& cells, bool select = true);
    // Removes and deletes one row. With selectNone no other row becomes selected.
    void removeItem(QTreeWidgetItem* item, bool selectNone = true);
    // Makes the row the selected and current one and scrolls it fully into view.
    void selectItem(QTreeWidgetItem* item);
    QTreeWidgetItem* selectedItem() const;   // the current selected row, or nullptr
    int rowOf(const QTreeWidgetItem* item) const;   // 1-based position, 0 when not in the list
    int rowCount() const;
    QTreeWidgetItem* item(int index) const;   // 0-based

    // The totals row (money green; sorts with the other rows).
    void setTotalsRow(QTreeWidgetItem* item, bool totals = true);
    static bool isTotalsRow(const QTreeWidgetItem* item);

    // Hidden cells beyond the visible columns: k = 0 is column columnCount().
    QString hiddenText(const QTreeWidgetItem* item, int k) const;
    void setHiddenText(QTreeWidgetItem* item, int k, const QString& text) const;
    // Every cell of a row, visible then hidden (count: visible + hidden).
    void setCells(QTreeWidgetItem* item, const QStringList& cells) const;

    // ---- sorting
    // A click on a column heading: SortAsText, SortColumn, flip SortInvert, sort.
    void columnClicked(int column);
    // Re-sorts all rows with the present SortColumn / SortAsText / SortInvert.
    void sortRows();
    // The compare rule of two rows: negative puts a first.
    int compareItems(const QTreeWidgetItem* a, const QTreeWidgetItem* b) const;
    // The text compare: code unit by code unit, only ASCII letters folded; a prefix is smaller.
    static int compareText(const QString& a, const QString& b);
    // The number compare: sign of (a-b)*10000 truncated; no number < every number.
    static int compareNumbers(const QString& a, const QString& b);

    // ---- check boxes
    int CheckedCount() const;   // counted from the rows' check states
    bool isChecked(const QTreeWidgetItem* item) const;
    void setChecked(QTreeWidgetItem* item, bool checked);
    void checkAll();
    void clearAll();
    void invertAll();
    // Toggles the selected rows (the space bar): all take the new state of the current one.
    void toggleSelected();
    // Adds "全选", "全清", "反选" to a menu (objectNames given or empty) and returns them.
    QList<QAction*> addCheckActions(QMenu* menu, const QStringList& objectNames = {});

    // Rows a batch command works on: the ticked rows in list order, or the
    // selected row alone when none is ticked, or nothing.
    QList<QTreeWidgetItem*> batchItems() const;

    // ---- status panels
    // Adds the panels (each 105 wide) to a status bar: 总记录, 当前行 and, with
    // check boxes, 已勾选. Returns the labels.
    QList<QLabel*> attachStatusBar(QStatusBar* bar, int panels = -1);
    void setStatusLabels(QLabel* total, QLabel* current, QLabel* checked = nullptr);
    void updateStatus();
    int loadedCount() const { return m_loadedCount; }
    void setLoadedCount(int n);
    QString totalText() const;
    QString currentText() const;
    QString checkedText() const;

    // ---- colours
    static QColor aqua() { return QColor(0, 255, 255); }
    static QColor moneyGreen() { return QColor(192, 220, 192); }
    QColor oddRowColour() const;
    // A window's own text colour per row (for instance fixed items in red);
    // an invalid colour keeps the list's text colour. Asked each time a row is drawn.
    void setRowTextColour(std::function<QColor(const QTreeWidgetItem*)> colour) { m_textColour = std::move(colour); }
    QColor rowTextColour(const QTreeWidgetItem* item) const { return m_textColour ? m_textColour(item) : QColor(); }
    // The background a row is drawn with (invalid = the list's own background).
    QColor rowBackground(const QTreeWidgetItem* item, int position) const;

    // ---- members every list window keeps
    int SortColumn = 0;
    bool SortAsText = true;
    int SortInvert = 1;   // the first click sorts text descending, numbers ascending
    int CurrentRow = 0;

signals:
    void currentRowChanged(int row);
    void checkStateChanged();
    void sorted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ListConventions(QTreeWidget* list, Options options);
    void onItemChanged(QTreeWidgetItem* item, int column);
    void setCurrentRow(int row);
    void applyCheckState(const QList<QTreeWidgetItem*>& items, bool checked);
    template <typename Change>
    void changeCheckStates(Change change);
    template <typename StateOf>
    void setEveryCheckState(StateOf stateOf);

    QTreeWidget* m_list;
    Options m_options;
    QVector<Qt::Alignment> m_alignments;
    std::function<QColor(const QTreeWidgetItem*)> m_textColour;
    QPointer<QLabel> m_total;
    QPointer<QLabel> m_current;
    QPointer<QLabel> m_checked;
    bool m_statusPending = false;
    int m_loadedCount = 0;
    int m_guard = 0;                 // >0 while the conventions change rows themselves
    mutable bool m_countDirty = true;
    mutable int m_count = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ListConventions::Options)
