#include "core/ui/listmodel.h"

#include "core/numtext.h"

#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <numeric>

// ---------------------------------------------------------------- stored rows

ListRows::Row ListRows::Row::make(QStringView text, const quint32* ends, int count)
{
    Row r;
    const bool wide = text.size() > 0xffff;
    const int perEnd = wide ? 2 : 1;
    r.data.resize(1 + qsizetype(count) * perEnd + text.size());
    char16_t* d = reinterpret_cast<char16_t*>(r.data.data());
    d[0] = char16_t(count);
    for (int i = 0; i < count; ++i) {
        if (wide) {
            d[1 + 2 * i] = char16_t(ends[i] >> 16);
            d[2 + 2 * i] = char16_t(ends[i] & 0xffff);
        } else {
            d[1 + i] = char16_t(ends[i]);
        }
    }
    std::copy(text.utf16(), text.utf16() + text.size(), d + 1 + count * perEnd);
    if (wide)
        r.flags |= Wide;
    return r;
}

ListRows::Row ListRows::Row::make(const QStringList& cells)
{
    QString text;
    qsizetype total = 0;
    for (const QString& c : cells)
        total += c.size();
    text.reserve(total);
    std::vector<quint32> ends;
    ends.reserve(cells.size());
    for (const QString& c : cells) {
        text += c;
        ends.push_back(quint32(text.size()));
    }
    return make(text, ends.data(), int(std::min<qsizetype>(cells.size(), 0xffff)));
}

int ListRows::Row::cellCount() const { return data.isEmpty() ? 0 : int(data.at(0).unicode()); }

QStringView ListRows::Row::cell(int i) const
{
    const int n = cellCount();
    if (i < 0 || i >= n)
        return {};
    const char16_t* d = reinterpret_cast<const char16_t*>(data.constData());
    const bool wide = flags & Wide;
    auto end = [&](int k) -> quint32 {
        return wide ? (quint32(d[1 + 2 * k]) << 16) | d[2 + 2 * k] : quint32(d[1 + k]);
    };
    const qsizetype base = 1 + qsizetype(n) * (wide ? 2 : 1);
    const quint32 from = i == 0 ? 0 : end(i - 1);
    return QStringView(d + base + from, qsizetype(end(i) - from));
}

// ---------------------------------------------------------------- ListRows

void ListRows::reserve(qsizetype rows) { m_rows.reserve(size_t(rows)); }

void ListRows::finishRow()
{
    if (!m_open)
        return;
    Row r = Row::make(m_text, m_ends.data(), int(std::min<size_t>(m_ends.size(), 0xffff)));
    r.flags |= m_flags;
    r.icon = m_icon;
    m_rows.push_back(std::move(r));
    m_text.clear();
    m_ends.clear();
    m_flags = 0;
    m_icon = -1;
    m_open = false;
}

ListRows& ListRows::beginRow()
{
    finishRow();
    m_open = true;
    return *this;
}

ListRows& ListRows::operator<<(QStringView cell)
{
    if (!m_open)
        beginRow();
    m_text += cell;
    m_ends.push_back(quint32(m_text.size()));
    return *this;
}

void ListRows::append(const QStringList& cells)
{
    finishRow();
    m_rows.push_back(Row::make(cells));
}

void ListRows::setChecked(bool checked)
{
    if (!m_open && m_rows.empty())
        return;
    quint8& f = m_open ? m_flags : m_rows.back().flags;
    f = checked ? (f | Checked) : (f & ~Checked);
}

void ListRows::setTotals(bool totals)
{
    if (!m_open && m_rows.empty())
        return;
    quint8& f = m_open ? m_flags : m_rows.back().flags;
    f = totals ? (f | Totals) : (f & ~Totals);
}

void ListRows::setIcon(int iconIndex)
{
    if (!m_open && m_rows.empty())
        return;
    (m_open ? m_icon : m_rows.back().icon) = qint8(iconIndex);
}

// ---------------------------------------------------------------- the shared rules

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
        if (p >= u'a' && p <= u'z')
            p = char16_t(p - 32);
        if (q >= u'a' && q <= u'z')
            q = char16_t(q - 32);
        if (p != q)
            return p < q ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::optional<double> ListModel::numberKey(QStringView text)
{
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
    const double d = std::trunc((*a - *b) * 10000.0);
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

int ListModel::compareNumbers(QStringView a, QStringView b) { return compareNumberKeys(numberKey(a), numberKey(b)); }

namespace {
int directed(int r, int invert) { return invert == 1 ? -r : r; }
}   // namespace

int ListModel::compareCells(QStringView a, QStringView b, int column, bool asText, int invert)
{
    const int r = (column == 0 || asText) ? -compareText(a, b) : compareNumbers(a, b);
    return directed(r, invert);
}

QColor ListModel::oddRowColour() { return QToolTip::palette().color(QPalette::ToolTipBase); }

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
    if (!m_rows.empty())
        emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::TextAlignmentRole});
}

