/*
 * Gives a QTreeWidget the shared list behaviour: ListConventions becomes a child of the list,
 * configures it, and installs ListDelegate for painting and check-box clicks and itself as key
 * filter. Row changes made through fill, sortRows, removeItem, selectItem and the check-state
 * batches raise m_guard, so the selection and model handlers stay quiet and the method sets
 * CurrentRow, the check count and the status panels once afterwards. Row changes from outside
 * instead mark the count dirty and queue one status rewrite. CheckedCount is cached in mutable
 * members and recounted lazily.
 */
#include "core/ui/listconventions.h"

#include "core/numtext.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// An item data role in column 0; setTotalsRow stores true or an invalid value, so only marked rows
// read true.
constexpr int kTotalsRole = Qt::UserRole + 0x4c43;   // marks the totals row (column 0)
constexpr int kRowHeight = 20;

// An alignment with no horizontal bits counts as left, as do explicit left and leading.
bool isLeft(Qt::Alignment a)
{
    const Qt::Alignment h = a & Qt::AlignHorizontal_Mask;
    return h == 0 || h == Qt::AlignLeft || h == Qt::AlignLeading;
}

// Folds the ASCII letters a-z to A-Z and nothing else.
QString foldAscii(const QString& s)
{
    QString r = s;
    QChar* d = r.data();
    // Only code units a-z change, each moved 32 down to its capital; other letters, accented ones
    // included, stay as they are.
    for (qsizetype i = 0, n = r.size(); i < n; ++i) {
        const char16_t c = d[i].unicode();
        if (c >= u'a' && c <= u'z')
            d[i] = QChar(char16_t(c - 32));
    }
    return r;
}

int signOf(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Draws the tints and grid lines of a row cell and keeps rows 20 px high.
class ListDelegate : public QStyledItemDelegate {
public:
    ListDelegate(ListConventions* lc, QTreeWidget* list) : QStyledItemDelegate(list), m_lc(lc), m_list(list) {}

    // The background follows a fixed precedence, each later rule overwriting: index.row() 1, 3, 5
    // (the 2nd, 4th, ... rows) take the odd colour, selected or ticked rows aqua, the totals row
    // money green, and an invalid colour falls back to the palette base.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QModelIndex first = index.siblingAtColumn(0);
        bool checked = false;
        if (m_lc->hasCheckBoxes())
            checked = first.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        const bool totals = first.data(kTotalsRole).toBool();
        QColor bg;
        if (index.row() % 2 == 1)
            bg = m_lc->oddRowColour();
        if (selected || checked)
            bg = ListConventions::aqua();
        if (totals)
            bg = ListConventions::moneyGreen();
        if (!bg.isValid())
            bg = option.palette.color(QPalette::Base);
        painter->fillRect(option.rect, bg);

        QStyleOptionViewItem opt(option);
        // Selected and focus flags are stripped so the style draws no highlight or focus frame
        // over the tint just filled.
        opt.state &= ~QStyle::State_Selected;
        opt.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, opt, index);

        painter->save();
        painter->setPen(QColor(0xd8, 0xd8, 0xd8));
        // Each cell draws only its right and bottom edges; its left and top edges come from the
        // neighbouring cells.
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // The height is forced to kRowHeight whatever the font or icon; with uniform row heights
        // set on the list every row takes it.
        s.setHeight(kRowHeight);
        return s;
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // Only the check box column of a list with check boxes gets the spread-to-selection
        // handling.
        if (index.column() != 0 || !m_lc->hasCheckBoxes())
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        // The check state is compared before and after the base handling, since only a change
        // shows that the event toggled the box.
        const QVariant before = index.data(Qt::CheckStateRole);
        const bool handled = QStyledItemDelegate::editorEvent(event, model, option, index);
        const QVariant after = index.data(Qt::CheckStateRole);
        if (before != after) {
            // A click on the box of one of several selected rows gives them all the new state.
            QTreeWidgetItem* item = m_list->itemFromIndex(index);
            // Spreading happens only when the clicked row is itself selected; each setChecked goes
            // through itemChanged with the guard down, so listeners hear once per changed row.
            if (item && item->isSelected()) {
                const bool on = after.toInt() == Qt::Checked;
                const QList<QTreeWidgetItem*> sel = m_list->selectedItems();
                for (QTreeWidgetItem* other : sel)
                    if (other != item && m_lc->isChecked(other) != on)
                        m_lc->setChecked(other, on);
            }
        }
        return handled;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only the horizontal part of the column's alignment is used; rows always centre
        // vertically.
        option->displayAlignment = (m_lc->columnAlignment(index.column()) & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        if (QTreeWidgetItem* item = m_list->itemFromIndex(index)) {
            const QColor c = m_lc->rowTextColour(item);
            if (c.isValid())
                option->palette.setColor(QPalette::Text, c);
        }
    }

private:
    ListConventions* m_lc;
    QTreeWidget* m_list;
};

}   // namespace

