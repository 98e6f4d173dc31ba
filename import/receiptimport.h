#pragma once
// The receipt import: sheet rows grouped into receipts (line rows: one row per
// receipt line, a receipt spanning the rows its first row counts; item columns:
// one row per receipt with up to eight fee items in columns), each receipt
// written in one transaction as the entry screen stores a new one.
//
// A line's fee item is found or created while its row is read, outside the
// receipt's transaction: it stays also when its receipt is then rejected or
// fails. A cell that does not convert (a number, a date, a formula without a
// result, an error value, a name not in its list) rejects its whole receipt
// with a line naming the row, column and cell; its own row creates nothing.
#include "core/kinds.h"
#include "import/importmapping.h"
#include "workbook/sheettable.h"

#include <QDate>
#include <QTime>
#include <QList>
#include <QString>

class Database;
class ImportBatch;

struct ImportedLine {
    QString code, name, spec, unit, remark;
    double qty = 1, price = 0, amt = 0;
};

struct ImportedReceipt {
    EntryLayout layout = EntryLayout::Grid;   // with detail lines, or one item without (收据模式)
    QString receiptNumber;             // empty: drawn when written
    QDate receiptDate;
    QTime receiptTime;            // a time of day the 开单日期 cell gives; invalid when none
    QString opName, studentName, sex, className, contact, phone, address, supervisor, accountant, payee, paymentMethod, remark;
    QList<ImportedLine> lines;
    double total = 0;
};

// The code of the fee item named `name`: the one stored fee item whose name
// looks like it (import/importmatch.h; the first one stored under that name),
// its stored name in *storedName; or of a new one created with the next code
// of the fee items' numbering as a record of its own (in a run, a savepoint
// of its batch). Several stored fee items that look like the name and differ:
// nothing is created, the code is empty and *ambiguity names them. With a
// batch, a name the run has already met is not looked up again. Throws DbError.
QString ResolveImportedFeeItem(Database& db, const QString& name, const QString& spec, const QString& unit, double price,
                               ImportBatch* batch = nullptr, QString* storedName = nullptr, QString* ambiguity = nullptr);
// One item of a receipt with item columns: the amount rounded to
// amountDecimals (the setting), quantity 1, no fee item yet (it is resolved
// with that price). Throws DbError when the amount cannot be rounded.
ImportedLine ImportedItemLine(const QString& name, double amount, int amountDecimals);

// Writes one receipt with its log row, student (created, or its payment dates
// moved on), lines (each with its fee item's code) and class, in one
// transaction. The student, class, staff members, payment method and remark
// it names are the stored records that look like them, their stored texts
// written; where several stored records look like one name and differ, the
// receipt fails and *why names them. A receipt number already stored fails the receipt (*why then
// says so, as it names a cause the clerk can act on: DbFailureCause). True when committed; false after a whole rollback. An empty number
// is filled with the one drawn. The log row names operatorName. With a batch,
// classes the run has already met are not looked up again.
bool WriteImportedReceipt(Database& db, ImportedReceipt& receipt, const QString& operatorName, QString* why = nullptr,
                          ImportBatch* batch = nullptr);

// Runs one receipt import (kind ReceiptsLineRows or ReceiptsItemColumns) and writes
// the day's error-log entry when a receipt failed. Never throws. operatorName is
// who imports: the log rows' name and the 开单人 and 收款人 of rows that leave them empty.
// amountDecimals (the setting) rounds each line amount (-1: no rounding).
ImportRun ImportReceiptsWorker(Database& db, const SheetTable& sheet, const ImportMapping& mapping, ImportKind kind,
                               const QString& operatorName, int amountDecimals, const ImportProgress& progress = {});