Qt::Alignment ListModel::columnAlignment(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return Qt::AlignLeft;
    const Qt::Alignment a = m_columns.at(column).alignment & Qt::AlignHorizontal_Mask;
    return a ? a : Qt::AlignLeft;
}

bool ListModel::isColumnNumeric(int column) const
{
    const Qt::Alignment a = columnAlignment(column);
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

void ListModel::fill(ListRows&& rows)
{
    rows.finishRow();
    beginResetModel();
    m_rows = std::move(rows.m_rows);
    rows.m_rows.clear();
    recount();
    endResetModel();
    emit checkStateChanged();
}

void ListModel::clear() { fill(ListRows()); }

int ListModel::appendRow(const QStringList& cells)
{
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_rows.push_back(ListRows::Row::make(cells));
    endInsertRows();
    return row;
}

void ListModel::setRowCells(int row, const QStringList& cells)
{
    if (row < 0 || row >= rowCount())
        return;
    ListRows::Row& r = m_rows[size_t(row)];
    const quint8 marks = r.flags & (ListRows::Checked | ListRows::Totals);
    const qint8 icon = r.icon;
    r = ListRows::Row::make(cells);
    r.flags |= marks;
    r.icon = icon;
    rowChanged(row);
}

void ListModel::setCell(int row, int cell, const QString& text)
{
    if (row < 0 || row >= rowCount() || cell < 0)
        return;
    QStringList all = cells(row);
    while (all.size() <= cell)
        all.append(QString());
    if (all.at(cell) == text)
        return;
    all[cell] = text;
    setRowCells(row, all);
}

void ListModel::removeRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    const bool wasChecked = m_rows[size_t(row)].flags & ListRows::Checked;
    m_rows.erase(m_rows.begin() + row);
    if (wasChecked)
        --m_checkedCount;
    endRemoveRows();
    if (wasChecked)
        emit checkStateChanged();
}

QStringView ListModel::textView(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return m_rows[size_t(row)].cell(column);
}

QString ListModel::text(int row, int column) const { return textView(row, column).toString(); }

QString ListModel::hiddenText(int row, int k) const
{
    if (row < 0 || row >= rowCount() || k < 0)
        return {};
    return m_rows[size_t(row)].cell(columnCount() + k).toString();
}

QStringList ListModel::cells(int row) const
{
    QStringList r;
    if (row < 0 || row >= rowCount())
        return r;
    const ListRows::Row& x = m_rows[size_t(row)];
    const int n = x.cellCount();
    r.reserve(n);
    for (int i = 0; i < n; ++i)
        r.append(x.cell(i).toString());
    return r;
}

bool ListModel::isTotals(int row) const
{
    return row >= 0 && row < rowCount() && (m_rows[size_t(row)].flags & ListRows::Totals);
}

void ListModel::setTotals(int row, bool totals)
{
    if (row < 0 || row >= rowCount())
        return;
    quint8& f = m_rows[size_t(row)].flags;
    f = totals ? (f | ListRows::Totals) : (f & ~ListRows::Totals);
    rowChanged(row);
}

int ListModel::icon(int row) const { return row >= 0 && row < rowCount() ? m_rows[size_t(row)].icon : -1; }

void ListModel::setIcon(int row, int iconIndex)
{
    if (row < 0 || row >= rowCount() || m_rows[size_t(row)].icon == iconIndex)
        return;
    m_rows[size_t(row)].icon = qint8(iconIndex);
    emit dataChanged(index(row, 0), index(row, 0), {Qt::DecorationRole});
}

// ---------------------------------------------------------------- check marks

void ListModel::recount()
{
    int c = 0;
    for (const ListRows::Row& r : m_rows)
        c += (r.flags & ListRows::Checked) ? 1 : 0;
    m_checkedCount = c;
}

bool ListModel::isChecked(int row) const
{
    return m_checkable && row >= 0 && row < rowCount() && (m_rows[size_t(row)].flags & ListRows::Checked);
}

// The one place a check mark changes; the count follows it.
void ListModel::setFlag(int row, quint8 flag, bool on)
{
    quint8& f = m_rows[size_t(row)].flags;
    const bool was = f & flag;
    if (was == on)
        return;
    f = on ? (f | flag) : (f & ~flag);
    if (flag == ListRows::Checked)
        m_checkedCount += on ? 1 : -1;
}

