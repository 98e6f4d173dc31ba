#pragma once
// Reading .xlsx workbooks (a ZIP of XML parts) from bytes in memory. The
// bytes are untrusted: every size the file claims is checked against
// WorkbookLimits before it is believed, unpacking stops at the part limit,
// and any fault gives a failure, never a partial table.
//
// Parts come from an XlsxParts source: the ZIP reader over minizip for real
// files, or a plain name -> bytes map (tests and the fuzzer reach the XML
// readers without the packing).
#include "workbook/sheettable.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

// A number format that pads whole numbers with zeros: two or more "0" with an
// optional literal text in quotes before and after them ("000000",
// "\"XM\"0000", "0000\"号\""), in one section.
struct ZeroPadding {
    QString prefix;
    int digits = 0;   // 0: the format is no such pattern
    QString suffix;
    bool isPattern() const { return digits > 0; }
};

class XlsxParts {
public:
    virtual ~XlsxParts() = default;
    // The whole part (path inside the package, no leading "/", compared without
    // regard to letter case); false when it is missing, damaged or larger than maxBytes.
    virtual bool read(const QString& path, qint64 maxBytes, QByteArray* out) = 0;
    virtual bool exists(const QString& path) = 0;
};

// A package over ZIP bytes (kept by reference: they must outlive the object).
std::unique_ptr<XlsxParts> OpenZipParts(const QByteArray& zip, const WorkbookLimits& limits);
// A package over ready parts.
std::unique_ptr<XlsxParts> MapParts(const QHash<QString, QByteArray>& parts);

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

private:
    bool fail(const QString& why);
    bool readStyles(const QString& path);
    bool readSharedStrings(const QString& path);

    WorkbookLimits m_limits;
    std::unique_ptr<XlsxParts> m_parts;
    QStringList m_sheetNames;
    QStringList m_sheetPaths;
    QString m_sharedStringsPath;
    bool m_stringsRead = false;
    QStringList m_strings;
    QList<quint8> m_xfKinds;    // per cell format: 0 plain, 1 date or time, 2 padded with zeros
    QHash<int, ZeroPadding> m_xfPaddings;   // the zero-padded formats by cell format
    bool m_date1904 = false;
    QString m_error;
};

// A date serial number as text: "yyyy-mm-dd", with " hh:mm:ss" when it has a
// time of day, "hh:mm:ss" alone below one day; empty when out of range.
QString SerialDateText(double serial, bool date1904);
// Does a number format code show a date or a time (d, m, y, h or s outside
// quotes, escapes and brackets)?
bool IsDateFormatCode(const QString& code);
bool IsBuiltInDateFormat(int numFmtId);

ZeroPadding ZeroPaddingOf(const QString& formatCode);
// The text a spreadsheet shows of a number in that format ("000123" for 123
// in "000000"; the number rounded to a whole one, never cut); empty when the
// number is too large to be shown digit by digit.
QString ZeroPaddedText(double value, const ZeroPadding& format);
