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
            if (size >= u32(m_f, 0x38)) {
                const QByteArray whole = chain(start, maxBytes, size);
                return whole.size() >= size ? whole.left(size) : QByteArray();   // cut short: none
            }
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

// An XLUnicodeString at `at` in one record (cch of `countBytes` bytes), its
// characters whole and valid UTF-16; false when it is cut short or is not.
bool recordString(const QByteArray& r, qint64 at, int countBytes, QString* out)
{
    if (at + countBytes + 1 > r.size())
        return false;
    const int cch = countBytes == 1 ? uchar(r[at]) : u16(r, at);
    at += countBytes;
    const uchar flags = uchar(r[at]);
    at += 1;
    if (flags & 0x08)
        at += 2;   // the count of rich text runs, which follow the characters
    if (flags & 0x04)
        at += 4;   // the size of the phonetic data, which follows them
    const int width = (flags & 0x01) ? 2 : 1;
    if (at + qint64(cch) * width > r.size())
        return false;
    out->resize(cch);
    for (int i = 0; i < cch; ++i)
        (*out)[i] = QChar(char16_t(width == 2 ? u16(r, at + 2 * i) : uchar(r[at + i])));
    return QStringView(*out).isValidUtf16();
}

// What the globals of a workbook stream say: the workbook as a whole and
// what its cells need.
struct XlsGlobals {
    XlsBookInfo info;
    QList<quint32> sheetOffsets;
    QHash<int, NumberFormat> formats;   // the file's own number formats by id
    QList<int> xfFormats;               // the number format of every cell style
    bool date1904 = false;
    bool calculated = false;            // a spreadsheet program has calculated the results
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
    bool damaged(const QString& why)
    {
        info.state = XlsBookInfo::State::Damaged;
        info.why = why;
        info.sheetNames.clear();
        return false;
    }
};

constexpr int kMaxFormats = 100000;

XlsGlobals readGlobals(const QByteArray& wb)
{
    XlsGlobals g;
    const quint16 first = u16(wb, 0);
    if (wb.size() < 8 || (first != 0x0809 && first != 0x0009 && first != 0x0209 && first != 0x0409)) {
        g.damaged(QStringLiteral("no workbook stream"));
        return g;
    }
    if (first != 0x0809 || u16(wb, 4) != 0x0600) {
        g.info.state = XlsBookInfo::State::OldFormat;
        g.info.why = QStringLiteral("not BIFF8");
        return g;
    }
    qint64 at = 0;
    for (;;) {
        if (at + 4 > wb.size()) {
            g.damaged(QStringLiteral("the globals end without EOF"));
            return g;
        }
        const quint16 type = u16(wb, at);
        const quint16 len = u16(wb, at + 2);
        if (at + 4 + len > wb.size()) {
            g.damaged(QStringLiteral("a record of the globals cut short"));
            return g;
        }
        const QByteArray r = QByteArray::fromRawData(wb.constData() + at + 4, len);
        if (type == 0x00FC && g.sharedStringsAt < 0)
            g.sharedStringsAt = at;
        at += 4 + len;
        if (type == 0x0085) {
            // BOUNDSHEET: where the sheet starts, its state and kind, its name.
            QString name;
            if (r.size() < 8 || !recordString(r, 6, 1, &name) || name.isEmpty()) {
                g.damaged(QStringLiteral("a sheet name cut short"));
                return g;
            }
            g.sheetOffsets << u32(r, 0);
            g.info.sheetNames << name;
        } else if (type == 0x0022 && r.size() >= 2) {
            g.date1904 = u16(r, 0) == 1;
        } else if (type == 0x041E) {
            QString code;
            if (r.size() < 5 || !recordString(r, 2, 2, &code)) {
                g.damaged(QStringLiteral("a number format cut short"));
                return g;
            }
            if (g.formats.size() < kMaxFormats)
                g.formats.insert(u16(r, 0), NumberFormat(code));
        } else if (type == 0x00E0 && r.size() >= 4) {
            if (g.xfFormats.size() < kMaxFormats)
                g.xfFormats << u16(r, 2);
        } else if (type == 0x01C1) {
            g.calculated = true;   // RECALCID: the engine that last calculated the results
        } else if (type == 0x002F) {
            g.info.state = XlsBookInfo::State::Encrypted;   // what follows is not plain records
            g.info.why = QStringLiteral("encrypted workbook");
            g.info.sheetNames.clear();
            return g;
        } else if (type == 0x000A) {
            break;
        }
    }
    g.info.state = XlsBookInfo::State::Plain;
    return g;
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
            if (at + 4 + len > wb.size()) {
                m_cut = true;   // a record cut short: nothing in it is read
                break;
            }
            m_pieces.append({at + 4, at + 4 + len});
            at += 4 + len;
        } while (at + 4 <= wb.size() && u16(wb, at) == 0x003C);
        m_end = at;
    }

    bool cutShort() const { return m_cut; }
    // Where the record and its continuations end in the stream.
    qint64 end() const { return m_end; }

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
            if (m_piece >= 0 && m_piece < m_pieces.size() && m_at >= m_pieces.at(m_piece).second) {
                quint32 flags = 0;
                if (!toNextPieceAtEnd() || !bytes(1, &flags))
                    return false;
                wide = flags & 0x01;
            }
            quint32 unit = 0;
            if (m_piece < 0 || m_piece >= m_pieces.size() || m_at + (wide ? 2 : 1) > m_pieces.at(m_piece).second
                || !bytes(wide ? 2 : 1, &unit))
                return false;
            to[i] = QChar(char16_t(unit));
        }
        return QStringView(*out).isValidUtf16();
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
    qint64 m_end = 0;
    bool m_cut = false;
};

