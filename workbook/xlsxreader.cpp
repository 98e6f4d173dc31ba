/*
 * Reads .xlsx workbooks: the parts of a package are reached either through minizip on a byte array
 * (memory I/O callbacks) or from a map of bytes, and each part is read through a PartStream that
 * counts the bytes it unpacks against a limit. XlsxWorkbook::open has to come first: it finds the
 * workbook part through the package relationships, maps relationship ids to worksheet paths, reads
 * the sheet list and the date base, and reads the styles into m_xfFormats and m_formats. readSheet
 * reads the shared strings on its first call, then streams one worksheet's XML cell by cell into a
 * SheetTableBuilder together with its merged ranges. Every refusal goes through fail or
 * failTooLarge, which keep the reason and any limit figure.
 */
#include "workbook/xlsxreader.h"

#include "core/numtext.h"
#include "workbook/numberformat.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QXmlStreamReader>

#include <climits>
#include <cmath>
#include <cstring>
#include <unzip.h>

// ---------------------------------------------------------------------------
// The ZIP package: minizip reading from a byte array through its I/O hooks.

namespace {

// The read position shared by the callbacks; `data` points at the caller's array, which therefore
// has to outlive the ZipParts reading it.
struct MemStream {
    const QByteArray* data = nullptr;
    qint64 pos = 0;
};

// Only reading is possible; the MemStream passed in as opaque is returned as the stream handle, so
// every later callback receives it.
voidpf ZCALLBACK memOpen(voidpf opaque, const void*, int mode)
{
    if (mode & ZLIB_FILEFUNC_MODE_WRITE)
        return nullptr;
    return opaque;
}

// Copies no more than what is left, so reading past the end returns fewer bytes. Example: size
// 100, pos 90, and 20 asked for gives 10; at the end it gives 0.
uLong ZCALLBACK memRead(voidpf, voidpf stream, void* buf, uLong size)
{
    auto* s = static_cast<MemStream*>(stream);
    const qint64 left = s->data->size() - s->pos;
    const qint64 n = qBound<qint64>(0, qint64(size), left);
    if (n > 0)
        std::memcpy(buf, s->data->constData() + s->pos, size_t(n));
    s->pos += n;
    return uLong(n);
}

uLong ZCALLBACK memWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK memTell(voidpf, voidpf stream) { return ZPOS64_T(static_cast<MemStream*>(stream)->pos); }

// `offset` is unsigned, so seeks only go forward from their base. An offset larger than the whole
// array is refused first, so the qint64 sum cannot overflow, and the target has to land within
// 0..size. From SEEK_END only an offset of 0 succeeds.
long ZCALLBACK memSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* s = static_cast<MemStream*>(stream);
    qint64 base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = s->pos; break;
    case ZLIB_FILEFUNC_SEEK_END: base = s->data->size(); break;
    default: return -1;
    }
    if (offset > ZPOS64_T(s->data->size()))
        return -1;
    const qint64 to = base + qint64(offset);
    if (to < 0 || to > s->data->size())
        return -1;
    s->pos = to;
    return 0;
}

// There is nothing to release and no error state to report.
int ZCALLBACK memClose(voidpf, voidpf) { return 0; }
int ZCALLBACK memError(voidpf, voidpf) { return 0; }

// One entry of the ZIP as it unpacks; the size in the directory is a claim,
// the unpacked bytes are counted.
class ZipEntryStream : public PartStream {
public:
    ZipEntryStream(unzFile zip, qint64 maxBytes) : PartStream(maxBytes), m_zip(zip) {}
    ~ZipEntryStream() override
    {
        if (m_open)
            unzCloseCurrentFile(m_zip);
    }

protected:
    // Reads at most 1 MiB per call, since minizip takes an unsigned count. At the end, or on an
    // error, the entry is closed once; only a clean end whose close succeeds gives 0. Anything
    // else gives -1, which readData turns into Damaged. After that, later calls give 0 and the
    // destructor does not close the entry again.
    qint64 nextBytes(char* data, qint64 size) override
    {
        if (!m_open)
            return 0;
        const int n = unzReadCurrentFile(m_zip, data, unsigned(qMin<qint64>(size, 1 << 20)));
        if (n > 0)
            return n;
        m_open = false;
        const bool checked = unzCloseCurrentFile(m_zip) == UNZ_OK;   // a wrong checksum too
        return n == 0 && checked ? 0 : -1;
    }

private:
    unzFile m_zip;
    bool m_open = true;
};

