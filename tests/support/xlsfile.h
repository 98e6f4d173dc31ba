#pragma once
// Small .xls files made in memory for the tests: BIFF8 records, a workbook
// stream of one sheet, and the compound file (512-byte sectors) that holds a
// workbook stream under the name "Workbook".
#include <QByteArray>
#include <QList>
#include <QStringList>

// One record: type, length, body.
QByteArray BiffRecord(quint16 type, const QByteArray& body);

// A workbook stream of one worksheet "Sheet1": the globals (BOF, `globals`,
// BOUNDSHEET, EOF) and the sheet (BOF, `sheet`, EOF).
QByteArray BiffWorkbook(const QList<QByteArray>& globals, const QList<QByteArray>& sheet);

// The cell records of a sheet. `xf` indexes the workbook's XF records.
QByteArray BiffNumberFormula(int row, int col, double value, int xf = 0);
QByteArray BiffStringFormula(int row, int col);   // its text follows in BiffString()
QByteArray BiffString(const QString& text);
QByteArray BiffBoolErr(int row, int col, bool value);
QByteArray BiffErrorCell(int row, int col, quint8 code);   // an error value typed in: 7 #DIV/0!, 0x2A #N/A ...
// A formula with its eight result bytes and its tokens (formula data, without the length).
QByteArray BiffFormula(int row, int col, const QByteArray& result, const QByteArray& tokens, int xf = 0);
QByteArray BiffErrorFormula(int row, int col, quint8 code);     // its result is an error value
// Its result empty, as a script writes a formula it did not calculate.
QByteArray BiffEmptyFormula(int row, int col, const QByteArray& tokens);
// A formula whose record asks to be calculated when the file is opened, with
// `value` as its stored result (as scripts write formulas they did not calculate).
QByteArray BiffCalcOnOpenFormula(int row, int col, double value, const QByteArray& tokens);
// MERGEDCELLS: each range {first row, last row, first column, last column}.
QByteArray BiffMergedCells(const QList<QList<int>>& ranges);
QByteArray BiffDimensions(int rows, int cols);   // the used range, as a sheet states it before its cells
QByteArray BiffNumber(int row, int col, double value, int xf = 0);
QByteArray BiffRk(int row, int col, int value, int xf = 0);           // a 30-bit whole number
QByteArray BiffMulRk(int row, int firstCol, const QList<int>& values, int xf = 0);

// Globals: a number format, a cell style (XF) using a format, and the record
// that tells the workbook was calculated by a spreadsheet program (RECALCID).
QByteArray BiffFormat(int id, const QString& code);
QByteArray BiffXf(int format);
QByteArray BiffRecalcId();
// The shared-string table (globals) and a cell showing one of its strings.
QByteArray BiffSst(const QStringList& strings);
// The same for any number of strings: the table goes on in CONTINUE records
// (each string whole in one of them), as a record holds at most 8,224 bytes.
QByteArray BiffSstRecords(const QStringList& strings);
QByteArray BiffLabelSst(int row, int col, int index);

// A FILEPASS record, as an encrypted workbook has it right after its first
// BOF: XOR obfuscation (0) or RC4 (1).
QByteArray BiffFilePass(int encryptionType);

// The stream with `record` put right after its first BOF; the sheet offsets
// of the BOUNDSHEET records move along with what follows.
QByteArray BiffInsertAfterFirstBof(const QByteArray& stream, const QByteArray& record);

// A compound file holding `stream` as "Workbook": in the mini stream when it
// is shorter than `cutoff` (the header's mini-stream cutoff), else in sectors
// of its own chained through the FAT. A stream of more sectors than one FAT
// sector describes (about 64 kB) is laid out as LargeCompoundFileWith does. After the header
// come the FAT (sector 0), the directory (sector 1: the root entry,
// "Workbook", two unused entries), then the mini FAT (sector 2) and the mini
// stream, or the stream itself.
QByteArray CompoundFileWith(const QByteArray& stream, quint32 cutoff = 4096);
// A compound file of any size holding `stream` (4,096 bytes or more) as
// "Workbook" in 512-byte sectors: the FAT, as many sectors as it takes (past
// 109 of them listed in DIFAT sectors), then the directory and the stream.
QByteArray LargeCompoundFileWith(const QByteArray& stream);
constexpr int kXlsDirectoryAt = 1024;   // file offsets of that layout
constexpr int kXlsMiniFatAt = 1536;
constexpr int kXlsDirEntrySize = 128;
