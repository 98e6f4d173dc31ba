#include "workbook/xlsbiff.h"

#include "core/numtext.h"
#include "workbook/xlsformula.h"
#include "workbook/numberformat.h"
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

    // Is there a stream of that name (compared without case)?
    bool has(const QString& wanted)
    {
        if (!m_ok)
            return false;
        const QByteArray dir = chain(u32(m_f, 0x30), 64LL * 1024 * 1024);
        for (qint64 at = 0; at + 128 <= dir.size(); at += 128) {
            const int len = u16(dir, at + 64);
            QString name;
            for (int i = 0; i + 2 < len && i < 64; i += 2)
                name.append(QChar(u16(dir, at + i)));
            if (uchar(dir[at + 66]) == 2 && name.compare(wanted, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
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

bool IsEncryptedPackage(const QByteArray& file)
{
    CompoundFile cf(file);
    return cf.has(QStringLiteral("EncryptedPackage"));
}

namespace {

// What the globals of a workbook stream say that the cells need.
struct XlsGlobals {
    QList<quint32> sheetOffsets;
    QHash<int, NumberFormat> formats;   // the file's own number formats by id
    QList<int> xfFormats;               // the number format of every cell style
    bool date1904 = false;
    bool calculated = false;            // a spreadsheet program has calculated the results
    bool encrypted = false;

    NumberFormat formatOf(int xf) const
    {
        if (xf < 0 || xf >= xfFormats.size())
            return NumberFormat();
        const int id = xfFormats.at(xf);
        const auto it = formats.constFind(id);
        return it != formats.constEnd() ? it.value() : NumberFormat::builtIn(id);
    }
};

XlsGlobals readGlobals(const QByteArray& wb)
{
    XlsGlobals g;
    qint64 at = 0;
    while (at + 4 <= wb.size()) {
        const quint16 type = u16(wb, at);
        const quint16 len = u16(wb, at + 2);
        const QByteArray r = wb.mid(at + 4, len);
        at += 4 + len;
        if (type == 0x0085 && r.size() >= 6) {
            g.sheetOffsets << u32(r, 0);
        } else if (type == 0x0022 && r.size() >= 2) {
            g.date1904 = u16(r, 0) == 1;
        } else if (type == 0x041E && r.size() >= 5) {
            if (g.formats.size() < 100000)
                g.formats.insert(u16(r, 0), NumberFormat(unicodeString(r, 2, 2)));
        } else if (type == 0x00E0 && r.size() >= 4) {
            g.xfFormats << u16(r, 2);
        } else if (type == 0x01C1) {
            g.calculated = true;   // RECALCID: the engine that last calculated the results
        } else if (type == 0x002F) {
            g.encrypted = true;   // what follows is not plain records
            break;
        } else if (type == 0x000A) {
            break;
        }
    }
    return g;
}

// Reads the cell records of one sheet from `at` to its EOF.
class XlsSheetReader {
public:
    XlsSheetReader(const QByteArray& wb, const XlsGlobals& globals, const WorkbookLimits& limits)
        : m_wb(wb), m_globals(globals), m_limits(limits)
    {
    }

    XlsSheetExtras read(qint64 at)
    {
        while (at + 4 <= m_wb.size() && !m_beyond) {
            const quint16 type = u16(m_wb, at);
            const quint16 len = u16(m_wb, at + 2);
            const QByteArray r = m_wb.mid(at + 4, len);
            at += 4 + len;
            if (type == 0x000A)
                break;
            if (type == 0x0207 && m_pendingString) {
                QList<QByteArray> continues;
                while (at + 4 <= m_wb.size() && u16(m_wb, at) == 0x003C) {
                    continues << m_wb.mid(at + 4, u16(m_wb, at + 2));
                    at += 4 + u16(m_wb, at + 2);
                }
                add(m_pendingRow, m_pendingCol, SheetCell::ofText(stringRecordText(r, continues)));
                m_pendingString = false;
                continue;
            }
            // A shared, array or table formula's definition may come between a
            // formula and its text.
            if (m_pendingString && (type == 0x04BC || type == 0x0221 || type == 0x0236))
                continue;
            m_pendingString = false;
            record(type, r);
        }
        if (m_beyond)
            return {};
        return std::move(m_out);
    }

private:
    void add(int row, int col, const SheetCell& c)
    {
        // A cell beyond the limits means a damaged file: no extra cells at all.
        if (row >= m_limits.maxRows || col >= m_limits.maxColumns || m_out.cells.size() >= m_limits.maxCells)
            m_beyond = true;
        else if (!c.isEmpty())
            m_out.cells.append({row, col, c});
    }
    void number(int row, int col, int xf, double d) { add(row, col, NumberCell(d, m_globals.formatOf(xf), m_globals.date1904)); }
    static SheetCell truth(char b) { return SheetCell::ofBool(b != 0); }
    static SheetCell error(uchar code) { return {CellKind::Error, CellFormat::General, 0, XlsErrorText(code)}; }

    void record(quint16 type, const QByteArray& r)
    {
        if (type == 0x0006 && r.size() >= 20) {
            formula(r);
        } else if (type == 0x0205 && r.size() >= 8) {
            add(u16(r, 0), u16(r, 2), uchar(r[7]) == 0 ? truth(r[6]) : error(uchar(r[6])));
        } else if (type == 0x0203 && r.size() >= 14) {
            double d = 0;
            std::memcpy(&d, r.constData() + 6, sizeof d);
            number(u16(r, 0), u16(r, 2), u16(r, 4), d);
        } else if (type == 0x027E && r.size() >= 10) {
            number(u16(r, 0), u16(r, 2), u16(r, 4), rkNumber(u32(r, 6)));
        } else if (type == 0x00BD && r.size() >= 6) {
            // MULRK: a row, the first column, then a style and an RK number per column.
            const int row = u16(r, 0), first = u16(r, 2);
            for (qint64 i = 0; 4 + i * 6 + 6 <= r.size() - 2 && !m_beyond; ++i)
                number(row, first + int(i), u16(r, 4 + i * 6), rkNumber(u32(r, 4 + i * 6 + 2)));
        } else if (type == 0x00E5 && r.size() >= 2) {
            // MERGEDCELLS: a count, then first row, last row, first and last column of each range.
            const int count = u16(r, 0);
            for (int i = 0; i < count && 2 + i * 8 + 8 <= r.size(); ++i) {
                const qint64 o = 2 + i * 8;
                CellRange m{u16(r, o), u16(r, o + 4), u16(r, o + 2), u16(r, o + 6)};
                if (m.bottom < m.top || m.right < m.left || m.bottom >= m_limits.maxRows || m.right >= m_limits.maxColumns
                    || m_out.merges.size() >= m_limits.maxCells) {
                    m_beyond = true;
                    return;
                }
                m_out.merges.append(m);
            }
        }
    }

    void formula(const QByteArray& r)
    {
        const int row = u16(r, 0), col = u16(r, 2), xf = u16(r, 4);
        // "Calculate on open": a script wrote the formula with a result no
        // spreadsheet program computed (0, as such scripts store it).
        const bool stale = u16(r, 14) & 0x0002;
        auto withoutResult = [&] {
            const QString formula = r.size() >= 22 ? XlsFormulaText(r.mid(22, u16(r, 20))) : QString();
            add(row, col, {CellKind::FormulaWithoutResult, CellFormat::General, 0, formula.isEmpty() ? QStringLiteral("=") : formula});
        };
        if (stale) {
            withoutResult();
            return;
        }
        if (u16(r, 12) != 0xFFFF) {
            double d = 0;
            std::memcpy(&d, r.constData() + 6, sizeof d);
            number(row, col, xf, d);
            return;
        }
        const uchar kind = uchar(r[6]);
        if (kind == 0) {
            m_pendingString = true;   // the text follows in a STRING record
            m_pendingRow = row;
            m_pendingCol = col;
        } else if (kind == 1) {
            add(row, col, truth(r[8]));
        } else if (kind == 2) {
            add(row, col, error(uchar(r[8])));
        } else if (kind == 3 && !m_globals.calculated) {
            // An empty result in a workbook no spreadsheet program has
            // calculated: a script wrote the formula without its result.
            withoutResult();
        }
    }

    const QByteArray& m_wb;
    const XlsGlobals& m_globals;
    const WorkbookLimits& m_limits;
    XlsSheetExtras m_out;
    bool m_beyond = false;
    bool m_pendingString = false;
    int m_pendingRow = 0, m_pendingCol = 0;
};

}  // namespace

XlsSheetExtras ReadXlsExtraCells(const QByteArray& file, int sheetIndex, const WorkbookLimits& limits)
{
    const QByteArray wb = ReadXlsWorkbookStream(file, limits.maxFileBytes);
    if (wb.isEmpty())
        return {};
    const XlsGlobals globals = readGlobals(wb);
    if (globals.encrypted || sheetIndex < 0 || sheetIndex >= globals.sheetOffsets.size())
        return {};
    return XlsSheetReader(wb, globals, limits).read(globals.sheetOffsets.at(sheetIndex));
}