class ZipParts : public XlsxParts {
public:
    // Fills in the callback table, opens the directory, checks the count the directory claims,
    // then walks every entry and records its position. Any failure closes the zip, so ok() is
    // false and OpenZipParts returns nullptr.
    ZipParts(const QByteArray& zip, const WorkbookLimits& limits, LimitExceeded* exceeded) : m_limits(limits)
    {
        m_stream.data = &zip;
        zlib_filefunc64_def f{};
        f.zopen64_file = memOpen;
        f.zread_file = memRead;
        f.zwrite_file = memWrite;
        f.ztell64_file = memTell;
        f.zseek64_file = memSeek;
        f.zclose_file = memClose;
        f.zerror_file = memError;
        f.opaque = &m_stream;
        m_zip = unzOpen2_64("workbook", &f);
        if (!m_zip)
            return;
        unz_global_info64 gi{};
        if (unzGetGlobalInfo64(m_zip, &gi) != UNZ_OK) {
            closeZip();
            return;
        }
        // The count is the directory's claim, and it is checked before walking so that a huge
        // claim is refused at once; the figure reported is capped at LLONG_MAX.
        if (gi.number_entry > ZPOS64_T(m_limits.maxZipEntries)) {
            if (exceeded)
                *exceeded = {WorkbookLimit::ZipEntries, qint64(qMin<ZPOS64_T>(gi.number_entry, ZPOS64_T(LLONG_MAX)))};
            closeZip();
            return;
        }
        // The table of contents: name (lower case) -> position of the entry.
        int rc = unzGoToFirstFile(m_zip);
        while (rc == UNZ_OK) {
            unz_file_info64 info{};
            char name[1024];
            if (unzGetCurrentFileInfo64(m_zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
                closeZip();
                return;
            }
            unz64_file_pos pos{};
            if (unzGetFilePos64(m_zip, &pos) != UNZ_OK) {
                closeZip();
                return;
            }
            Entry e;
            e.pos = pos;
            e.size = info.uncompressed_size;
            e.encrypted = (info.flag & 1) != 0;
            // Names are kept in lower case so lookups ignore case; two names that differ only in
            // case share one key, and the later entry replaces the earlier.
            m_entries.insert(QString::fromUtf8(name).toLower(), e);
            // Counted again during the walk, since the directory can hold more entries than it
            // claims.
            if (m_entries.size() > m_limits.maxZipEntries) {
                if (exceeded)
                    *exceeded = {WorkbookLimit::ZipEntries, m_entries.size(), true};
                closeZip();
                return;
            }
            rc = unzGoToNextFile(m_zip);
        }
        // The walk has to end at end-of-list; any other code leaves the package unusable.
        if (rc != UNZ_END_OF_LIST_OF_FILE)
            closeZip();
    }
    ~ZipParts() override { closeZip(); }

    bool ok() const { return m_zip != nullptr; }

    bool exists(const QString& path) override { return m_entries.contains(path.toLower()); }

    // -1 for a part that is missing, so the size check in read() never refuses a missing part; a
    // missing part fails later, when it is opened.
    qint64 claimedSize(const QString& path) override
    {
        const auto it = m_entries.constFind(path.toLower());
        return it == m_entries.constEnd() ? -1 : qint64(qMin<ZPOS64_T>(it->size, ZPOS64_T(LLONG_MAX)));
    }

    // Entries whose flag has bit 0 set are refused. The stored position moves minizip's current
    // file to the entry, and the stream then reads that current file.
    std::unique_ptr<PartStream> openStream(const QString& path, qint64 maxBytes) override
    {
        const auto it = m_entries.constFind(path.toLower());
        if (!m_zip || it == m_entries.constEnd() || it->encrypted)
            return nullptr;
        unz64_file_pos pos = it->pos;
        if (unzGoToFilePos64(m_zip, &pos) != UNZ_OK || unzOpenCurrentFile(m_zip) != UNZ_OK)
            return nullptr;
        auto stream = std::make_unique<ZipEntryStream>(m_zip, maxBytes);
        stream->open(QIODevice::ReadOnly);
        return stream;
    }

private:
    // `size` is the directory's uncompressed size, a claim checked only in claimedSize; `pos` lets
    // openStream go straight to the entry.
    struct Entry {
        unz64_file_pos pos{};
        ZPOS64_T size = 0;
        bool encrypted = false;
    };
    void closeZip()
    {
        if (m_zip)
            unzClose(m_zip);
        m_zip = nullptr;
    }

    WorkbookLimits m_limits;
    // The callbacks reach this through f.opaque; it holds the read position in the caller's array.
    MemStream m_stream;
    unzFile m_zip = nullptr;
    QHash<QString, Entry> m_entries;
};

// Serves a part from bytes held in memory; at the end of the bytes n is 0, which ends the read.
class BytesStream : public PartStream {
public:
    BytesStream(const QByteArray& bytes, qint64 maxBytes) : PartStream(maxBytes), m_bytes(bytes) {}

protected:
    qint64 nextBytes(char* data, qint64 size) override
    {
        const qint64 n = qMin(size, m_bytes.size() - m_pos);
        std::memcpy(data, m_bytes.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }

private:
    QByteArray m_bytes;
    qint64 m_pos = 0;
};

// Keys are lower-cased, as ZipParts does, so paths are matched regardless of case.
class MapPartsImpl : public XlsxParts {
public:
    explicit MapPartsImpl(const QHash<QString, QByteArray>& parts)
    {
        for (auto it = parts.constBegin(); it != parts.constEnd(); ++it)
            m_parts.insert(it.key().toLower(), it.value());
    }
    bool exists(const QString& path) override { return m_parts.contains(path.toLower()); }
    std::unique_ptr<PartStream> openStream(const QString& path, qint64 maxBytes) override
    {
        const auto it = m_parts.constFind(path.toLower());
        if (it == m_parts.constEnd())
            return nullptr;
        auto stream = std::make_unique<BytesStream>(*it, maxBytes);
        stream->open(QIODevice::ReadOnly);
        return stream;
    }

private:
    QHash<QString, QByteArray> m_parts;
};

// ---------------------------------------------------------------------------
// Helpers of the XML parts.

// Package paths: "xl/worksheets/../sharedStrings.xml" -> "xl/sharedStrings.xml".
QString normalisePath(const QString& path)
{
    // Empty segments are dropped, so a leading "/" or a "//" disappears; a ".." at the root is
    // dropped too, so "../../x" becomes "x" and a path never climbs above the package root.
    QStringList out;
    for (const QString& seg : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (seg == QLatin1String("."))
            continue;
        if (seg == QLatin1String("..")) {
            if (!out.isEmpty())
                out.removeLast();
            continue;
        }
        out << seg;
    }
    return out.join(QLatin1Char('/'));
}

QString folderOf(const QString& path)
{
    // "xl/workbook.xml" gives "xl"; a name without "/" gives an empty folder.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

QString resolveTarget(const QString& sourceFolder, const QString& target)
{
    // A target starting with "/" is taken from the package root; otherwise it is relative to the
    // source folder. Example: "xl" with "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml".
    if (target.startsWith(QLatin1Char('/')))
        return normalisePath(target);
    return normalisePath(sourceFolder.isEmpty() ? target : sourceFolder + QLatin1Char('/') + target);
}

QString relsPathOf(const QString& part)
{
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and "workbook.xml" gives
    // "_rels/workbook.xml.rels".
    const QString folder = folderOf(part);
    const QString file = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/") + file + QStringLiteral(".rels");
}

struct Relationship {
    QString id, type, target;
};

// The relationships of a part; a missing .rels part is an empty list.
bool readRels(XlsxParts& parts, const QString& relsPath, qint64 maxBytes, QList<Relationship>* out, bool* tooLarge)
{
    // External targets are skipped, so every target left names a part of the package. A list
    // longer than 100000 fails without setting tooLarge, so callers report it as unreadable.
    out->clear();
    if (!parts.exists(relsPath))
        return true;
    QByteArray xml;
    if (!parts.read(relsPath, maxBytes, &xml, tooLarge))
        return false;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes a = r.attributes();
            if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            out->append({a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(),
                         a.value(QLatin1String("Target")).toString()});
            if (out->size() > 100000)
                return false;
        }
    }
    return !r.hasError();
}

bool typeIs(const QString& type, const char* tail)
{
    // Matches the last segment of the type after its "/", so "worksheet" does not match
    // ".../chartsheet".
    return type.endsWith(QLatin1Char('/') + QLatin1String(tail));
}

// Text of strings in the file: "_xHHHH_" stands for the character HHHH.
QString decodeEscapes(const QString& s)
{
    // Needs seven characters: "_x0041_" gives "A". An escape whose four characters are not
    // hexadecimal is copied unchanged, one character at a time.
    if (!s.contains(QLatin1String("_x")))
        return s;
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        if (s.at(i) == QLatin1Char('_') && i + 6 < s.size() && s.at(i + 1) == QLatin1Char('x') && s.at(i + 6) == QLatin1Char('_')) {
            bool ok = false;
            const ushort u = s.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out.append(QChar(u));
                i += 6;
                continue;
            }
        }
        out.append(s.at(i));
    }
    return out;
}

