#include "workbook/xlsbiff.h"

#include "core/numtext.h"
#include "workbook/xlsformula.h"
#include "workbook/xlsxreader.h"

#include <QHash>
#include <QString>

#include <cstring>

namespace {

quint16 u16(const QByteArray& b, qint64 at)
{
    if (at < 0 || at + 2 > b.size())
        return 0;
    return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8));
}

quint32 u32(const QByteArray& b, qint64 at)
{
    if (at < 0 || at + 4 > b.size())
        return 0;
    return quint32(u16(b, at)) | (quint32(u16(b, at + 2)) << 16);
}

constexpr quint32 kEndOfChain = 0xFFFFFFFE;

// A minimal reader of the compound file: the FAT, the directory and one stream.
class CompoundFile {
public:
    explicit CompoundFile(const QByteArray& f) : m_f(f)
    {
        if (f.size() < 512 || u16(f, 0x1C) != 0xFFFE)
            return;
        m_shift = u16(f, 0x1E);
        m_miniShift = u16(f, 0x20);
        if ((m_shift != 9 && m_shift != 12) || m_miniShift != 6)
            return;
        m_sectorSize = 1 << m_shift;
        m_sectors = (f.size() - m_sectorSize) / m_sectorSize + 1;
        // The FAT's own sectors: 109 in the header, the rest in the DIFAT chain.
        // Only as many are read as it takes to describe every sector of the
        // file: entries beyond it could never be followed.
        const int perFat = m_sectorSize / 4;
        const qint64 needed = (m_sectors + perFat - 1) / perFat;
        QList<quint32> fatSectors;
        auto take = [&](quint32 s) {
            if (s < 0xFFFFFFFA && fatSectors.size() < needed)
                fatSectors << s;
        };
        for (int i = 0; i < 109; ++i)
            take(u32(f, 0x4C + 4 * i));
        quint32 difat = u32(f, 0x44);
        for (qint64 guard = 0; difat < 0xFFFFFFFA && guard < m_sectors && fatSectors.size() < needed; ++guard) {
            const qint64 at = offset(difat);
            if (at < 0)
                return;
            for (int i = 0; i < perFat - 1; ++i)
                take(u32(f, at + 4 * i));
            difat = u32(f, at + 4 * (perFat - 1));
        }
        for (quint32 s : fatSectors) {
            const qint64 at = offset(s);
            if (at < 0)
                return;
            for (int i = 0; i < perFat; ++i)
                m_fat << u32(f, at + 4 * i);
        }
        m_ok = true;
    }

    // The stream of that name (compared without case), empty when it is missing.
    QByteArray stream(const QStringList& names, qint64 maxBytes)
    {
        if (!m_ok)
            return {};
        const QByteArray dir = chain(u32(m_f, 0x30), maxBytes);
        QByteArray miniStream;
        for (qint64 at = 0; at + 128 <= dir.size(); at += 128) {
            const int len = u16(dir, at + 64);
            const int type = uchar(dir[at + 66]);
            QString name;
            for (int i = 0; i + 2 < len && i < 64; i += 2)
                name.append(QChar(u16(dir, at + i)));
            const quint32 start = u32(dir, at + 116);
            const qint64 size = u32(dir, at + 120);
            if (type == 5) {
                if (at == 0)   // the root entry's stream holds the small streams
                    miniStream = chain(start, maxBytes);
                continue;
            }
            if (type != 2 || !names.contains(name, Qt::CaseInsensitive))
                continue;
            if (size > maxBytes)
                return {};
            if (size >= u32(m_f, 0x38))
                return chain(start, maxBytes).left(size);
            return miniChain(miniStream, start, size);
        }
        return {};
    }

private:
    qint64 offset(quint32 sector) const
    {
        const qint64 at = (qint64(sector) + 1) * m_sectorSize;
        return sector < 0xFFFFFFFA && at + m_sectorSize <= m_f.size() ? at : -1;
    }

    QByteArray chain(quint32 start, qint64 maxBytes) const
    {
        QByteArray out;
        quint32 s = start;
        for (qint64 steps = 0; s != kEndOfChain && steps <= m_sectors; ++steps) {
            const qint64 at = offset(s);
            if (at < 0 || s >= quint32(m_fat.size()) || out.size() + m_sectorSize > maxBytes + m_sectorSize)
                return {};
            out.append(m_f.constData() + at, m_sectorSize);
            s = m_fat.at(int(s));
        }
        return s == kEndOfChain ? out : QByteArray();
    }

    QByteArray miniChain(const QByteArray& miniStream, quint32 start, qint64 size) const
    {
        const QByteArray miniFat = chain(u32(m_f, 0x3C), 64LL * 1024 * 1024);
        const int miniSize = 1 << m_miniShift;
        // A chain that comes back to a sector it has passed is damaged: read
        // on, it would repeat the same bytes up to the size the entry claims.
        QList<bool> seen(miniStream.size() / miniSize, false);
        QByteArray out;
        quint32 s = start;
        while (s != kEndOfChain && out.size() < size) {
            const qint64 at = qint64(s) * miniSize;
            if (at + miniSize > miniStream.size() || seen.at(s))
                return {};
            seen[s] = true;
            out.append(miniStream.constData() + at, miniSize);
            s = u32(miniFat, qint64(s) * 4);
        }
        return out.size() >= size ? out.left(size) : QByteArray();
    }

