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

bool BuildSheetTable(const QList<PlacedCell>& cells, const QList<CellRange>& merges, const WorkbookLimits& limits,
                     SheetTable* out, LimitExceeded* exceeded)
{
    *out = SheetTable();
    UsedRange used;
    for (const PlacedCell& c : cells)
        if (!c.cell.isEmpty())
            used.add(c.row, c.col);
    if (used.isEmpty())
        return true;   // nothing used: no columns, no rows
    const LimitExceeded over = used.exceeds(limits);
    if (over.limit != WorkbookLimit::None) {
        if (exceeded)
            *exceeded = over;
        return false;
    }
    const int top = used.top, bottom = used.bottom, left = used.left, right = used.right;
    const qint64 width = used.width(), height = used.height();

    // The whole range, header row included, then the header taken off.
    QList<QList<SheetCell>> grid(height, QList<SheetCell>(width));
    for (const PlacedCell& c : cells)
        if (!c.cell.isEmpty())
            grid[c.row - top][c.col - left] = c.cell;

    // Merged ranges, within the used range: the top-left cell in the range's
    // first column on each of its rows (a class name over three rows fills all
    // three), its other columns empty (a phone number over 联系电话 and 地址 is
    // no address). Overlapping ranges (a damaged file) must not multiply the work.
    qint64 filled = 0;
    for (const CellRange& m : merges) {
        const int r0 = qMax(m.top, top), r1 = qMin(m.bottom, bottom);
        const int c0 = qMax(m.left, left), c1 = qMin(m.right, right);
        if (m.top < top || m.left < left || m.top > bottom || m.left > right || r0 > r1 || c0 > c1)
            continue;   // the top-left cell is outside the used range: it holds nothing
        filled += (qint64(r1) - r0 + 1) * (qint64(c1) - c0 + 1);
        if (filled > limits.maxCells) {
            if (exceeded)
                *exceeded = {WorkbookLimit::Cells, filled};
            return false;
        }
        const SheetCell first = grid.at(m.top - top).at(m.left - left);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                grid[r - top][c - left] = c == m.left ? first : SheetCell();
    }

    out->headerRow = top;
    const QList<SheetCell> header = grid.takeFirst();
    out->rows = std::move(grid);

    // Column names: the header text; an empty one is "F" + its position; a name
    // met before gets the first free number appended (names compare without case).
    QStringList texts;
    for (const SheetCell& c : header)
        texts << (c.kind == CellKind::Error || c.kind == CellKind::FormulaWithoutResult ? QString() : c.text);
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
        out->columns << name;
    }
    return true;
}
