#pragma once
// Reading .xlsx workbooks (a ZIP of XML parts) from bytes in memory. The
// bytes are untrusted: every size the file claims is checked against
// WorkbookLimits before it is believed, unpacking stops at the part limit,
// and any fault gives a failure, never a partial table. A worksheet and the
// shared strings are read as they unpack, never held whole.
//
// Parts come from an XlsxParts source: the ZIP reader over minizip for real
// files, or a plain name -> bytes map (tests and the fuzzer reach the XML
// readers without the packing).
#include "workbook/numberformat.h"
#include "workbook/sheettable.h"

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <cstring>
#include <memory>
#include <utility>

class QXmlStreamReader;
class SheetTableBuilder;

// A part as it unpacks: a sequential device that stops with a fault when
// the part is damaged or grows past its limit.
class PartStream : public QIODevice {
public:
    enum class Fault : quint8 { None, TooLarge, Damaged };
    explicit PartStream(qint64 maxBytes) : m_maxBytes(maxBytes) {}
    bool isSequential() const override { return true; }
    Fault fault() const { return m_fault; }
    qint64 unpacked() const { return m_unpacked; }   // bytes handed out so far

protected:
    // The next bytes of the part (at most size); 0 at its end, -1 when it is damaged.
    virtual qint64 nextBytes(char* data, qint64 size) = 0;
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 m_maxBytes;
    qint64 m_unpacked = 0;
    Fault m_fault = Fault::None;
};

class XlsxParts {
public:
    virtual ~XlsxParts() = default;
    // The part (path inside the package, no leading "/", compared without
    // regard to letter case) opened for reading up to maxBytes; null when it
    // is missing or cannot be opened. One part at a time.
    virtual std::unique_ptr<PartStream> openStream(const QString& path, qint64 maxBytes) = 0;
    virtual bool exists(const QString& path) = 0;
    // The unpacked size the package claims for the part; -1 when it does not say.
    virtual qint64 claimedSize(const QString& path) { Q_UNUSED(path); return -1; }
    // The whole part; false when it is missing, damaged or larger than maxBytes
    // (then *tooLarge, when given, is set).
    bool read(const QString& path, qint64 maxBytes, QByteArray* out, bool* tooLarge = nullptr);
};

// A package over ZIP bytes (kept by reference: they must outlive the object);
// null when they are no ZIP package, or hold more entries than the limit
// allows (then *exceeded says so).
std::unique_ptr<XlsxParts> OpenZipParts(const QByteArray& zip, const WorkbookLimits& limits, LimitExceeded* exceeded = nullptr);
// A package over ready parts.
std::unique_ptr<XlsxParts> MapParts(const QHash<QString, QByteArray>& parts);

// A date serial number as text: "yyyy-mm-dd", with " hh:mm:ss" when it has a
// time of day, "hh:mm:ss" alone below one day; empty when out of range.
QString SerialDateText(double serial, bool date1904);
// A number cell in that format: the date text of a date serial in a date
// format, else what the format shows of the number.
SheetCell NumberCell(double value, const NumberFormat& format, bool date1904);

// Number cells of one sheet, each distinct number in each format made once:
// a sheet's numbers repeat (quantities, prices, amounts, dates), and the
// cells of one number and format share one text instead of holding a copy
// each. `formatKey` names the format within the sheet's workbook. At most a
// few thousand are kept at a time.
class NumberCells {
public:
    explicit NumberCells(bool date1904) : m_date1904(date1904) {}
    // The format is asked for only when the cell is not made yet.
    template <class FormatOf>
    SheetCell cell(double value, int formatKey, FormatOf formatOf)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        const Key key{formatKey, bits};
        const auto it = m_made.constFind(key);
        if (it != m_made.constEnd())
            return it.value();
        if (m_made.size() >= kKept)
            m_made.clear();
        return m_made.insert(key, NumberCell(value, formatOf(), m_date1904)).value();
    }

