/*
 * Shows a ListModel in a flat tree view with row selection, optional check boxes, heading sorts
 * and status-bar counters. A delegate paints each row's tint and grid, fixes the row height and
 * spreads a box click over a multi-row selection. CurrentRow is 1-based with 0 meaning none, and
 * setCurrentRow keeps it. m_guard silences the selection handler while this class changes the
 * selection itself, so only user changes reach the handler. Removals pick the next selection at
 * once or, inside a RemovalBatch, when the outermost batch ends.
 */
#include "core/ui/reportlist.h"

#include "core/ui/popups.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStatusBar>
#include <QStyledItemDelegate>

namespace {

// sizeHint returns this fixed height, which setUniformRowHeights relies on.
constexpr int kRowHeight = 20;
// Rows from which a header sort shows the wait popup.
constexpr int kSortHintRows = 300000;

// Draws a row cell's tint and grid lines, keeps rows 20 px high, and gives a
// click on the box of one of several selected rows to all of them.
class ReportListDelegate : public QStyledItemDelegate {
public:
    explicit ReportListDelegate(ReportList* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const ListModel* model = m_list->rows();
        QColor bg = ListModel::rowTint(index.row(), selected, model->isChecked(index.row()), model->isTotals(index.row()),
                                       m_list->oddRowColour());
        // An invalid colour from rowTint means no tint, so the palette's base colour fills the
        // cell.
        if (!bg.isValid())
            bg = option.palette.color(QPalette::Base);
        painter->fillRect(option.rect, bg);

        // rowTint already shows selection, so selection and focus are stripped from the copy
        // before the base paint draws the text and icon.
        QStyleOptionViewItem opt(option);
        opt.state &= ~QStyle::State_Selected;
        opt.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, opt, index);

        painter->save();
        painter->setPen(QColor(0xd8, 0xd8, 0xd8));
        // Each cell draws only its right and bottom edges, so neighbouring cells never draw the
        // same line twice.
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(kRowHeight);
        return s;
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // Only the check column of a list with check boxes gets the handling below.
        if (index.column() != 0 || !m_list->hasCheckBoxes())
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        // Keys tick through the list's own space-bar rule only.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            return false;
        // The box is read before and after the base handler. When the click changed it and the row
        // is selected, every selected row takes the new state; a click on an unselected row's box
        // changes that row alone.
        const bool before = m_list->isChecked(index.row());
        const bool handled = QStyledItemDelegate::editorEvent(event, model, option, index);
        const bool after = m_list->isChecked(index.row());
        if (before != after && m_list->selectionModel()->isRowSelected(index.row(), {}))
            m_list->rows()->setCheckedRows(m_list->selectedRows(), after);
        return handled;
    }

private:
    ReportList* m_list;
};

}   // namespace

ReportList::ReportList(Options options, QWidget* parent)
    : QTreeView(parent), m_model(new ListModel(this)), m_options(options)
{
    m_model->setCheckable(options.testFlag(CheckBoxes));
    setModel(m_model);
    setRootIsDecorated(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(options.testFlag(MultiSelect) ? QAbstractItemView::ExtendedSelection
                                                   : QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    // Heading clicks reach columnClicked, which sorts through the model.
    setSortingEnabled(false);   // never Qt's own sort: the conventions sort themselves
    setIconSize(QSize(16, 16));
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setItemDelegate(new ReportListDelegate(this));

    connect(header(), &QHeaderView::sectionClicked, this, &ReportList::columnClicked);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                // A nonzero guard means this class made the change and sets CurrentRow itself.
                if (m_guard)
                    return;
                // The last event wins: a newly selected row, else the row just deselected.
                if (!selected.isEmpty())
                    setCurrentRow(selected.last().top() + 1);
                else if (!deselected.isEmpty())
                    setCurrentRow(deselected.last().top() + 1);
            });
    // "总记录：" counts the rows the list holds, whoever added or removed them.
    const auto recount = [this] {
        if (m_total)
            m_total->setText(totalText());
    };
    connect(m_model, &QAbstractItemModel::rowsInserted, this, recount);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, recount);
    connect(m_model, &QAbstractItemModel::modelReset, this, recount);
    // A tick change refreshes the ticked counter and is passed on as the list's own signal.
    connect(m_model, &ListModel::checkStateChanged, this, [this] {
        if (m_checked)
            m_checked->setText(checkedText());
        emit checkStateChanged();
    });
}

