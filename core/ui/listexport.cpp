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
#include <QRegularExpression>
#include <QStringEncoder>
#include <cmath>

int ExportList::exportedCount() const
{
    int n = 0;
    for (bool b : exported)
        n += b ? 1 : 0;
    return n;
}

ExportList ExportListFromReport(const ReportList* list)
{
    ExportList r;
    if (!list)
        return r;
    const ListModel* m = list->rows();
    const int columns = m->columnCount();
    QList<int> cols;
    for (int c = 0; c < columns; ++c) {
        if (list->isColumnHidden(c))
            continue;
        cols.append(c);
        r.captions.append(m->headerData(c, Qt::Horizontal).toString());
        r.widths.append(list->columnWidth(c));
    }
    const int n = m->rowCount();
    const bool onlyChecked = list->hasCheckBoxes() && m->checkedCount() > 0;
    r.rows.reserve(n);
    r.exported.reserve(n);
    for (int i = 0; i < n; ++i) {
        QStringList values;
        values.reserve(cols.size());
        for (int c : cols)
            values.append(m->text(i, c));
        r.rows.append(values);
        r.exported.append(!onlyChecked || m->isChecked(i));
    }
    return r;
}

QString ExcelColName(int n)
{
    if (n < 1 || n > 702)
        return {};
    if (n <= 26)
        return QString(QChar('A' + n - 1));
    const int first = (n - 1) / 26;   // 1..26
    const int second = (n - 1) % 26;
    return QString(QChar('A' + first - 1)) + QChar('A' + second);
}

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
    for (int k = 1; QFileInfo::exists(path); ++k)
        path = base + QString::number(k) + QLatin1Char('.') + ext;
    return path;
}