private:
    using Key = std::pair<int, quint64>;
    static constexpr qsizetype kKept = 8192;
    bool m_date1904;
    QHash<Key, SheetCell> m_made;
};

class XlsxWorkbook {
public:
    explicit XlsxWorkbook(const WorkbookLimits& limits = {}) : m_limits(limits) {}
    // Reads the workbook part, its relationships and styles; false when the
    // package is not a readable workbook.
    bool open(std::unique_ptr<XlsxParts> parts);
    QStringList sheetNames() const { return m_sheetNames; }   // workbook order, as the file names them
    bool date1904() const { return m_date1904; }
    // Reads one worksheet (index into sheetNames); false when it is damaged or too large.
    bool readSheet(int index, SheetTable* out);
    QString error() const { return m_error; }
    // The limit the last failure exceeded; none when the workbook is damaged.
    LimitExceeded exceeded() const { return m_exceeded; }

private:
    // Where the reader stands in a worksheet: the 0-based number of the
    // current row, and of the last cell read in it.
    struct SheetPlace {
        int row = -1;
        int col = -1;
    };
    bool fail(const QString& why);
    bool failTooLarge(const LimitExceeded& over, const QString& why);
    void forget();   // back to no workbook
    // The workbook part's path (the package relationships name it); empty
    // (and failed) when they cannot be read.
    QString findWorkbookPart();
    bool readWorkbookRelationships(const QString& workbookPath, QHash<QString, QString>* worksheetById, QString* stylesPath);
    // The sheets, the date system and whether formula results are stale.
    bool readWorkbookPart(const QByteArray& xml, const QHash<QString, QString>& worksheetById);
    // The worksheet's rows, cells and merged ranges, each cell into the builder as it is read.
    bool readSheetElements(QXmlStreamReader& r, SheetTableBuilder* builder, QList<CellRange>* merges, bool* sawSheet);
    bool startRow(QXmlStreamReader& r, SheetPlace* place);
    bool readPlacedCell(QXmlStreamReader& r, SheetPlace* place, SheetTableBuilder* builder);
    bool readMergeCell(QXmlStreamReader& r, QList<CellRange>* merges);
    // A part read whole (up to maxPartBytes).
    bool readPart(const QString& path, const QString& what, QByteArray* out);
    bool failPartTooLarge(const QString& path, const QString& what);
    // Opens a part to be read as it unpacks (up to maxSheetBytes).
    std::unique_ptr<PartStream> openSheetPart(const QString& path, const QString& what);
    // After reading a streamed part: fails when it stopped at a fault.
    bool streamFault(const PartStream& stream, const QString& path, const QString& what);
    bool readStyles(const QString& path);
    bool readSharedStrings(const QString& path);
    // What a cell's t attribute names its value as; anything else is a number.
    enum class CellType : quint8 { Number, SharedString, InlineString, FormulaString, Bool, Error, Date };
    static CellType cellType(QStringView t);
    // Reads the <c> element the reader stands on, whose attributes gave its
    // type and style (an empty cell when it holds nothing).
    bool readCell(QXmlStreamReader& r, CellType type, int style, SheetCell* out);
    SheetCell numberCell(double value, int style);
    bool readMergedRange(QStringView ref, CellRange* out) const;

    WorkbookLimits m_limits;
    std::unique_ptr<XlsxParts> m_parts;
    QStringList m_sheetNames;
    QStringList m_sheetPaths;
    QString m_sharedStringsPath;
    bool m_stringsRead = false;
    QStringList m_strings;
    QList<int> m_xfFormats;         // per cell format: its number format, an index into m_formats
    QList<NumberFormat> m_formats;  // the distinct number formats; the first is the general one
    std::unique_ptr<NumberCells> m_numbers;   // of the sheet being read
    QString m_value;                // the <v> text of the cell being read (its room kept from cell to cell)
    bool m_date1904 = false;
    bool m_resultsStale = false;    // marked to be recalculated when opened: stored formula results count as none
    QString m_error;
    LimitExceeded m_exceeded;
};