void ListModel::rowChanged(int row)
{
    // A tick or a totals mark tints the whole row, so every cell is told.
    emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
}

void ListModel::setChecked(int row, bool checked)
{
    if (!m_checkable || row < 0 || row >= rowCount() || isChecked(row) == checked)
        return;
    setFlag(row, ListRows::Checked, checked);
    rowChanged(row);
    emit checkStateChanged();
}

void ListModel::setCheckedRows(const QList<int>& rows, bool checked)
{
    if (!m_checkable)
        return;
    bool changed = false;
    for (int row : rows) {
        if (row < 0 || row >= rowCount() || isChecked(row) == checked)
            continue;
        setFlag(row, ListRows::Checked, checked);
        rowChanged(row);
        changed = true;
    }
    if (changed)
        emit checkStateChanged();
}

namespace {
template <typename StateOf>
void setEvery(std::vector<ListRows::Row>& rows, StateOf stateOf)
{
    for (ListRows::Row& r : rows)
        r.flags = stateOf(bool(r.flags & ListRows::Checked)) ? (r.flags | ListRows::Checked)
                                                             : (r.flags & ~ListRows::Checked);
}
}   // namespace

void ListModel::checkAll()
{
    if (!m_checkable)
        return;
    setEvery(m_rows, [](bool) { return true; });
    recount();
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit checkStateChanged();
}

void ListModel::clearAll()
{
    if (!m_checkable)
        return;
    setEvery(m_rows, [](bool) { return false; });
    recount();
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit checkStateChanged();
}

void ListModel::invertAll()
{
    if (!m_checkable)
        return;
    setEvery(m_rows, [](bool was) { return !was; });
    recount();
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit checkStateChanged();
}

QList<int> ListModel::checkedRows() const
{
    QList<int> r;
    if (!m_checkable)
        return r;
    for (int i = 0, n = rowCount(); i < n; ++i)
        if (m_rows[size_t(i)].flags & ListRows::Checked)
            r.append(i);
    return r;
}

// ---------------------------------------------------------------- sorting

void ListModel::sortRows(int column, bool asText, int invert)
{
    const int n = rowCount();
    if (n < 2 || column < 0 || column >= columnCount())
        return;
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    if (column == 0 || asText) {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return compareCells(m_rows[size_t(a)].cell(column), m_rows[size_t(b)].cell(column), column, true, invert) < 0;
        });
    } else {
        // Each cell is read as a number once; the order is compareNumberKeys, as compareCells has it.
        std::vector<std::optional<double>> keys(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            keys[size_t(i)] = numberKey(m_rows[size_t(i)].cell(column));
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return directed(compareNumberKeys(keys[size_t(a)], keys[size_t(b)]), invert) < 0;
        });
    }

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newPos(static_cast<size_t>(n));
    std::vector<ListRows::Row> sorted;
    sorted.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        newPos[size_t(order[size_t(i)])] = i;
        sorted.push_back(std::move(m_rows[size_t(order[size_t(i)])]));
    }
    m_rows = std::move(sorted);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& i : from)
        to.append(i.isValid() ? index(newPos[size_t(i.row())], i.column()) : QModelIndex());
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---------------------------------------------------------------- QAbstractItemModel

int ListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int ListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const int row = index.row();
    const ListRows::Row& r = m_rows[size_t(row)];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return r.cell(index.column()).toString();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(columnAlignment(index.column()) | Qt::AlignVCenter);
    case Qt::CheckStateRole:
        if (m_checkable && index.column() == 0)
            return (r.flags & ListRows::Checked) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole:
        if (index.column() == 0 && r.icon >= 0 && r.icon < m_icons.size())
            return m_icons.at(r.icon);
        return {};
    case Qt::ForegroundRole:
        if (m_textColour) {
            const QColor c = m_textColour(*this, row);
            if (c.isValid())
                return c;
        }
        return {};
    case TotalsRole:
        return bool(r.flags & ListRows::Totals);
    default:
        if (role >= HiddenRole && role < HiddenRole + 0x100)
            return hiddenText(row, role - HiddenRole);
        return {};
    }
}

bool ListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != 0 || !m_checkable)
        return false;
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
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
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (m_checkable && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

qsizetype ListModel::rowBytes() const
{
    qsizetype b = qsizetype(m_rows.capacity() * sizeof(ListRows::Row));
    for (const ListRows::Row& r : m_rows)
        b += 24 + r.data.capacity() * 2;   // the string's block header and its units
    return b;
}
