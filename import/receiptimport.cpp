#include "import/receiptimport.h"

#include "core/amount.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/feeitemstore.h"
#include "core/globals.h"
#include "core/numbering.h"
#include "core/numtext.h"
#include "core/oplog.h"
#include "core/startup.h"
#include "core/studentstore.h"
#include "import/importbatch.h"
#include "receipts/receiptsave.h"
#include "receipts/receiptwriter.h"

#include <QSqlQuery>
#include <QVariantList>

namespace {

QString nn(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// An amount as the import keeps it: rounded to the configured decimals.
double roundedAmount(double amount, int decimals)
{
    bool ok = false;
    const double v = ParseNumber(FormatAmount(amount, decimals), &ok);
    if (!ok)
        throw DbError(QStringLiteral("金额无法识别"));
    return v;
}

double canonical(double v) { return ParseNumber(FormatNumber(v)); }

void studentStep(Database& db, const ImportedReceipt& r)
{
    // The student attending under this name, sex and class has its payment
    // dates moved on; without one a new student is created.
    if (!UpdatePayDates(db, r.studentName, r.sex, r.className, r.receiptDate)) {
        // A new student starts without payment dates.
        StudentRow row;
        row.name = r.studentName;
        row.sex = nn(r.sex);
        row.className = nn(r.className);
        row.contact = nn(r.linkman);
        row.phone = nn(r.phone);
        row.address = nn(r.adr);
        StudentStore::Insert(db, row);
    }
}

}  // namespace

QString ResolveImportedFeeItem(Database& db, const QString& name, const QString& spec, const QString& unit, double price,
                               ImportBatch* batch)
{
    const QString known = QStringLiteral("aa_goods\n") + name;
    if (batch && !batch->known(known).isEmpty())
        return batch->known(known);
    QString code;
    if (const std::optional<QString> found = FeeItemStore::CodeOfName(db, name)) {
        code = *found;
    } else {
        RecordUnit t(db);
        FeeItemRow item;
        item.name = nn(name);
        item.model = nn(spec);
        item.unit = nn(unit);
        item.price = price;
        FeeItemStore::Insert(db, item, &code);
        t.commit();
    }
    if (batch)
        batch->remember(known, code);
    return code;
}

ImportedLine ImportedItemLine(const QString& name, double amount, int amountDecimals)
{
    const double a = roundedAmount(amount, amountDecimals);
    ImportedLine l;
    l.name = name;
    l.qty = 1;
    l.price = a;
    l.amt = a;
    return l;
}

bool WriteImportedReceipt(Database& db, ImportedReceipt& r, const QString& operatorName, QString* why, ImportBatch* batch)
{
    const QString typedCode = r.receiptNumber;
    try {
        RecordUnit t(db);
        if (r.receiptNumber.isEmpty()) {
            r.receiptNumber = NextNumber(db, NumberingRule::Receipts);
        } else if (ReceiptWriter::NumberTaken(db, r.receiptNumber)) {
            if (why)
                *why = QStringLiteral("单据编号【%1】已存在！").arg(r.receiptNumber);
            throw DbError(QStringLiteral("单据编号已存在：%1").arg(r.receiptNumber));
        }
        const int receiptId = ReceiptWriter::TakeReceiptKey(db);
        WriteOpLog(db, operatorName, OpLog::NewReceipt(), r.receiptNumber, receiptId, OpLog::Receipt);
        if (!r.studentName.isEmpty())
            studentStep(db, r);

        r.total = canonical(r.total);
        // Every header text is written, an empty one as ''.
        ReceiptRow row;
        row.billType = r.mode;
        row.number = r.receiptNumber;
        row.date = DateText(r.receiptDate);
        row.opName = nn(r.opName);
        row.studentName = nn(r.studentName);
        row.sex = nn(r.sex);
        row.className = nn(r.className);
        row.contact = nn(r.linkman);
        row.phone = nn(r.phone);
        row.address = nn(r.adr);
        row.supervisor = nn(r.supervisor);
        row.accountant = nn(r.accountant);
        row.payee = nn(r.payee);
        row.paymentMethod = nn(r.paymentMethod);
        row.remark = nn(r.remark);
        row.total = r.total;
        row.capital = nn(AmountToChinese(r.total));
        ReceiptWriter::InsertHeader(db, receiptId, row);
        for (const ImportedLine& l : r.lines)
            ReceiptWriter::InsertLine(db, receiptId, {l.code, l.name, l.spec, l.unit, l.remark, l.qty, l.price, l.amt});
        if (!r.className.isEmpty() && batch)
            batch->ensureNamed(SimpleKind::StuClass, r.className);
        else if (!r.className.isEmpty())
            NamedRows::Ensure(db, SimpleKind::StuClass, r.className);
        t.commit();
        return true;
    } catch (const std::exception& e) {
        LogCaughtError(e);
    }
    r.receiptNumber = typedCode;
    return false;
}

namespace {

// The receipt being collected from the rows, with the run's bookkeeping.
struct OpenReceipt {
    QString operatorName;   // who imports: the default 开单人 and 收款人
    ImportedReceipt receipt;
    QString error;