// ---------------------------------------------------------------- columns

void ReportList::setColumns(const QList<ListColumn>& columns)
{
    m_model->setColumns(columns);
    // Widths apply by position: columns.at(i) sizes view column i.
    for (int i = 0; i < columns.size(); ++i)
        setColumnWidth(i, columns.at(i).width);
}

void ReportList::setColumnAlignment(int column, Qt::Alignment alignment)
{
    m_model->setColumnAlignment(column, alignment);
}

// ---------------------------------------------------------------- rows

void ReportList::fill(ListRows&& rows)
{
    // The guard keeps the fill's selection changes from the handler. After a fill row 0 is
    // selected, or CurrentRow is set to 0 when the list is empty.
    ++m_guard;
    m_model->fill(std::move(rows));
    --m_guard;
    // A fill ends any heading sort, so followed rows fall back to the query's order.
    m_sortedByHeader = false;
    if (m_model->rowCount() > 0)
        selectRow(0);
    else
        setCurrentRow(0);
    updateStatus();
}

void ReportList::fillRows(const QList<QStringList>& rows)
{
    ListRows r;
    r.reserve(rows.size());
    for (const QStringList& cells : rows)
        r.append(cells);
    fill(std::move(r));
}

void ReportList::clearRows() { fill(ListRows()); }

int ReportList::appendRow(const QStringList& cells, bool select)
{
    // The total needs no refresh here, since the rowsInserted connection recounts it.
    const int row = m_model->appendRow(cells);
    if (select)
        selectRow(row);
    return row;
}

void ReportList::removeRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    ++m_guard;
    m_model->removeRow(row);
    // No half state from the view's own rule (a current row without a
    // selection): the selection is made below, or when the batch ends.
    selectionModel()->clearSelection();
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    --m_guard;
    // Inside a batch only the last removed place is kept, and the selection is picked once when
    // the batch ends.
    if (m_removalBatches > 0)
        m_removedPlace = row;
    else
        selectAfterRemoval(row);
    updateStatus();
}

void ReportList::removeFollowedRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    const int selected = selectedRow();
    // Inside a batch, with no selection, or when the selected row itself goes, this behaves as
    // removeRow.
    if (m_removalBatches > 0 || selected < 0 || selected == row) {
        removeRow(row);
        return;
    }
    // A persistent index follows the selected record through the removal, so the same record stays
    // selected.
    const QPersistentModelIndex keep = persistentRow(selected);
    ++m_guard;
    m_model->removeRow(row);
    --m_guard;
    if (keep.isValid())
        selectRow(keep.row());   // the same record, one place up when it stood below
    updateStatus();
}

void ReportList::selectAfterRemoval(int place)
{
    if (rowCount() == 0)
        setCurrentRow(0);
    else
        selectRow(qMin(place, rowCount() - 1));
}

ReportList::RemovalBatch::RemovalBatch(ReportList* list) : m_list(list)
{
    if (m_list)
        ++m_list->m_removalBatches;
}

ReportList::RemovalBatch::~RemovalBatch()
{
    // Only the outermost batch acts, and only when a removal happened inside it.
    if (!m_list || --m_list->m_removalBatches > 0 || m_list->m_removedPlace < 0)
        return;
    const int place = m_list->m_removedPlace;
    m_list->m_removedPlace = -1;
    m_list->selectAfterRemoval(place);
    m_list->updateStatus();
}

void ReportList::selectRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    const QModelIndex i = m_model->index(row, 0);
    // The guard keeps the handler quiet, so CurrentRow is set once below, 1-based.
    ++m_guard;
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(i, QAbstractItemView::EnsureVisible);
    --m_guard;
    setCurrentRow(row + 1);
}