// Reads a string item (<si> or <is>, named by `end`) whose start tag the reader stands on:
// plain text or rich text runs joined; phonetic runs are left out.
bool readStringItem(QXmlStreamReader& r, QLatin1StringView end, QString* text, qint64 maxChars)
{
    // rPh is counted by depth, so every <t> inside a phonetic run, however nested, is skipped. The
    // length is checked after each piece, and reaching the end of the document without `end`
    // fails.
    text->clear();
    int phonetic = 0;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (r.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (r.name() == QLatin1String("t") && phonetic == 0) {
                const QString piece = r.readElementText(QXmlStreamReader::IncludeChildElements);
                if (r.hasError())
                    return false;
                text->append(decodeEscapes(piece));
                if (text->size() > maxChars)
                    return false;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            if (r.name() == QLatin1String("rPh"))
                --phonetic;
            else if (r.name() == end)
                return true;
        }
    }
    return false;
}

// Column number (0-based) and row number (0-based) of a reference like "AB12";
// false when it is no reference or outside the limits.
// The most rows and columns a worksheet can have; the limits bound the used
// range, and tell the figure when a sheet goes beyond them.
constexpr int kSheetMaxRows = 1048576;
constexpr int kSheetMaxColumns = 16384;

// Letters in either case, then digits, with nothing before or after: "AB12" gives col 27 and row
// 11. Each running value is checked as it grows, so it cannot overflow; "A0", "A", "1" and "$A$1"
// all fail.
bool parseRef(QStringView ref, int* row, int* col)
{
    int i = 0;
    qint64 c = 0;
    while (i < ref.size() && ((ref[i] >= QLatin1Char('A') && ref[i] <= QLatin1Char('Z')) || (ref[i] >= QLatin1Char('a') && ref[i] <= QLatin1Char('z')))) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (c > kSheetMaxColumns)
            return false;
        ++i;
    }
    if (i == 0)
        return false;
    qint64 rr = 0;
    const int digitsFrom = i;
    while (i < ref.size() && ref[i] >= QLatin1Char('0') && ref[i] <= QLatin1Char('9')) {
        rr = rr * 10 + (ref[i].unicode() - '0');
        if (rr > kSheetMaxRows)
            return false;
        ++i;
    }
    if (i != ref.size() || i == digitsFrom || rr < 1)
        return false;
    *col = int(c - 1);
    *row = int(rr - 1);
    return true;
}

// Accepts only a whole number from 1 to `max`; signs and other text that toLongLong rejects fail.
bool parsePositiveInt(QStringView s, qint64 max, qint64* out)
{
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    if (!ok || v < 1 || v > max)
        return false;
    *out = v;
    return true;
}

}  // namespace

qint64 PartStream::readData(char* data, qint64 maxSize)
{
    // Once a fault is set, every later read gives -1, so readAll and the XML reader stop there,
    // and fault() tells which case it was.
    if (m_fault != Fault::None)
        return -1;
    if (maxSize <= 0)
        return 0;   // asked for nothing: no end of the part
    const qint64 n = nextBytes(data, maxSize);
    if (n < 0) {
        m_fault = Fault::Damaged;
        return -1;
    }
    // The count includes the last block, so the read that first goes past maxBytes is the one that
    // fails.
    m_unpacked += n;
    if (m_unpacked > m_maxBytes) {
        m_fault = Fault::TooLarge;
        return -1;
    }
    return n;
}

