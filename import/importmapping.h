#pragma once
// The column mapping of the import wizards and what every import run shares:
// the keys of each import kind, the automatic matching of sheet columns to
// keys, the run's result lines, the error-log entry and the result files.
#include "core/kinds.h"
#include "core/textutil.h"
#include "workbook/sheettable.h"

#include <QList>
#include <QDate>
#include <QString>
#include <QTime>
#include <QStringList>
#include <functional>

// The mapping keys of a kind, in order; a leading "*" marks a required key.
QStringList ImportMappingKeys(ImportKind kind);

struct ImportMappingRow {
    QString key;       // system field, "*" in front when required
    QString column;    // the sheet column chosen for it; empty when unmapped
};
using ImportMapping = QList<ImportMappingRow>;

// The keys of a kind with each one given the first column whose name equals
// the key, or equals it with "*" put in front; the others stay unmapped.
ImportMapping AutoMapColumns(ImportKind kind, const QStringList& columns);
// The first key marked required that has no column; empty when all have one.
QString FirstUnmappedRequiredKey(const ImportMapping& mapping);

// Called after every sheet row: rows handled so far and the sheet's row count.
using ImportProgress = std::function<void(int done, int total)>;

struct ImportRun {
    QStringList successLines;   // one per imported record
    QStringList errorLines;     // one per failed record
};

// The day's error-log entry of a run: every error line followed by the
// stamp "【yyyy-mm-dd hh:mm:ss】" (one time for all), joined by CR LF, no line
// end after the last. A text longer than one log entry holds is written as
// several entries, split between lines (each but the last ending in CR LF), so
// no entry is cut and no character is split. Nothing is written for no lines.
void WriteImportErrorLog(const QStringList& errorLines);
// The same into the entries given back (tests): the texts handed to the log.
QStringList ImportErrorLogEntries(const QStringList& errorLines, int maxEntryChars);

// "InDataSuccess.txt" / "InDataError.txt" in the program folder.
QString ImportSuccessFile();
QString ImportErrorFile();
// Writes the lines to a result file, replacing it: UTF-8 without a byte-order
// mark, every line ending in CR LF. False when the file cannot be written.
// False when the file cannot be written; *error then says so in Chinese, with
// the path.
bool WriteImportResultFile(const QString& path, const QStringList& lines, QString* error = nullptr);

// Cell text as the imports read it: blanks of every kind (also U+3000, no-break
// and zero-width spaces) and control characters at both ends removed.
QString TrimCell(const QString& text);
// Full-width digits, signs and points as their ASCII forms (a Chinese input
// method types "３００" and "－５．５"); every other character unchanged.
QString AsciiDigits(const QString& text);
// Full-width digits and Latin letters as ASCII ("ＸＭ０１３４" -> "XM0134");
// every other character unchanged.
QString AsciiDigitsAndLetters(const QString& text);

// Does the mapping key (with or without its "*") name a code the database keeps
// as text: a 学号, 编号, 助记码, 电话/手机, 邮编, QQ, 账号 or 卡号?
bool IsTextCodeKey(const QString& key);
// A number as the imports read it: trimmed, full-width digits as ASCII, then a
// plain decimal number in the C locale ("1,200", "￥50", "30元", "二十" are none).
bool ImportNumber(const QString& text, double* value);
// A whole number as the imports read it (blanks at both ends and a sign allowed,
// full-width digits read as ASCII).
bool ParseWholeNumber(const QString& text, int* value);
// A date typed or read from a sheet as "yyyy-mm-dd": year, month and day
// separated by "-", "/" or ".", or written 2019年9月3日, with or without a time
// of day after it; or a date serial of a spreadsheet (a number in a cell
// without a date format, 1910 onwards). The date is invalid when the text is
// no date; the time of day is invalid when none other than midnight is given.
struct ImportDate {
    QDate date;
    QTime time;
};
ImportDate ParseImportDate(const QString& text);

// The end of a result line for a cell that does not convert, naming the sheet
// column and the cell: 列【单价】的值“1,200.00”不是数字！
QString CellNotNumberText(const QString& column, const QString& value);
QString CellNotDateText(const QString& column, const QString& value);
// A date later than the program carries a payment cycle on from.
QString CellDateTooLateText(const QString& column, const QString& value);
// 列【金额】的公式“=B2*C2”没有计算结果！ (without the formula when the file's
// formula cannot be shown: "=" alone)
QString CellFormulaText(const QString& column, const QString& formula);
// 列【单价】的值“#DIV/0!”是错误值！
QString CellErrorValueText(const QString& column, const QString& error);
// The character named: 列【姓名】的值含有不可见的控制字符（制表符）！, （换行符）,
// （U+0001）, （U+E0001） (a character outside the basic plane whole, a lone
// half of one as itself)
QString CellControlCharacterText(const QString& column, const RefusedCharacter& character);
// A number of more than 15 digits in a column kept as text: 列【学号】的数字“1.10101199003071E17”
// 超过15位，电子表格只保存前15位，后面的数字已经丢失！请先把该列设置为文本格式，再重新输入。
QString CellLongNumberText(const QString& column, const QString& value);
// 列【交费方式】的值“每月”不是交费方式！
QString CellNotChargeCycleText(const QString& column, const QString& value);
// Days that do not suit the payment cycle: 列【天数/日期】的值“40”不是0至31之间的整数！
// for a cycle by the day of the month, 列【天数/日期】的值“-3”不能小于0！ for 固定天数.
QString CellNotCycleDaysText(const QString& column, const QString& value, bool dayOfMonth);
