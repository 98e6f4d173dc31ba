/*
 * Opens a workbook file, tells an .xls from an .xlsx by its first bytes, and reads either its
 * sheet list or one sheet into a SheetTable. open() must come first: it keeps the path and the
 * sheet names, each with "$" appended. readSheet() reads the whole file again, picks the sheet by
 * its position among the kept names, and checks that the name read now still matches. Every
 * failure goes through fail, failAs or failTooLarge, which set m_detail, m_problem and m_exceeded
 * for problemText() to turn into the message shown. An .xls file's bytes sit in XlsFileBytes, so
 * pages the sheet reader has passed can be given back while it reads.
 */
#include "workbook/workbookreader.h"

#include "core/numtext.h"
#include "workbook/xlsbiff.h"
#include "workbook/xlsxreader.h"

#include <QFile>
#include <QFileInfo>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// An .xls file's bytes, read into pages of their own (not a mapping of the
// file, which another program may cut short while it is read), so that the
// pages of its workbook stream that the reader has passed can be given back:
// a large sheet is never held twice, once as the file and again as the table.
class XlsFileBytes {
public:
    // At most maxBytes are read. When the file cannot be opened, bytes() stays empty. When the
    // pages cannot be mapped, or the size is 0, the bytes go to the heap and pass() does nothing.
    XlsFileBytes(const QString& path, qint64 maxBytes)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return;
        const qint64 size = qMin(f.size(), maxBytes);
        // Anonymous, private and writable pages, so that QFile::read can fill them and madvise can
        // later drop them without touching the file.
        void* pages = size > 0 ? mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) : MAP_FAILED;
        if (pages == MAP_FAILED) {
            m_bytes = f.read(maxBytes);
            return;
        }
        m_pages = pages;
        m_size = size;
        // A short read leaves bytes() shorter than the mapping, and a failed read (-1) leaves it
        // empty through qMax. m_size keeps the mapped length for munmap.
        const qint64 read = f.read(static_cast<char*>(pages), size);
        // fromRawData wraps the pages without a copy, so bytes() and any array sharing its data
        // must not outlive this object.
        m_bytes = QByteArray::fromRawData(static_cast<const char*>(pages), qMax<qint64>(0, read));
    }
    // Unmaps the whole mapped length, not only the bytes that were read.
    ~XlsFileBytes()
    {
        if (m_pages)
            munmap(m_pages, size_t(m_size));
    }
    XlsFileBytes(const XlsFileBytes&) = delete;
    XlsFileBytes& operator=(const XlsFileBytes&) = delete;

    const QByteArray& bytes() const { return m_bytes; }
    // The reader of `stream` (a part of these bytes, or a copy) is past `at`:
    // the whole pages before it are given back.
    void pass(const QByteArray& stream, qint64 at)
    {
        const char* begin = m_bytes.constData();
        // Only a stream lying inside the mapped bytes has pages here to give back.
        if (!m_pages || stream.constData() < begin || stream.constData() >= begin + m_bytes.size())
            return;   // a copy, or read into the heap
        static const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
        const qint64 upTo = qBound<qint64>(0, at, stream.size());
        // The start is rounded up and the end rounded down, so a page is dropped only if it lies
        // wholly between the last point passed and `at`. With 4096-byte pages, a stream at 65552
        // and an `at` of 10000, from is 69632 and to is 73728: one page.
        const quintptr from = (quintptr(stream.constData()) + quintptr(m_passed) + page - 1) / page * page;
        const quintptr to = (quintptr(stream.constData()) + quintptr(upTo)) / page * page;
        if (to > from)
            madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
        // m_passed only grows, so a call with an earlier `at` drops nothing again.
        m_passed = qMax(m_passed, upTo);
    }

private:
    void* m_pages = nullptr;
    qint64 m_size = 0;
    QByteArray m_bytes;
    qint64 m_passed = 0;
};

