/*
 * Writes an .xlsx file through libxlsxwriter in constant-memory mode, so the cells of a sheet must
 * be written row by row in order. Each write method checks the book and the sheet index, turns its
 * XlsxCellFormat into a shared lxw_format through format(), and hands the library's return code to
 * check(), which keeps only the first failure. close() writes the file and removes it when the
 * library failed or any cell was refused on the way. The destructor closes a workbook never closed
 * and removes its file.
 */
#include "workbook/xlsxwriter.h"

#include <QFile>
#include <xlsxwriter.h>

XlsxWriter::XlsxWriter(const QString& path) : m_path(path)
{
    // Zero-initialised first, so any option not set below keeps the library's default.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = nullptr;
    options.use_zip64 = LXW_FALSE;
    m_book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!m_book)
        m_error = QStringLiteral("无法创建工作簿：%1").arg(path);
}

XlsxWriter::~XlsxWriter()
{
    if (m_book) {
        // Closing is the only way to free it; a workbook never closed on purpose leaves no file.
        workbook_close(m_book);
        m_book = nullptr;
        QFile::remove(m_path);
    }
}

bool XlsxWriter::check(int rc, const char* what)
{
    if (rc == LXW_NO_ERROR)
        return true;
    // Only the first failure's text is kept; close() treats any text in m_error as a refused cell.
    if (m_error.isEmpty())
        m_error = QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(lxw_error(rc)));
    return false;
}

int XlsxWriter::addSheet(const QString& name)
{
    if (!m_book)
        return -1;
    // A null worksheet is reported here directly rather than through check(), and it overwrites
    // any earlier error.
    lxw_worksheet* ws = workbook_add_worksheet(m_book, name.toUtf8().constData());
    if (!ws) {
        m_error = QStringLiteral("无法添加工作表：%1").arg(name);
        return -1;
    }
    m_sheets.append(ws);
    // The returned index is the position in m_sheets that every write method checks against.
    return m_sheets.size() - 1;
}

lxw_format* XlsxWriter::format(const XlsxCellFormat& f)
{
    // An all-default format maps to null, the library's default format, so plain cells add no
    // format to the workbook.
    if (!f.text && !f.date && !f.dateTime && !f.bold && !f.centre && !f.border && f.fill < 0)
        return nullptr;
    // Fill is shifted up by one so that -1 (none) gives 0 and black (0) gives 1; for example, text
    // and bold with fill 0xFF0000 give 3 | 0xFF0001 << 6.
    const quint64 key = quint64(f.text) | quint64(f.bold) << 1 | quint64(f.centre) << 2 | quint64(f.border) << 3
                        | quint64(f.date) << 4 | quint64(f.dateTime) << 5 | quint64(qint64(f.fill) + 1) << 6;
    auto it = m_formats.constFind(key);
    if (it != m_formats.constEnd())
        return it.value();
    lxw_format* fmt = workbook_add_format(m_book);
    // Only one number format is set: text wins over dateTime, and dateTime wins over date.
    if (f.text)
        format_set_num_format(fmt, "@");
    else if (f.dateTime)
        format_set_num_format(fmt, "yyyy-mm-dd hh:mm:ss");
    else if (f.date)
        format_set_num_format(fmt, "yyyy-mm-dd");
    if (f.bold)
        format_set_bold(fmt);
    if (f.centre)
        format_set_align(fmt, LXW_ALIGN_CENTER);
    if (f.border)
        format_set_border(fmt, LXW_BORDER_THIN);
    if (f.fill >= 0) {
        format_set_pattern(fmt, LXW_PATTERN_SOLID);
        format_set_bg_color(fmt, lxw_color_t(f.fill));
    }
    m_formats.insert(key, fmt);
    return fmt;
}

bool XlsxWriter::setColumn(int sheet, int col, double width, const XlsxCellFormat& f)
{
    if (!m_book || sheet < 0 || sheet >= m_sheets.size())
        return false;
    return check(worksheet_set_column(m_sheets.at(sheet), lxw_col_t(col), lxw_col_t(col), width, format(f)), "set_column");
}

bool XlsxWriter::setColumn(int sheet, int col, double width) { return setColumn(sheet, col, width, XlsxCellFormat{}); }

bool XlsxWriter::writeString(int sheet, int row, int col, QStringView value, const XlsxCellFormat& f)
{
    if (!m_book || sheet < 0 || sheet >= m_sheets.size())
        return false;
    // An empty text becomes a blank, which writes nothing unless it has a format.
    if (value.isEmpty())
        return writeBlank(sheet, row, col, f);
    // One buffer for every cell: a large export converts millions of them.
    const qsizetype room = m_utf8.requiredSpace(value.size()) + 1;
    if (m_buffer.size() < room)
        m_buffer.resize(room);
    *m_utf8.appendToBuffer(m_buffer.data(), value) = '\0';
    return check(worksheet_write_string(m_sheets.at(sheet), lxw_row_t(row), lxw_col_t(col), m_buffer.constData(), format(f)),
                 "write_string");
}

bool XlsxWriter::writeNumber(int sheet, int row, int col, double value, const XlsxCellFormat& f)
{
    if (!m_book || sheet < 0 || sheet >= m_sheets.size())
        return false;
    return check(worksheet_write_number(m_sheets.at(sheet), lxw_row_t(row), lxw_col_t(col), value, format(f)),
                 "write_number");
}

bool XlsxWriter::writeDateTime(int sheet, int row, int col, const QDate& d, const QTime& time, const XlsxCellFormat& f)
{
    if (!m_book || sheet < 0 || sheet >= m_sheets.size())
        return false;
    // An invalid time stands for midnight, so the serial holds the date alone.
    const QTime t = time.isValid() ? time : QTime(0, 0);
    lxw_datetime when{d.year(), d.month(), d.day(), t.hour(), t.minute(), double(t.second())};
    return check(worksheet_write_datetime(m_sheets.at(sheet), lxw_row_t(row), lxw_col_t(col), &when, format(f)),
                 "write_datetime");
}

bool XlsxWriter::writeBlank(int sheet, int row, int col, const XlsxCellFormat& f)
{
    if (!m_book || sheet < 0 || sheet >= m_sheets.size())
        return false;
    lxw_format* fmt = format(f);
    if (!fmt)
        return true;   // a blank without a format is no cell at all
    return check(worksheet_write_blank(m_sheets.at(sheet), lxw_row_t(row), lxw_col_t(col), fmt), "write_blank");
}

bool XlsxWriter::close()
{
    if (!m_book)
        return false;
    const int rc = workbook_close(m_book);
    // Cleared before rc is checked, because the destructor must not close the workbook a second
    // time.
    m_book = nullptr;
    if (rc != LXW_NO_ERROR) {
        m_error = QStringLiteral("无法写入工作簿：%1 (%2)").arg(m_path, QString::fromUtf8(lxw_strerror(lxw_error(rc))));
        QFile::remove(m_path);
        return false;
    }
    if (!m_error.isEmpty()) {
        // A cell was refused on the way: the file lacks it, so it is no export.
        QFile::remove(m_path);
        return false;
    }
    return true;
}
