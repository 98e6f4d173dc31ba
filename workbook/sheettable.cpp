#include "workbook/sheettable.h"

#include <QSet>

const SheetCell& SheetTable::cell(int row, int col) const
{
    static const SheetCell empty;
    if (row < 0 || row >= rows.size() || col < 0 || col >= rows.at(row).size())
        return empty;
    return rows.at(row).at(col);
}

QList<SheetCell> TextCells(const QStringList& texts)
{
    QList<SheetCell> out;
    out.reserve(texts.size());
    for (const QString& t : texts)
        out << SheetCell::ofText(t);
    return out;
}

LimitExceeded UsedRange::exceeds(const WorkbookLimits& limits) const
{
    if (width() > limits.maxColumns)
        return {WorkbookLimit::Columns, width()};
    if (height() > limits.maxRows)
        return {WorkbookLimit::Rows, height()};
    if (width() * height() > limits.maxCells)
        return {WorkbookLimit::Cells, width() * height()};
    return {};
}

QList<SheetCell>* SheetTableBuilder::rowAt(int row)
{
    if (m_rows.isEmpty()) {
        m_top = row;
    } else if (row < m_top) {
        // Rows given upwards (a damaged or hostile file): room made above in
        // steps as large as the rows held, so that a sheet given from its
        // bottom to its top takes time in step with its rows, not their square.
        const int top = qMax(0, qMin(row, m_top - int(m_rows.size())));
        m_rows.insert(0, m_top - top, QList<SheetCell>());
        m_first.insert(0, m_top - top, 0);
        m_top = top;
    }
    const int i = row - m_top;
    if (i >= m_rows.size()) {
        m_rows.resize(i + 1);
        m_first.resize(i + 1);
    }
    return &m_rows[i];
}

void SheetTableBuilder::drop()
{
    m_kept = false;
    m_rows = {};
    m_first = {};
}

void SheetTableBuilder::place(int row, int col, SheetCell cell)
{
    if (cell.isEmpty())
        return;
    ++m_given;
    m_used.add(row, col);
    if (!m_kept)
        return;
    if (m_given > m_limits.maxCells || m_used.exceeds(m_limits).limit != WorkbookLimit::None) {
        drop();   // refused at the end: only the used range is still counted
        return;
    }
    QList<SheetCell>& cells = *rowAt(row);
    int& first = m_first[row - m_top];
    if (cells.isEmpty()) {
        first = col;
        // A new row: most rows are as wide as the used range, so room for
        // that is made at once (no storage grown step by step and left over).
        cells.reserve(qMax<qint64>(1, m_used.right - col + 1));
    } else if (col < first) {
        cells.insert(0, first - col, SheetCell());
        first = col;
    }
    const int at = col - first;
    if (at >= cells.size())
        cells.resize(at + 1);
    cells[at] = std::move(cell);
}

void SheetTableBuilder::expectRows(int rows)
{
    const int n = qBound(0, rows, m_limits.maxRows);
    m_rows.reserve(n);
    m_first.reserve(n);
}

bool SheetTableBuilder::holds(int row, int col) const
{
    const int i = row - m_top;
    if (!m_kept || i < 0 || i >= m_rows.size())
        return false;
    const int at = col - m_first.at(i);
    return at >= 0 && at < m_rows.at(i).size() && !m_rows.at(i).at(at).isEmpty();
}

