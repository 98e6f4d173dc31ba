#pragma once
// Reading .xls workbooks from the workbook stream itself (the compound file's
// "Workbook" stream, BIFF8 records), as untrusted input: every offset and
// length is checked, chains are followed at most as far as the file has
// sectors, and anything amiss refuses the workbook with its reason. The
// globals give the sheet list (BOUNDSHEET) and whether the workbook is
// encrypted (FILEPASS); a sheet gives its cells straight into a
// SheetTableBuilder (memory by the cells read, never by the size the sheet
// states), with every number typed by its format, texts, formula results,
// booleans, error values and merged ranges.
#include "workbook/sheettable.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The workbook stream ("Workbook", or "Book" in older files) of a compound
// file; empty when it is missing, cannot be followed whole or is larger than maxBytes.
QByteArray ReadXlsWorkbookStream(const QByteArray& file, qint64 maxBytes);

// The same, within the file's own bytes (no copy) when its sectors follow
// one another, as a file written in one go has them: valid as long as `file`.
QByteArray XlsWorkbookStreamIn(const QByteArray& file, qint64 maxBytes);

// Is the compound file an encrypted package (a workbook saved with a password
// to open it: streams "EncryptionInfo" and "EncryptedPackage")?
bool IsEncryptedPackage(const QByteArray& file);

// What the globals of a workbook stream say of the workbook as a whole.
struct XlsBookInfo {
    enum class State {
        Plain,       // a BIFF8 workbook that can be read
        Encrypted,   // FILEPASS: its records are encrypted with a password
        OldFormat,   // not BIFF8 (Excel 95 and older)
        Damaged,     // cut short or not a workbook stream
    };
    State state = State::Damaged;
    QStringList sheetNames;   // BOUNDSHEET order
    QString why;              // for the log: what is amiss
};
XlsBookInfo ReadXlsBookInfo(const QByteArray& workbookStream);

// The sheet with that index (BOUNDSHEET order) of a BIFF8 workbook stream:
// each cell into `builder` as it is read, the merged ranges into `merges`.
// A formula counts as one without a result when a spreadsheet program did not
// compute its stored result: marked to be calculated when the file is opened
// (as scripts write them, with 0 as their result), an empty result in a
// workbook no spreadsheet program calculated (it names its engine in the
// file), or a result of a kind its tokens cannot give (a number for
// ="A"&"4"). False, with the reason in `why`, when the sheet cannot be read
// whole: a record, text or shared-string table cut short or claiming more
// than it holds, a text that is no valid UTF-16, a cell record too short, a
// sheet without its end; what the builder holds is then of no use. `passed`,
// when given, is told now and then the offset before which the stream is not
// read again.
// A shared-string table of more strings or characters than the limits also
// gives false, with the limit in `exceeded`.
bool ReadXlsSheet(const QByteArray& workbookStream, int sheetIndex, const WorkbookLimits& limits, SheetTableBuilder* builder,
                  QList<CellRange>* merges, QString* why, LimitExceeded* exceeded,
                  const std::function<void(qint64)>& passed = {});
