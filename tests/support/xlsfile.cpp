/*
 * Builds BIFF8 records as little-endian byte arrays, joins them into a workbook stream of one
 * sheet, and wraps that stream in a compound file of 512-byte sectors. The record builders share
 * cellHead and the put/get helpers. BiffWorkbook works out the BOUNDSHEET offset as it assembles
 * the stream, and BiffInsertAfterFirstBof moves that offset when a record is added later.
 * CompoundFileWith lays the file out with one FAT sector and hands larger layouts to
 * LargeCompoundFileWith, which grows the FAT and the DIFAT together.
 */
#include "tests/support/xlsfile.h"

#include <QString>

#include <cstring>

namespace {

// Little-endian: 0x1234 gives 0x34 then 0x12, and bits above 16 are dropped. Both positions must
// already exist, so callers size the array first.
void put16(QByteArray& b, qsizetype at, quint32 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

void put32(QByteArray& b, qsizetype at, quint32 v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// The uchar casts keep bytes of 0x80 and up from going negative before they are joined.
quint16 get16(const QByteArray& b, qsizetype at) { return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8)); }

QByteArray le16(quint32 v)
{
    QByteArray b(2, '\0');
    put16(b, 0, v);
    return b;
}

QByteArray cellHead(int row, int col, int xf) { return le16(row) + le16(col) + le16(xf); }

// kFree marks an unused slot, kEnd closes a chain, and kFatSector marks a sector that holds the
// FAT.
constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD;

// A 16-byte body: 0x0600, the kind, then twelve zero bytes. BiffWorkbook passes 0x0005 for the
// globals and 0x0010 for the sheet.
QByteArray bof(quint16 kind) { return BiffRecord(0x0809, le16(0x0600) + le16(kind) + QByteArray(12, '\0')); }

// The name goes in two-byte characters, with its length in bytes counting a terminating zero
// ("Workbook" gives 18), then the type, kFree for both siblings, the child, the first sector and
// the size.
QByteArray dirEntry(const QString& name, int type, quint32 child, quint32 start, quint32 size)
{
    QByteArray e(128, '\0');
    for (int i = 0; i < name.size(); ++i)
        put16(e, 2 * i, name.at(i).unicode());
    put16(e, 64, quint32(2 * (name.size() + 1)));
    e[66] = char(type);
    e[67] = 1;   // black
    put32(e, 68, kFree);
    put32(e, 72, kFree);
    put32(e, 76, child);
    put32(e, 116, start);
    put32(e, 120, size);
    return e;
}

// A compound file's header of 512-byte sectors: its FAT sectors (the first
// `fatSectors`, all listed in the header), where the directory, the mini FAT
// and the DIFAT start.
QByteArray compoundHeader(quint32 fatSectors, quint32 dirSector, quint32 cutoff, quint32 miniFatStart, quint32 miniFatCount,
                          quint32 difatStart, quint32 difatCount)
{
    QByteArray header(512, '\0');
    header.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    put16(header, 0x18, 0x3E);
    put16(header, 0x1A, 3);
    put16(header, 0x1C, 0xFFFE);
    put16(header, 0x1E, 9);
    put16(header, 0x20, 6);
    put32(header, 0x2C, fatSectors);
    put32(header, 0x30, dirSector);
    put32(header, 0x38, cutoff);
    put32(header, 0x3C, miniFatStart);
    put32(header, 0x40, miniFatCount);
    put32(header, 0x44, difatStart);
    put32(header, 0x48, difatCount);
    // The 109 header slots list FAT sectors 0 to fatSectors-1, so both layouts must put the FAT
    // first; the later slots stay kFree.
    for (int i = 0; i < 109; ++i)
        put32(header, 0x4C + 4 * i, quint32(i) < fatSectors ? quint32(i) : kFree);
    return header;
}

// The directory sector: the root entry, "Workbook", two unused entries.
QByteArray workbookDirectory(quint32 rootStart, quint32 rootSize, quint32 streamStart, quint32 streamSize)
{
    QByteArray dir = dirEntry(QStringLiteral("Root Entry"), 5, 1, rootStart, rootSize)
        + dirEntry(QStringLiteral("Workbook"), 2, kFree, streamStart, streamSize);
    for (int i = 0; i < 2; ++i) {
        QByteArray unused(128, '\0');
        for (int at : {68, 72, 76})
            put32(unused, at, kFree);
        dir += unused;
    }
    return dir;
}

}  // namespace