void ReportList::followSelection()
{
    // selectedRow gives -1 with no selection, so CurrentRow becomes 0.
    setCurrentRow(selectedRow() + 1);
    updateStatus();
}

int ReportList::selectedRow() const
{
    const QModelIndex cur = selectionModel()->currentIndex();
    // The current row wins when it is selected; otherwise the lowest selected row, or -1 when
    // nothing is selected.
    if (cur.isValid() && selectionModel()->isRowSelected(cur.row(), {}))
        return cur.row();
    const QModelIndexList rows = selectionModel()->selectedRows();
    int first = -1;
    for (const QModelIndex& i : rows)
        if (first < 0 || i.row() < first)
            first = i.row();
    return first;
}

QList<int> ReportList::selectedRows() const
{
    QList<int> r;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        r.append(i.row());
    // Sorted so callers get ascending row numbers whatever order the rows were selected in.
    std::sort(r.begin(), r.end());
    return r;
}

// ---------------------------------------------------------------- sorting

void ReportList::columnClicked(int column)
{
    // The column's kind picks a text or numeric sort. Each click flips the direction, even on a
    // new column, and any value but 1 becomes 1.
    SortAsText = !m_model->isColumnNumeric(column);
    SortColumn = column;
    SortInvert = (SortInvert == 1) ? 0 : 1;
    sortRows();
}

void ReportList::sortRows()
{
    // Set even for fewer than two rows, so followed rows are later placed by the heading sort.
    m_sortedByHeader = true;
    if (rowCount() < 2)
        return;
    // A sort of this many rows (with the relayout after it) passes a fifth of
    // a second: the wait popup says so.
    const bool hint = rowCount() >= kSortHintRows && AppWaitPopup;
    if (hint)
        AppWaitPopup->showNow();
    ++m_guard;
    m_model->sortRows(SortColumn, SortAsText, SortInvert);
    --m_guard;
    if (hint) {
        // The layout is forced before the popup hides, so the wait the popup covers includes the
        // relayout.
        executeDelayedItemsLayout();
        AppWaitPopup->hide();
    }
    // Only CurrentRow's number is refreshed here, from the row selectedRow reports after the sort.
    if (const int s = selectedRow(); s >= 0)
        setCurrentRow(s + 1);
    updateStatus();
    emit sorted();
}

// ---------------------------------------------------------------- check boxes

void ReportList::toggleSelected()
{
    if (!hasCheckBoxes())
        return;
    const QList<int> sel = selectedRows();
    if (sel.isEmpty())
        return;
    // The lead row decides for all: a ticked lead clears every selected row and an unticked lead
    // ticks them.
    int lead = currentIndex().row();
    if (!sel.contains(lead))
        lead = sel.first();
    m_model->setCheckedRows(sel, !isChecked(lead));
}

QList<QAction*> ReportList::addCheckActions(QMenu* menu, const QStringList& objectNames)
{
    QList<QAction*> r;
    if (!menu)
        return r;
    QAction* all = menu->addAction(QStringLiteral("全选"));
    QAction* none = menu->addAction(QStringLiteral("全清"));
    QAction* invert = menu->addAction(QStringLiteral("反选"));
    connect(all, &QAction::triggered, this, &ReportList::checkAll);
    connect(none, &QAction::triggered, this, &ReportList::clearAll);
    connect(invert, &QAction::triggered, this, &ReportList::invertAll);
    r << all << none << invert;
    // Names go in order to all, none and invert; extra names are ignored, and missing ones leave
    // the rest unnamed.
    for (int i = 0; i < r.size() && i < objectNames.size(); ++i)
        r.at(i)->setObjectName(objectNames.at(i));
    return r;
}

QList<int> ReportList::batchRows() const
{
    // Ticked rows win over the selection; with none ticked the selected row alone is used, else no
    // rows.
    if (hasCheckBoxes() && CheckedCount() > 0)
        return m_model->checkedRows();
    if (const int s = selectedRow(); s >= 0)
        return {s};
    return {};
}