// A list carries at most one conventions object: an existing direct child is returned and the
// options of the later call are ignored.
ListConventions* ListConventions::install(QTreeWidget* list, Options options)
{
    if (ListConventions* lc = of(list))
        return lc;
    return new ListConventions(list, options);
}

ListConventions* ListConventions::of(const QTreeWidget* list)
{
    if (!list)
        return nullptr;
    return list->findChild<ListConventions*>(QString(), Qt::FindDirectChildrenOnly);
}

ListConventions::ListConventions(QTreeWidget* list, Options options) : QObject(list), m_list(list), m_options(options)
{
    list->setRootIsDecorated(false);
    list->setIndentation(0);
    list->setUniformRowHeights(true);
    list->setItemsExpandable(false);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(options.testFlag(MultiSelect) ? QAbstractItemView::ExtendedSelection
                                                         : QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setAlternatingRowColors(false);
    list->setSortingEnabled(false);   // never Qt's own sort: the conventions sort themselves
    list->setIconSize(QSize(16, 16));   // rows without an icon draw none; rows are 20 px either way
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(false);
    list->header()->setStretchLastSection(false);
    list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list->setItemDelegate(new ListDelegate(this, list));
    list->installEventFilter(this);

    connect(list->header(), &QHeaderView::sectionClicked, this, &ListConventions::columnClicked);
    connect(list, &QTreeWidget::itemChanged, this, &ListConventions::onItemChanged);
    // This handler keeps CurrentRow for selection changes made outside the conventions; their own
    // moves set it themselves after lowering m_guard.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                if (m_guard)
                    return;
                // The last event wins: a newly selected row, else the row just deselected.
                if (!selected.isEmpty())
                    setCurrentRow(selected.last().top() + 1);
                else if (!deselected.isEmpty())
                    setCurrentRow(deselected.last().top() + 1);
            });
    QAbstractItemModel* model = list->model();
    // Rows added or removed from outside: the count is recounted when next asked
    // for and the panels are rewritten once control returns to the event loop
    // (never here: the model also resets while the list is being destroyed).
    auto dirty = [this] {
        if (m_guard)
            return;   // the conventions' own moves (fill, sort) keep the count themselves
        m_countDirty = true;
        // m_statusPending lets any number of inserts or removes in one pass queue a single
        // updateStatus; with this as context the queued call is dropped if the object is destroyed
        // first.
        if (!m_statusPending) {
            m_statusPending = true;
            QMetaObject::invokeMethod(this, [this] { m_statusPending = false; updateStatus(); }, Qt::QueuedConnection);
        }
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, dirty);
    connect(model, &QAbstractItemModel::rowsRemoved, this, dirty);
    connect(model, &QAbstractItemModel::modelReset, this, dirty);
}

// ---------------------------------------------------------------- columns

void ListConventions::setColumns(const QList<Column>& columns)
{
    m_list->setColumnCount(int(columns.size()));
    QStringList captions;
    for (const Column& c : columns)
        captions << c.caption;
    m_list->setHeaderLabels(captions);
    m_alignments.resize(columns.size());
    for (int i = 0; i < columns.size(); ++i) {
        m_list->setColumnWidth(i, columns.at(i).width);
        setColumnAlignment(i, columns.at(i).alignment);
    }
}