// The shared-string table (the SST record and its CONTINUE records): every
// string it says it holds, formatting runs and phonetic data left out. False
// when it is cut short or holds a text that is no valid UTF-16 (`over` stays
// none), or holds more strings or characters than the limits (`over` names it).
bool readSharedStrings(const QByteArray& wb, qint64 sstAt, const WorkbookLimits& limits, QStringList* out, LimitExceeded* over)
{
    ContinuedRecord r(wb, sstAt);
    quint32 total = 0, unique = 0;
    if (r.cutShort() || !r.bytes(4, &total) || !r.bytes(4, &unique))
        return false;
    if (qint64(unique) > limits.maxStrings) {
        *over = {WorkbookLimit::Strings, qint64(unique)};
        return false;
    }
    if (qint64(unique) * 3 > wb.size())
        return false;   // more strings than the stream could hold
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
        chars += count;
        if (chars > limits.maxStringChars) {
            *over = {WorkbookLimit::StringChars, chars, true};
            return false;
        }
        QString s;
        if (!r.characters(int(count), flags & 0x01, &s) || !r.skip(4 * qint64(runs)) || !r.skip(phonetic))
            return false;
        out->append(s);
    }
    return true;
}

// Reads the cell records of one sheet from its BOF to its EOF, each cell into
// the builder as it is read.
class XlsSheetReader {
public:
    XlsSheetReader(const QByteArray& wb, const XlsGlobals& globals, const WorkbookLimits& limits, SheetTableBuilder* builder,
                   const QStringList& strings, const std::function<void(qint64)>& passed)
        : m_wb(wb), m_globals(globals), m_limits(limits), m_builder(builder), m_strings(strings), m_passed(passed),
          m_numbers(globals.date1904)
    {
    }

    // False, with the reason, when the sheet cannot be read whole.
    bool read(qint64 at, QList<CellRange>* merges, QString* why)
    {
        m_merges = merges;
        if (u16(m_wb, at) != 0x0809 || at + 4 > m_wb.size())
            return fail(why, QStringLiteral("the sheet does not start where the workbook says"));
        qint64 told = at;
        int depth = 0;   // substreams (a chart's) inside the sheet
        while (m_problem.isEmpty()) {
            if (at + 4 > m_wb.size())
                return fail(why, QStringLiteral("the sheet ends without EOF"));
            if (m_passed && at - told >= kPassedStep) {
                m_passed(at);   // the records before this one are not read again
                told = at;
            }
            const qint64 recordAt = at;
            const quint16 type = u16(m_wb, at);
            const quint16 len = u16(m_wb, at + 2);
            if (at + 4 + len > m_wb.size())
                return fail(why, QStringLiteral("a record cut short"));
            const QByteArray r = QByteArray::fromRawData(m_wb.constData() + at + 4, len);
            at += 4 + len;
            if (type == 0x0809) {
                ++depth;
                continue;
            }
            if (type == 0x000A) {
                if (--depth == 0)
                    break;
                continue;
            }
            if (depth > 1 || type == 0x003C)
                continue;   // a chart's records, or the continuation of one read before
            if (m_pending) {
                if (type == 0x0207) {
                    at = pendingString(recordAt);
                    continue;
                }
                // A shared, array or table formula's definition may come
                // between a formula and its text.
                if (type == 0x04BC || type == 0x0221 || type == 0x0236)
                    continue;
                withoutResult(m_pendingRow, m_pendingCol, m_pendingTokens);   // its text is missing
                m_pending = false;
            }
            record(type, r);
        }
        if (m_pending)
            withoutResult(m_pendingRow, m_pendingCol, m_pendingTokens);
        return m_problem.isEmpty() || fail(why, m_problem);
    }

private:
    static bool fail(QString* why, const QString& what)
    {
        *why = what;
        return false;
    }
    void damaged(const QString& what)
    {
        if (m_problem.isEmpty())
            m_problem = what;
    }
    void add(int row, int col, SheetCell c) { m_builder->place(row, col, std::move(c)); }
    void number(int row, int col, int xf, double d)
    {
        const int id = m_globals.formatId(xf);
        add(row, col, m_numbers.cell(d, id, [&] { return m_globals.format(id); }));
    }
    static SheetCell truth(char b) { return SheetCell::ofBool(b != 0); }
    static SheetCell error(uchar code) { return {CellKind::Error, CellFormat::General, 0, XlsErrorText(code)}; }
    void withoutResult(int row, int col, const QByteArray& tokens)
    {
        const QString formula = XlsFormulaText(tokens);
        add(row, col, {CellKind::FormulaWithoutResult, CellFormat::General, 0, formula.isEmpty() ? QStringLiteral("=") : formula});
    }