    const QByteArray& m_f;
    bool m_ok = false;
    int m_shift = 9, m_miniShift = 6, m_sectorSize = 512;
    qint64 m_sectors = 0;
    QList<quint32> m_fat;
};

// An XLUnicodeString at `at` (cch of `countBytes` bytes); the characters only.
QString unicodeString(const QByteArray& r, qint64 at, int countBytes)
{
    auto byteAt = [&](qint64 i) { return i >= 0 && i < r.size() ? uchar(r[i]) : uchar(0); };
    const int cch = countBytes == 1 ? byteAt(at) : u16(r, at);
    at += countBytes;
    const uchar flags = byteAt(at);
    at += 1;
    if (flags & 0x08)
        at += 2;   // rich text runs follow the characters
    if (flags & 0x04)
        at += 4;   // phonetic data follows them
    QString s;
    for (int i = 0; i < cch; ++i) {
        if (flags & 0x01) {
            if (at + 2 > r.size())
                break;
            s.append(QChar(u16(r, at)));
            at += 2;
        } else {
            if (at + 1 > r.size())
                break;
            s.append(QChar(uchar(r[at])));
            at += 1;
        }
    }
    return s;
}

// The text of a STRING record, whose characters run on into the CONTINUE
// records that follow it when they do not fit one record (about 8 KB). Each
// continuation starts with a flags byte of its own: its characters may take
// one byte or two, whatever the part before used.
QString stringRecordText(const QByteArray& first, const QList<QByteArray>& continues)
{
    if (first.size() < 3)
        return QString();
    const int cch = u16(first, 0);
    const uchar flags = uchar(first[2]);
    bool wide = flags & 0x01;
    qint64 at = 3 + ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0);
    const QByteArray* part = &first;
    int next = 0;
    QString s;
    while (s.size() < cch) {
        if (at + (wide ? 2 : 1) > part->size()) {
            if (next >= continues.size())
                break;   // cut short: the characters there are
            part = &continues.at(next++);
            if (part->isEmpty())
                break;
            wide = uchar(part->at(0)) & 0x01;
            at = 1;
            continue;
        }
        s.append(wide ? QChar(u16(*part, at)) : QChar(uchar(part->at(at))));
        at += wide ? 2 : 1;
    }
    return s;
}

// An RK number: a 30-bit integer or the top of a double, perhaps times 100.
double rkNumber(quint32 rk)
{
    double v = 0;
    if (rk & 0x02) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x01) ? v / 100 : v;
}

}  // namespace

QByteArray ReadXlsWorkbookStream(const QByteArray& file, qint64 maxBytes)
{
    CompoundFile cf(file);
    return cf.stream({QStringLiteral("Workbook"), QStringLiteral("Book")}, maxBytes);
}

