#pragma once
// Export of a report-style list to a workbook in the program folder
// (导出数据.xlsx, 导出数据1.xlsx, ...), opened through the open-file seam. When
// the workbook cannot be written, the list is written as CSV instead
// (导出数据.csv, UTF-8 with a byte-order mark, CR LF), without an error-log entry.
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

class ListModel;
class ReportList;

// The list as the export reads it, where its rows are (nothing is copied, so
// a list of a million rows costs no second copy): the visible columns, every
// top-level row, and which rows are exported (the ticked ones when the list
// has check boxes and any row is ticked, otherwise all).
class ExportRows {
public:
    explicit ExportRows(const ReportList& list);
    const QStringList& captions() const { return m_captions; }
    const QList<int>& widths() const { return m_widths; }   // pixels
    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const;
    bool isExported(int row) const;
    bool isTotals(int row) const;   // the list's totals row (money green)
    // Column c of the export (the c-th visible column of the list).
    QStringView cell(int row, int c) const;

private:
    const ListModel* m_model;
    QList<int> m_columns;   // the list's columns, visible ones only
    QStringList m_captions;
    QList<int> m_widths;
    bool m_onlyChecked = false;
};

// Does the caption name a column that is kept as text (编号, 电话, ...)?
bool IsTextColumn(const QString& caption);
// <folder>/导出数据.<ext>, or 导出数据<k>.<ext> for the first k = 1, 2, ... not taken.
QString NextExportFile(const QString& folder, const QString& ext);

using ExportProgress = std::function<void()>;   // one row taken
// The workbook: sheets "数据表1", ... of at most rowsPerSheet rows including the
// header; a first column "ID" is headed "[ID]"; text columns formatted "@";
// a date column (every cell of its records a date in the program's format,
// "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss", or empty; a totals row's "-" has no
// say) as dates shown so; elsewhere plain numbers as numbers;
// widths pixels/10+4; header grey and centred; thin borders around header and rows.
// lastSheet is called when the last sheet is begun.
bool WriteExportWorkbook(const ExportRows& list, const QString& path, int rowsPerSheet, QString* error,
                         const ExportProgress& progress = {}, const std::function<void()>& lastSheet = {});
// The CSV: header unquoted, values quoted with inner quotes doubled, "," after
// every value, CR and LF inside values become blanks, UTF-8 with a byte-order
// mark, lines end in CR LF.
bool WriteExportCsv(const ExportRows& list, const QString& path, QString* error, const ExportProgress& progress = {});

// The export command of every list. An empty list exports nothing. The
// progress popup shows before anything is read; failures are shown over the
// list. rowsPerSheet is the workbook's row limit (tests make it small).
void ExportToExcel(ReportList* list, int rowsPerSheet = 1048576);
