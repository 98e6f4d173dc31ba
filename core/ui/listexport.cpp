#include "core/startup.h"
#include "core/tempfiles.h"
#include "core/ui/listexport.h"

#include "core/errorlog.h"
#include "core/globals.h"
#include "core/services.h"
#include "core/ui/popups.h"
#include "core/ui/reportlist.h"
#include "core/ui/writtenfile.h"
#include "workbook/xlsxwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QDate>
#include <QTime>
#include <QStringEncoder>
#include <charconv>
#include <cstdio>
#include <cmath>

ExportRows::ExportRows(const ReportList& list) : m_model(list.rows())
{
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (list.isColumnHidden(c))
            continue;
        m_columns.append(c);
        m_captions.append(m_model->headerData(c, Qt::Horizontal).toString());
        m_widths.append(list.columnWidth(c));
    }
    m_onlyChecked = list.hasCheckBoxes() && m_model->checkedCount() > 0;
}

int ExportRows::rowCount() const { return m_model->rowCount(); }

bool ExportRows::isExported(int row) const { return !m_onlyChecked || m_model->isChecked(row); }

bool ExportRows::isTotals(int row) const { return m_model->isTotals(row); }

QStringView ExportRows::cell(int row, int c) const { return m_model->textView(row, m_columns.at(c)); }

bool IsTextColumn(const QString& caption)
{
    // Codes, numbers that are names (student numbers, accounts, postcodes) and
    // phone numbers keep their leading zeros and every digit as text.
    static const char* const words[] = {"编号", "房号", "名称", "条码", "规格", "单号", "身份证号", "证件号码", "号码",
                                        "工号", "型号", "描述", "属性", "电话", "学号", "助记码", "代码", "编码",
                                        "账号", "帐号", "卡号", "手机", "邮编", "QQ"};
    for (const char* w : words)
        if (caption.contains(QString::fromUtf8(w)))
            return true;
    return false;
}

QString NextExportFile(const QString& folder, const QString& ext)
{
    const QString base = folder + QStringLiteral("/导出数据");
    QString path = base + QLatin1Char('.') + ext;
    // A name a link holds is taken too, one that leads nowhere included: the
    // export never writes through a link planted in the program folder.
    for (int k = 1; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++k)
        path = base + QString::number(k) + QLatin1Char('.') + ext;
    return path;
}