    // The cell records by their type; a record too short for its kind is damage.
    void record(quint16 type, const QByteArray& r)
    {
        auto atLeast = [&](int n) {
            if (r.size() >= n)
                return true;
            damaged(QStringLiteral("a cell record cut short"));
            return false;
        };
        switch (type) {
        case 0x0006:
            if (atLeast(22))
                formula(r);
            break;
        case 0x0205:
            if (atLeast(8))
                add(u16(r, 0), u16(r, 2), uchar(r[7]) == 0 ? truth(r[6]) : error(uchar(r[6])));
            break;
        case 0x0203:
            if (atLeast(14)) {
                double d = 0;
                std::memcpy(&d, r.constData() + 6, sizeof d);
                number(u16(r, 0), u16(r, 2), u16(r, 4), d);
            }
            break;
        case 0x027E:
            if (atLeast(10))
                number(u16(r, 0), u16(r, 2), u16(r, 4), rkNumber(u32(r, 6)));
            break;
        case 0x00BD:
            // MULRK: a row, the first column, then a style and an RK number per column, the last column.
            if (atLeast(12)) {
                const int row = u16(r, 0), first = u16(r, 2);
                for (qint64 i = 0; 4 + i * 6 + 6 <= r.size() - 2; ++i)
                    number(row, first + int(i), u16(r, 4 + i * 6), rkNumber(u32(r, 4 + i * 6 + 2)));
            }
            break;
        case 0x00E5:
            if (atLeast(2))
                mergedCells(r);
            break;
        case 0x00FD:
            // LABELSST: a string of the shared-string table.
            if (atLeast(10)) {
                const quint32 index = u32(r, 6);
                if (index >= quint32(m_strings.size()))
                    damaged(QStringLiteral("a shared string that is not there"));
                else
                    add(u16(r, 0), u16(r, 2), SheetCell::ofText(m_strings.at(int(index))));
            }
            break;
        case 0x0204:   // LABEL: the text in the record
        case 0x00D6:   // RSTRING: the same with formatting runs after it
            if (atLeast(9)) {
                QString s;
                if (!recordString(r, 6, 2, &s))
                    damaged(QStringLiteral("a text cut short"));
                else
                    add(u16(r, 0), u16(r, 2), SheetCell::ofText(s));
            }
            break;
        default: break;
        }
    }

    // MERGEDCELLS: a count, then first row, last row, first and last column of each range.
    void mergedCells(const QByteArray& r)
    {
        const int count = u16(r, 0);
        if (2 + qint64(count) * 8 > r.size())
            return damaged(QStringLiteral("merged ranges cut short"));
        for (int i = 0; i < count; ++i) {
            const qint64 o = 2 + i * 8;
            CellRange m{u16(r, o), u16(r, o + 4), u16(r, o + 2), u16(r, o + 6)};
            if (m.bottom < m.top || m.right < m.left)
                return damaged(QStringLiteral("a merged range upside down"));
            if (m_merges->size() >= m_limits.maxCells)
                return damaged(QStringLiteral("more merged ranges than cells"));
            m_merges->append(m);
        }
    }

