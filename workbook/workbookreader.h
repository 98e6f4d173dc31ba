#pragma once
// Opening an Excel workbook for import. The format is told by the file's
// content, not its name: an OLE2 compound file is read as .xls (its sheet
// list, password mark and sheets from its workbook stream:
// workbook/xlsbiff.h), a ZIP package as .xlsx (workbook/xlsxreader.h). A
// missing, encrypted, damaged or foreign file, one beyond WorkbookLimits, a
// workbook without sheets or a sheet without data fails as a whole with its
// reason (problemText()); no partial sheet list or table is handed out.
#include "workbook/sheettable.h"

#include <QString>
#include <QStringList>

class WorkbookReader {
public:
    explicit WorkbookReader(const WorkbookLimits& limits = {}) : m_limits(limits) {}

    // Why a workbook could not be read, as the operator is told it.
    enum class Problem {
        None,
        Damaged,     // damaged, foreign or changed: FileErrorText()
        TooLarge,    // beyond WorkbookLimits: TooLargeText()
        Protected,   // encrypted with a password: ProtectedText()
        OldFormat,   // an .xls of Excel 95 or older: OldFormatText()
        NoSheets,    // a workbook without sheets: NoSheetsText()
        EmptySheet,  // the sheet holds no data: EmptySheetText()
    };

    // "您要导入的文件错误，请重新选择！"
    static QString FileErrorText();
    // That the file is too large: the one limit it exceeds, with the file's figure.
    static QString TooLargeText(const LimitExceeded& over, const WorkbookLimits& limits);
    static QString ProtectedText();
    static QString OldFormatText();
    static QString NoSheetsText();
    static QString EmptySheetText();
    Problem problem() const { return m_problem; }
    // The message of problem() for the operator.
    QString problemText() const;

    // Reads the sheet names of the file; false (and no names) on any failure.
    bool open(const QString& path);
    // Sheet names in workbook order, each with a trailing "$".
    QStringList sheetNames() const { return m_sheets; }
    // The table of one sheet, named as sheetNames() shows it (the "$" may be
    // left off); the file is read again. False on any failure.
    bool readSheet(const QString& sheetName, SheetTable* out);
    // What went wrong, for the log and the tests (not for the operator).
    QString detail() const { return m_detail; }
    // The limit a TooLarge workbook exceeds.
    LimitExceeded exceeded() const { return m_exceeded; }

private:
    enum class Format { Unknown, Xls, Xlsx };
    bool fail(const QString& why);
    bool failTooLarge(const LimitExceeded& over, const QString& why);
    Format sniff(const QString& path);
    bool failAs(Problem problem, const QString& why);
    // The sheet names and, for sheet >= 0, that sheet of an .xls workbook.
    bool readXls(const QString& path, int sheet, QStringList* names, SheetTable* out);
    bool buildTable(SheetTableBuilder& builder, const QList<CellRange>& merges, SheetTable* out);
    bool readXlsx(const QString& path, int sheet, QStringList* names, SheetTable* out);

    WorkbookLimits m_limits;
    QString m_path;
    QStringList m_sheets;
    QString m_detail;
    Problem m_problem = Problem::None;
    LimitExceeded m_exceeded;
};