void ListConventions::setColumnAlignment(int column, Qt::Alignment alignment)
{
    if (column < 0)
        return;
    // Alignments may be set before the column exists; the table grows and the header item is only
    // touched for existing columns.
    if (m_alignments.size() <= column)
        m_alignments.resize(column + 1);
    m_alignments[column] = alignment & Qt::AlignHorizontal_Mask;
    if (column < m_list->columnCount())
        m_list->headerItem()->setTextAlignment(column, (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    m_list->viewport()->update();
}

void ListConventions::setColumnNumeric(int column, bool numeric)
{
    setColumnAlignment(column, numeric ? Qt::AlignRight : Qt::AlignLeft);
}

Qt::Alignment ListConventions::columnAlignment(int column) const
{
    // Out-of-range columns and a stored zero both read as left, so such columns sort as text.
    if (column < 0 || column >= m_alignments.size())
        return Qt::AlignLeft;
    const Qt::Alignment a = m_alignments.at(column);
    return a ? a : Qt::AlignLeft;
}

bool ListConventions::isColumnNumeric(int column) const { return column != 0 && !isLeft(columnAlignment(column)); }

int ListConventions::columnCount() const { return m_list->columnCount(); }

// ---------------------------------------------------------------- rows

QTreeWidgetItem* ListConventions::makeItem(const QStringList& cells) const
{
    auto* item = new QTreeWidgetItem;
    // The last cell first: the item's cell vector is then sized once.
    for (qsizetype i = cells.size() - 1; i >= 0; --i)
        item->setText(int(i), cells.at(i));
    if (hasCheckBoxes())
        item->setCheckState(0, Qt::Unchecked);
    else
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    return item;
}

void ListConventions::fill(const QList<QTreeWidgetItem*>& items)
{
    // The guard silences the selection and model handlers while the old rows go and the new ones
    // arrive.
    ++m_guard;
    // Only a list that paints is held back here: one whose window holds back painting follows that
    // window, and disabling it by hand as well would keep it unpainted after the window resumes.
    const bool updates = m_list->updatesEnabled();
    if (updates)
        m_list->setUpdatesEnabled(false);
    m_list->clear();
    m_list->addTopLevelItems(items);
    if (updates)
        m_list->setUpdatesEnabled(true);
    --m_guard;
    // The count is marked dirty because the new items may already carry ticks; m_loadedCount keeps
    // the loaded total for the status panel even if rows are later appended or removed.
    m_countDirty = true;
    m_loadedCount = int(items.size());
    if (!items.isEmpty())
        selectItem(items.first());
    else
        setCurrentRow(0);
    updateStatus();
}

void ListConventions::fillRows(const QList<QStringList>& rows)
{
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const QStringList& r : rows)
        items.append(makeItem(r));
    fill(items);
}

void ListConventions::clearRows() { fill({}); }

QTreeWidgetItem* ListConventions::appendItem(const QStringList& cells, bool select)
{
    QTreeWidgetItem* item = makeItem(cells);
    // Not under the guard: rowsInserted marks the count dirty and queues the status rewrite, while
    // m_loadedCount stays unchanged.
    m_list->addTopLevelItem(item);
    if (select)
        selectItem(item);
    return item;
}

void ListConventions::removeItem(QTreeWidgetItem* item, bool selectNone)
{
    if (!item)
        return;
    // Deleting the item removes it from the list; the guard keeps the selection handler from
    // setting CurrentRow from the intermediate selection.
    ++m_guard;
    delete item;
    if (selectNone) {
        m_list->clearSelection();
        m_list->setCurrentItem(nullptr);
    }
    --m_guard;
    m_countDirty = true;
    // An empty list sets CurrentRow 0; otherwise, when a selection may remain, CurrentRow follows
    // the selected row, whose position may have moved up by one.
    if (rowCount() == 0)
        setCurrentRow(0);
    else if (!selectNone)
        if (QTreeWidgetItem* s = selectedItem())
            setCurrentRow(rowOf(s));
    updateStatus();
    // Emitted because the deleted row may have been ticked, which changes CheckedCount.
    emit checkStateChanged();
}

void ListConventions::selectItem(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // Under the guard the handler does not report the momentary empty selection; CurrentRow is set
    // once from the final position.
    ++m_guard;
    m_list->clearSelection();
    m_list->setCurrentItem(item);
    item->setSelected(true);
    m_list->scrollToItem(item, QAbstractItemView::EnsureVisible);
    --m_guard;
    setCurrentRow(rowOf(item));
}

QTreeWidgetItem* ListConventions::selectedItem() const
{
    QTreeWidgetItem* cur = m_list->currentItem();
    if (cur && cur->isSelected())
        return cur;
    const QList<QTreeWidgetItem*> sel = m_list->selectedItems();
    return sel.isEmpty() ? nullptr : sel.first();
}

int ListConventions::rowOf(const QTreeWidgetItem* item) const
{
    if (!item)
        return 0;
    // indexOfTopLevelItem gives -1 for an item not at top level, so rowOf returns 0; the first row
    // gives 1.
    return m_list->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) + 1;
}