// Takes off the single "$" that open() appends: "Sheet1$" becomes "Sheet1", and "A$$" becomes
// "A$".
QString bareSheetName(const QString& name)
{
    return name.endsWith(QLatin1Char('$')) ? name.left(name.size() - 1) : name;
}

}  // namespace

QString WorkbookReader::FileErrorText() { return QStringLiteral("您要导入的文件错误，请重新选择！"); }

QString WorkbookReader::TooLargeText(const LimitExceeded& over, const WorkbookLimits& limits)
{
    constexpr qint64 kMb = 1024 * 1024;
    // The file's figure with its unit ("257MB", "12个", "10001个以上"), sizes
    // rounded up so that they never read as within the limit.
    const QString more = over.atLeast ? QStringLiteral("以上") : QString();
    const auto count = [&](const QString& unit) { return QString::number(over.figure) + unit + more; };
    const QString mb = QString::number((over.figure + kMb - 1) / kMb) + QStringLiteral("MB") + more;
    QString which;
    switch (over.limit) {
    // The limit is divided down to whole MB, while the figure is rounded up: 268435457 bytes shows
    // as 257MB.
    case WorkbookLimit::FileBytes: which = QStringLiteral("文件有%1，不能超过%2MB。").arg(mb).arg(limits.maxFileBytes / kMb); break;
    case WorkbookLimit::PartBytes:
        which = QStringLiteral("文件的一个组成部分解压后有%1，不能超过%2MB。").arg(mb).arg(limits.maxPartBytes / kMb);
        break;
    case WorkbookLimit::SheetBytes:
        which = QStringLiteral("一个工作表解压后有%1，不能超过%2MB。").arg(mb).arg(limits.maxSheetBytes / kMb);
        break;
    case WorkbookLimit::ZipEntries:
        which = QStringLiteral("文件有%1组成部分，不能超过%2个。").arg(count(QStringLiteral("个"))).arg(limits.maxZipEntries);
        break;
    case WorkbookLimit::Strings:
        which = QStringLiteral("文件有%1不同的文字，不能超过%2个。").arg(count(QStringLiteral("个"))).arg(limits.maxStrings);
        break;
    case WorkbookLimit::StringChars:
        which = QStringLiteral("文件的文字共有%1字，不能超过%2个字。").arg(count(QStringLiteral("个"))).arg(limits.maxStringChars);
        break;
    case WorkbookLimit::Columns:
        which = QStringLiteral("工作表有%1，不能超过%2列。").arg(count(QStringLiteral("列"))).arg(limits.maxColumns);
        break;
    case WorkbookLimit::Rows: which = QStringLiteral("工作表有%1，不能超过%2行。").arg(count(QStringLiteral("行"))).arg(limits.maxRows); break;
    case WorkbookLimit::Cells:
        which = QStringLiteral("工作表有%1单元格，不能超过%2个单元格。").arg(count(QStringLiteral("个"))).arg(limits.maxCells);
        break;
    // No limit named: the message has an empty middle line.
    case WorkbookLimit::None: break;
    }
    return QStringLiteral("您要导入的文件太大，无法导入！\r\n") + which + QStringLiteral("\r\n请把数据分成几个文件后再导入。");
}

QString WorkbookReader::ProtectedText()
{
    return QStringLiteral("您要导入的文件设有密码保护，无法读取！\r\n请在电子表格程序中取消密码后另存，再重新选择。");
}

QString WorkbookReader::OldFormatText()
{
    return QStringLiteral("您要导入的文件是Excel 95或更早版本的格式，无法读取！\r\n请在电子表格程序中另存为Excel 97-2003或更新的格式，再重新选择。");
}

QString WorkbookReader::NoSheetsText() { return QStringLiteral("您要导入的文件中没有工作表，请重新选择！"); }

QString WorkbookReader::EmptySheetText() { return QStringLiteral("您要导入的工作表中没有数据，请重新选择！"); }

