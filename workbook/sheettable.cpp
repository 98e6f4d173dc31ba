#include "workbook/sheettable.h"

#include <QSet>

#include <climits>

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

QStringList SheetTable::rowTexts(int row) const
{
    QStringList out;
    if (row < 0 || row >= rows.size())
        return out;
    for (const SheetCell& c : rows.at(row))
        out << c.text;
    return out;
}

bool BuildSheetTable(const QList<PlacedCell>& cells, const QList<CellRange>& merges, const WorkbookLimits& limits,
                     SheetTable* out)
{
    *out = SheetTable();
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    for (const PlacedCell& c : cells) {
        if (c.cell.isEmpty())
            continue;
        top = qMin(top, c.row);
        bottom = qMax(bottom, c.row);
        left = qMin(left, c.col);
        right = qMax(right, c.col);
    }
    if (bottom < 0)
        return true;   // nothing used: no columns, no rows
    const qint64 width = qint64(right) - left + 1;
    const qint64 height = qint64(bottom) - top + 1;
    if (width > limits.maxColumns || height > limits.maxRows || width * height > limits.maxCells)
        return false;

    // The whole range, header row included, then the header taken off.
    QList<QList<SheetCell>> grid(height, QList<SheetCell>(width));
    for (const PlacedCell& c : cells)
        if (!c.cell.isEmpty())
            grid[c.row - top][c.col - left] = c.cell;

    // Merged ranges: the top-left cell in every cell of the range, within the
    // used range. Overlapping ranges (a damaged file) must not multiply the work.
    qint64 filled = 0;
    for (const CellRange& m : merges) {
        const int r0 = qMax(m.top, top), r1 = qMin(m.bottom, bottom);
        const int c0 = qMax(m.left, left), c1 = qMin(m.right, right);
        if (m.top < top || m.left < left || m.top > bottom || m.left > right || r0 > r1 || c0 > c1)
            continue;   // the top-left cell is outside the used range: it holds nothing
        filled += (qint64(r1) - r0 + 1) * (qint64(c1) - c0 + 1);
        if (filled > limits.maxCells)
            return false;
        const SheetCell first = grid.at(m.top - top).at(m.left - left);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                grid[r - top][c - left] = first;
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
