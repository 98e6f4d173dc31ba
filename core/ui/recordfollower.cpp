/*
 * Keeps a ReportList's rows in step with record events. follow passes each event of the followed
 * kind to followRecord. followRecord finds the row by key, reads the record again, then removes,
 * rewrites or inserts its row. The key lookup uses a hash that rowOf rebuilds on demand and that
 * the model's row signals drop or extend. Moved rows go where placeOf finds and new rows where
 * insertPlace finds, both by binary search under compareInOrder. m_shifted is reset at the start
 * of each follow and records whether rows came, went or moved, so the selection is refreshed only
 * then.
 */
#include "core/ui/recordfollower.h"

#include "core/ui/reportlist.h"

#include <QPersistentModelIndex>

#include <optional>

namespace {

// SQLite's NOCASE: the texts' code points in turn, A-Z read as a-z; a prefix is smaller.
int compareNoCase(QStringView a, QStringView b)
{
    // Only ASCII A-Z are folded, e.g. 'B' (66) becomes 98 and equals 'b'; every other code point,
    // accented letters included, compares by its raw value.
    const auto fold = [](char32_t c) { return (c >= U'A' && c <= U'Z') ? c + 32 : c; };
    // Reads one code point at i and advances i past it: a high surrogate followed by a low one
    // gives a single code point over two units, and a lone surrogate is returned as its own unit.
    const auto codePoint = [](QStringView s, qsizetype& i) -> char32_t {
        const char16_t u = s.utf16()[i++];
        if (QChar::isHighSurrogate(u) && i < s.size() && QChar::isLowSurrogate(s.utf16()[i]))
            return QChar::surrogateToUcs4(u, s.utf16()[i++]);
        return u;
    };
    qsizetype i = 0;
    qsizetype j = 0;
    // Each side advances by its own units, since a surrogate pair takes two units on one side and
    // a plain character one on the other.
    while (i < a.size() && j < b.size()) {
        const char32_t p = fold(codePoint(a, i));
        const char32_t q = fold(codePoint(b, j));
        if (p != q)
            return p < q ? -1 : 1;
    }
    // One text ran out first: "ab" against "abc" gives -1, "abc" against "ab" gives 1, and texts
    // equal to the end give 0.
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

// Numbers by value; a cell that is no number below every number.
int compareNumberCells(QStringView a, QStringView b)
{
    const std::optional<double> x = ListModel::numberKey(a);
    const std::optional<double> y = ListModel::numberKey(b);
    // Two non-numbers tie at 0; a number against a non-number ranks above it, e.g. x = 3 and y
    // none gives 1.
    if (!x || !y)
        return bool(x) == bool(y) ? 0 : (x ? 1 : -1);
    return *x < *y ? -1 : (*x > *y ? 1 : 0);
}

}   // namespace

// Parented to the list, so it lives exactly as long as the list. A reset, relayout, removal or
// move drops the key index, so the next rowOf rebuilds it; only inserts at the end of the indexed
// rows are added in place.
RecordFollower::RecordFollower(ReportList* list, FollowedRecords followed)
    : QObject(list), m_list(list), m_followed(std::move(followed))
{
    ListModel* model = list->rows();
    const auto forget = [this] { m_indexed = false; };
    connect(model, &QAbstractItemModel::modelReset, this, forget);
    connect(model, &QAbstractItemModel::layoutChanged, this, forget);
    connect(model, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(model, &QAbstractItemModel::rowsMoved, this, forget);
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        // An insert anywhere but straight after the last indexed row would shift indexed rows, so
        // the index is dropped: with 10 rows indexed, first = 10 extends it and first = 4 forgets
        // it.
        if (!m_indexed || first != m_indexedRows) {
            m_indexed = false;
            return;
        }
        for (int row = first; row <= last; ++row)
            m_rowOfKey.insert(keyAt(row), row);
        m_indexedRows = last + 1;
    });
    // Every batch of written records reaches follow; follow skips events of other kinds.
    connect(&RecordEvents::instance(), &RecordEvents::recordsWritten, this, &RecordFollower::follow);
}

// The key is read from a hidden cell as text; text that is no number gives 0 under
// QString::toLongLong.
qint64 RecordFollower::keyAt(int row) const { return m_list->hiddenText(row, m_followed.hiddenKey).toLongLong(); }

int RecordFollower::rowOf(qint64 key)
{
    // A hit is trusted only while that row still holds the key; a key absent from a valid index
    // answers -1 without a scan, and a stale hit falls through to a full rebuild.
    if (m_indexed) {
        const int row = m_rowOfKey.value(key, -1);
        if (row < 0 || (row < m_list->rowCount() && keyAt(row) == key))
            return row;
    }
    // Full rebuild: one pass over every row, then the key is looked up in the fresh index.
    m_rowOfKey.clear();
    m_indexedRows = m_list->rowCount();
    m_rowOfKey.reserve(m_indexedRows);
    for (int row = 0; row < m_indexedRows; ++row)
        m_rowOfKey.insert(keyAt(row), row);
    m_indexed = true;
    return m_rowOfKey.value(key, -1);
}

namespace {
// The list's order over two rows given as cell readers: the heading's sort
// first when the rows are sorted by a heading, then the query's order.
template <typename A, typename B>
int compareInOrder(const ReportList* list, const QList<QueryOrderTerm>& order, A a, B b)
{
    // The heading column decides first; only on a tie do the query's terms decide, in turn, each
    // reversed when descending.
    if (list->sortedByHeader()) {
        const int c = ListModel::compareCells(a(list->SortColumn), b(list->SortColumn), list->SortColumn,
                                              list->SortAsText, list->SortInvert);
        if (c != 0)
            return c;
    }
    for (const QueryOrderTerm& term : order) {
        const QStringView x = a(term.cell);
        const QStringView y = b(term.cell);
        // Number terms compare by value; every other term compares under NOCASE.
        const int c = term.compare == QueryOrderTerm::Number ? compareNumberCells(x, y) : compareNoCase(x, y);
        if (c != 0)
            return term.descending ? -c : c;
    }
    return 0;
}
}   // namespace