bool XlsxParts::read(const QString& path, qint64 maxBytes, QByteArray* out, bool* tooLarge)
{
    out->clear();
    // The claim is checked first, so a part that claims to be too large is refused without
    // unpacking anything; the stream then enforces the real count.
    if (claimedSize(path) > maxBytes) {
        if (tooLarge)
            *tooLarge = true;
        return false;
    }
    const std::unique_ptr<PartStream> stream = openStream(path, maxBytes);
    if (!stream)
        return false;
    *out = stream->readAll();
    // On any fault the partial bytes are dropped, and tooLarge tells a size fault from damage.
    // When the part cannot be opened at all, tooLarge is left as it was.
    if (stream->fault() == PartStream::Fault::None)
        return true;
    if (tooLarge)
        *tooLarge = stream->fault() == PartStream::Fault::TooLarge;
    out->clear();
    return false;
}

std::unique_ptr<XlsxParts> OpenZipParts(const QByteArray& zip, const WorkbookLimits& limits, LimitExceeded* exceeded)
{
    // `exceeded` is filled only when the refusal is about the number of entries.
    auto parts = std::make_unique<ZipParts>(zip, limits, exceeded);
    if (!parts->ok())
        return nullptr;
    return parts;
}

std::unique_ptr<XlsxParts> MapParts(const QHash<QString, QByteArray>& parts)
{
    return std::make_unique<MapPartsImpl>(parts);
}

// ---------------------------------------------------------------------------
// Dates and number formats.

QString SerialDateText(double serial, bool date1904) { return NumberFormat::builtIn(14).dateText(serial, date1904); }

// ---------------------------------------------------------------------------
// The workbook.

bool XlsxWorkbook::fail(const QString& why)
{
    // Clears any earlier limit figure, so it does not stay attached to a reason of another kind;
    // failTooLarge sets its own figure after this call.
    m_error = why;
    m_exceeded = LimitExceeded();
    return false;
}

bool XlsxWorkbook::failTooLarge(const LimitExceeded& over, const QString& why)
{
    fail(why);
    m_exceeded = over;
    return false;
}

namespace {
// Example: with a limit of 10 and a claim of 50, the claim is reported; when the claim is 3 but
// reading passed 10, the unpacked count is reported with the flag set.
LimitExceeded partTooLarge(WorkbookLimit limit, qint64 claimed, qint64 unpacked)
{
    // The package's own claim when it says more than the limit, else what
    // was unpacked before reading stopped.
    return claimed > unpacked ? LimitExceeded{limit, claimed} : LimitExceeded{limit, unpacked, true};
}
}  // namespace

bool XlsxWorkbook::readPart(const QString& path, const QString& what, QByteArray* out)
{
    bool tooLarge = false;
    if (m_parts->read(path, m_limits.maxPartBytes, out, &tooLarge))
        return true;
    // read() does not return how far it got, so failPartTooLarge uses maxPartBytes + 1 as the
    // unpacked figure, the first byte over the limit.
    return tooLarge ? failPartTooLarge(path, what) : fail(what + QStringLiteral(" unreadable"));
}

bool XlsxWorkbook::failPartTooLarge(const QString& path, const QString& what)
{
    return failTooLarge(partTooLarge(WorkbookLimit::PartBytes, m_parts->claimedSize(path), m_limits.maxPartBytes + 1),
                        what + QStringLiteral(" too large"));
}

std::unique_ptr<PartStream> XlsxWorkbook::openSheetPart(const QString& path, const QString& what)
{
    // Worksheets and shared strings have their own limit, maxSheetBytes. The caller reads the
    // stream and then has to call streamFault, since faults found while unpacking only show up
    // there.
    const qint64 claimed = m_parts->claimedSize(path);
    if (claimed > m_limits.maxSheetBytes) {
        failTooLarge({WorkbookLimit::SheetBytes, claimed}, what + QStringLiteral(" too large"));
        return nullptr;
    }
    std::unique_ptr<PartStream> stream = m_parts->openStream(path, m_limits.maxSheetBytes);
    if (!stream)
        fail(what + QStringLiteral(" unreadable"));
    return stream;
}

bool XlsxWorkbook::streamFault(const PartStream& stream, const QString& path, const QString& what)
{
    // Returns true when it has recorded a failure; Damaged falls through to the common failure
    // below.
    switch (stream.fault()) {
    case PartStream::Fault::None: return false;
    case PartStream::Fault::TooLarge:
        failTooLarge(partTooLarge(WorkbookLimit::SheetBytes, m_parts->claimedSize(path), stream.unpacked()),
                     what + QStringLiteral(" too large"));
        return true;
    case PartStream::Fault::Damaged: break;
    }
    fail(what + QStringLiteral(" damaged"));
    return true;
}

bool XlsxWorkbook::open(std::unique_ptr<XlsxParts> parts)
{
    // Clears everything left from a previous workbook before anything new is read, so a failed
    // open leaves no sheets from the previous one.
    forget();
    m_parts = std::move(parts);
    if (!m_parts)
        return fail(QStringLiteral("not a ZIP package"));
    const QString workbookPath = findWorkbookPart();
    if (workbookPath.isEmpty())
        return false;
    QByteArray xml;
    if (!readPart(workbookPath, QStringLiteral("workbook part"), &xml))
        return false;
    // The relationships have to be read before the workbook part, because each sheet entry is kept
    // only if its relationship id maps to a worksheet path.
    QHash<QString, QString> worksheetById;
    QString stylesPath;
    if (!readWorkbookRelationships(workbookPath, &worksheetById, &stylesPath) || !readWorkbookPart(xml, worksheetById))
        return false;
    // Styles are optional: without them, every cell keeps General. Shared strings are not read
    // here but on the first readSheet.
    if (!stylesPath.isEmpty() && m_parts->exists(stylesPath) && !readStyles(stylesPath))
        return false;
    return true;
}