    void reset()
    {
        receipt = ImportedReceipt();
        receipt.receiptDate = Clock::today();
        receipt.opName = operatorName;
        receipt.payee = operatorName;
        error.clear();
    }
};

bool takesHeader(const QString& key)
{
    static const QStringList keys{QStringLiteral("单据编号"), QStringLiteral("开单日期"), QStringLiteral("开单人"),
                                  QStringLiteral("*学员姓名"), QStringLiteral("性别"), QStringLiteral("学员班级"),
                                  QStringLiteral("联系人"), QStringLiteral("联系电话"), QStringLiteral("地址"),
                                  QStringLiteral("主管"), QStringLiteral("会计"), QStringLiteral("收款人"),
                                  QStringLiteral("收款方式"), QStringLiteral("单据备注")};
    return keys.contains(key);
}

// Takes a header cell. False when the key is no header key; *error is set to
// the end of the result line when the cell does not convert.
bool takeHeader(ImportedReceipt& r, const QString& key, const QString& column, const QString& v, const QString& operatorName,
                QString* error)
{
    if (key == QStringLiteral("单据编号")) r.receiptNumber = v;
    else if (key == QStringLiteral("开单日期")) {
        // Empty: today; a time of day is dropped.
        if (!v.isEmpty()) {
            const QString t = ImportDateText(v);
            if (t.isEmpty())
                *error = CellNotDateText(column, v);
            else
                r.receiptDate = ParseDateText(t);
        }
    }
    else if (key == QStringLiteral("开单人")) r.opName = v.isEmpty() ? operatorName : v;
    else if (key == QStringLiteral("*学员姓名")) r.studentName = v;
    else if (key == QStringLiteral("性别")) r.sex = v;
    else if (key == QStringLiteral("学员班级")) r.className = v;
    else if (key == QStringLiteral("联系人")) r.linkman = v;
    else if (key == QStringLiteral("联系电话")) r.phone = v;
    else if (key == QStringLiteral("地址")) r.adr = v;
    else if (key == QStringLiteral("主管")) r.supervisor = v;
    else if (key == QStringLiteral("会计")) r.accountant = v;
    else if (key == QStringLiteral("收款人")) r.payee = v.isEmpty() ? operatorName : v;
    else if (key == QStringLiteral("收款方式")) r.paymentMethod = v;
    else if (key == QStringLiteral("单据备注")) r.remark = v;
    else return false;
    return true;
}

// The start of the result line of a receipt rejected for a cell of a row.
QString receiptCellFailed(int counter, int sheetRow)
{
    return QStringLiteral("导入失败！第【%1】笔收据！行(%2)").arg(counter).arg(sheetRow);
}

// Reads a number cell: an empty cell keeps the default; else the end of the
// result line when the text is no number.
void readNumber(const QString& column, const QString& v, double* out, QString* error)
{
    if (!v.isEmpty() && !ImportNumber(v, out))
        *error = CellNotNumberText(column, v);
}

}  // namespace

ImportRun ImportReceiptsWorker(Database& db, const SheetTable& sheet, const ImportMapping& mapping, ImportKind kind,
                               const QString& operatorName, int amountDecimals, const ImportProgress& progress)
{
    ImportRun run;
    const bool lineRows = kind == ImportKind::ReceiptsLineRows;
    QList<int> columns;
    for (const ImportMappingRow& m : mapping)
        columns << (m.column.isEmpty() ? -1 : sheet.columnIndex(m.column));
    auto cellOf = [&](const QStringList& cells, int k) { return columns.value(k, -1) < 0 ? QString() : cells.value(columns.at(k)); };
    const QString countFailed = QStringLiteral("导入失败！明细行数错误！");

    OpenReceipt open;
    open.operatorName = operatorName;
    open.reset();
    int remaining = 0;
    int counter = 0;
    ImportBatch batch(db, run);
    // Ends the open receipt: written unless it was rejected; the failure's line, if any.
    auto finishReceipt = [&]() {
        const QString number = QString::number(counter);
        const QString failed = QStringLiteral("导入失败！第【") + number + QStringLiteral("】笔收据！");
        const bool rejected = !open.error.isEmpty();
        bool written = false;
        QString why;
        if (!rejected) {
            written = WriteImportedReceipt(db, open.receipt, operatorName, &why, &batch);
            if (written)
                batch.succeeded(QStringLiteral("导入成功！第(") + number + QStringLiteral(")笔收据！"), failed);
        }
        open.reset();
        return !rejected && !written ? failed + why : QString();
    };
    const int total = int(sheet.rows.size());
    try {
        for (int i = 0; i < total; ++i) {
            // A stop request ends the run between two receipts: those written stay.
            if (remaining == 0 && TerminationRequested())
                break;
            batch.open();
            bool anything = false;
            for (int k = 0; k < mapping.size(); ++k)
                anything = anything || CellHoldsAnything(sheet, i, columns.at(k));
            if (!anything) {
                // A wholly empty row creates nothing: outside a receipt it is
                // passed over, inside one it uses up one of the counted rows.
                if (remaining > 0 && --remaining == 0) {
                    const QString failed = finishReceipt();
                    if (!failed.isEmpty())
                        batch.failed(failed);
                }
                batch.afterRecord();
                if (progress)
                    progress(i + 1, total);
                continue;
            }

            // The first cell of this row that does not convert: its receipt is not written.
            QString cellError;
            QString rowError;
            bool firstRow = false;
            if (remaining == 0) {
                firstRow = true;
                ++counter;
                // The count and the mode are read as they stand; a cell that
                // cannot be read at all is refused like any other.
                auto unreadable = [&](int k) {
                    return columns.at(k) < 0 ? QString()
                                             : UnreadableCellText(sheet, i, columns.at(k), mapping.at(k).column,
                                                                  TrimCell(cellOf(sheet.rows.at(i), k)));
                };
                const QString countProblem = lineRows ? unreadable(0) : QString();
                int count = 0;
                const bool whole = ParseWholeNumber(cellOf(sheet.rows.at(i), 0), &count);
                if (lineRows && (!countProblem.isEmpty() || !whole || count < 1)) {
                    open.error = rowError = countProblem.isEmpty() ? countFailed : receiptCellFailed(counter, sheet.sheetRowNumber(i)) + countProblem;
                    remaining = 1;
                } else {
                    remaining = lineRows ? count : 1;
                }
                cellError = unreadable(1);
                int mode = 0;
                open.receipt.mode = ParseWholeNumber(cellOf(sheet.rows.at(i), 1), &mode) && mode != 0 ? 1 : 0;
            }

            ImportedLine line;
            QString itemNames[8];
            double itemAmounts[8] = {};
            for (int k = 2; k < mapping.size(); ++k) {
                if (columns.at(k) < 0)
                    continue;
                const QString& key = mapping.at(k).key;
                const QString& column = mapping.at(k).column;
                const bool header = takesHeader(key);
                if (header && lineRows && !firstRow)
                    continue;   // line rows take the header from a receipt's first row only
                const QString v = ImportCellText(sheet, i, columns.at(k), key);
                QString error = UnreadableCellText(sheet, i, columns.at(k), column, v);
                if (error.isEmpty()) {
                    if (header) {
                        takeHeader(open.receipt, key, column, v, operatorName, &error);
                    } else if (lineRows) {
                        if (key == QStringLiteral("*名称")) line.name = v;
                        else if (key == QStringLiteral("规格")) line.spec = v;
                        else if (key == QStringLiteral("单位")) line.unit = v;
                        else if (key == QStringLiteral("数量")) readNumber(column, v, &line.qty, &error);
                        else if (key == QStringLiteral("单价")) readNumber(column, v, &line.price, &error);
                        else if (key == QStringLiteral("金额")) readNumber(column, v, &line.amt, &error);
                        else if (key == QStringLiteral("明细备注")) line.remark = v;
                    } else {
                        const QString bare = key.startsWith(QLatin1Char('*')) ? key.mid(1) : key;
                        if (bare.size() == 3 && bare.startsWith(QStringLiteral("项目")) && bare.at(2) >= QLatin1Char('1')
                            && bare.at(2) <= QLatin1Char('8')) {
                            const int n = bare.at(2).unicode() - '1';
                            itemNames[n] = column;
                            readNumber(column, v, &itemAmounts[n], &error);
                        }
                    }
                }
                if (cellError.isEmpty() && !error.isEmpty())
                    cellError = error;
            }
            --remaining;

            // A row read whole finds or creates the fee items of its lines now,
            // whatever becomes of its receipt; a row with a cell that does not
            // convert creates nothing.
            if (lineRows) {
                if (line.amt == 0)
                    line.amt = line.qty * line.price;
                else if (line.qty == 1 && line.price == 0)
                    line.price = line.amt;
                if (cellError.isEmpty()) {
                    line.amt = roundedAmount(line.amt, amountDecimals);
                    line.code = ResolveImportedFeeItem(db, line.name, line.spec, line.unit, line.price, &batch);
                    open.receipt.total += line.amt;
                    open.receipt.lines << line;
                }
                if (firstRow && open.receipt.studentName.isEmpty())
                    open.error = rowError = QStringLiteral("导入失败！学员姓名为空！");
            } else if (cellError.isEmpty()) {
                // The total is the sum of the rounded lines, so that they always add up to it.
                open.receipt.total = 0;
                for (int n = 0; n < 8; ++n) {
                    if (itemNames[n].isEmpty() || itemAmounts[n] == 0)
                        continue;
                    ImportedLine l = ImportedItemLine(itemNames[n], itemAmounts[n], amountDecimals);
                    l.code = ResolveImportedFeeItem(db, l.name, QString(), QString(), l.price, &batch);
                    open.receipt.total += l.amt;
                    open.receipt.lines << l;
                }
            }
            // A cell that does not convert rejects the whole receipt, with a
            // line naming the row, the column and the cell (one per receipt).
            if (!cellError.isEmpty() && open.error.isEmpty())
                open.error = rowError = receiptCellFailed(counter, sheet.sheetRowNumber(i)) + cellError;

            if (remaining == 0) {
                const QString failed = finishReceipt();
                if (!failed.isEmpty())
                    rowError = failed;
            }
            if (!rowError.isEmpty())
                batch.failed(rowError);
            batch.afterRecord();
            if (progress)
                progress(i + 1, total);
        }
        // A receipt whose count ran past the sheet's end is not written, but it is reported.
        if (remaining > 0 && open.error.isEmpty())
            batch.failed(countFailed);
    } catch (const std::exception& e) {
        LogCaughtError(e);
        // Reading the rows failed outside a receipt's write: the run ends with
        // a line for the open receipt, and the error log is still written.
        batch.failed(QStringLiteral("导入失败！第【%1】笔收据！").arg(counter));
    }
    batch.finish();
    WriteImportErrorLog(run.errorLines);
    return run;
}