namespace {

// Merged ranges, within the used range (the grid starts at its top-left
// cell): the top-left cell in the range's first column on each of its rows
// (a class name over three rows fills all three), its other columns empty (a
// phone number over 联系电话 and 地址 is no address). Overlapping ranges (a
// damaged file) must not multiply the work: false, with the figure, when the
// cells they cover are more than the limit.
bool applyMerges(const QList<CellRange>& merges, const UsedRange& used, qint64 maxCells, QList<QList<SheetCell>>* grid,
                 LimitExceeded* exceeded)
{
    qint64 filled = 0;
    for (const CellRange& m : merges) {
        const int r0 = qMax(m.top, used.top), r1 = qMin(m.bottom, used.bottom);
        const int c0 = qMax(m.left, used.left), c1 = qMin(m.right, used.right);
        if (m.top < used.top || m.left < used.left || m.top > used.bottom || m.left > used.right || r0 > r1 || c0 > c1)
            continue;   // the top-left cell is outside the used range: it holds nothing
        filled += (qint64(r1) - r0 + 1) * (qint64(c1) - c0 + 1);
        if (filled > maxCells) {
            if (exceeded)
                *exceeded = {WorkbookLimit::Cells, filled};
            return false;
        }
        const SheetCell first = grid->at(m.top - used.top).at(m.left - used.left);
        for (int r = r0; r <= r1; ++r) {
            QList<SheetCell>& row = (*grid)[r - used.top];
            for (int c = c0; c <= c1; ++c)
                row[c - used.left] = c == m.left ? first : SheetCell();
        }
    }
    return true;
}

// Column names: the header text; an empty one is "F" + its position; a name
// met before gets the first free number appended (names compare without case).
QStringList columnNames(const QList<SheetCell>& header)
{
    QStringList texts;
    for (const SheetCell& c : header)
        texts << (c.kind == CellKind::Error || c.kind == CellKind::FormulaWithoutResult ? QString() : c.text);
    QStringList names;
    QSet<QString> taken;
    for (int i = 0; i < texts.size(); ++i) {
        QString name = texts.at(i).isEmpty() ? QStringLiteral("F%1").arg(i + 1) : texts.at(i);
        if (taken.contains(name.toLower())) {
            for (int n = 1;; ++n) {
                const QString candidate = name + QString::number(n);
                if (!taken.contains(candidate.toLower()) && !texts.contains(candidate, Qt::CaseInsensitive)) {
                    name = candidate;
                    break;
                }
            }
        }
        taken.insert(name.toLower());
        names << name;
    }
    return names;
}

}  // namespace

SheetTableBuilder::Outcome SheetTableBuilder::build(const QList<CellRange>& merges, SheetTable* out, LimitExceeded* exceeded)
{
    *out = SheetTable();
    const UsedRange used = m_used;
    const bool kept = m_kept;
    QList<QList<SheetCell>> grid = std::move(m_rows);
    QList<int> first = std::move(m_first);
    const int top = m_top;
    drop();
    if (used.isEmpty())
        return Outcome::Built;   // nothing used: no columns, no rows
    if (const LimitExceeded over = used.exceeds(m_limits); over.limit != WorkbookLimit::None) {
        if (exceeded)
            *exceeded = over;
        return Outcome::TooLarge;
    }
    if (!kept)
        return Outcome::GivenTwice;
    if (used.top > top) {   // the room made above the first row holding anything
        grid.remove(0, used.top - top);
        first.remove(0, used.top - top);
    }

    // Every row of the range, header row included, from its left column to its right.
    const int width = int(used.width());
    for (int i = 0; i < grid.size(); ++i) {
        QList<SheetCell>& row = grid[i];
        if (!row.isEmpty() && first.at(i) > used.left)
            row.insert(0, first.at(i) - used.left, SheetCell());
        row.resize(width);
    }
    if (!applyMerges(merges, used, m_limits.maxCells, &grid, exceeded))
        return Outcome::TooLarge;
    out->headerRow = used.top;
    out->columns = columnNames(grid.takeFirst());
    out->rows = std::move(grid);
    return Outcome::Built;
}

bool BuildSheetTable(const QList<PlacedCell>& cells, const QList<CellRange>& merges, const WorkbookLimits& limits,
                     SheetTable* out, LimitExceeded* exceeded)
{
    SheetTableBuilder builder(limits);
    for (const PlacedCell& c : cells)
        builder.place(c.row, c.col, c.cell);
    return builder.build(merges, out, exceeded) == SheetTableBuilder::Outcome::Built;
}