void XlsxWorkbook::forget()
{
    m_parts.reset();
    m_sheetNames.clear();
    m_sheetPaths.clear();
    m_strings.clear();
    m_stringsRead = false;
    m_xfFormats.clear();
    m_formats.clear();
    m_sharedStringsPath.clear();
    m_date1904 = false;
    m_resultsStale = false;
    m_exceeded = LimitExceeded();
}

QString XlsxWorkbook::findWorkbookPart()
{
    // Named by the package relationships, else the usual place.
    QList<Relationship> rels;
    bool tooLarge = false;
    if (!readRels(*m_parts, QStringLiteral("_rels/.rels"), m_limits.maxPartBytes, &rels, &tooLarge)) {
        if (tooLarge)
            failPartTooLarge(QStringLiteral("_rels/.rels"), QStringLiteral("package relationships"));
        else
            fail(QStringLiteral("package relationships unreadable"));
        return QString();
    }
    QString workbookPath;
    // When there are several, the last officeDocument relationship is used; when none is found, or
    // its part is missing, the usual place is tried, and if that is missing too, readPart reports
    // "workbook part unreadable".
    for (const Relationship& rel : rels)
        if (typeIs(rel.type, "officeDocument"))
            workbookPath = resolveTarget(QString(), rel.target);
    if (workbookPath.isEmpty() || !m_parts->exists(workbookPath))
        workbookPath = QStringLiteral("xl/workbook.xml");
    return workbookPath;
}

bool XlsxWorkbook::readWorkbookRelationships(const QString& workbookPath, QHash<QString, QString>* worksheetById, QString* stylesPath)
{
    QList<Relationship> bookRels;
    bool tooLarge = false;
    if (!readRels(*m_parts, relsPathOf(workbookPath), m_limits.maxPartBytes, &bookRels, &tooLarge))
        return tooLarge ? failPartTooLarge(relsPathOf(workbookPath), QStringLiteral("workbook relationships"))
                        : fail(QStringLiteral("workbook relationships unreadable"));
    const QString folder = folderOf(workbookPath);
    // Relationships whose types are not among these three are ignored; for a repeated id or type,
    // the later one wins.
    for (const Relationship& rel : bookRels) {
        if (typeIs(rel.type, "worksheet"))
            worksheetById->insert(rel.id, resolveTarget(folder, rel.target));
        else if (typeIs(rel.type, "sharedStrings"))
            m_sharedStringsPath = resolveTarget(folder, rel.target);
        else if (typeIs(rel.type, "styles"))
            *stylesPath = resolveTarget(folder, rel.target);
    }
    return true;
}

namespace {
// "1" or "true" in any case; an attribute that is absent reads as false.
bool isTrue(QStringView v) { return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }
}  // namespace

bool XlsxWorkbook::readWorkbookPart(const QByteArray& xml, const QHash<QString, QString>& worksheetById)
{
    QXmlStreamReader r(xml);
    bool sawWorkbook = false;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = r.name();
        if (name == QLatin1String("workbook")) {
            sawWorkbook = true;
        } else if (name == QLatin1String("workbookPr")) {
            // Kept for every number read later: NumberCell and NumberCells format dates from this
            // base.
            m_date1904 = isTrue(r.attributes().value(QLatin1String("date1904")));
        } else if (name == QLatin1String("calcPr")) {
            // A workbook to be recalculated in full when it is opened (as
            // scripts write it): its stored formula results were computed by
            // no spreadsheet program and stand for nothing.
            m_resultsStale = isTrue(r.attributes().value(QLatin1String("fullCalcOnLoad")));
        } else if (name == QLatin1String("sheet")) {
            // The relationship id is whichever "id" attribute carries a namespace, whatever its
            // prefix; a plain "id" is not taken.
            QString id;
            for (const QXmlStreamAttribute& a : r.attributes())
                if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
                    id = a.value().toString();
            const auto it = worksheetById.constFind(id);
            if (it == worksheetById.constEnd())
                continue;   // a chart sheet or a dangling entry: no table
            // Names and paths are added together, so the two lists stay parallel and index i of
            // one matches index i of the other.
            m_sheetNames << r.attributes().value(QLatin1String("name")).toString();
            m_sheetPaths << it.value();
            // The sheet count is bounded by the same figure as the ZIP entries.
            if (m_sheetNames.size() > m_limits.maxZipEntries)
                return failTooLarge({WorkbookLimit::ZipEntries, m_sheetNames.size(), true}, QStringLiteral("too many sheets"));
        }
    }
    if (r.hasError() || !sawWorkbook)
        return fail(QStringLiteral("workbook part malformed: ") + r.errorString());
    return true;
}