int ListConventions::rowCount() const { return m_list->topLevelItemCount(); }

QTreeWidgetItem* ListConventions::item(int index) const { return m_list->topLevelItem(index); }

void ListConventions::setTotalsRow(QTreeWidgetItem* item, bool totals)
{
    if (item)
        item->setData(0, kTotalsRole, totals ? QVariant(true) : QVariant());
}

bool ListConventions::isTotalsRow(const QTreeWidgetItem* item) { return item && item->data(0, kTotalsRole).toBool(); }

QString ListConventions::hiddenText(const QTreeWidgetItem* item, int k) const
{
    // Example: with 3 visible columns, k 0 is text column 3 and k 1 column 4; the item keeps these
    // texts though the view shows no such columns.
    return item ? item->text(m_list->columnCount() + k) : QString();
}

void ListConventions::setHiddenText(QTreeWidgetItem* item, int k, const QString& text) const
{
    if (item)
        item->setText(m_list->columnCount() + k, text);
}

void ListConventions::setCells(QTreeWidgetItem* item, const QStringList& cells) const
{
    if (!item)
        return;
    for (int i = 0; i < cells.size(); ++i)
        if (item->text(i) != cells.at(i))
            item->setText(i, cells.at(i));
}

// ---------------------------------------------------------------- sorting

void ListConventions::columnClicked(int column)
{
    // The sort kind comes from the clicked column's alignment, while SortInvert is one flag for
    // all columns: starting at 1, the first click flips it to 0, a second click on any column back
    // to 1.
    SortAsText = isLeft(columnAlignment(column));
    SortColumn = column;
    SortInvert = (SortInvert == 1) ? 0 : 1;
    sortRows();
}

int ListConventions::compareText(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        // Only a-z are folded to A-Z; comparing "abc" with "ABD" stops at C against D, giving -1,
        // and "Ab" against "abc" runs out on the shorter, so the prefix is smaller.
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - 32);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

namespace {
int numberOrder(bool okA, double a, bool okB, double b)
{
    // Example: a number against a non-number gives 1, two non-numbers give 0.
    if (!okA || !okB)
        return okA == okB ? 0 : (okA ? 1 : -1);   // no number is below every number
    // The difference is scaled by 10000 and truncated: 1.00005 against 1 gives trunc(0.5) = 0,
    // equal; 1.0002 against 1 gives 2, so 1.
    const double d = std::trunc((a - b) * 10000.0);
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}
}   // namespace

int ListConventions::compareNumbers(const QString& a, const QString& b)
{
    bool okA = false, okB = false;
    const double x = ParseNumber(a, &okA);
    const double y = ParseNumber(b, &okB);
    return numberOrder(okA, x, okB, y);
}

int ListConventions::compareItems(const QTreeWidgetItem* a, const QTreeWidgetItem* b) const
{
    int r;
    // Column 0 and left-aligned columns compare as text with the order negated, so with SortInvert
    // 0 text runs descending while numbers stay ascending; SortInvert 1 reverses both.
    if (SortColumn == 0 || SortAsText)
        r = -compareText(a->text(SortColumn), b->text(SortColumn));
    else
        r = compareNumbers(a->text(SortColumn), b->text(SortColumn));
    if (SortInvert == 1)
        r = -r;
    return r;
}

