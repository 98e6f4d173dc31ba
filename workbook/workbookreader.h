#pragma once
// Opening an Excel workbook for import. The format is told by the file's
// content, not its name: an OLE2 compound file is read as .xls (libfreexl
// for its globals, the sheet from its workbook stream: workbook/xlsbiff.h), a
// ZIP package as .xlsx (workbook/xlsxreader.h). A missing,
// encrypted, damaged or foreign file, or one beyond WorkbookLimits, fails as
// a whole with FileErrorText(); no partial sheet list or table is handed out.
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
    };

    // "您要导入的文件错误，请重新选择！"
    static QString FileErrorText();
    // That the file is too large: the one limit it exceeds, with the file's figure.
    static QString TooLargeText(const LimitExceeded& over, const WorkbookLimits& limits);
    static QString ProtectedText();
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
    // The sheet names and, for sheet >= 0, that sheet of an .xls workbook.
    bool readXls(const QString& path, int sheet, QStringList* names, SheetTable* out);
    bool readXlsSheetNames(const void* xls, QStringList* names);
    // The size the sheet states (freexl's), refused beyond the limits.
    bool statedXlsSize(const void* xls, int sheet, unsigned int* rows, unsigned short* cols);
    // The sheet as freexl reads it, its numbers and formula results from the workbook stream.
    bool readXlsThroughFreexl(const QString& path, int sheet, SheetTable* out);
    bool buildTable(SheetTableBuilder& builder, const QList<CellRange>& merges, SheetTable* out);
    bool readXlsx(const QString& path, int sheet, QStringList* names, SheetTable* out);

    WorkbookLimits m_limits;
    QString m_path;
    QStringList m_sheets;
    QString m_detail;
    Problem m_problem = Problem::None;
    LimitExceeded m_exceeded;
};