bool XlsxWorkbook::readStyles(const QString& path)
{
    QByteArray xml;
    if (!readPart(path, QStringLiteral("styles"), &xml))
        return false;
    QHash<int, QString> customCodes;
    QHash<int, int> formatIndexById;   // into m_formats
    // Entry 0 is General. The xf entries refer to m_formats by index, and xf entries with the same
    // numFmtId share one NumberFormat.
    m_formats = {NumberFormat()};
    QXmlStreamReader r(xml);
    bool inCellXfs = false;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            const QStringView name = r.name();
            if (name == QLatin1String("numFmt")) {
                // A missing or non-numeric id reads as 0. A later numFmt with the same id replaces
                // the earlier code.
                const int id = r.attributes().value(QLatin1String("numFmtId")).toInt();
                customCodes.insert(id, r.attributes().value(QLatin1String("formatCode")).toString());
                if (customCodes.size() > 100000)
                    return fail(QStringLiteral("styles damaged: more number formats than a spreadsheet program makes"));
            } else if (name == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (name == QLatin1String("xf") && inCellXfs) {
                // The custom code is looked up when the xf is read, so only numFmt elements that
                // come before it count; an id that has no custom code gets the built-in format,
                // and that choice is then kept for the id.
                const int id = r.attributes().value(QLatin1String("numFmtId")).toInt();
                auto known = formatIndexById.constFind(id);
                if (known == formatIndexById.constEnd()) {
                    const auto code = customCodes.constFind(id);
                    m_formats << (code != customCodes.constEnd() ? NumberFormat(code.value()) : NumberFormat::builtIn(id));
                    known = formatIndexById.insert(id, int(m_formats.size()) - 1);
                }
                // The xf's position within cellXfs is the cell style number `s` used by
                // numberCell.
                m_xfFormats << known.value();
                if (m_xfFormats.size() > 1000000)
                    return fail(QStringLiteral("styles damaged: more cell formats than a spreadsheet program makes"));
            }
        } else if (t == QXmlStreamReader::EndElement && r.name() == QLatin1String("cellXfs")) {
            // Only xf inside cellXfs are counted, so those of other lists do not shift the style
            // numbers.
            inCellXfs = false;
        }
    }
    if (r.hasError())
        return fail(QStringLiteral("styles malformed: ") + r.errorString());
    return true;
}

bool XlsxWorkbook::readSharedStrings(const QString& path)
{
    const std::unique_ptr<PartStream> stream = openSheetPart(path, QStringLiteral("shared strings"));
    if (!stream)
        return false;
    // Past a limit the strings are still counted, not kept, for the figure
    // the refusal names.
    QXmlStreamReader r(stream.get());
    // m_strings keeps the strings in the order of their si elements, so a cell's index points at
    // the right one as long as all are kept.
    qint64 chars = 0, count = 0;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement || r.name() != QLatin1String("si"))
            continue;
        QString s;
        // Each single item is bounded by maxSheetBytes characters.
        if (!readStringItem(r, QLatin1StringView("si"), &s, m_limits.maxSheetBytes))
            break;
        ++count;
        chars += s.size();
        if (count <= m_limits.maxStrings && chars <= m_limits.maxStringChars)
            m_strings << s;
    }
    // The stream fault is checked before the XML error, so a size or damage fault is named rather
    // than the broken XML it leaves behind.
    if (streamFault(*stream, path, QStringLiteral("shared strings")))
        return false;
    if (r.hasError())
        return fail(QStringLiteral("shared strings malformed: ") + r.errorString());
    if (count > m_limits.maxStrings)
        return failTooLarge({WorkbookLimit::Strings, count}, QStringLiteral("too many shared strings"));
    if (chars > m_limits.maxStringChars)
        return failTooLarge({WorkbookLimit::StringChars, chars}, QStringLiteral("shared strings too long"));
    return true;
}

SheetCell NumberCell(double value, const NumberFormat& format, bool date1904)
{
    SheetCell cell;
    // A date format whose dateText is empty for this value falls back to the General display
    // below.
    if (format.isDate()) {
        const QString date = format.dateText(value, date1904);
        if (!date.isEmpty())
            cell = {CellKind::Number, CellFormat::Date, value, date};
    }
    // A date or General format gives FormatNumber's text; any other format gives its own text as
    // Custom.
    if (cell.isEmpty() && (format.isGeneral() || format.isDate()))
        cell = {CellKind::Number, CellFormat::General, value, FormatNumber(value)};
    else if (cell.isEmpty())
        cell = {CellKind::Number, CellFormat::Custom, value, format.text(value)};
    cell.date1904 = date1904;
    return cell;
}

SheetCell XlsxWorkbook::numberCell(double value, int style)
{
    static const NumberFormat general;
    // A style number out of range, negative included, gives -1, and the lambda then provides
    // General.
    const int formatIndex = style >= 0 && style < m_xfFormats.size() ? m_xfFormats.at(style) : -1;
    return m_numbers->cell(value, formatIndex, [&]() -> const NumberFormat& { return formatIndex < 0 ? general : m_formats.at(formatIndex); });
}

namespace {

// The text of the element the reader stands on into `text`, as
// readElementText() reads it (an element inside is an error), so that the
// room of one buffer serves every cell's value.
void readElementTextInto(QXmlStreamReader& r, QString* text)
{
    // resize(0) keeps the buffer's room for the next cell. A child element raises the same error
    // that readElementText would.
    text->resize(0);
    for (;;) {
        switch (r.readNext()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference: text->append(r.text()); break;
        case QXmlStreamReader::EndElement: return;
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::Comment: break;
        default:
            if (!r.hasError())
                r.raiseError(QCoreApplication::translate("QXmlStream", "Expected character data."));
            return;
        }
    }
}

}  // namespace