QString WorkbookReader::problemText() const
{
    switch (m_problem) {
    case Problem::TooLarge: return TooLargeText(m_exceeded, m_limits);
    case Problem::Protected: return ProtectedText();
    case Problem::OldFormat: return OldFormatText();
    case Problem::NoSheets: return NoSheetsText();
    case Problem::EmptySheet: return EmptySheetText();
    // Damaged and None both show the generic file-error text.
    case Problem::None:
    case Problem::Damaged: break;
    }
    return FileErrorText();
}

bool WorkbookReader::fail(const QString& why)
{
    m_detail = why;
    m_exceeded = LimitExceeded();
    // sniff's "encrypted package" and any other reason starting with "encrypted" count as a
    // protected file. fail also clears any limit left from an earlier failure.
    m_problem = why.startsWith(QLatin1String("encrypted")) ? Problem::Protected : Problem::Damaged;
    return false;
}

bool WorkbookReader::failAs(Problem problem, const QString& why)
{
    // fail sets the detail and clears m_exceeded first; the given problem then replaces the one
    // fail chose.
    fail(why);
    m_problem = problem;
    return false;
}

bool WorkbookReader::failTooLarge(const LimitExceeded& over, const QString& why)
{
    // With no limit named, the failure counts as damage, not as a file too large.
    if (over.limit == WorkbookLimit::None)
        return fail(why);
    fail(why);
    m_exceeded = over;
    m_problem = Problem::TooLarge;
    return false;
}

// Checks run in order: the path is a file, its size is within maxFileBytes, it opens, then its
// first 8 bytes. A file shorter than 8 bytes matches neither signature.
WorkbookReader::Format WorkbookReader::sniff(const QString& path)
{
    QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile()) {
        fail(QStringLiteral("file missing"));
        return Format::Unknown;
    }
    if (fi.size() > m_limits.maxFileBytes) {
        failTooLarge({WorkbookLimit::FileBytes, fi.size()}, QStringLiteral("file too large"));
        return Format::Unknown;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("file unreadable"));
        return Format::Unknown;
    }
    const QByteArray head = f.read(8);
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
        // A workbook saved with a password to open it is a compound file too,
        // holding the encrypted package instead of a workbook stream.
        f.seek(0);
        // The whole file, up to maxFileBytes, is read a second time just to look for the encrypted
        // package.
        if (IsEncryptedPackage(f.read(m_limits.maxFileBytes))) {
            fail(QStringLiteral("encrypted package"));
            return Format::Unknown;
        }
        return Format::Xls;
    }
    // A ZIP local-file header, or the end record an empty archive starts with.
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))
        return Format::Xlsx;
    fail(QStringLiteral("neither an OLE2 nor a ZIP file"));
    return Format::Unknown;
}

bool WorkbookReader::open(const QString& path)
{
    // Cleared first, so a failed open leaves no sheets and no path, and a later readSheet fails
    // with "no workbook open".
    m_sheets.clear();
    m_path.clear();
    m_detail.clear();
    m_problem = Problem::None;
    QStringList names;
    bool ok = false;
    switch (sniff(path)) {
    case Format::Xls: ok = readXls(path, -1, &names, nullptr); break;
    case Format::Xlsx: ok = readXlsx(path, -1, &names, nullptr); break;
    // sniff has already set the problem.
    case Format::Unknown: return false;
    }
    if (!ok)
        return false;
    if (names.isEmpty())
        return failAs(Problem::NoSheets, QStringLiteral("no sheets"));
    for (const QString& n : names)
        m_sheets << n + QLatin1Char('$');
    m_path = path;
    return true;
}

