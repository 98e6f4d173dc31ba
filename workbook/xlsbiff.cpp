#include "workbook/xlsbiff.h"

#include "core/numtext.h"
#include "workbook/xlsformula.h"
#include "workbook/numberformat.h"
#include "workbook/xlsxreader.h"

#include <QHash>
#include <QString>

#include <cstring>
#include <functional>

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
    // With `inPlace`, a stream whose sectors follow one another in the file
    // (as a file written in one go has them) is handed out as a view of the
    // file's own bytes, not copied.
    QByteArray stream(const QStringList& names, qint64 maxBytes, bool inPlace = false)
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
            if (size >= u32(m_f, 0x38) && inPlace && isRun(start, size))
                return QByteArray::fromRawData(m_f.constData() + offset(start), size);
            if (size >= u32(m_f, 0x38))
                return chain(start, maxBytes, size).left(size);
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

    // Is the chain from start one run of consecutive sectors, ended where it
    // covers `size` bytes?
    bool isRun(quint32 start, qint64 size) const
    {
        const qint64 sectors = (size + m_sectorSize - 1) / m_sectorSize;
        if (sectors < 1 || sectors > m_sectors || offset(start) < 0 || offset(quint32(start + sectors - 1)) < 0)
            return false;
        for (qint64 i = 0; i < sectors; ++i) {
            const quint32 s = quint32(start + i);
            if (s >= quint32(m_fat.size()) || m_fat.at(int(s)) != (i + 1 < sectors ? s + 1 : kEndOfChain))
                return false;
        }
        return true;
    }

    QByteArray chain(quint32 start, qint64 maxBytes, qint64 expected = 0) const
    {
        QByteArray out;
        out.reserve(qBound<qint64>(0, expected, qMin<qint64>(maxBytes, m_f.size())) + m_sectorSize);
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

QByteArray XlsWorkbookStreamIn(const QByteArray& file, qint64 maxBytes)
{
    CompoundFile cf(file);
    return cf.stream({QStringLiteral("Workbook"), QStringLiteral("Book")}, maxBytes, true);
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
    bool biff8 = false;                 // the stream's first record says BIFF8 (Excel 97 and later)
    qint64 sharedStringsAt = -1;        // where the SST record starts, if there is one

    // The number format id of a cell style; -1 (the general format) for a style the file lacks.
    int formatId(int xf) const { return xf < 0 || xf >= xfFormats.size() ? -1 : xfFormats.at(xf); }
    NumberFormat format(int id) const
    {
        if (id < 0)
            return NumberFormat();
        const auto it = formats.constFind(id);
        return it != formats.constEnd() ? it.value() : NumberFormat::builtIn(id);
    }
};

XlsGlobals readGlobals(const QByteArray& wb)
{
    XlsGlobals g;
    g.biff8 = u16(wb, 0) == 0x0809 && u16(wb, 4) == 0x0600;
    qint64 at = 0;
    while (at + 4 <= wb.size()) {
        const quint16 type = u16(wb, at);
        const quint16 len = u16(wb, at + 2);
        const QByteArray r = wb.mid(at + 4, len);
        if (type == 0x00FC && g.sharedStringsAt < 0)
            g.sharedStringsAt = at;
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

// A text as freexl hands it over (a C string of UTF-8): false when it is no
// valid UTF-16 (freexl refuses the whole file then); cut at a NUL character.
bool asFreexlText(QString* s)
{
    if (!QStringView(*s).isValidUtf16())
        return false;
    const qsizetype nul = s->indexOf(QChar(0));
    if (nul >= 0)
        s->truncate(nul);
    return true;
}

// The body of a record and of the CONTINUE records that follow it, read as
// one run of bytes; a string's characters that run on into the next record
// start there with a flags byte of their own.
class ContinuedRecord {
public:
    ContinuedRecord(const QByteArray& wb, qint64 recordAt) : m_wb(wb)
    {
        qint64 at = recordAt;
        do {
            const qint64 len = u16(wb, at + 2);
            if (at + 4 + len > wb.size())
                break;   // cut short: what is there
            m_pieces.append({at + 4, at + 4 + len});
            at += 4 + len;
        } while (at + 4 <= wb.size() && u16(wb, at) == 0x003C);
    }

    bool bytes(int n, quint32* out)
    {
        *out = 0;
        for (int i = 0; i < n; ++i) {
            if (!toNextPieceAtEnd())
                return false;
            *out |= quint32(uchar(m_wb[m_at++])) << (8 * i);
        }
        return true;
    }
    bool skip(qint64 n)
    {
        while (n > 0) {
            if (!toNextPieceAtEnd())
                return false;
            const qint64 step = qMin(n, m_pieces.at(m_piece).second - m_at);
            m_at += step;
            n -= step;
        }
        return true;
    }
    // The characters of a string, one byte or two each as `wide` says at first
    // and as the flags byte of each record they run on into says after.
    bool characters(int count, bool wide, QString* out)
    {
        out->resize(count);
        QChar* to = out->data();
        for (int i = 0; i < count; ++i) {
            if (m_piece < m_pieces.size() && m_at >= m_pieces.at(m_piece).second) {
                quint32 flags = 0;
                if (!toNextPieceAtEnd() || !bytes(1, &flags))
                    return false;
                wide = flags & 0x01;
            }
            quint32 unit = 0;
            if (m_piece >= m_pieces.size() || m_at + (wide ? 2 : 1) > m_pieces.at(m_piece).second || !bytes(wide ? 2 : 1, &unit))
                return false;
            to[i] = QChar(char16_t(unit));
        }
        return true;
    }

private:
    // At the end of a piece, on to the next that holds a byte: a CONTINUE
    // record of no bytes is passed over.
    bool toNextPieceAtEnd()
    {
        while (m_piece < 0 || (m_piece < m_pieces.size() && m_at >= m_pieces.at(m_piece).second)) {
            ++m_piece;
            if (m_piece >= m_pieces.size())
                return false;
            m_at = m_pieces.at(m_piece).first;
        }
        return m_piece < m_pieces.size();
    }

    const QByteArray& m_wb;
    QList<std::pair<qint64, qint64>> m_pieces;   // each record body: from, to
    int m_piece = -1;
    qint64 m_at = 0;
};

// The shared-string table (the SST record and its CONTINUE records): every
// string it says it holds, formatting runs and phonetic data left out; false
// when it is cut short, holds more strings than the limit or a text freexl
// refuses.
bool readSharedStrings(const QByteArray& wb, qint64 sstAt, const WorkbookLimits& limits, QStringList* out)
{
    ContinuedRecord r(wb, sstAt);
    quint32 total = 0, unique = 0;
    if (!r.bytes(4, &total) || !r.bytes(4, &unique) || qint64(unique) > limits.maxStrings || qint64(unique) * 3 > wb.size())
        return false;
    out->reserve(unique);
    qint64 chars = 0;
    for (quint32 i = 0; i < unique; ++i) {
        quint32 count = 0, flags = 0, runs = 0, phonetic = 0;
        if (!r.bytes(2, &count) || !r.bytes(1, &flags))
            return false;
        if ((flags & 0x08) && !r.bytes(2, &runs))
            return false;
        if ((flags & 0x04) && !r.bytes(4, &phonetic))
            return false;
        QString s;
        if (!r.characters(int(count), flags & 0x01, &s) || !r.skip(4 * qint64(runs)) || !r.skip(phonetic) || !asFreexlText(&s))
            return false;
        chars += s.size();
        if (chars > limits.maxStringChars)
            return false;
        out->append(s);
    }
    return true;
}

// Reads the cell records of one sheet from `at` to its EOF, each cell to
// `put`. With `strings` given it reads the text cells too (the whole sheet),
// else only what freexl leaves out.
class XlsSheetReader {
public:
    using Put = std::function<void(int row, int col, SheetCell cell)>;
    XlsSheetReader(const QByteArray& wb, const XlsGlobals& globals, const WorkbookLimits& limits, Put put,
                   const QStringList* strings = nullptr, const std::function<void(qint64)>& passed = {})
        : m_wb(wb), m_globals(globals), m_limits(limits), m_put(std::move(put)), m_strings(strings), m_passed(passed),
          m_numbers(globals.date1904)
    {
    }

    // False when a cell or merged range lies beyond the limits (a damaged
    // file), or, reading the whole sheet, a text cell cannot be taken whole.
    bool read(qint64 at, QList<CellRange>* merges)
    {
        m_merges = merges;
        qint64 told = at;
        while (at + 4 <= m_wb.size() && !m_beyond) {
            if (m_passed && at - told >= kPassedStep) {
                m_passed(at);   // the records before this one are not read again
                told = at;
            }
            const quint16 type = u16(m_wb, at);
            const quint16 len = u16(m_wb, at + 2);
            const QByteArray r = QByteArray::fromRawData(m_wb.constData() + at + 4, qMin<qint64>(len, m_wb.size() - at - 4));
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
            if (m_strings)
                text(type, r);
        }
        return !m_beyond;
    }

private:
    void add(int row, int col, SheetCell c)
    {
        // A cell beyond the limits means a damaged file: no extra cells at all.
        if (row >= m_limits.maxRows || col >= m_limits.maxColumns || m_count >= m_limits.maxCells) {
            m_beyond = true;
        } else if (!c.isEmpty()) {
            ++m_count;
            m_put(row, col, std::move(c));
        }
    }
    void number(int row, int col, int xf, double d)
    {
        const int id = m_globals.formatId(xf);
        add(row, col, m_numbers.cell(d, id, [&] { return m_globals.format(id); }));
    }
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
            mergedCells(r);
        }
    }

    // MERGEDCELLS: a count, then first row, last row, first and last column of each range.
    void mergedCells(const QByteArray& r)
    {
        const int count = u16(r, 0);
        for (int i = 0; i < count && 2 + i * 8 + 8 <= r.size(); ++i) {
            const qint64 o = 2 + i * 8;
            CellRange m{u16(r, o), u16(r, o + 4), u16(r, o + 2), u16(r, o + 6)};
            if (m.bottom < m.top || m.right < m.left || m.bottom >= m_limits.maxRows || m.right >= m_limits.maxColumns
                || m_merges->size() >= m_limits.maxCells) {
                m_beyond = true;
                return;
            }
            m_merges->append(m);
        }
    }

    // The text cells freexl reads: from the shared-string table (LABELSST) or
    // in the record (LABEL); any other kind of text record, or one that is cut
    // short, is not taken.
    void text(quint16 type, const QByteArray& r)
    {
        if (type == 0x00FD) {
            const quint32 index = u32(r, 6);
            if (r.size() < 10 || index >= quint32(m_strings->size()))
                m_beyond = true;
            else
                add(u16(r, 0), u16(r, 2), SheetCell::ofText(m_strings->at(int(index))));
        } else if (type == 0x0204) {
            QString s;
            if (!labelText(r, &s))
                m_beyond = true;
            else
                add(u16(r, 0), u16(r, 2), SheetCell::ofText(s));
        } else if (type == 0x00D6) {
            m_beyond = true;   // RSTRING (a text with runs, from older programs): left to freexl
        }
    }

    // LABEL: row, column, style, then the characters with their count (two
    // bytes) and flags byte.
    static bool labelText(const QByteArray& r, QString* out)
    {
        if (r.size() < 9)
            return false;
        const int count = u16(r, 6);
        const uchar flags = uchar(r[8]);
        const qint64 at = 9 + ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0);
        const int width = (flags & 0x01) ? 2 : 1;
        if (at + qint64(count) * width > r.size())
            return false;
        out->resize(count);
        for (int i = 0; i < count; ++i)
            (*out)[i] = QChar(char16_t(width == 2 ? u16(r, at + 2 * i) : uchar(r[at + i])));
        return asFreexlText(out);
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
    Put m_put;
    const QStringList* m_strings;
    std::function<void(qint64)> m_passed;
    static constexpr qint64 kPassedStep = 256 * 1024;
    NumberCells m_numbers;
    QList<CellRange>* m_merges = nullptr;
    qint64 m_count = 0;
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
    XlsSheetExtras extras;
    XlsSheetReader reader(wb, globals, limits, [&](int row, int col, SheetCell cell) { extras.cells.append({row, col, std::move(cell)}); });
    if (!reader.read(globals.sheetOffsets.at(sheetIndex), &extras.merges))
        return {};
    return extras;
}

bool ReadXlsSheet(const QByteArray& workbookStream, int sheetIndex, int rows, int columns, const WorkbookLimits& limits,
                  SheetTableBuilder* builder, QList<CellRange>* merges, const std::function<void(qint64)>& passed)
{
    const XlsGlobals globals = readGlobals(workbookStream);
    if (!globals.biff8 || globals.encrypted || sheetIndex < 0 || sheetIndex >= globals.sheetOffsets.size())
        return false;
    QStringList strings;
    if (globals.sharedStringsAt >= 0 && !readSharedStrings(workbookStream, globals.sharedStringsAt, limits, &strings))
        return false;
    builder->expectRows(rows);
    bool whole = true;
    auto put = [&](int row, int col, SheetCell cell) {
        // Outside the size the sheet states, or given twice: freexl makes of
        // it what it makes, so the sheet is read its way.
        if (row >= rows || col >= columns || builder->holds(row, col))
            whole = false;
        else
            builder->place(row, col, std::move(cell));
    };
    const qint64 sheetAt = globals.sheetOffsets.at(sheetIndex);
    if (passed)
        passed(sheetAt);   // the globals are read
    XlsSheetReader reader(workbookStream, globals, limits, put, &strings, passed);
    return reader.read(sheetAt, merges) && whole;
}