XlsxWorkbook::CellType XlsxWorkbook::cellType(QStringView t)
{
    if (t == QLatin1String("s"))
        return CellType::SharedString;
    if (t == QLatin1String("inlineStr"))
        return CellType::InlineString;
    if (t == QLatin1String("str"))
        return CellType::FormulaString;
    if (t == QLatin1String("b"))
        return CellType::Bool;
    if (t == QLatin1String("e"))
        return CellType::Error;
    if (t == QLatin1String("d"))
        return CellType::Date;
    // An absent or unknown "t", including "n", reads as a number.
    return CellType::Number;
}

bool XlsxWorkbook::readCell(QXmlStreamReader& r, CellType type, int style, SheetCell* out)
{
    *out = SheetCell();
    // m_value is reused for every cell, so its room is allocated only once over a sheet.
    QString& value = m_value;
    value.resize(0);
    QString inlineText, formula;
    bool hasValue = false, hasInline = false, hasFormula = false;
    // Reads up to this cell's </c>; only <v>, <is> and <f> are kept, and a later one of the same
    // name replaces the earlier.
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::EndElement && r.name() == QLatin1String("c"))
            break;
        if (t != QXmlStreamReader::StartElement)
            continue;
        if (r.name() == QLatin1String("v")) {
            readElementTextInto(r, &value);
            hasValue = true;
        } else if (r.name() == QLatin1String("is")) {
            if (!readStringItem(r, QLatin1StringView("is"), &inlineText, m_limits.maxStringChars))
                return fail(QStringLiteral("inline string malformed"));
            hasInline = true;
        } else if (r.name() == QLatin1String("f")) {
            formula = r.readElementText(QXmlStreamReader::SkipChildElements);
            hasFormula = true;
        }
    }
    if (r.hasError())
        return true;   // the sheet's reader reports it
    // A formula whose file holds no computed result (a script wrote it and
    // nothing calculated it), or whose result is stale: no value, but not an
    // empty cell either.
    const bool noResult = value.isEmpty() && !hasInline && type != CellType::FormulaString && type != CellType::SharedString;
    // Example: <c><f>B2*C2</f></c> with no <v> gives FormulaWithoutResult "=B2*C2". With
    // fullCalcOnLoad set, every formula cell is read that way, whatever value it holds.
    if (hasFormula && (m_resultsStale || noResult)) {
        *out = {CellKind::FormulaWithoutResult, CellFormat::General, 0, QLatin1Char('=') + formula};
        return true;
    }
    switch (type) {
    case CellType::SharedString: {
        if (!hasValue)
            return true;
        bool ok = false;
        // The index of the string in the order of m_strings; spaces around it are allowed. An
        // index that points at no kept string fails the whole sheet.
        const qint64 i = QStringView(value).trimmed().toLongLong(&ok);
        if (!ok || i < 0 || i >= m_strings.size())
            return fail(QStringLiteral("shared string index out of range"));
        *out = SheetCell::ofText(m_strings.at(int(i)));
        break;
    }
    case CellType::InlineString: *out = SheetCell::ofText(hasInline ? inlineText : decodeEscapes(value)); break;
    case CellType::FormulaString: *out = SheetCell::ofText(decodeEscapes(value)); break;
    case CellType::Bool:
        // Any value other than "0" is true, "true" included; a <v> that is missing leaves the cell
        // empty.
        if (hasValue)
            *out = SheetCell::ofBool(QStringView(value).trimmed() != QLatin1String("0"));
        break;
    case CellType::Error: {
        const QString error = value.trimmed();
        if (!error.isEmpty())
            *out = {CellKind::Error, CellFormat::General, 0, error.left(64)};
        break;
    }
    case CellType::Date: {
        // A date-time is tried first, then a plain date; a value at midnight is shown as the date
        // alone, e.g. "2024-03-01". Text that is neither is kept as text.
        QDateTime dt = QDateTime::fromString(value.trimmed(), Qt::ISODate);
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(value.trimmed(), Qt::ISODate);
            dt = d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
        }
        if (!dt.isValid())
            *out = SheetCell::ofText(value);
        else
            *out = SheetCell::ofText(dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                                              : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        break;
    }
    case CellType::Number:
        if (hasValue) {
            bool ok = false;
            // A value that does not parse as a number is kept as text rather than dropped.
            const double d = ParseNumber(value, &ok);
            *out = ok ? numberCell(d, style) : SheetCell::ofText(value);
        }
        break;
    }
    return true;
}

// A merged range as the file names it ("D2:D4"); false when it is none.
bool XlsxWorkbook::readMergedRange(QStringView ref, CellRange* out) const
{
    // A single reference such as "A1" gives a one-cell range. Corners given the wrong way round
    // are swapped: "B3:A1" gives top 0, left 0, bottom 2, right 1.
    const int colon = int(ref.indexOf(QLatin1Char(':')));
    const QStringView first = colon < 0 ? ref : ref.left(colon);
    const QStringView last = colon < 0 ? ref : ref.mid(colon + 1);
    if (!parseRef(first, &out->top, &out->left) || !parseRef(last, &out->bottom, &out->right))
        return false;
    if (out->bottom < out->top)
        std::swap(out->top, out->bottom);
    if (out->right < out->left)
        std::swap(out->left, out->right);
    return true;
}

