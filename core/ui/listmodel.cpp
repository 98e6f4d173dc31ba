/*
 * Holds a flat list's rows in a ListRows store behind Qt's table-model interface, along with the
 * comparison and tinting rules that the list and its sorting share. Every edit is bounds-checked
 * and then announced with the matching Qt signal (reset, insert, remove, move, dataChanged or a
 * layout change), so attached views stay in step. Check marks change only through setMark, and any
 * change to them also emits checkStateChanged. Sorting first builds a permutation of row numbers,
 * then reorders the store and remaps persistent indexes to it inside one layout change.
 */
#include "core/ui/listmodel.h"

#include "core/numtext.h"

#include <QToolTip>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

// ---------------------------------------------------------------- the shared rules

namespace {
// Folds only ASCII a-z to upper case; every other UTF-16 unit, Chinese included, compares by its
// code value.
inline char16_t folded(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
}   // namespace

// Compares folded UTF-16 units, and when one text is a prefix of the other the shorter comes
// first. For example, "abc" against "ABD" ties on a/A and b/B, then C (0x43) is below D (0x44),
// giving -1.
int ListModel::compareText(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t p = x[i];
        char16_t q = y[i];
        if (p == q)
            continue;
        p = folded(p);
        q = folded(q);
        if (p != q)
            return p < q ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::optional<double> ListModel::numberKey(QStringView text)
{
    // Plain decimals (the cells of amounts, quantities and counts) are read
    // here without a copy; anything else goes through the program's number reader.
    const qsizetype n = text.size();
    // The fast path covers 1 to 39 units; the buffer keeps each unit at its own index, so buf[0]
    // holds the sign and the digits follow at the same positions.
    if (n > 0 && n < 40) {
        char buf[40];
        const char16_t* u = text.utf16();
        // A lone "-" is not taken as a sign here. It fails the digit test and goes to ParseNumber.
        const qsizetype start = (u[0] == u'-' && n > 1) ? 1 : 0;
        if (start)
            buf[0] = '-';
        bool plain = true;
        bool point = false;
        for (qsizetype i = start; i < n && plain; ++i) {
            const char16_t c = u[i];
            if (c >= u'0' && c <= u'9') {
                buf[i] = char(c);
            } else if (c == u'.' && !point && i > start && i + 1 < n) {
                buf[i] = '.';
                point = true;
            } else {
                plain = false;
            }
        }
        if (plain) {
            double v = 0;
            // For example, "-12.5" fills buf as "-12.5" and parses to -12.5. The whole buffer must
            // be consumed and the result finite, or the text falls through to ParseNumber.
            const auto res = std::from_chars(buf, buf + n, v);
            if (res.ec == std::errc() && res.ptr == buf + n && std::isfinite(v))
                return v;
        }
    }
    bool ok = false;
    const double v = ParseNumber(text.toString(), &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

int ListModel::compareNumberKeys(const std::optional<double>& a, const std::optional<double>& b)
{
    if (!a || !b)
        return bool(a) == bool(b) ? 0 : (a ? 1 : -1);   // no number is below every number
    // Differences under 0.0001 truncate to zero and count as equal. For example, 1.00005 against
    // 1.0 gives 0.5, which truncates to 0.
    const double d = std::trunc((*a - *b) * 10000.0);
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

int ListModel::compareNumbers(QStringView a, QStringView b) { return compareNumberKeys(numberKey(a), numberKey(b)); }

namespace {
int directed(int r, int invert) { return invert == 1 ? -r : r; }
}   // namespace

int ListModel::compareCells(QStringView a, QStringView b, int column, bool asText, int invert)
{
    // Text comparison is negated, so text runs descending by default while numbers run ascending.
    // An invert of 1 flips both through directed().
    const int r = (column == 0 || asText) ? -compareText(a, b) : compareNumbers(a, b);
    return directed(r, invert);
}

// The odd-row stripe takes the tooltip base colour of the current palette.
QColor ListModel::oddRowColour() { return QToolTip::palette().color(QPalette::ToolTipBase); }

// Later rules override earlier ones: the stripe first, then aqua for a selected or ticked row,
// then money green for a totals row. An even row with none of these returns an invalid colour,
// which leaves the view's default background.
QColor ListModel::rowTint(int position, bool selected, bool checked, bool totals, const QColor& odd)
{
    QColor bg;
    if (position % 2 == 1)
        bg = odd.isValid() ? odd : oddRowColour();
    if (selected || checked)
        bg = aqua();
    if (totals)
        bg = moneyGreen();
    return bg;
}

// ---------------------------------------------------------------- ListModel

ListModel::ListModel(QObject* parent) : QAbstractTableModel(parent) {}

// Replacing the columns resets the model, because every index's column may now mean something
// else.
void ListModel::setColumns(const QList<ListColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

void ListModel::setColumnAlignment(int column, Qt::Alignment alignment)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].alignment = alignment;
    emit headerDataChanged(Qt::Horizontal, column, column);
    // Alignment is also served per cell through data(), so every row of the column is refreshed
    // along with the header.
    if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::TextAlignmentRole});
}

Qt::Alignment ListModel::columnAlignment(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return Qt::AlignLeft;
    // Only the horizontal bits count, and an unset alignment reads as left.
    const Qt::Alignment a = m_columns.at(column).alignment & Qt::AlignHorizontal_Mask;
    return a ? a : Qt::AlignLeft;
}

bool ListModel::isColumnNumeric(int column) const
{
    const Qt::Alignment a = columnAlignment(column);
    // Column 0 is never numeric. Any other column counts as numeric when it is not left-aligned.
    return column != 0 && a != Qt::AlignLeft && a != Qt::AlignLeading;
}

void ListModel::setCheckable(bool on)
{
    if (m_checkable == on)
        return;
    beginResetModel();
    m_checkable = on;
    endResetModel();
}

void ListModel::setIcons(const QList<QIcon>& icons) { m_icons = icons; }

void ListModel::setRowTextColour(std::function<QColor(const ListModel&, int)> colour) { m_textColour = std::move(colour); }

// Emits checkStateChanged after the reset because the new rows carry their own tick marks.
void ListModel::fill(ListRows&& rows)
{
    rows.squeeze();
    beginResetModel();
    m_rows = std::move(rows);   // the old rows are dropped first
    endResetModel();
    emit checkStateChanged();
}

void ListModel::clear() { fill(ListRows()); }

int ListModel::appendRow(const QStringList& cells)
{
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_rows.append(cells);
    endInsertRows();
    return row;
}

void ListModel::setRowCells(int row, const QStringList& cells)
{
    if (row < 0 || row >= rowCount())
        return;
    m_rows.replaceRow(row, cells);
    rowChanged(row);
}

void ListModel::setCell(int row, int cell, const QString& text)
{
    // Writing the same text again emits nothing.
    if (row < 0 || row >= rowCount() || cell < 0 || m_rows.cell(row, cell) == text)
        return;
    setCells(row, {{cell, text}});
}

void ListModel::setCells(int row, const QList<std::pair<int, QString>>& cells)
{
    if (row < 0 || row >= rowCount() || cells.isEmpty())
        return;
    m_rows.replaceCells(row, cells);
    rowChanged(row);
}

void ListModel::removeRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    // The mark is read before removal because the row's state is gone afterwards;
    // checkStateChanged fires only when a ticked row leaves.
    const bool wasChecked = m_rows.isChecked(row);
    m_rows.removeRow(row);
    endRemoveRows();
    if (wasChecked)
        emit checkStateChanged();
}

int ListModel::insertRow(int row, const QStringList& cells)
{
    const int n = rowCount();
    // Out-of-range positions clamp to the ends; for example, with 5 rows, -3 becomes 0 and 9
    // becomes 5. The row is appended and then moved into place.
    row = std::clamp(row, 0, n);
    beginInsertRows({}, row, row);
    m_rows.append(cells);
    m_rows.moveRow(n, row);
    endInsertRows();
    return row;
}

void ListModel::moveRow(int from, int to)
{
    const int n = rowCount();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    // Qt counts the destination before the move: below the row, one further.
    if (!beginMoveRows({}, from, from, {}, to > from ? to + 1 : to))
        return;
    m_rows.moveRow(from, to);
    endMoveRows();
}

// Unlike textView, this accepts cell numbers past the visible columns, which reach the hidden
// cells stored after them.
QStringView ListModel::cellView(int row, int cell) const
{
    if (row < 0 || row >= rowCount() || cell < 0)
        return {};
    return m_rows.cell(row, cell);
}

QStringView ListModel::textView(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return m_rows.cell(row, column);
}

QString ListModel::text(int row, int column) const { return textView(row, column).toString(); }

QString ListModel::hiddenText(int row, int k) const
{
    if (row < 0 || row >= rowCount() || k < 0)
        return {};
    // Hidden cells follow the visible ones: with 3 columns, k = 0 reads stored cell 3.
    return m_rows.cell(row, columnCount() + k).toString();
}

QStringList ListModel::cells(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return m_rows.cells(row);
}

bool ListModel::isTotals(int row) const { return row >= 0 && row < rowCount() && m_rows.isTotals(row); }

void ListModel::setTotals(int row, bool totals)
{
    if (row < 0 || row >= rowCount())
        return;
    m_rows.setTotalsAt(row, totals);
    rowChanged(row);
}

int ListModel::icon(int row) const { return row >= 0 && row < rowCount() ? m_rows.icon(row) : -1; }

void ListModel::setIcon(int row, int iconIndex)
{
    if (row < 0 || row >= rowCount() || m_rows.icon(row) == iconIndex)
        return;
    m_rows.setIconAt(row, iconIndex);
    // Only column 0 shows an icon (see data), so only that cell is refreshed.
    emit dataChanged(index(row, 0), index(row, 0), {Qt::DecorationRole});
}

// ---------------------------------------------------------------- check marks

bool ListModel::isChecked(int row) const { return m_checkable && row >= 0 && row < rowCount() && m_rows.isChecked(row); }

// The one place a single check mark changes; the count follows it.
bool ListModel::setMark(int row, bool checked)
{
    // Does no bounds check, so callers check first. The return value tells them whether anything
    // changed and so whether to signal.
    if (m_rows.isChecked(row) == checked)
        return false;
    m_rows.setCheckedAt(row, checked);
    return true;
}

void ListModel::rowsChanged(int first, int last)
{
    // A tick or a totals mark tints the whole row, so every cell is told.
    emit dataChanged(index(first, 0), index(last, std::max(0, columnCount() - 1)));
}

void ListModel::setChecked(int row, bool checked)
{
    if (!m_checkable || row < 0 || row >= rowCount() || !setMark(row, checked))
        return;
    rowChanged(row);
    emit checkStateChanged();
}

void ListModel::setCheckedRows(const QList<int>& rows, bool checked)
{
    if (!m_checkable)
        return;
    int first = -1;
    int last = -1;
    for (int row : rows) {
        // Out-of-range rows and rows already in the wanted state are skipped, so a repeated row
        // changes only once.
        if (row < 0 || row >= rowCount() || !setMark(row, checked))
            continue;
        first = first < 0 ? row : std::min(first, row);
        last = std::max(last, row);
    }
    if (first < 0)
        return;
    // The span from the lowest to the highest changed row may include rows in between that did not
    // change; no change at all emits nothing.
    rowsChanged(first, last);   // one signal for the stretch of rows changed
    emit checkStateChanged();
}

void ListModel::tickEvery(int how)
{
    if (!m_checkable)
        return;
    // The bulk tick is done inside ListRows, and the result is announced by the single signal
    // below.
    m_rows.tickEvery(ListRows::Tick(how));   // writes no row
    // One signal for every row: the view repaints what it shows.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, std::max(0, columnCount() - 1)), {Qt::CheckStateRole});
    emit checkStateChanged();
}

void ListModel::checkAll() { tickEvery(int(ListRows::Tick::All)); }
void ListModel::clearAll() { tickEvery(int(ListRows::Tick::None)); }
void ListModel::invertAll() { tickEvery(int(ListRows::Tick::Invert)); }

QList<int> ListModel::checkedRows() const
{
    QList<int> r;
    if (!m_checkable)
        return r;
    for (int i = 0, n = rowCount(); i < n; ++i)
        if (m_rows.isChecked(i))
            r.append(i);
    return r;
}

// ---------------------------------------------------------------- sorting

namespace {

// A text cell's sort key: its first units after the prefix every cell of the
// column shares, folded (a-z as A-Z) and packed four to a word so that the
// words compare as the texts do; the rest is compared from the row when the
// packed units tie. The row breaks every remaining tie, which keeps the sort stable.
struct TextKey {
    // Twelve 16-bit units fill the three 64-bit words, four units per word, with the first unit in
    // the high bits.
    static constexpr int kUnits = 12;
    quint64 word[3];
    quint32 length;   // units after the shared prefix
    int row;
};

// Needs at least one row, since cell 0 seeds the shared prefix; sortRows calls it only with two or
// more rows.
std::vector<int> textOrder(const ListRows& rows, int column, bool descending)
{
    const int n = int(rows.size());
    // The prefix every cell shares (folded) is left out of the keys.
    qsizetype shared = rows.cell(0, column).size();
    {
        const QStringView first = rows.cell(0, column);
        // The prefix shrinks to what each cell agrees on, compared folded. For example, "Item-A",
        // "item-b" and "ITEM-c" share five units, so their keys start at A, B and C.
        for (int i = 1; i < n && shared > 0; ++i) {
            const QStringView c = rows.cell(i, column);
            qsizetype k = 0;
            const qsizetype m = std::min(shared, c.size());
            while (k < m && folded(c.utf16()[k]) == folded(first.utf16()[k]))
                ++k;
            shared = k;
        }
    }
    std::vector<TextKey> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const QStringView c = rows.cell(i, column);
        TextKey& k = keys[size_t(i)];
        k.row = i;
        k.length = quint32(c.size() - shared);
        const char16_t* u = c.utf16() + shared;
        // Units past the end of a short cell are packed as zero.
        const int take = int(std::min<qsizetype>(k.length, TextKey::kUnits));
        for (int w = 0; w < 3; ++w) {
            quint64 word = 0;
            for (int j = 0; j < 4; ++j) {
                const int at = w * 4 + j;
                word = (word << 16) | (at < take ? folded(u[at]) : 0);
            }
            k.word[w] = word;
        }
    }
    auto compare = [&](const TextKey& a, const TextKey& b) -> int {
        for (int w = 0; w < 3; ++w)
            if (a.word[w] != b.word[w])
                return a.word[w] < b.word[w] ? -1 : 1;
        // When both cells fit in the twelve packed units and the words tie, the zero padding hides
        // length, so the lengths decide: the shorter cell comes first.
        if (a.length <= quint32(TextKey::kUnits) && b.length <= quint32(TextKey::kUnits))
            return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
        const QStringView x = rows.cell(a.row, column);
        const QStringView y = rows.cell(b.row, column);
        const qsizetype from = shared + TextKey::kUnits;
        // Past the packed units the rest is compared directly; a cell no longer than the packed
        // part slices to empty and so comes first.
        return ListModel::compareText(x.sliced(std::min(from, x.size())), y.sliced(std::min(from, y.size())));
    };
    std::sort(keys.begin(), keys.end(), [&](const TextKey& a, const TextKey& b) {
        const int c = compare(a, b);
        if (c != 0)
            return descending ? c > 0 : c < 0;
        // Equal keys keep their original row order in both directions.
        return a.row < b.row;
    });
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = keys[size_t(i)].row;
    return order;
}

struct NumberKey {
    double value;
    bool isNumber;
    int row;
};

std::vector<int> numberOrder(const ListRows& rows, int column, int invert)
{
    const int n = int(rows.size());
    std::vector<NumberKey> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::optional<double> v = ListModel::numberKey(rows.cell(i, column));
        // A cell that is not a number gets a value of 0 that is never read; its isNumber flag
        // decides where it goes.
        keys[size_t(i)] = {v.value_or(0.0), v.has_value(), i};
    }
    // The rule's own order (numbers within 0.0001 are equal), kept stable.
    std::stable_sort(keys.begin(), keys.end(), [invert](const NumberKey& a, const NumberKey& b) {
        int r;
        if (!a.isNumber || !b.isNumber) {
            // Non-numbers come before every number when ascending and after them all when the
            // order is inverted.
            r = a.isNumber == b.isNumber ? 0 : (a.isNumber ? 1 : -1);
        } else {
            const double d = std::trunc((a.value - b.value) * 10000.0);
            r = d < 0 ? -1 : (d > 0 ? 1 : 0);
        }
        return directed(r, invert) < 0;
    });
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = keys[size_t(i)].row;
    return order;
}

}   // namespace

