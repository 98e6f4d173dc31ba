#include "workbook/sheettable.h"

#include <QSet>

#include <climits>

bool BuildSheetTable(const QList<SheetCell>& cells, const WorkbookLimits& limits, SheetTable* out)
{
    *out = SheetTable();
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    auto used = [](const SheetCell& c) { return !c.text.isEmpty() || !c.formula.isEmpty() || !c.error.isEmpty(); };
    for (const SheetCell& c : cells) {
        if (!used(c))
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

    out->headerRow = top;
    QStringList header;
    header.resize(width);
    out->rows.reserve(int(height - 1));
    for (qint64 i = 1; i < height; ++i)
        out->rows.append(QStringList(qsizetype(width)));
    for (const SheetCell& c : cells) {
        if (c.row != top) {
            const qint64 key = SheetTable::cellKey(c.row - top - 1, c.col - left);
            if (!c.formula.isEmpty() && c.text.isEmpty())
                out->formulasWithoutResult.insert(key, c.formula);
            if (!c.error.isEmpty() && c.text.isEmpty())
                out->errorValues.insert(key, c.error);
            if (!c.shown.isEmpty() && !c.text.isEmpty())
                out->shownTexts.insert(key, c.shown);
        }
        if (c.text.isEmpty())
            continue;
        if (c.row == top)
            header[c.col - left] = c.text;
        else
            out->rows[c.row - top - 1][c.col - left] = c.text;
    }

    // Column names: the header text; an empty one is "F" + its position; a name
    // met before gets the first free number appended (names compare without case).
    QSet<QString> taken;
    for (int i = 0; i < header.size(); ++i) {
        QString name = header.at(i).isEmpty() ? QStringLiteral("F%1").arg(i + 1) : header.at(i);
        if (taken.contains(name.toLower())) {
            for (int n = 1;; ++n) {
                const QString candidate = name + QString::number(n);
                if (!taken.contains(candidate.toLower()) && !header.contains(candidate, Qt::CaseInsensitive)) {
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
