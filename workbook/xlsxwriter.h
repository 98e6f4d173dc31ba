#pragma once
// A small writer of .xlsx workbooks over libxlsxwriter: sheets, column widths
// and formats, string and number cells, with a few cell formats. Rows of a
// sheet are written in order (the workbook keeps little in memory).
#include <QByteArray>
#include <QDate>
#include <QTime>
#include <QHash>
#include <QString>
#include <QStringEncoder>
#include <QStringView>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

struct XlsxCellFormat {
    bool text = false;        // number format "@"
    bool date = false;        // number format "yyyy-mm-dd"
    bool dateTime = false;    // number format "yyyy-mm-dd hh:mm:ss"
    bool bold = false;
    bool centre = false;      // horizontal alignment centred
    bool border = false;      // thin continuous lines on every side
    int fill = -1;            // background 0xRRGGBB, -1 none
};

class XlsxWriter {
public:
    explicit XlsxWriter(const QString& path);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    bool isOpen() const { return m_book != nullptr; }
    QString error() const { return m_error; }

    // Adds a sheet and returns its index (0-based), -1 on failure.
    int addSheet(const QString& name);
    bool setColumn(int sheet, int col, double width, const XlsxCellFormat& format);
    bool setColumn(int sheet, int col, double width);
    bool writeString(int sheet, int row, int col, QStringView value, const XlsxCellFormat& format = {});
    bool writeNumber(int sheet, int row, int col, double value, const XlsxCellFormat& format = {});
    // A date with a time of day (none: midnight) as a date serial; the format says how it shows.
    bool writeDateTime(int sheet, int row, int col, const QDate& date, const QTime& time, const XlsxCellFormat& format);
    bool writeBlank(int sheet, int row, int col, const XlsxCellFormat& format);
    // Writes the file; false with error() when it cannot be written.
    bool close();

private:
    lxw_format* format(const XlsxCellFormat& f);
    bool check(int rc, const char* what);

    lxw_workbook* m_book = nullptr;
    QList<lxw_worksheet*> m_sheets;
    QHash<quint64, lxw_format*> m_formats;   // by XlsxCellFormat's bits
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    QByteArray m_buffer;                      // a cell's text in UTF-8
    QString m_error;
    QString m_path;
};