QByteArray BiffRecord(quint16 type, const QByteArray& body) { return le16(type) + le16(quint32(body.size())) + body; }

QByteArray BiffWorkbook(const QList<QByteArray>& globals, const QList<QByteArray>& sheet)
{
    QByteArray head = bof(0x0005);
    for (const QByteArray& r : globals)
        head += r;
    const QByteArray name = QByteArray("\x06\x00", 2) + "Sheet1";
    const qsizetype boundSheetSize = 4 + 6 + name.size();
    // This is where the sheet's BOF starts: after the globals, this BOUNDSHEET (4-byte header,
    // offset, word, name) and the 4-byte EOF. With no globals that gives 20 + 18 + 4 = 42.
    const qsizetype sheetAt = head.size() + boundSheetSize + 4;
    QByteArray offset(4, '\0');
    put32(offset, 0, quint32(sheetAt));
    head += BiffRecord(0x0085, offset + le16(0) + name) + BiffRecord(0x000A, {});
    head += bof(0x0010);
    for (const QByteArray& r : sheet)
        head += r;
    return head + BiffRecord(0x000A, {});
}

// `result` must be exactly eight bytes, because nothing pads it. BiffCalcOnOpenFormula builds the
// same body with flags 0x0003.
QByteArray BiffFormula(int row, int col, const QByteArray& result, const QByteArray& tokens, int xf)
{
    // result, flags, cache id, the token array with its length
    return BiffRecord(0x0006, cellHead(row, col, xf) + result + le16(0) + QByteArray(4, '\0') + le16(quint32(tokens.size())) + tokens);
}

QByteArray BiffNumberFormula(int row, int col, double value, int xf)
{
    QByteArray v(8, '\0');
    std::memcpy(v.data(), &value, 8);
    return BiffFormula(row, col, v, QByteArray("\x1E\x01\x00", 3), xf);   // the number 1
}