namespace {
bool hasLineBreak(QStringView v)
{
    for (QChar c : v)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return true;
    return false;
}

// CR and LF become blanks.
QString oneLine(QStringView v)
{
    QString s = v.toString();
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

QString headerCaption(const ExportRows& list, int c)
{
    if (c == 0 && list.captions().at(0) == QLatin1String("ID"))
        return QStringLiteral("[ID]");
    return list.captions().at(c);
}

// A value a spreadsheet would read as a number without changing it: plain
// decimal notation (-?(0|[1-9][0-9]*)(.[0-9]+)?), at most 15 significant
// digits, no leading zeros.
bool plainNumber(QStringView v, double* out)
{
    qsizetype i = 0;
    const qsizetype n = v.size();
    if (i < n && v[i] == QLatin1Char('-'))
        ++i;
    auto digit = [&](qsizetype k) { return k < n && v[k] >= QLatin1Char('0') && v[k] <= QLatin1Char('9'); };
    if (!digit(i))
        return false;
    int digits = 0;
    bool leading = true;
    auto count = [&](QChar c) {
        if (leading && c == QLatin1Char('0'))
            return;
        leading = false;
        ++digits;
    };
    if (v[i] == QLatin1Char('0') && digit(i + 1))
        return false;   // a leading zero
    for (; digit(i); ++i)
        count(v[i]);
    if (i < n && v[i] == QLatin1Char('.')) {
        ++i;
        if (!digit(i))
            return false;
        for (; digit(i); ++i)
            count(v[i]);
    }
    if (i != n || digits > 15)
        return false;
    // Plain ASCII from here on; leading zeros after the point may make it long.
    char buffer[128];
    if (n >= qsizetype(sizeof buffer)) {
        bool ok = false;
        *out = QLocale::c().toDouble(v, &ok);
        return ok && std::isfinite(*out);
    }
    for (qsizetype k = 0; k < n; ++k)
        buffer[k] = char(v[k].unicode());
    const auto [end, ec] = std::from_chars(buffer, buffer + n, *out);
    return ec == std::errc() && end == buffer + n && std::isfinite(*out);
}

// A date as the program writes it ("yyyy-MM-dd", or "yyyy-MM-dd HH:mm:ss"
// with its time of day; time invalid without one); dates before 1900 have no
// date serial and are none here.
bool programDate(QStringView v, QDate* date, QTime* time)
{
    if (v.size() != 10 && v.size() != 19)
        return false;
    int n[6] = {};
    static constexpr int from[6] = {0, 5, 8, 11, 14, 17}, width[6] = {4, 2, 2, 2, 2, 2};
    static constexpr char after[6] = {'-', '-', ' ', ':', ':', '\0'};
    const int fields = v.size() == 10 ? 3 : 6;
    for (int f = 0; f < fields; ++f) {
        for (int i = from[f]; i < from[f] + width[f]; ++i) {
            const char16_t c = v[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            n[f] = n[f] * 10 + (c - u'0');
        }
        const qsizetype sep = from[f] + width[f];
        if (f + 1 < fields && v[sep] != QLatin1Char(after[f]))
            return false;
    }
    *date = QDate(n[0], n[1], n[2]);
    *time = fields == 6 ? QTime(n[3], n[4], n[5]) : QTime();
    return date->isValid() && n[0] >= 1900 && (fields == 3 || time->isValid());
}

// Which columns are date columns, decided by the column's records: not text
// columns, every exported record's cell a date in the program's format or
// empty, and at least one a date. A totals row ("-" under a date) is no
// record: its cells are written as text.
QList<bool> dateColumns(const ExportRows& list, const QList<XlsxCellFormat>& cellFormats)
{
    QList<bool> out(list.columnCount(), false);
    for (int c = 0; c < list.columnCount(); ++c) {
        if (cellFormats.at(c).text)
            continue;
        bool dates = true, any = false;
        for (int r = 0; r < list.rowCount() && dates; ++r) {
            if (!list.isExported(r) || list.isTotals(r))
                continue;
            const QStringView v = list.cell(r, c);
            QDate date;
            QTime time;
            if (v.isEmpty())
                continue;
            dates = programDate(v, &date, &time);
            any = true;
        }
        out[c] = dates && any;
    }
    return out;
}

// Has write fill a file in a private folder beside path (core/tempfiles.h)
// and renames it over path when whole, so that a link planted under the name
// while the export runs is replaced, never written through.
bool writeInPlace(const QString& path, QString* error, const std::function<bool(const QString& file)>& write)
{
    const QString temp = MakeTemporaryPlace(path, QStringLiteral("export"));
    if (temp.isEmpty()) {
        if (error)
            *error = TemporaryPlaceFailure(path, QStringLiteral("export"));
        return false;
    }
    bool ok = write(temp);
    if (ok && std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        ok = false;
        if (error)
            *error = QStringLiteral("无法写入文件：%1").arg(QDir::toNativeSeparators(path));
    }
    RemoveTemporaryPlace(temp);
    return ok;
}

// How the export writes each column's cells: bordered, text columns as text
// ("@"), date columns as dates shown in the program's format.
struct ExportFormats {
    QList<XlsxCellFormat> columns;
    QList<bool> dates;
    XlsxCellFormat dateCell, dateTimeCell;
};

ExportFormats exportFormats(const ExportRows& list)
{
    ExportFormats f;
    for (int c = 0; c < list.columnCount(); ++c) {
        XlsxCellFormat cell;
        cell.border = true;
        cell.text = IsTextColumn(list.captions().at(c));
        f.columns.append(cell);
    }
    f.dates = dateColumns(list, f.columns);
    f.dateCell.border = f.dateTimeCell.border = true;
    f.dateCell.date = true;
    f.dateTimeCell.dateTime = true;
    return f;
}

// Adds the s-th sheet with the column widths and the header row; its index, -1 when it cannot be added.
int addExportSheet(XlsxWriter& book, int s, const ExportRows& list, const ExportFormats& formats)
{
    const int sheet = book.addSheet(QStringLiteral("数据表") + QString::number(s + 1));
    if (sheet < 0)
        return -1;
    for (int c = 0; c < list.columnCount(); ++c) {
        XlsxCellFormat colFmt;
        colFmt.text = formats.columns.at(c).text;
        book.setColumn(sheet, c, list.widths().value(c) / 10 + 4, colFmt);
    }
    XlsxCellFormat head;
    head.centre = true;
    head.border = true;
    head.fill = 0x808080;
    for (int c = 0; c < list.columnCount(); ++c) {
        head.text = formats.columns.at(c).text;
        book.writeString(sheet, 0, c, headerCaption(list, c), head);
    }
    return sheet;
}

// The list's row r as the sheet's row `row`: a cell with line breaks as one
// line of text, a plain number as a number outside the text columns, a date
// of a date column as a date, the rest as text.
void writeExportRow(XlsxWriter& book, int sheet, int row, const ExportRows& list, int r, const ExportFormats& formats)
{
    for (int c = 0; c < list.columnCount(); ++c) {
        const XlsxCellFormat& cell = formats.columns.at(c);
        const QStringView v = list.cell(r, c);
        double d;
        QDate date;
        QTime time;
        if (hasLineBreak(v))
            book.writeString(sheet, row, c, oneLine(v), cell);
        else if (!cell.text && plainNumber(v, &d))
            book.writeNumber(sheet, row, c, d, cell);
        else if (formats.dates.at(c) && programDate(v, &date, &time))
            book.writeDateTime(sheet, row, c, date, time, time.isValid() ? formats.dateTimeCell : formats.dateCell);
        else
            book.writeString(sheet, row, c, v, cell);
    }
}

bool writeWorkbookAt(const ExportRows& list, const QString& path, int rowsPerSheet, QString* error,
                     const ExportProgress& progress, const std::function<void()>& lastSheet)
{
    auto fail = [&](const QString& msg) {
        if (error)
            *error = msg;
        return false;
    };
    const int nRows = list.rowCount();
    if (rowsPerSheet < 2)
        return fail(QStringLiteral("每个工作表的行数无效"));
    if (list.columnCount() > 702)
        return fail(QStringLiteral("列数超过702列"));
    const int perSheet = rowsPerSheet - 1;
    const int sheets = qMax(1, (nRows + perSheet - 1) / perSheet);

    XlsxWriter book(path);
    if (!book.isOpen())
        return fail(book.error());
    const ExportFormats formats = exportFormats(list);
    int next = 0;
    for (int s = 0; s < sheets; ++s) {
        const int sheet = addExportSheet(book, s, list, formats);
        if (sheet < 0)
            return fail(book.error());
        if (s == sheets - 1 && lastSheet)
            lastSheet();
        int row = 1;
        for (const int end = qMin(nRows, next + perSheet); next < end; ++next) {
            // A stop request: no file is left (the writer removes a workbook never closed).
            if (TerminationRequested())
                return fail(QStringLiteral("程序正在退出，导出已停止。"));
            if (list.isExported(next))
                writeExportRow(book, sheet, row++, list, next, formats);
            if (progress)
                progress();
        }
    }
    if (!book.close())
        return fail(book.error());
    return true;
}

bool writeCsvAt(const ExportRows& list, const QString& path, QString* error, const ExportProgress& progress)
{
    QFile f(path);
    auto fail = [&] {
        if (error)
            *error = f.errorString();
        f.close();
        return false;
    };
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail();
    // Written a piece at a time: the file of a large list is never whole in memory.
    // UTF-8 holds every character; its byte-order mark makes spreadsheet
    // programs read it as UTF-8 with their defaults.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::WriteBom);
    QString text;
    auto flush = [&] {
        const QByteArray bytes = encoder.encode(text);
        text.clear();
        return f.write(bytes) == bytes.size();
    };
    for (int c = 0; c < list.columnCount(); ++c)
        text += headerCaption(list, c) + QLatin1Char(',');
    text += QStringLiteral("\r\n");
    for (int i = 0; i < list.rowCount(); ++i) {
        if (TerminationRequested()) {
            // A stop request: the half-written file goes.
            f.close();
            f.remove();
            if (error)
                *error = QStringLiteral("程序正在退出，导出已停止。");
            return false;
        }
        if (list.isExported(i)) {
            for (int c = 0; c < list.columnCount(); ++c) {
                const QStringView v = list.cell(i, c);
                text += QLatin1Char('"');
                for (QChar ch : v) {
                    if (ch == QLatin1Char('"'))
                        text += QStringLiteral("\"\"");
                    else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
                        text += QLatin1Char(' ');
                    else
                        text += ch;
                }
                text += QStringLiteral("\",");
            }
            text += QStringLiteral("\r\n");
            if (text.size() >= 1 << 16 && !flush())
                return fail();
        }
        if (progress)
            progress();
    }
    if (!flush())
        return fail();
    f.close();
    return true;
}
}  // namespace

bool WriteExportWorkbook(const ExportRows& list, const QString& path, int rowsPerSheet, QString* error,
                         const ExportProgress& progress, const std::function<void()>& lastSheet)
{
    return writeInPlace(path, error, [&](const QString& file) {
        return writeWorkbookAt(list, file, rowsPerSheet, error, progress, lastSheet);
    });
}

bool WriteExportCsv(const ExportRows& list, const QString& path, QString* error, const ExportProgress& progress)
{
    return writeInPlace(path, error, [&](const QString& file) { return writeCsvAt(list, file, error, progress); });
}

void ExportToExcel(ReportList* list, int rowsPerSheet)
{
    if (!list || list->rowCount() == 0)
        return;
    // The popup first: everything after it reads the rows.
    ProgressPopup* popup = AppProgressPopup;
    ExportProgress progress;
    if (popup) {
        popup->showNow();
        popup->start(list->rowCount());
        progress = [popup] { popup->step(); };
    }
    const ExportRows data(*list);
    const QString xlsx = NextExportFile(AppPath, QStringLiteral("xlsx"));
    QString error;
    bool done = false;
    try {
        done = WriteExportWorkbook(data, xlsx, rowsPerSheet, &error, progress, [popup] {
            if (popup) {
                popup->setText(QStringLiteral("正在处理Excel，请稍候......"));
                popup->repaint();
            }
        });
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    QString opened;
    if (done) {
        opened = xlsx;
    } else if (TerminationRequested()) {
        // Stopped: the program ends now, nothing is written in its place.
    } else {
        // The workbook failed once its writing had begun: the list goes to CSV
        // in its place, without an error-log entry.
        if (popup)
            popup->start(data.rowCount());
        const QString csv = NextExportFile(AppPath, QStringLiteral("csv"));
        QString csvError;
        if (WriteExportCsv(data, csv, &csvError, progress))
            opened = csv;
        else
            error = csvError;
    }
    if (popup) {
        popup->setText(ProgressPopup::defaultText());
        popup->finish();
    }
    if (TerminationRequested())
        return;
    if (!opened.isEmpty())
        OpenWrittenFile(list, opened);   // without a program for it the operator still learns where it is
    else
        MsgWarn(list, QStringLiteral("导出失败！\r\n") + error);
}
