#pragma once
// A mapped sheet cell read once, as its column needs it. The workbook readers
// hand over typed cells (workbook/sheettable.h: a number with its format and
// what it shows, a text, a truth value, an error value, a formula without a
// result); here each becomes what its column stores, or the reason it does not:
//   - a text column takes what the sheet shows (a number in a format that
//     pads with zeros or adds literal text as shown: "000123", "S0103"); a
//     number of more than 15 digits there fails (the spreadsheet kept only 15
//     of them), and a whole number is never written with an exponent;
//   - names, codes and other single values refuse control characters; free
//     text (addresses, remarks, models) keeps line breaks and tabs inside it;
//   - a number column takes the number itself, never its text read again;
//     one of more than 15 significant digits fails (TooManyDigits);
//   - a date column takes a date cell's date, or a typed date; a date-time
//     column keeps a time of day.
// An error value or a formula without a result fails in every column.
#include "core/fieldentry.h"
#include "workbook/sheettable.h"

#include <QDate>
#include <QString>
#include <QTime>

enum class ColumnKind {
    Text,          // a name or another single value (a class, a sex, a list name)
    TextCode,      // a code kept as text (学号, 编号, 电话, ...): full-width digits and letters as ASCII
    FreeText,      // an address, a remark, a model
    Number,        // a decimal number
    WholeNumber,   // a count or a mode, read as it stands
    Date,          // "yyyy-mm-dd"
    DateTime,      // "yyyy-mm-dd", or "yyyy-mm-dd hh:mm:ss" when it has a time of day
    // Dates a payment cycle starts from (下次交费; 开单日期, which keeps its
    // time of day): no later than the program carries on from (core/clock.h).
    CycleStartDate,
    CycleStartDateTime,
};

// The kind a stored field's column is read as: its shape and its kind
// (core/fieldentry.h); a value of no kind of its own (a choice) as a text.
ColumnKind ColumnKindOfField(const FieldEntry& field);
// The kind of a mapping key (with or without its "*"), as the import kinds'
// keys give it (import/importmapping.h ImportKeys); any other as a text.
ColumnKind ColumnKindOf(const QString& key);

struct ImportValue {
    bool blank = true;    // nothing in the cell (blanks only count as nothing in the trimmed kinds)
    QString text;         // a text kind's text, a date kind's date as "yyyy-mm-dd"; a number kind's cell as the sheet shows it
    QDate date;           // a date kind's date
    QTime time;           // DateTime: the time of day given (invalid when none other than midnight)
    double number = 0;    // Number and WholeNumber
    bool whole = false;   // WholeNumber: the cell holds a whole number (in int's range)
    QString failure;      // why the cell does not convert: the end of a result line naming the column
    bool ok() const { return failure.isEmpty(); }
};

// Reads a cell for a column of that kind; `column` names the sheet column in a failure.
ImportValue ReadImportCell(const SheetCell& cell, ColumnKind kind, const QString& column);

// Does the cell hold anything: a text other than blanks, a number, a truth
// value, an error value or a formula without a result?
bool CellHoldsAnything(const SheetCell& cell);