QByteArray BiffStringFormula(int row, int col)
{
    // ="": a text, whatever its result
    return BiffFormula(row, col, QByteArray("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8), QByteArray("\x17\x00\x00", 3));
}

QByteArray BiffErrorFormula(int row, int col, quint8 code)
{
    // The code goes into the third result byte and after the one token byte, so the stored result
    // and the formula agree.
    QByteArray v("\x02\x00\x00\x00\x00\x00\xFF\xFF", 8);
    v[2] = char(code);
    return BiffFormula(row, col, v, QByteArray("\x1C", 1) + char(code));
}

QByteArray BiffEmptyFormula(int row, int col, const QByteArray& tokens)
{
    return BiffFormula(row, col, QByteArray("\x03\x00\x00\x00\x00\x00\xFF\xFF", 8), tokens);
}

QByteArray BiffCalcOnOpenFormula(int row, int col, double value, const QByteArray& tokens)
{
    QByteArray v(8, '\0');
    std::memcpy(v.data(), &value, 8);
    // result, flags (always calculate, calculate on open), cache id, the token array with its length
    return BiffRecord(0x0006, cellHead(row, col, 0) + v + le16(0x0003) + QByteArray(4, '\0') + le16(quint32(tokens.size())) + tokens);
}

QByteArray BiffMergedCells(const QList<QList<int>>& ranges)
{
    // A 16-bit count, then each range's numbers as 16 bits in the order given: {{0, 1, 0, 2}}
    // makes a 10-byte body.
    QByteArray b = le16(quint32(ranges.size()));
    for (const QList<int>& r : ranges)
        for (int v : r)
            b += le16(quint32(v));
    return BiffRecord(0x00E5, b);
}

QByteArray BiffDimensions(int rows, int cols)
{
    QByteArray b(14, '\0');
    put32(b, 4, quint32(rows));
    put16(b, 10, quint32(cols));
    return BiffRecord(0x0200, b);
}

QByteArray BiffNumber(int row, int col, double value, int xf)
{
    QByteArray v(8, '\0');
    std::memcpy(v.data(), &value, 8);
    return BiffRecord(0x0203, cellHead(row, col, xf) + v);
}

namespace {
QByteArray rk(int value)
{
    QByteArray b(4, '\0');
    // The value is shifted up two bits with flag 2 beneath it, so 5 becomes 22. The two bits taken
    // leave 30 for the value.
    put32(b, 0, (quint32(value) << 2) | 0x02);
    return b;
}
}  // namespace

QByteArray BiffRk(int row, int col, int value, int xf) { return BiffRecord(0x027E, cellHead(row, col, xf) + rk(value)); }

QByteArray BiffMulRk(int row, int firstCol, const QList<int>& values, int xf)
{
    // The row and first column, then an XF and an RK value for each cell, then the last column:
    // starting at column 2, three values end at column 4.
    QByteArray body = le16(row) + le16(firstCol);
    for (int v : values)
        body += le16(xf) + rk(v);
    return BiffRecord(0x00BD, body + le16(quint32(firstCol + values.size() - 1)));
}

QByteArray BiffFormat(int id, const QString& code)
{
    QByteArray chars;
    for (QChar c : code)
        chars += le16(c.unicode());
    return BiffRecord(0x041E, le16(id) + le16(quint32(code.size())) + "\x01" + chars);
}

QByteArray BiffXf(int format) { return BiffRecord(0x00E0, le16(0) + le16(format) + QByteArray(16, '\0')); }

QByteArray BiffSst(const QStringList& strings)
{
    QByteArray body(8, '\0');
    put32(body, 0, quint32(strings.size()));
    put32(body, 4, quint32(strings.size()));
    for (const QString& s : strings) {
        body += le16(quint32(s.size())) + "\x01";
        for (QChar c : s)
            body += le16(c.unicode());
    }
    return BiffRecord(0x00FC, body);
}

QByteArray BiffSstRecords(const QStringList& strings)
{
    constexpr qsizetype kMaxBody = 8224;
    QByteArray out;
    QByteArray body(8, '\0');
    put32(body, 0, quint32(strings.size()));
    put32(body, 4, quint32(strings.size()));
    quint16 type = 0x00FC;
    for (const QString& s : strings) {
        QByteArray item = le16(quint32(s.size())) + "\x01";
        for (QChar c : s)
            item += le16(c.unicode());
        // A string that would push the body past 8,224 bytes closes the current record and starts
        // a CONTINUE, so each string stays whole. The first record stays SST.
        if (body.size() + item.size() > kMaxBody) {
            out += BiffRecord(type, body);
            type = 0x003C;   // CONTINUE
            body.clear();
        }
        body += item;
    }
    return out + BiffRecord(type, body);
}

QByteArray BiffLabelSst(int row, int col, int index)
{
    QByteArray i(4, '\0');
    put32(i, 0, quint32(index));
    return BiffRecord(0x00FD, cellHead(row, col, 0) + i);
}

QByteArray BiffRecalcId() { return BiffRecord(0x01C1, QByteArray("\xC1\x01\x00\x00\x54\x8D\x01\x00", 8)); }

QByteArray BiffString(const QString& text)
{
    QByteArray chars;
    for (QChar c : text)
        chars += le16(c.unicode());
    // The count in characters, the flag byte 1, then the two-byte characters: this is the text of
    // the string formula just before it.
    return BiffRecord(0x0207, le16(quint32(text.size())) + "\x01" + chars);
}

QByteArray BiffBoolErr(int row, int col, bool value)
{
    // The byte after the value tells this shared record type apart: 0 marks a boolean here, and 1
    // marks an error code in BiffErrorCell.
    return BiffRecord(0x0205, cellHead(row, col, 0) + QByteArray(1, char(value)) + QByteArray(1, '\0'));
}

QByteArray BiffErrorCell(int row, int col, quint8 code)
{
    return BiffRecord(0x0205, cellHead(row, col, 0) + QByteArray(1, char(code)) + QByteArray(1, '\1'));
}

QByteArray BiffFilePass(int encryptionType)
{
    if (encryptionType == 0)
        return BiffRecord(0x002F, le16(0) + le16(0x1234) + le16(0x5678));   // key, verifier
    // version 1.1, salt, encrypted verifier and its hash
    return BiffRecord(0x002F, le16(1) + le16(1) + le16(1) + QByteArray(48, '\x5A'));
}

QByteArray BiffInsertAfterFirstBof(const QByteArray& stream, const QByteArray& record)
{
    QByteArray out = stream;
    // The end of the first record: its 4-byte header plus the length it states.
    const qsizetype at = 4 + get16(stream, 2);
    out.insert(at, record);
    // Adds the inserted size to each BOUNDSHEET's sheet offset, since everything after the
    // insertion moved. The walk stops at the first EOF, which ends the globals, or at the end of
    // the stream.
    for (qsizetype p = at + record.size(); p + 4 <= out.size();) {
        const quint16 type = get16(out, p), len = get16(out, p + 2);
        if (type == 0x0085) {
            const quint32 offset = quint32(get16(out, p + 4)) | (quint32(get16(out, p + 6)) << 16);
            put32(out, p + 4, offset + quint32(record.size()));
        } else if (type == 0x000A) {
            break;
        }
        p += 4 + len;
    }
    return out;
}

QByteArray LargeCompoundFileWith(const QByteArray& stream)
{
    constexpr int S = 512, perSector = S / 4, inHeader = 109;
    const quint32 streamSectors = quint32((stream.size() + S - 1) / S);
    // FAT sectors and DIFAT sectors each describe themselves too: grow both
    // until they cover every sector.
    quint32 fatSectors = 1, difatSectors = 0;
    for (;;) {
        // Every sector counts: the FAT, the DIFAT, one directory sector and the stream. A
        // 4,096-byte stream takes 8 sectors, for a total of 10, one FAT sector and no DIFAT, so
        // the loop ends at once.
        const quint32 total = fatSectors + difatSectors + 1 + streamSectors;
        const quint32 needFat = (total + perSector - 1) / perSector;
        // A DIFAT sector lists 127 FAT sectors and links to the next one in its last slot: 110 FAT
        // sectors need (1 + 126) / 127 = 1.
        const quint32 needDifat = needFat > inHeader ? (needFat - inHeader + perSector - 2) / (perSector - 1) : 0;
        // New FAT or DIFAT sectors take FAT entries themselves, so the loop stops only when a pass
        // changes neither count.
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    // Sectors: the FAT, the DIFAT, the directory, the stream.
    const quint32 difatStart = fatSectors, dirSector = fatSectors + difatSectors, streamStart = dirSector + 1;
    QList<quint32> fat;
    for (quint32 i = 0; i < fatSectors; ++i)
        fat << kFatSector;
    for (quint32 i = 0; i < difatSectors; ++i)
        fat << 0xFFFFFFFC;   // a DIFAT sector
    fat << kEnd;   // the directory
    for (quint32 i = 0; i < streamSectors; ++i)
        fat << (i + 1 < streamSectors ? streamStart + i + 1 : kEnd);
    const QByteArray header = compoundHeader(fatSectors, dirSector, 4096, kEnd, 0, difatSectors ? difatStart : kEnd, difatSectors);
    QByteArray fatBytes(qsizetype(fatSectors) * S, '\xFF');
    for (int i = 0; i < fat.size(); ++i)
        put32(fatBytes, 4 * i, fat.at(i));
    QByteArray difat(qsizetype(difatSectors) * S, '\xFF');
    // DIFAT sector d lists FAT sectors from 109 + 127·d onward, kFree past the last one, and ends
    // with the next DIFAT sector or kEnd.
    for (quint32 d = 0; d < difatSectors; ++d) {
        for (int i = 0; i < perSector - 1; ++i) {
            const quint32 fatIndex = inHeader + d * (perSector - 1) + quint32(i);
            put32(difat, qsizetype(d) * S + 4 * i, fatIndex < fatSectors ? fatIndex : kFree);
        }
        put32(difat, qsizetype(d) * S + S - 4, d + 1 < difatSectors ? difatStart + d + 1 : kEnd);
    }
    const QByteArray dir = workbookDirectory(kEnd, 0, streamStart, quint32(stream.size()));
    return header + fatBytes + difat + dir + stream + QByteArray(qsizetype(streamSectors) * S - stream.size(), '\0');
}

QByteArray CompoundFileWith(const QByteArray& stream, quint32 cutoff)
{
    constexpr int S = 512;
    auto sectorsFor = [](qsizetype bytes, int size) { return quint32((bytes + size - 1) / size); };
    // Only a stream strictly shorter than the cutoff goes to the mini stream: with 4096, 4,095
    // bytes are mini and 4,096 are not.
    const bool mini = quint32(stream.size()) < cutoff;
    // Sector 0 the FAT, 1 the directory, then (mini) the mini FAT and the mini
    // stream, or the stream itself.
    QByteArray body;
    quint32 miniFatStart = kEnd, miniFatCount = 0, rootStart = kEnd, rootSize = 0, streamStart = kEnd;
    QList<quint32> fat{kFatSector, kEnd};
    // Chains `count` consecutive sectors from the FAT's next index and returns the first, or kEnd
    // for none. Calls must come in the order the sectors are written.
    auto chainOf = [&](quint32 count) {
        const quint32 first = quint32(fat.size());
        for (quint32 i = 0; i < count; ++i)
            fat << (i + 1 < count ? first + i + 1 : kEnd);
        return count ? first : kEnd;
    };
    if (mini) {
        // For 1,000 bytes: 16 mini sectors, whose mini FAT fits in one sector, sector 2. The
        // 1,024-byte mini stream takes sectors 3 and 4, so the FAT reads FAT, end, end, 4, end.
        const quint32 miniSectors = sectorsFor(stream.size(), 64);
        QByteArray miniFat(S * sectorsFor(miniSectors * 4, S), '\xFF');
        for (quint32 i = 0; i < miniSectors; ++i)
            put32(miniFat, 4 * i, i + 1 < miniSectors ? i + 1 : kEnd);
        QByteArray ministream = stream;
        ministream.append(QByteArray(miniSectors * 64 - stream.size(), '\0'));
        miniFatCount = sectorsFor(miniFat.size(), S);
        miniFatStart = chainOf(miniFatCount);
        rootSize = quint32(ministream.size());
        rootStart = chainOf(sectorsFor(rootSize, S));
        ministream.append(QByteArray(sectorsFor(rootSize, S) * S - rootSize, '\0'));
        body = miniFat + ministream;
        // Here the start counts 64-byte mini sectors inside the root's mini stream.
        streamStart = 0;
    } else {
        streamStart = chainOf(sectorsFor(stream.size(), S));
        body = stream + QByteArray(sectorsFor(stream.size(), S) * S - stream.size(), '\0');
    }
    // One FAT sector holds 128 entries; past that, LargeCompoundFileWith rebuilds the whole
    // layout.
    if (fat.size() > S / 4)
        return LargeCompoundFileWith(stream);   // more sectors than one FAT sector describes
    const QByteArray header = compoundHeader(1, 1, cutoff, miniFatStart, miniFatCount, kEnd, 0);
    QByteArray fatSector(S, '\xFF');
    for (int i = 0; i < fat.size(); ++i)
        put32(fatSector, 4 * i, fat.at(i));
    const QByteArray dir = workbookDirectory(rootStart, rootSize, streamStart, quint32(stream.size()));
    return header + fatSector + dir + body;
}