void ListConventions::sortRows()
{
    const int n = rowCount();
    if (n < 2)
        return;
    // Current and selected items are saved first because taking the children out of the root drops
    // their selection.
    QTreeWidgetItem* current = m_list->currentItem();
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();

    // Keys are computed once per row; the items themselves are only moved.
    struct Key {
        QTreeWidgetItem* item;
        QString text;
        double number;
        bool isNumber;
    };
    std::vector<Key> keys;
    keys.reserve(n);
    const bool asText = SortColumn == 0 || SortAsText;
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* it = m_list->topLevelItem(i);
        Key k{it, {}, 0.0, false};
        const QString t = it->text(SortColumn);
        // Text keys are folded once, so the plain code-unit compare in the sort gives the same
        // order as compareText; number keys keep ParseNumber's success flag for numberOrder.
        if (asText)
            k.text = foldAscii(t);
        else
            k.number = ParseNumber(t, &k.isNumber);
        keys.push_back(std::move(k));
    }
    const int sign = (SortInvert == 1) ? -1 : 1;
    // stable_sort keeps rows with equal keys in their present order, so a second sort on another
    // column keeps the first as tie-breaker.
    std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        int r = asText ? -signOf(a.text.compare(b.text, Qt::CaseSensitive))
                       : numberOrder(a.isNumber, a.number, b.isNumber, b.number);
        return r * sign < 0;
    });

    // The guard keeps the rowsRemoved and rowsInserted of the move from marking the count dirty;
    // check states travel with the items.
    ++m_guard;
    const bool updates = m_list->updatesEnabled();
    if (updates)
        m_list->setUpdatesEnabled(false);
    QTreeWidgetItem* root = m_list->invisibleRootItem();
    root->takeChildren();
    QList<QTreeWidgetItem*> ordered;
    ordered.reserve(n);
    for (const Key& k : keys)
        ordered.append(k.item);
    root->addChildren(ordered);
    for (QTreeWidgetItem* s : selected)
        s->setSelected(true);
    if (current)
        m_list->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    if (updates)
        m_list->setUpdatesEnabled(true);
    --m_guard;
    // CurrentRow follows the selected row to its new position.
    if (QTreeWidgetItem* s = selectedItem())
        setCurrentRow(rowOf(s));
    updateStatus();
    emit sorted();
}

// ---------------------------------------------------------------- check boxes

int ListConventions::CheckedCount() const
{
    if (!hasCheckBoxes())
        return 0;
    // The count is kept in mutable members and redone only after something marked it dirty, so
    // repeated reads of the panel do not walk all rows.
    if (m_countDirty) {
        int c = 0;
        const int n = m_list->topLevelItemCount();
        for (int i = 0; i < n; ++i)
            if (m_list->topLevelItem(i)->checkState(0) == Qt::Checked)
                ++c;
        m_count = c;
        m_countDirty = false;
    }
    return m_count;
}

bool ListConventions::isChecked(const QTreeWidgetItem* item) const
{
    return item && hasCheckBoxes() && item->checkState(0) == Qt::Checked;
}

void ListConventions::setChecked(QTreeWidgetItem* item, bool checked)
{
    if (!item || !hasCheckBoxes())
        return;
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// Runs change, which sets check states, with the conventions' own guard up;
// then the count is redone, the list repainted, the panels rewritten and the
// listeners told once.
template <typename Change>
void ListConventions::changeCheckStates(Change change)
{
    ++m_guard;
    // Each setCheckState inside change fires itemChanged; with the guard up onItemChanged only
    // marks the count dirty and repaints the row, so the panel and checkStateChanged follow once
    // here.
    change();
    --m_guard;
    m_countDirty = true;
    m_list->viewport()->update();
    updateStatus();
    emit checkStateChanged();
}

// Gives every row the state stateOf returns for it.
template <typename StateOf>
void ListConventions::setEveryCheckState(StateOf stateOf)
{
    changeCheckStates([&] {
        const int n = rowCount();
        for (int i = 0; i < n; ++i) {
            QTreeWidgetItem* it = m_list->topLevelItem(i);
            it->setCheckState(0, stateOf(it));
        }
    });
}

void ListConventions::applyCheckState(const QList<QTreeWidgetItem*>& items, bool checked)
{
    changeCheckStates([&] {
        for (QTreeWidgetItem* it : items)
            it->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    });
}

void ListConventions::checkAll()
{
    if (!hasCheckBoxes())
        return;
    setEveryCheckState([](QTreeWidgetItem*) { return Qt::Checked; });
}

void ListConventions::clearAll()
{
    if (!hasCheckBoxes())
        return;
    setEveryCheckState([](QTreeWidgetItem*) { return Qt::Unchecked; });
}

void ListConventions::invertAll()
{
    if (!hasCheckBoxes())
        return;
    setEveryCheckState(
        [](QTreeWidgetItem* it) { return it->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked; });
}

void ListConventions::toggleSelected()
{
    if (!hasCheckBoxes())
        return;
    const QList<QTreeWidgetItem*> sel = m_list->selectedItems();
    if (sel.isEmpty())
        return;
    // The lead is the current row if selected, else the first selected; all selected rows take the
    // opposite of the lead's state, so with a ticked lead and mixed others every selected row ends
    // unticked.
    QTreeWidgetItem* lead = m_list->currentItem();
    if (!lead || !lead->isSelected())
        lead = sel.first();
    applyCheckState(sel, !isChecked(lead));
}

QList<QAction*> ListConventions::addCheckActions(QMenu* menu, const QStringList& objectNames)
{
    QList<QAction*> r;
    if (!menu)
        return r;
    QAction* all = menu->addAction(QStringLiteral("全选"));
    QAction* none = menu->addAction(QStringLiteral("全清"));
    QAction* invert = menu->addAction(QStringLiteral("反选"));
    connect(all, &QAction::triggered, this, &ListConventions::checkAll);
    connect(none, &QAction::triggered, this, &ListConventions::clearAll);
    connect(invert, &QAction::triggered, this, &ListConventions::invertAll);
    r << all << none << invert;
    for (int i = 0; i < r.size() && i < objectNames.size(); ++i)
        r.at(i)->setObjectName(objectNames.at(i));
    return r;
}

QList<QTreeWidgetItem*> ListConventions::batchItems() const
{
    QList<QTreeWidgetItem*> r;
    // CheckedCount may recount here; with at least one tick the selection is ignored.
    if (hasCheckBoxes() && CheckedCount() > 0) {
        const int n = rowCount();
        for (int i = 0; i < n; ++i)
            if (m_list->topLevelItem(i)->checkState(0) == Qt::Checked)
                r.append(m_list->topLevelItem(i));
        return r;
    }
    if (QTreeWidgetItem* s = selectedItem())
        r.append(s);
    return r;
}

// ---------------------------------------------------------------- status

QList<QLabel*> ListConventions::attachStatusBar(QStatusBar* bar, int panels)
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
    // value() returns nullptr for missing indices, so unattached panels stay unset and
    // updateStatus skips them.
    setStatusLabels(labels.value(0), labels.value(1), labels.value(2));
    return labels;
}