void ListModel::sortRows(int column, bool asText, int invert)
{
    const int n = rowCount();
    if (n < 2 || column < 0 || column >= columnCount())
        return;
    // Text sorts descending unless invert is 1 (compareCells); numbers the other way.
    const std::vector<int> order = (column == 0 || asText) ? textOrder(m_rows, column, invert != 1)
                                                           : numberOrder(m_rows, column, invert);

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // order[i] is the old row that now sits at position i.
    m_rows.reorder(order);
    const QModelIndexList from = persistentIndexList();
    if (!from.isEmpty()) {
        std::vector<int> newPos(static_cast<size_t>(n));
        // Inverts the permutation. For example, order {2, 0, 1} gives newPos[2] = 0, newPos[0] = 1
        // and newPos[1] = 2, so a persistent index on old row 0 moves to row 1.
        for (int i = 0; i < n; ++i)
            newPos[size_t(order[size_t(i)])] = i;
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& i : from)
            to.append(i.isValid() ? index(newPos[size_t(i.row())], i.column()) : QModelIndex());
        changePersistentIndexList(from, to);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---------------------------------------------------------------- QAbstractItemModel

int ListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

// The model is flat: a valid parent has no rows or columns.
int ListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_rows.cell(row, index.column()).toString();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(columnAlignment(index.column()) | Qt::AlignVCenter);
    case Qt::CheckStateRole:
        // Only column 0 carries the check box, as in flags().
        if (m_checkable && index.column() == 0)
            return m_rows.isChecked(row) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole: {
        const int icon = m_rows.icon(row);
        if (index.column() == 0 && icon >= 0 && icon < m_icons.size())
            return m_icons.at(icon);
        return {};
    }
    case Qt::ForegroundRole:
        if (m_textColour) {
            // An invalid colour from the callback leaves the view's default text colour.
            const QColor c = m_textColour(*this, row);
            if (c.isValid())
                return c;
        }
        return {};
    case TotalsRole:
        return m_rows.isTotals(row);
    default:
        // Up to 0x100 roles starting at HiddenRole map to hidden cells 0 to 255 of the row.
        if (role >= HiddenRole && role < HiddenRole + 0x100)
            return hiddenText(row, role - HiddenRole);
        return {};
    }
}

bool ListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only ticking column 0 of a checkable model is editable. Once that holds it returns true
    // whether or not the mark changed.
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != 0 || !m_checkable)
        return false;
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and out-of-range sections have no data.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns.at(section).caption;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columnAlignment(section) | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // ItemNeverHasChildren lets views skip looking for child rows.
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (m_checkable && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

qsizetype ListModel::rowBytes() const { return m_rows.bytes(); }