// ---------------------------------------------------------------- status

QList<QLabel*> ReportList::attachStatusBar(QStatusBar* bar, int panels)
{
    QList<QLabel*> labels;
    if (!bar)
        return labels;
    if (panels < 0)
        panels = hasCheckBoxes() ? 3 : 2;
    for (int i = 0; i < panels && i < 3; ++i) {
        auto* l = new QLabel(bar);
        l->setMinimumWidth(105);
        bar->addWidget(l);
        labels << l;
    }
    setStatusLabels(labels.value(0), labels.value(1), labels.value(2));
    return labels;
}

void ReportList::setStatusLabels(QLabel* total, QLabel* current, QLabel* checked)
{
    m_total = total;
    m_current = current;
    m_checked = checked;
    updateStatus();
}

void ReportList::updateStatus()
{
    if (m_total)
        m_total->setText(totalText());
    if (m_current)
        m_current->setText(currentText());
    if (m_checked)
        m_checked->setText(checkedText());
}

QString ReportList::totalText() const { return QStringLiteral("总记录：") + QString::number(rowCount()); }
QString ReportList::currentText() const { return QStringLiteral("当前行：") + QString::number(CurrentRow); }
QString ReportList::checkedText() const { return QStringLiteral("已勾选：") + QString::number(CheckedCount()); }

void ReportList::setCurrentRow(int row)
{
    // The same position may hold another record now (the row before it was
    // removed, the rows were filled again): that is a change as well.
    const QModelIndex record = row > 0 ? m_model->index(row - 1, 0) : QModelIndex();
    // Emits only when the number or the record at that position differs.
    const bool changed = CurrentRow != row || m_currentRecord != record;
    CurrentRow = row;
    m_currentRecord = record;
    if (m_current)
        m_current->setText(currentText());
    if (changed)
        emit currentRowChanged(row);
}

// ---------------------------------------------------------------- colours

void ReportList::setRowTextColour(std::function<QColor(const ListModel&, int)> colour)
{
    m_model->setRowTextColour(std::move(colour));
    viewport()->update();
}

void ReportList::setOddRowColour(const QColor& colour)
{
    m_oddColour = colour;
    viewport()->update();
}

// ---------------------------------------------------------------- keys

void ReportList::keyPressEvent(QKeyEvent* event)
{
    // Only Space with no modifiers ticks, through toggleSelected; every other key goes to the
    // view.
    if (hasCheckBoxes() && event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        toggleSelected();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void ReportList::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // QTreeView walks every row of the range (heights, children) and then
    // every row again for the area to repaint: a million rows took a second;
    // and it looks a single row far from the rows shown up row by row. Rows
    // here are one height and have no children: a change repaints the rows
    // shown when it touches them (one row: that row), and nothing else.
    if (!topLeft.isValid() || !bottomRight.isValid()) {
        QTreeView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // The rows at the viewport's top and bottom edges; each is -1 when no row is there, e.g. below
    // the last row.
    const int firstShown = indexAt(QPoint(0, 0)).row();
    const int lastShown = indexAt(QPoint(0, viewport()->height() - 1)).row();
    // A range wholly above or below the shown rows is dropped. When no row is at the top edge
    // nothing is dropped, and when none is at the bottom only ranges above are dropped.
    if (firstShown >= 0 && (bottomRight.row() < firstShown || (lastShown >= 0 && topLeft.row() > lastShown)))
        return;
    // A change over several rows repaints the whole viewport.
    if (bottomRight.row() > topLeft.row()) {
        viewport()->update();
        return;
    }
    // One row shown: its strip alone (the view would repaint every row shown
    // for a change of more than one cell).
    const QRect cell = visualRect(topLeft);
    // Repaints the full width of that row's strip; an invalid rect falls back to the view's own
    // handling.
    if (cell.isValid())
        viewport()->update(QRect(0, cell.top(), viewport()->width(), cell.height()));
    else
        QTreeView::dataChanged(topLeft, bottomRight, roles);
}