    void formula(const QByteArray& r)
    {
        const int row = u16(r, 0), col = u16(r, 2), xf = u16(r, 4);
        const QByteArray tokens = r.mid(22, u16(r, 20));
        // "Calculate on open": a script wrote the formula with a result no
        // spreadsheet program computed (0, as such scripts store it).
        if (u16(r, 14) & 0x0002)
            return withoutResult(row, col, tokens);
        // A result of a kind the tokens cannot give was not computed from
        // them (a number for ="A"&"4", as a file a script wrote and a
        // spreadsheet program saved again unchanged holds it).
        const FormulaResultKind kind = XlsFormulaResultKind(tokens);
        if (u16(r, 12) != 0xFFFF) {
            if (kind == FormulaResultKind::Text)
                return withoutResult(row, col, tokens);
            double d = 0;
            std::memcpy(&d, r.constData() + 6, sizeof d);
            return number(row, col, xf, d);
        }
        const uchar result = uchar(r[6]);
        if (result == 0) {
            if (kind == FormulaResultKind::Number || kind == FormulaResultKind::Bool)
                return withoutResult(row, col, tokens);
            m_pending = true;   // the text follows in a STRING record
            m_pendingRow = row;
            m_pendingCol = col;
            m_pendingTokens = tokens;
        } else if (result == 1) {
            if (kind == FormulaResultKind::Number || kind == FormulaResultKind::Text)
                return withoutResult(row, col, tokens);
            add(row, col, truth(r[8]));
        } else if (result == 2) {
            add(row, col, error(uchar(r[8])));
        } else if (result == 3) {
            // An empty result in a workbook no spreadsheet program has
            // calculated: a script wrote the formula without its result.
            if (!m_globals.calculated)
                withoutResult(row, col, tokens);
        } else {
            damaged(QStringLiteral("a formula result of no known kind"));
        }
    }

    // The STRING record at `at` (with its CONTINUE records) holding the text
    // of the formula before it; answers where the records after it start.
    qint64 pendingString(qint64 at)
    {
        m_pending = false;
        ContinuedRecord r(m_wb, at);
        quint32 count = 0, flags = 0;
        QString s;
        if (r.cutShort() || !r.bytes(2, &count) || !r.bytes(1, &flags) || !r.characters(int(count), flags & 0x01, &s))
            damaged(QStringLiteral("a formula's text cut short"));
        else
            add(m_pendingRow, m_pendingCol, SheetCell::ofText(s));
        return r.end();
    }

    const QByteArray& m_wb;
    const XlsGlobals& m_globals;
    const WorkbookLimits& m_limits;
    SheetTableBuilder* m_builder;
    const QStringList& m_strings;
    std::function<void(qint64)> m_passed;
    static constexpr qint64 kPassedStep = 256 * 1024;
    NumberCells m_numbers;
    QList<CellRange>* m_merges = nullptr;
    QString m_problem;
    bool m_pending = false;
    int m_pendingRow = 0, m_pendingCol = 0;
    QByteArray m_pendingTokens;
};

}  // namespace

XlsBookInfo ReadXlsBookInfo(const QByteArray& workbookStream) { return readGlobals(workbookStream).info; }

bool ReadXlsSheet(const QByteArray& workbookStream, int sheetIndex, const WorkbookLimits& limits, SheetTableBuilder* builder,
                  QList<CellRange>* merges, QString* why, LimitExceeded* exceeded, const std::function<void(qint64)>& passed)
{
    *exceeded = LimitExceeded();
    const XlsGlobals globals = readGlobals(workbookStream);
    if (globals.info.state != XlsBookInfo::State::Plain) {
        *why = globals.info.why;
        return false;
    }
    if (sheetIndex < 0 || sheetIndex >= globals.sheetOffsets.size()) {
        *why = QStringLiteral("no such sheet");
        return false;
    }
    QStringList strings;
    if (globals.sharedStringsAt >= 0 && !readSharedStrings(workbookStream, globals.sharedStringsAt, limits, &strings, exceeded)) {
        *why = exceeded->limit != WorkbookLimit::None ? QStringLiteral("too many shared strings")
                                                      : QStringLiteral("the shared-string table cut short");
        return false;
    }
    const qint64 sheetAt = globals.sheetOffsets.at(sheetIndex);
    if (passed)
        passed(sheetAt);   // the globals are read
    XlsSheetReader reader(workbookStream, globals, limits, builder, strings, passed);
    return reader.read(sheetAt, merges, why);
}