bool WorkbookReader::readSheet(const QString& sheetName, SheetTable* out)
{
    *out = SheetTable();
    m_problem = Problem::None;
    if (m_path.isEmpty())
        return fail(QStringLiteral("no workbook open"));
    const QString bare = bareSheetName(sheetName);
    QStringList names;
    SheetTable table;
    // The file is read again: it may have changed since it was opened, so the
    // sheet is looked up by name in what is read now.
    int index = -1;
    // With duplicate names, the last match wins.
    for (int i = 0; i < m_sheets.size(); ++i)
        if (bareSheetName(m_sheets.at(i)) == bare)
            index = i;
    if (index < 0)
        return fail(QStringLiteral("no such sheet"));
    bool ok = false;
    // Sniffed again, because the file at m_path may have been replaced since open().
    switch (sniff(m_path)) {
    case Format::Xls: ok = readXls(m_path, index, &names, &table); break;
    case Format::Xlsx: ok = readXlsx(m_path, index, &names, &table); break;
    case Format::Unknown: return false;
    }
    if (!ok)
        return false;
    // The list read now must hold the same name at the same position; a sheet inserted or renamed
    // in between is refused as a changed workbook.
    if (index >= names.size() || names.at(index) != bare)
        return fail(QStringLiteral("the workbook changed"));
    // A table with no columns comes from an empty used range, since build returns Built with
    // nothing in it.
    if (table.columns.isEmpty())
        return failAs(Problem::EmptySheet, QStringLiteral("the sheet holds nothing"));
    *out = table;
    return true;
}

bool WorkbookReader::readXlsx(const QString& path, int sheet, QStringList* names, SheetTable* out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("file unreadable"));
    // One byte over the limit is read, so a file that has grown past the limit since sniff is
    // caught. It is reported with its current size as an "at least" figure.
    const QByteArray bytes = f.read(m_limits.maxFileBytes + 1);
    if (bytes.size() > m_limits.maxFileBytes)
        return failTooLarge({WorkbookLimit::FileBytes, f.size(), true}, QStringLiteral("file too large"));
    XlsxWorkbook book(m_limits);
    LimitExceeded entries;
    if (!book.open(OpenZipParts(bytes, m_limits, &entries)))
        return failTooLarge(entries.limit != WorkbookLimit::None ? entries : book.exceeded(), book.error());
    *names = book.sheetNames();
    // Called with -1 from open(), only the names are read.
    if (sheet >= 0 && !book.readSheet(sheet, out))
        return failTooLarge(book.exceeded(), book.error());
    return true;
}

bool WorkbookReader::readXls(const QString& path, int sheet, QStringList* names, SheetTable* out)
{
    // Every byte through the workbook-stream reader: the globals for the
    // sheet list and the password mark, then the sheet, each cell into the
    // table as it is read.
    XlsFileBytes file(path, m_limits.maxFileBytes);
    // The empty result means no workbook stream could be followed in the bytes.
    const QByteArray stream = XlsWorkbookStreamIn(file.bytes(), m_limits.maxFileBytes);
    if (stream.isEmpty())
        return fail(QStringLiteral("no workbook stream that can be followed"));
    const XlsBookInfo info = ReadXlsBookInfo(stream);
    switch (info.state) {
    case XlsBookInfo::State::Plain: break;
    case XlsBookInfo::State::Encrypted: return failAs(Problem::Protected, info.why);
    case XlsBookInfo::State::OldFormat: return failAs(Problem::OldFormat, info.why);
    case XlsBookInfo::State::Damaged: return fail(info.why);
    }
    *names = info.sheetNames;
    if (sheet < 0)
        return true;
    SheetTableBuilder builder(m_limits);
    QList<CellRange> merges;
    QString why;
    LimitExceeded over;
    // The sheet reader reports each position it has passed, and the callback gives back the file
    // pages before it.
    if (!ReadXlsSheet(stream, sheet, m_limits, &builder, &merges, &why, &over, [&](qint64 at) { file.pass(stream, at); }))
        return failTooLarge(over, why);
    // The builder holds the cells read; build hands them to the table and checks the used range
    // and merged ranges against the limits.
    return buildTable(builder, merges, out);
}

bool WorkbookReader::buildTable(SheetTableBuilder& builder, const QList<CellRange>& merges, SheetTable* out)
{
    LimitExceeded over;
    // GivenTwice leaves `over` at None, so failTooLarge reports it as damage and not as a file too
    // large.
    if (builder.build(merges, out, &over) == SheetTableBuilder::Outcome::Built)
        return true;
    return failTooLarge(over, QStringLiteral("used range too large"));
}