// Cells past the end of the given list read as empty text, so a short row compares as if its
// missing cells were empty.
int RecordFollower::compare(int row, const QStringList& cells) const
{
    const ListModel* model = m_list->rows();
    return compareInOrder(
        m_list, m_followed.queryOrder, [&](int cell) { return model->cellView(row, cell); },
        [&](int cell) { return cell < cells.size() ? QStringView(cells.at(cell)) : QStringView(); });
}

int RecordFollower::compareRows(int a, int b) const
{
    const ListModel* model = m_list->rows();
    return compareInOrder(
        m_list, m_followed.queryOrder, [&](int cell) { return model->cellView(a, cell); },
        [&](int cell) { return model->cellView(b, cell); });
}

int RecordFollower::placeOf(int row)
{
    const int n = m_list->rowCount();
    // A row not greater than its next neighbour and not smaller than its previous one stays put,
    // which saves the search.
    if ((row == 0 || compareRows(row - 1, row) <= 0) && (row == n - 1 || compareRows(row, row + 1) <= 0))
        return row;   // in order where it stands
    // The first of the other rows that comes after it (rows equal to it stay before it).
    int low = 0;
    int high = n - 1;
    while (low < high) {
        const int middle = (low + high) / 2;
        const int other = middle < row ? middle : middle + 1;
        // Rows equal to it count as before it, so it lands after its equals.
        if (compareRows(other, row) > 0)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

int RecordFollower::insertPlace(const QStringList& cells) const
{
    // Binary search for the first row that comes after the cells, so a new row follows any rows
    // equal to it; an empty list gives 0.
    int low = 0;
    int high = m_list->rowCount();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (compare(middle, cells) > 0)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

int RecordFollower::keepInOrder(int row)
{
    ListModel* model = m_list->rows();
    // When the row moves the list is marked shifted; the icon is then recomputed from the row's
    // cells at its final place.
    const int at = placeOf(row);
    if (at != row) {
        model->moveRow(row, at);
        m_shifted = true;
    }
    if (m_followed.icon)
        model->setIcon(at, m_followed.icon(model->cells(at)));
    return at;
}

int RecordFollower::followRecord(const RecordEvent& event)
{
    const int row = rowOf(event.key);
    if (event.action == RecordAction::Deleted) {
        // A delete shifts rows only when the record was listed; removeFollowedRow ignores -1.
        m_shifted = m_shifted || row >= 0;
        m_list->removeFollowedRow(row);
        return -1;
    }
    ListModel* model = m_list->rows();
    // The partial read is tried only for a change to a listed row and only when a reader is
    // supplied. Otherwise, or when the reader answers nullopt, the whole row is read below.
    if (event.action == RecordAction::Changed && row >= 0 && m_followed.readChangedCells) {
        QList<std::pair<int, QString>> changed;
        if (const std::optional<RowRead> read = m_followed.readChangedCells(event.key, event.members, &changed)) {
            switch (*read) {
            case RowRead::Failed: return row;   // the row stays as it is
            case RowRead::Absent:
                m_shifted = true;
                m_list->removeFollowedRow(row);
                return -1;
            case RowRead::Found: break;
            }
            if (changed.isEmpty())
                return row;   // nothing the list shows changed
            // Only the changed cells are written; the row may still need moving when one of them
            // is an order cell.
            model->setCells(row, changed);
            return keepInOrder(row);
        }
    }
    QStringList cells;
    // Failed leaves a listed row untouched and adds nothing for an unlisted one, whose row is then
    // -1.
    switch (m_followed.readRow(event.key, &cells)) {
    case RowRead::Failed: return row;   // the row stays as it is
    case RowRead::Absent:
        m_shifted = m_shifted || row >= 0;
        m_list->removeFollowedRow(row);
        return -1;
    case RowRead::Found: break;
    }
    // A listed row is rewritten in full and repositioned; an unlisted one is inserted at its place
    // in the order.
    if (row >= 0) {
        model->setRowCells(row, cells);
        return keepInOrder(row);
    }
    m_shifted = true;
    // The place is found among the rows before the insert; the returned row is where the model put
    // the new row.
    const int at = model->insertRow(insertPlace(cells), cells);
    if (m_followed.icon)
        model->setIcon(at, m_followed.icon(cells));
    return at;
}

void RecordFollower::follow(const QList<RecordEvent>& events)
{
    // The last added row is held as a persistent index, so later inserts and removals in the same
    // batch keep it on the same record.
    QPersistentModelIndex added;
    m_shifted = false;
    for (const RecordEvent& e : events) {
        if (e.kind != m_followed.kind)
            continue;
        const int row = followRecord(e);
        if (e.action == RecordAction::Added && row >= 0)
            added = m_list->persistentRow(row);
    }
    // A row rewritten where it stood leaves the selection where it was.
    if (added.isValid())
        m_list->selectRow(added.row());
    else if (m_shifted)
        m_list->followSelection();
}

void RecordFollower::followChange(qint64 key)
{
    // Goes through follow, so it gets the same filtering and selection handling as an announced
    // change; the event gives only kind, action and key.
    follow({RecordEvent{m_followed.kind, RecordAction::Changed, key}});
}

RecordFollower* FollowRecords(ReportList* list, FollowedRecords followed)
{
    // The follower is parented to the list, which deletes it; callers need not delete the returned
    // pointer.
    return new RecordFollower(list, std::move(followed));
}