void ListConventions::setStatusLabels(QLabel* total, QLabel* current, QLabel* checked)
{
    m_total = total;
    m_current = current;
    m_checked = checked;
    updateStatus();
}

void ListConventions::updateStatus()
{
    if (m_total)
        m_total->setText(totalText());
    if (m_current)
        m_current->setText(currentText());
    if (m_checked)
        m_checked->setText(checkedText());
}

void ListConventions::setLoadedCount(int n)
{
    m_loadedCount = n;
    updateStatus();
}

QString ListConventions::totalText() const { return QStringLiteral("总记录：") + QString::number(m_loadedCount); }
QString ListConventions::currentText() const { return QStringLiteral("当前行：") + QString::number(CurrentRow); }
QString ListConventions::checkedText() const { return QStringLiteral("已勾选：") + QString::number(CheckedCount()); }

void ListConventions::setCurrentRow(int row)
{
    // An unchanged row still rewrites the panel, but currentRowChanged is emitted only on a real
    // change.
    if (CurrentRow == row) {
        if (m_current)
            m_current->setText(currentText());
        return;
    }
    CurrentRow = row;
    if (m_current)
        m_current->setText(currentText());
    emit currentRowChanged(row);
}

void ListConventions::onItemChanged(QTreeWidgetItem* item, int column)
{
    // Check states live in column 0, so changes in other columns are ignored.
    if (column != 0)
        return;
    // A tick tints the whole row, not only the cell that holds the box.
    if (item)
        m_list->viewport()->update(m_list->visualItemRect(item));
    // The count goes dirty even under the guard; while guarded the caller rewrites the panel and
    // emits the signal itself.
    m_countDirty = true;
    if (m_guard)
        return;
    if (m_checked)
        m_checked->setText(checkedText());
    emit checkStateChanged();
}

// ---------------------------------------------------------------- colours

QColor ListConventions::oddRowColour() const { return QToolTip::palette().color(QPalette::ToolTipBase); }

QColor ListConventions::rowBackground(const QTreeWidgetItem* item, int position) const
{
    QColor bg;
    if (!item)
        return bg;
    // position is 0-based like index.row() in the delegate, so odd values are the 2nd, 4th, ...
    // rows; the precedence matches the delegate's paint.
    if (position % 2 == 1)
        bg = oddRowColour();
    if (item->isSelected() || isChecked(item))
        bg = aqua();
    if (isTotalsRow(item))
        bg = moneyGreen();
    return bg;
}

// ---------------------------------------------------------------- keys

bool ListConventions::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress && hasCheckBoxes()) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Only a plain space is taken, and returning true keeps the view from also handling it;
        // with modifiers the list handles the key as usual.
        if (ke->key() == Qt::Key_Space && ke->modifiers() == Qt::NoModifier) {
            toggleSelected();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