namespace {
QString oneLine(QString v)
{
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

QString headerCaption(const ExportList& list, int c)
{
    if (c == 0 && list.captions.at(0) == QLatin1String("ID"))
        return QStringLiteral("[ID]");
    return list.captions.at(c);
}

// A value a spreadsheet would read as a number without changing it: plain
// decimal notation, at most 15 significant digits, no leading zeros.
bool plainNumber(const QString& v, double* out)
{
    static const QRegularExpression re(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?$"));
    if (!re.match(v).hasMatch())
        return false;
    int digits = 0;
    bool leading = true;
    for (QChar c : v) {
        if (!c.isDigit())
            continue;
        if (leading && c == QLatin1Char('0'))
            continue;
        leading = false;
        ++digits;
    }
    if (digits > 15)
        return false;
    bool ok = false;
    *out = QLocale::c().toDouble(v, &ok);
    return ok && std::isfinite(*out);
}
}

bool WriteExportWorkbook(const ExportList& list, const QString& path, int rowsPerSheet, QString* error,
                         const ExportProgress& progress, const std::function<void()>& lastSheet)
{
    auto fail = [&](const QString& msg) {
        if (error)
            *error = msg;
        return false;
    };
    const int nCols = list.captions.size();
    const int nRows = list.rows.size();
    if (rowsPerSheet < 2)
        return fail(QStringLiteral("每个工作表的行数无效"));
    if (nCols > 702)
        return fail(QStringLiteral("列数超过702列"));
    const int perSheet = rowsPerSheet - 1;
    const int sheets = qMax(1, (nRows + perSheet - 1) / perSheet);

    XlsxWriter book(path);
    if (!book.isOpen())
        return fail(book.error());
    QList<bool> textCol;
    for (int c = 0; c < nCols; ++c)
        textCol.append(IsTextColumn(list.captions.at(c)));

    int next = 0;
    for (int s = 0; s < sheets; ++s) {
        const int sheet = book.addSheet(QStringLiteral("数据表") + QString::number(s + 1));
        if (sheet < 0)
            return fail(book.error());
        for (int c = 0; c < nCols; ++c) {
            XlsxCellFormat colFmt;
            colFmt.text = textCol.at(c);
            book.setColumn(sheet, c, list.widths.value(c) / 10 + 4, colFmt);
        }
        XlsxCellFormat head;
        head.centre = true;
        head.border = true;
        head.fill = 0x808080;
        for (int c = 0; c < nCols; ++c) {
            head.text = textCol.at(c);
            book.writeString(sheet, 0, c, headerCaption(list, c), head);
        }
        if (s == sheets - 1 && lastSheet)
            lastSheet();
        int row = 1;
        const int end = qMin(nRows, next + perSheet);
        for (; next < end; ++next) {
            if (list.exported.value(next, true)) {
                const QStringList& values = list.rows.at(next);
                for (int c = 0; c < nCols; ++c) {
                    XlsxCellFormat cell;
                    cell.border = true;
                    cell.text = textCol.at(c);
                    const QString v = oneLine(values.value(c));
                    double d;
                    if (!cell.text && plainNumber(v, &d))
                        book.writeNumber(sheet, row, c, d, cell);
                    else
                        book.writeString(sheet, row, c, v, cell);
                }
                ++row;
            }
            if (progress)
                progress();
        }
    }
    if (!book.close())
        return fail(book.error());
    return true;
}

bool WriteExportCsv(const ExportList& list, const QString& path, QString* error, const ExportProgress& progress)
{
    QString text;
    for (int c = 0; c < list.captions.size(); ++c)
        text += headerCaption(list, c) + QLatin1Char(',');
    text += QStringLiteral("\r\n");
    for (int i = 0; i < list.rows.size(); ++i) {
        if (list.exported.value(i, true)) {
            QString line;
            const QStringList& values = list.rows.at(i);
            for (int c = 0; c < list.captions.size(); ++c) {
                QString v = values.value(c);
                v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                line += QLatin1Char('"') + v + QStringLiteral("\",");
            }
            text += oneLine(line) + QStringLiteral("\r\n");
        }
        if (progress)
            progress();
    }
    QStringEncoder gbk("GBK");
    const QByteArray bytes = gbk.isValid() ? QByteArray(gbk.encode(text)) : text.toLocal8Bit();
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        if (error)
            *error = f.errorString();
        f.close();
        return false;
    }
    f.close();
    return true;
}

void ListViewToExcel(ReportList* list, int rowsPerSheet)
{
    if (!list || list->rowCount() == 0)
        return;
    ExportRowsToExcel(ExportListFromReport(list), list, rowsPerSheet);
}

void ExportToExcel(ReportList* list) { ListViewToExcel(list); }

void ExportRowsToExcel(const ExportList& data, QWidget* parent, int rowsPerSheet)
{
    ProgressPopup* popup = AppProgressPopup;
    ExportProgress progress;
    if (popup) {
        popup->showNow();
        popup->start(data.rows.size());
        progress = [popup] { popup->step(); };
    }
    const QString xlsx = NextExportFile(AppPath, QStringLiteral("xlsx"));
    QString error;
    bool done = false;
    try {
        done = WriteExportWorkbook(data, xlsx, rowsPerSheet, &error, progress, [popup] {
            if (popup) {
                popup->textLabel->setText(QStringLiteral("正在处理Excel，请稍候......"));
                popup->repaint();
            }
        });
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    QString opened;
    if (done) {
        opened = xlsx;
    } else {
        WriteErrorLog(ErrorLogEntry(90000, error));
        if (popup)
            popup->start(data.rows.size());
        const QString csv = NextExportFile(AppPath, QStringLiteral("csv"));
        QString csvError;
        if (WriteExportCsv(data, csv, &csvError, progress))
            opened = csv;
        else
            error = csvError;
    }
    if (popup) {
        popup->textLabel->setText(ProgressPopup::defaultText());
        popup->finish();
    }
    if (!opened.isEmpty())
        OpenWrittenFile(parent, opened);   // without a program for it the operator still learns where it is
    else
        MsgWarn(parent, QStringLiteral("导出失败！\r\n") + error);
}