bool XlsxWorkbook::readSheet(int index, SheetTable* out)
{
    *out = SheetTable();
    if (!m_parts || index < 0 || index >= m_sheetPaths.size())
        return fail(QStringLiteral("no such sheet"));
    // The shared strings are read once for all sheets; m_stringsRead is set even when there is no
    // shared strings part, so the check is not made again.
    if (!m_stringsRead && !m_sharedStringsPath.isEmpty() && m_parts->exists(m_sharedStringsPath)) {
        if (!readSharedStrings(m_sharedStringsPath))
            return false;
    }
    m_stringsRead = true;
    // When there are no styles, entry 0 (General) has to exist for numberCell.
    if (m_formats.isEmpty())
        m_formats = {NumberFormat()};

    const QString path = m_sheetPaths.at(index);
    const std::unique_ptr<PartStream> stream = openSheetPart(path, QStringLiteral("worksheet"));
    if (!stream)
        return false;
    // The cells go straight into the table's rows as they unpack.
    m_numbers = std::make_unique<NumberCells>(m_date1904);
    SheetTableBuilder builder(m_limits);
    QList<CellRange> merges;
    QXmlStreamReader r(stream.get());
    bool sawSheet = false;
    const bool read = readSheetElements(r, &builder, &merges, &sawSheet);
    m_numbers.reset();
    if (!read)
        return false;
    // Checked before the XML error, for the same reason as in readSharedStrings: the cut-off
    // stream is the cause, not its XML.
    if (streamFault(*stream, path, QStringLiteral("worksheet")))
        return false;
    if (r.hasError() || !sawSheet)
        return fail(QStringLiteral("worksheet malformed: ") + r.errorString());
    LimitExceeded over;
    // The builder's check for cells given twice and its size limit come only after the whole sheet
    // is read.
    switch (builder.build(merges, out, &over)) {
    case SheetTableBuilder::Outcome::Built: return true;
    case SheetTableBuilder::Outcome::GivenTwice: return fail(QStringLiteral("worksheet damaged: cells given more than once"));
    case SheetTableBuilder::Outcome::TooLarge: break;
    }
    return failTooLarge(over, QStringLiteral("used range too large"));
}

bool XlsxWorkbook::readSheetElements(QXmlStreamReader& r, SheetTableBuilder* builder, QList<CellRange>* merges, bool* sawSheet)
{
    // Tracks the last row and column, so that rows and cells without "r" follow their previous
    // ones.
    SheetPlace place;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = r.name();
        bool ok = true;
        if (name == QLatin1String("worksheet"))
            *sawSheet = true;
        else if (name == QLatin1String("row"))
            ok = startRow(r, &place);
        else if (name == QLatin1String("c"))
            ok = readPlacedCell(r, &place, builder);
        else if (name == QLatin1String("mergeCell"))
            ok = readMergeCell(r, merges);
        if (!ok)
            return false;
        // Stops at the first XML error; readSheet reports it afterwards from the reader.
        if (r.hasError())
            break;
    }
    return true;
}

bool XlsxWorkbook::startRow(QXmlStreamReader& r, SheetPlace* place)
{
    const QStringView rv = r.attributes().value(QLatin1String("r"));
    qint64 n = 0;
    // With no "r", the row after the previous one: a previous index of 4 gives n = 6, so index 5.
    // The second check covers that case, which parsePositiveInt did not test.
    if (rv.isEmpty())
        n = place->row + 2;
    else if (!parsePositiveInt(rv, kSheetMaxRows, &n))
        return fail(QStringLiteral("row number out of range"));
    if (n > kSheetMaxRows)
        return fail(QStringLiteral("row number out of range"));
    place->row = int(n - 1);
    // A new row starts before its first column, so a cell without "r" goes in column 0.
    place->col = -1;
    return true;
}

bool XlsxWorkbook::readPlacedCell(QXmlStreamReader& r, SheetPlace* place, SheetTableBuilder* builder)
{
    // Without "r", the cell goes right of the previous one in the row; a cell before any row goes
    // in row 0.
    int row = place->row < 0 ? 0 : place->row;
    int col = place->col + 1;
    CellType type = CellType::Number;
    int style = 0;
    {
        // The attributes in one pass, each by the first of its name, and let
        // go before the reader moves on: while a copy of them is held, the
        // reader's next element copies them all again.
        const QXmlStreamAttributes attributes = r.attributes();
        QStringView ref, typeName, styleNumber;
        bool sawRef = false, sawType = false, sawStyle = false;
        // Takes the first attribute of each name; parseRef writes row and col only when it
        // succeeds.
        for (const QXmlStreamAttribute& a : attributes) {
            const QStringView name = a.qualifiedName();
            if (!sawRef && name == QLatin1String("r")) {
                ref = a.value();
                sawRef = true;
            } else if (!sawType && name == QLatin1String("t")) {
                typeName = a.value();
                sawType = true;
            } else if (!sawStyle && name == QLatin1String("s")) {
                styleNumber = a.value();
                sawStyle = true;
            }
        }
        if (!ref.isEmpty() && !parseRef(ref, &row, &col))
            return fail(QStringLiteral("cell reference out of range: ") + ref.toString());
        type = cellType(typeName);
        style = styleNumber.toInt();
    }
    // Also catches a cell without "r" that would follow one in the last column.
    if (col >= kSheetMaxColumns)
        return fail(QStringLiteral("column out of range"));
    place->row = row;
    place->col = col;
    SheetCell cell;
    if (!readCell(r, type, style, &cell))
        return false;
    // A cell whose XML broke is not placed; the error stops the sheet afterwards.
    if (!r.hasError())
        builder->place(row, col, std::move(cell));
    return true;
}

bool XlsxWorkbook::readMergeCell(QXmlStreamReader& r, QList<CellRange>* merges)
{
    CellRange range;
    if (!readMergedRange(r.attributes().value(QLatin1String("ref")), &range))
        return fail(QStringLiteral("merged range out of range"));
    // The number of merged ranges is bounded by the cell limit.
    if (merges->size() >= m_limits.maxCells)
        return failTooLarge({WorkbookLimit::Cells, merges->size() + 1, true}, QStringLiteral("too many merged ranges"));
    merges->append(range);
    return true;
}
