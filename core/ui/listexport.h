#pragma once
// Export of a report-style list to a workbook in the program folder
// (导出数据.xlsx, 导出数据1.xlsx, ...), opened through the open-file seam. When
// the workbook cannot be written, the failure goes to the error log (code
// 90000) and the list is written as CSV instead (导出数据.csv, GBK, CR LF).
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class ReportList;

// The list as the export sees it: the visible columns, every top-level row, and
// which rows are exported (the ticked ones when the list has check boxes and
// any row is ticked, otherwise all).
struct ExportList {
    QStringList captions;
    QList<int> widths;               // pixels
    QList<QStringList> rows;         // one value per column (missing values are empty)
    QList<bool> exported;            // per row
    int exportedCount() const;
};

ExportList ExportListFromReport(const ReportList* list);

// "A".."Z", "AA".."ZZ" for 1..702; empty outside.
QString ExcelColName(int n);
// Does the caption name a column that is kept as text (编号, 电话, ...)?
bool IsTextColumn(const QString& caption);
// <folder>/导出数据.<ext>, or 导出数据<k>.<ext> for the first k = 1, 2, ... not taken.
QString NextExportFile(const QString& folder, const QString& ext);

using ExportProgress = std::function<void()>;   // one row taken
// The workbook: sheets "数据表1", ... of at most rowsPerSheet rows including the
// header; a first column "ID" is headed "[ID]"; text columns formatted "@";
// widths pixels/10+4; header grey and centred; thin borders around header and rows.
// lastSheet is called when the last sheet is begun.
bool WriteExportWorkbook(const ExportList& list, const QString& path, int rowsPerSheet, QString* error,
                         const ExportProgress& progress = {}, const std::function<void()>& lastSheet = {});
// The CSV: header unquoted, values quoted with inner quotes doubled, "," after
// every value, CR and LF inside values become blanks, GBK, lines end in CR LF.
bool WriteExportCsv(const ExportList& list, const QString& path, QString* error, const ExportProgress& progress = {});

// The list commands. An empty list exports nothing. rowsPerSheet is the
// workbook's row limit (tests make it small).
void ListViewToExcel(ReportList* list, int rowsPerSheet = 1048576);
void ExportToExcel(ReportList* list);
// The workbook (or the CSV in its place) of rows already taken from a list; failures are shown over parent.
void ExportRowsToExcel(const ExportList& data, QWidget* parent, int rowsPerSheet = 1048576);