QList<SheetCell> ReadXlsExtraCells(const QByteArray& file, int sheetIndex, const WorkbookLimits& limits)
{
    QList<SheetCell> cells;
    const QByteArray wb = ReadXlsWorkbookStream(file, limits.maxFileBytes);
    if (wb.isEmpty())
        return cells;

    // Globals: the sheets' offsets, the date system, the formats of the cell
    // styles, and whether a spreadsheet program has calculated the workbook.
    QList<quint32> sheetOffsets;
    QHash<int, bool> customDate;
    QHash<int, ZeroPadding> customPadding;
    QList<int> xfFormats;
    bool date1904 = false;
    bool calculated = false;
    qint64 at = 0;
    while (at + 4 <= wb.size()) {
        const quint16 type = u16(wb, at);
        const quint16 len = u16(wb, at + 2);
        const QByteArray r = wb.mid(at + 4, len);
        at += 4 + len;
        if (type == 0x0085 && r.size() >= 6) {
            sheetOffsets << u32(r, 0);
        } else if (type == 0x0022 && r.size() >= 2) {
            date1904 = u16(r, 0) == 1;
        } else if (type == 0x041E && r.size() >= 5) {
            const QString code = unicodeString(r, 2, 2);
            customDate.insert(u16(r, 0), IsDateFormatCode(code));
            const ZeroPadding padding = ZeroPaddingOf(code);
            if (padding.isPattern())
                customPadding.insert(u16(r, 0), padding);
        } else if (type == 0x00E0 && r.size() >= 4) {
            xfFormats << u16(r, 2);
        } else if (type == 0x01C1) {
            calculated = true;   // RECALCID: the engine that last calculated the results
        } else if (type == 0x002F) {
            return cells;   // encrypted: what follows is not plain records
        } else if (type == 0x000A) {
            break;
        }
    }
    if (sheetIndex < 0 || sheetIndex >= sheetOffsets.size())
        return cells;
    auto formatOf = [&](int xf) { return xf >= 0 && xf < xfFormats.size() ? xfFormats.at(xf) : -1; };
    auto isDate = [&](int xf) {
        const int fmt = formatOf(xf);
        if (fmt < 0)
            return false;
        const auto it = customDate.constFind(fmt);
        return it != customDate.constEnd() ? it.value() : IsBuiltInDateFormat(fmt);
    };

    at = sheetOffsets.at(sheetIndex);
    // A cell beyond the limits means a damaged file: no extra cells at all.
    bool beyond = false;
    auto add = [&](const SheetCell& c) {
        if (c.row >= limits.maxRows || c.col >= limits.maxColumns || cells.size() >= limits.maxCells)
            beyond = true;
        else if (!c.text.isEmpty() || !c.formula.isEmpty() || !c.error.isEmpty())
            cells.append(c);
    };
    // A number with its style: a zero-padded format adds what it shows.
    auto number = [&](int row, int col, int xf, double d) {
        QString text = isDate(xf) ? SerialDateText(d, date1904) : QString();
        if (text.isEmpty())
            text = FormatNumber(d);
        add({row, col, text, QString(), QString(), ZeroPaddedText(d, customPadding.value(formatOf(xf)))});
    };
    auto truth = [](char b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    bool pendingString = false;
    int pendingRow = 0, pendingCol = 0;
    while (at + 4 <= wb.size() && !beyond) {
        const quint16 type = u16(wb, at);
        const quint16 len = u16(wb, at + 2);
        const QByteArray r = wb.mid(at + 4, len);
        at += 4 + len;
        if (type == 0x000A)
            break;
        if (type == 0x0207 && pendingString) {
            QList<QByteArray> continues;
            while (at + 4 <= wb.size() && u16(wb, at) == 0x003C) {
                continues << wb.mid(at + 4, u16(wb, at + 2));
                at += 4 + u16(wb, at + 2);
            }
            add({pendingRow, pendingCol, stringRecordText(r, continues)});
            pendingString = false;
            continue;
        }
        // A shared, array or table formula's definition may come between a
        // formula and its text.
        if (pendingString && (type == 0x04BC || type == 0x0221 || type == 0x0236))
            continue;
        pendingString = false;
        if (type == 0x0006 && r.size() >= 14) {
            const int row = u16(r, 0), col = u16(r, 2), xf = u16(r, 4);
            if (u16(r, 12) == 0xFFFF) {
                const uchar kind = uchar(r[6]);
                if (kind == 0) {
                    pendingString = true;   // the text follows in a STRING record
                    pendingRow = row;
                    pendingCol = col;
                } else if (kind == 1) {
                    add({row, col, truth(r[8])});
                } else if (kind == 2) {
                    add({row, col, QString(), QString(), XlsErrorText(uchar(r[8]))});
                } else if (kind == 3 && !calculated) {
                    // An empty result in a workbook no spreadsheet program has
                    // calculated: a script wrote the formula without its result.
                    const QString formula = r.size() >= 22 ? XlsFormulaText(r.mid(22, u16(r, 20))) : QString();
                    add({row, col, QString(), formula.isEmpty() ? QStringLiteral("=") : formula});
                }
                continue;
            }
            double d = 0;
            std::memcpy(&d, r.constData() + 6, sizeof d);
            number(row, col, xf, d);
        } else if (type == 0x0205 && r.size() >= 8) {
            if (uchar(r[7]) == 0)
                add({u16(r, 0), u16(r, 2), truth(r[6])});
            else
                add({u16(r, 0), u16(r, 2), QString(), QString(), XlsErrorText(uchar(r[6]))});
        } else if (type == 0x0203 && r.size() >= 14) {
            if (customPadding.contains(formatOf(u16(r, 4)))) {
                double d = 0;
                std::memcpy(&d, r.constData() + 6, sizeof d);
                number(u16(r, 0), u16(r, 2), u16(r, 4), d);
            }
        } else if (type == 0x027E && r.size() >= 10) {
            if (customPadding.contains(formatOf(u16(r, 4))))
                number(u16(r, 0), u16(r, 2), u16(r, 4), rkNumber(u32(r, 6)));
        } else if (type == 0x00BD && r.size() >= 6) {
            // MULRK: a row, the first column, then a style and an RK number per column.
            const int row = u16(r, 0), first = u16(r, 2);
            for (qint64 i = 0; 4 + i * 6 + 6 <= r.size() - 2 && !beyond; ++i) {
                const int xf = u16(r, 4 + i * 6);
                if (customPadding.contains(formatOf(xf)))
                    number(row, first + int(i), xf, rkNumber(u32(r, 4 + i * 6 + 2)));
            }
        }
    }
    if (beyond)
        return {};
    return cells;
}
