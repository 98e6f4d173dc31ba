#include "import/receiptimport.h"

#include "core/amount.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/visibletext.h"
#include "core/errorlog.h"
#include "core/feeitemstore.h"
#include "core/globals.h"
#include "core/numbering.h"
#include "core/numtext.h"
#include "core/oplog.h"
#include "core/receiptwriter.h"
#include "core/startup.h"
#include "core/storedtext.h"
#include "core/studentstore.h"
#include "import/importbatch.h"
#include "import/importcell.h"
#include "import/importmatch.h"
#include "receipts/receiptsave.h"

#include <QSqlQuery>
#include <QVariantList>

namespace {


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

void studentStep(Database& db, ImportedReceipt& r, const QString& stuClass)
{
    // The student attending under this name, sex and class has its payment
    // dates moved on; without one a new student is created, in the stored
    // class the receipt's class looks like.
    if (!UpdatePayDates(db, r.studentName, r.sex, r.className, r.receiptDate)) {
        r.className = stuClass;
        // A new student starts without payment dates.
        StudentStore::Insert(db, StudentStore::FromReceiptTexts(r.studentName, r.sex, r.className, r.contact, r.phone,
                                                                r.address));
    }
}

// The header's names matched to the stored records by what they look like
// (import/importmatch.h): the student attending under that name, sex and
// class, the class, the staff members, the payment method and the remark; each
// one found takes its record's stored text. *stuClass is the class row the
// receipt's class refers to (ensured when the receipt is written). Empty, or
// the end of the receipt's failure line when several stored records look
// like a name. The 开单人 and 收款人 the run filled in (the operator's own name)
// are taken as they are.
QString matchStoredRecords(Database& db, ImportedReceipt& r, const QString& operatorName, QString* stuClass)
{
    const StoredMatch classRow = MatchStoredName(db, ClassNames(), r.className);
    if (!classRow.ok())
        return classRow.ambiguity;
    *stuClass = classRow.text;
    const StoredStudent student = MatchAttendingStudent(db, r.studentName, r.sex, r.className);
    if (!student.ok())
        return student.ambiguity;
    if (student.found) {
        r.studentName = student.name;
        r.sex = student.sex;
        r.className = student.className;
    }
    struct Named {
        QString* text;
        const StoredNameColumn& column;
    };
    const Named named[] = {{&r.opName, StaffNames()},    {&r.supervisor, StaffNames()},          {&r.accountant, StaffNames()},
                           {&r.payee, StaffNames()},     {&r.paymentMethod, PaymentMethodNames()}, {&r.remark, RemarkNames()}};
    for (const Named& n : named) {
        if (n.column.table == StaffNames().table && *n.text == operatorName)
            continue;
        const StoredMatch m = MatchStoredName(db, n.column, *n.text);
        if (!m.ok())
            return m.ambiguity;
        *n.text = m.text;
    }
    return QString();
}

}  // namespace

QString ResolveImportedFeeItem(Database& db, const QString& name, const QString& spec, const QString& unit, double price,
                               ImportBatch* batch, QString* storedName, QString* ambiguity)
{
    const QString known = QStringLiteral("aa_goods\n") + name;
    const QString knownName = known + QStringLiteral("\nname");
    if (batch && !batch->known(known).isEmpty()) {
        if (storedName) {
            const QString stored = batch->known(knownName);
            *storedName = stored.isEmpty() ? name : stored;
        }
        return batch->known(known);
    }
    QString code;
    QString stored = name;
    std::optional<QString> found;
    if (TableHoldsUnseenText(db, "aa_goods")) {
        // The one fee item whose name looks like it, its stored name used.
        const StoredMatch m = MatchStoredName(db, FeeItemNames(), name);
        if (!m.ok()) {
            if (ambiguity)
                *ambiguity = m.ambiguity;
            return QString();
        }
        if (m.key != 0) {
            found = m.code;
            stored = m.text;
        }
    } else {
        found = FeeItemStore::CodeOfName(db, name);
    }
    if (found) {
        code = *found;
    } else {
        RecordUnit t(db);
        FeeItemRow item;
        item.name = BoundText(name);
        item.model = BoundText(spec);
        item.unit = BoundText(unit);
        item.price = price;
        FeeItemStore::Insert(db, item, &code);
        t.commit();
    }
    if (batch) {
        batch->remember(known, code);
        if (stored != name)
            batch->remember(knownName, stored);
    }
    if (storedName)
        *storedName = stored;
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
    if (AmountTooLarge(canonical(r.total))) {
        if (why)
            *why = AmountTooLargeRefusal(ReceiptWriter::HeaderColumns().caption(ReceiptColumn::Total));
        return false;
    }
    try {
        QString stuClass;
        const QString unclear = matchStoredRecords(db, r, operatorName, &stuClass);
        if (!unclear.isEmpty()) {
            if (why)
                *why = unclear;
            return false;
        }
        RecordUnit t(db);
        if (r.receiptNumber.isEmpty()) {
            r.receiptNumber = NextNumber(db, NumberingRule::Receipts);
        } else if (ReceiptWriter::NumberTaken(db, r.receiptNumber)) {
            if (why)
                *why = QStringLiteral("单据编号【%1】已存在！").arg(r.receiptNumber);
            throw DbError(QStringLiteral("单据编号已存在：%1").arg(r.receiptNumber));
        }
        const int receiptId = ReceiptWriter::TakeReceiptKey(db);
        WriteOpLog(db, operatorName, OpLog::NewReceipt(), r.receiptNumber, receiptId, OpLogKind::Receipt);
        if (!r.studentName.isEmpty())
            studentStep(db, r, stuClass);
        else
            r.className = stuClass;

        r.total = canonical(r.total);
        // Every header text is written, an empty one as ''.
        ReceiptRow row;
        row.layout = r.layout;
        row.number = r.receiptNumber;
        // A time of day the 开单日期 cell gave is kept: yyyy-mm-dd hh:mm:ss.
        row.date = r.receiptTime.isValid() ? StampText(QDateTime(r.receiptDate, r.receiptTime)) : DateText(r.receiptDate);
        row.opName = BoundText(r.opName);
        row.studentName = BoundText(r.studentName);
        row.sex = BoundText(r.sex);
        row.className = BoundText(r.className);
        row.contact = BoundText(r.contact);
        row.phone = BoundText(r.phone);
        row.address = BoundText(r.address);
        row.supervisor = BoundText(r.supervisor);
        row.accountant = BoundText(r.accountant);
        row.payee = BoundText(r.payee);
        row.paymentMethod = BoundText(r.paymentMethod);
        row.remark = BoundText(r.remark);
        row.total = r.total;
        row.capital = BoundText(AmountToChinese(r.total));
        ReceiptWriter::InsertHeader(db, receiptId, row);
        QList<ReceiptLineRow> lines;
        for (const ImportedLine& l : r.lines)
            lines.append({l.code, l.name, l.spec, l.unit, l.remark, l.qty, l.price, l.amt});
        ReceiptWriter::InsertLines(db, receiptId, lines);
        if (!stuClass.isEmpty() && batch)
            batch->ensureNamed(SimpleKind::StuClass, stuClass);
        else if (!stuClass.isEmpty())
            NamedRows::Ensure(db, SimpleKind::StuClass, stuClass);
        t.commit();
        return true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        // The cause the clerk can act on (a full disk, a table whose keys are used up) is named.
        if (why && why->isEmpty())
            *why = DbFailureCause(e);
    } catch (const std::exception& e) {
        LogCaughtError(e);
    }
    r.receiptNumber = typedCode;
    return false;
}

namespace {

const QString kCountFailed = QStringLiteral("导入失败！明细行数错误！");

// A mapping row as the run reads it: its key, the sheet column chosen for it
// (-1 when none), how its cells are read and the field it fills (none for
// the count, the mode and the item columns).
struct MappedColumn {
    QString key;
    QString column;
    int index = -1;
    ColumnKind kind = ColumnKind::Text;
    const StoreColumns* table = nullptr;
    int member = -1;
    bool fillsHeader() const { return table == &ReceiptWriter::HeaderColumns(); }
    bool fillsLine() const { return table == &ReceiptWriter::LineColumns(); }
};

// Takes a header cell that converted. 开单日期 keeps its time of day; an empty
// 开单人 or 收款人 is the operator who imports.
void takeHeader(ImportedReceipt& r, ReceiptColumn member, const ImportValue& v, const QString& operatorName)
{
    using H = ReceiptColumn;
    const QString& t = v.text;
    switch (member) {
    case H::Number: r.receiptNumber = t; break;
    case H::Date:
        if (!v.blank) {
            r.receiptDate = v.date;
            r.receiptTime = v.time;
        }
        break;
    case H::OpName: r.opName = t.isEmpty() ? operatorName : t; break;
    case H::Student: r.studentName = t; break;
    case H::Sex: r.sex = t; break;
    case H::Class: r.className = t; break;
    case H::Contact: r.contact = t; break;
    case H::Phone: r.phone = t; break;
    case H::Address: r.address = t; break;
    case H::Supervisor: r.supervisor = t; break;
    case H::Accountant: r.accountant = t; break;
    case H::Payee: r.payee = t.isEmpty() ? operatorName : t; break;
    case H::PaymentMethod: r.paymentMethod = t; break;
    case H::Remark: r.remark = t; break;
    default: break;
    }
}

// Takes a line cell of a row of layout 1 that converted; an empty number
// keeps its default. The item's number is not read: the item is found by its name.
void takeLineCell(ImportedLine& line, LineColumn member, const ImportValue& v)
{
    using L = LineColumn;
    switch (member) {
    case L::Name: line.name = v.text; break;
    case L::Model: line.spec = v.text; break;
    case L::Unit: line.unit = v.text; break;
    case L::Qty: if (!v.blank) line.qty = v.number; break;
    case L::Price: if (!v.blank) line.price = v.number; break;
    case L::Amount: if (!v.blank) line.amt = v.number; break;
    case L::Remark: line.remark = v.text; break;
    default: break;
    }
}

// The item number (0..7) of an item column key of layout 2; -1 for any other key.
int itemNumber(const QString& key)
{
    const QString bare = key.startsWith(QLatin1Char('*')) ? key.mid(1) : key;
    if (bare.size() == 3 && bare.startsWith(QStringLiteral("项目")) && bare.at(2) >= QLatin1Char('1') && bare.at(2) <= QLatin1Char('8'))
        return bare.at(2).unicode() - '1';
    return -1;
}

// The start of the result line of a receipt rejected for a cell of a row.
QString receiptCellFailed(int counter, int sheetRow)
{
    return QStringLiteral("导入失败！第【%1】笔收据！行(%2)").arg(counter).arg(sheetRow);
}

// What one sheet row holds besides the receipt's header.
struct RowCells {
    ImportedLine line;   // layout 1
    QString itemNames[8];   // layout 2: the item columns' headings
    double itemAmounts[8] = {};
    QString cellError;   // the first cell of the row that does not convert
    bool nameUnreadable = false;   // the 学员姓名 cell holds what no name may hold
};

// One run: the rows grouped into receipts, each written when its last row is read.
class ReceiptRun {
public:
    ReceiptRun(Database& db, const SheetTable& sheet, const ImportMapping& mapping, ImportKind kind, const QString& operatorName,
               int amountDecimals, ImportRun& run)
        : m_db(db), m_sheet(sheet), m_lineRows(kind == ImportKind::ReceiptsLineRows), m_operatorName(operatorName),
          m_amountDecimals(amountDecimals), m_batch(db, run)
    {
        for (const ImportMappingRow& m : mapping) {
            const ImportKey* key = FindImportKey(kind, m.key);
            m_columns.append({m.key, m.column, m.column.isEmpty() ? -1 : sheet.columnIndex(m.column), ColumnKindOf(m.key),
                              key ? key->table : nullptr, key ? key->member : -1});
        }
        resetReceipt();
    }

    // One sheet row; throws when reading it fails outside a receipt's write.
    void readRow(int i)
    {
        m_batch.open();
        if (rowIsEmpty(i)) {
            passEmptyRow();
        } else {
            QString rowError;
            const bool firstRow = m_remaining == 0;
            if (firstRow)
                beginReceipt(i, &rowError);
            RowCells cells = readCells(i, firstRow);
            --m_remaining;
            if (m_lineRows)
                addLine(cells, firstRow, &rowError);
            else if (cells.cellError.isEmpty() && itemAmountsFit(cells))
                addItemColumns(cells);
            // A cell that does not convert rejects the whole receipt, with a
            // line naming the row, the column and the cell (one per receipt).
            if (!cells.cellError.isEmpty() && m_error.isEmpty())
                m_error = rowError = receiptCellFailed(m_counter, m_sheet.sheetRowNumber(i)) + cells.cellError;
            if (m_remaining == 0) {
                const QString failed = endReceipt();
                if (!failed.isEmpty())
                    rowError = failed;
            }
            if (!rowError.isEmpty())
                m_batch.failed(rowError);
        }
        m_batch.afterRecord();
    }

    // After the last row: a receipt whose count ran past the sheet's end is
    // not written, but it is reported.
    void finishRows()
    {
        if (m_remaining > 0 && m_error.isEmpty())
            m_batch.failed(kCountFailed);
    }

    // Reading the rows failed outside a receipt's write: the run ends with a
    // line for the open receipt.
    void readingFailed() { m_batch.failed(QStringLiteral("导入失败！第【%1】笔收据！").arg(m_counter)); }

    void finish() { m_batch.finish(); }

    // Does the next row begin a receipt (no receipt is open)?
    bool atReceiptBoundary() const { return m_remaining == 0; }

private:
    ImportValue read(int i, const MappedColumn& c) const { return ReadImportCell(m_sheet.cell(i, c.index), c.kind, c.column); }

    bool rowIsEmpty(int i) const
    {
        for (const MappedColumn& c : m_columns)
            if (CellHoldsAnything(m_sheet.cell(i, c.index)))
                return false;
        return true;
    }

    // A wholly empty row creates nothing: outside a receipt it is passed
    // over, inside one it uses up one of the counted rows.
    void passEmptyRow()
    {
        if (m_remaining > 0 && --m_remaining == 0) {
            const QString failed = endReceipt();
            if (!failed.isEmpty())
                m_batch.failed(failed);
        }
    }

    // The row begins a receipt: its count and mode, read as they stand; a cell
    // that cannot be read at all is refused like any other.
    void beginReceipt(int i, QString* rowError)
    {
        ++m_counter;
        const ImportValue count = m_columns.size() > 0 ? read(i, m_columns.at(0)) : ImportValue();
        const int rows = count.whole ? int(count.number) : 0;
        if (m_lineRows && (!count.ok() || rows < 1)) {
            m_error = *rowError = count.ok() ? kCountFailed : receiptCellFailed(m_counter, m_sheet.sheetRowNumber(i)) + count.failure;
            m_remaining = 1;
        } else {
            m_remaining = m_lineRows ? rows : 1;
        }
        const ImportValue mode = m_columns.size() > 1 ? read(i, m_columns.at(1)) : ImportValue();
        m_firstCellError = mode.failure;
        m_receipt.layout = mode.whole && mode.number != 0 ? EntryLayout::OneItem : EntryLayout::Grid;
    }

    // The header, line and item cells of a row; line rows take the header
    // from a receipt's first row only.
    RowCells readCells(int i, bool firstRow)
    {
        RowCells cells;
        cells.cellError = firstRow ? m_firstCellError : QString();
        for (int k = 2; k < m_columns.size(); ++k) {
            const MappedColumn& c = m_columns.at(k);
            const bool header = c.fillsHeader();
            if (c.index < 0 || (header && m_lineRows && !firstRow))
                continue;
            const ImportValue v = read(i, c);
            if (!v.ok()) {
                if (cells.cellError.isEmpty())
                    cells.cellError = v.failure;
                cells.nameUnreadable = cells.nameUnreadable || (header && ReceiptColumn(c.member) == ReceiptColumn::Student);
                continue;
            }
            const int item = itemNumber(c.key);
            if (header) {
                takeHeader(m_receipt, ReceiptColumn(c.member), v, m_operatorName);
            } else if (m_lineRows) {
                if (c.fillsLine())
                    takeLineCell(cells.line, LineColumn(c.member), v);
            } else if (item >= 0) {
                cells.itemNames[item] = c.column;
                if (!v.blank)
                    cells.itemAmounts[item] = v.number;
            }
        }
        return cells;
    }

    // Layout 1: the row's line. A row read whole finds or creates its fee item
    // now, whatever becomes of its receipt; a row with a cell that does not
    // convert creates nothing.
    void addLine(RowCells& cells, bool firstRow, QString* rowError)
    {
        ImportedLine& line = cells.line;
        if (line.amt == 0)
            line.amt = line.qty * line.price;
        else if (line.qty == 1 && line.price == 0)
            line.price = line.amt;
        // The line's amount, typed or computed, must be stored and said exactly.
        if (cells.cellError.isEmpty() && AmountTooLarge(line.amt))
            cells.cellError = AmountTooLargeRefusal(ReceiptWriter::LineColumns().caption(LineColumn::Amount));
        if (cells.cellError.isEmpty()) {
            line.amt = roundedAmount(line.amt, m_amountDecimals);
            // The unit and the fee item the line names: the stored ones that look like them.
            const StoredMatch unit = MatchStoredName(m_db, UnitNames(), line.unit);
            QString unclear = unit.ambiguity;
            if (unclear.isEmpty()) {
                line.unit = unit.text;
                line.code = ResolveImportedFeeItem(m_db, line.name, line.spec, line.unit, line.price, &m_batch, &line.name, &unclear);
            }
            if (unclear.isEmpty()) {
                m_receipt.total += line.amt;
                m_receipt.lines << line;
            } else {
                cells.cellError = unclear;
            }
        }
        // A name that could not be read is no empty name: its cell's reason stands.
        if (firstRow && m_receipt.studentName.isEmpty() && !cells.nameUnreadable)
            m_error = *rowError = QStringLiteral("导入失败！学员姓名为空！");
    }

    // Layout 2: an item amount that cannot be stored and said exactly rejects
    // the row before any of its items is created.
    bool itemAmountsFit(RowCells& cells)
    {
        for (int n = 0; n < 8; ++n) {
            if (!cells.itemNames[n].isEmpty() && AmountTooLarge(cells.itemAmounts[n])) {
                cells.cellError = AmountTooLargeRefusal(
                    QStringLiteral("列【%1】的值“%2”").arg(cells.itemNames[n], FormatNumber(cells.itemAmounts[n])));
                return false;
            }
        }
        return true;
    }

    // Layout 2: one line per item with a name and an amount; the total is the
    // sum of the rounded lines, so that they always add up to it.
    void addItemColumns(RowCells& cells)
    {
        m_receipt.total = 0;
        for (int n = 0; n < 8; ++n) {
            if (cells.itemNames[n].isEmpty() || cells.itemAmounts[n] == 0)
                continue;
            ImportedLine l = ImportedItemLine(cells.itemNames[n], cells.itemAmounts[n], m_amountDecimals);
            QString unclear;
            l.code = ResolveImportedFeeItem(m_db, l.name, QString(), QString(), l.price, &m_batch, &l.name, &unclear);
            if (!unclear.isEmpty()) {
                cells.cellError = unclear;   // rejects the receipt; the items created before it stay
                return;
            }
            m_receipt.total += l.amt;
            m_receipt.lines << l;
        }
    }

    // Ends the open receipt: written unless it was rejected; the failure's
    // line, if any. The next receipt starts afresh.
    QString endReceipt()
    {
        const QString number = QString::number(m_counter);
        const QString failed = QStringLiteral("导入失败！第【") + number + QStringLiteral("】笔收据！");
        const bool rejected = !m_error.isEmpty();
        bool written = false;
        QString why;
        if (!rejected) {
            written = WriteImportedReceipt(m_db, m_receipt, m_operatorName, &why, &m_batch);
            if (written)
                m_batch.succeeded(QStringLiteral("导入成功！第(") + number + QStringLiteral(")笔收据！"), failed);
        }
        resetReceipt();
        return !rejected && !written ? failed + why : QString();
    }

    void resetReceipt()
    {
        m_receipt = ImportedReceipt();
        m_receipt.receiptDate = Clock::today();
        m_receipt.opName = m_operatorName;
        m_receipt.payee = m_operatorName;
        m_error.clear();
    }

    Database& m_db;
    const SheetTable& m_sheet;
    const bool m_lineRows;
    const QString m_operatorName;   // who imports: the default 开单人 and 收款人
    const int m_amountDecimals;
    ImportBatch m_batch;
    QList<MappedColumn> m_columns;
    ImportedReceipt m_receipt;      // the open receipt
    QString m_error;                // why the open receipt is rejected; empty while it is sound
    QString m_firstCellError;       // the mode cell of the receipt's first row, when it cannot be read
    int m_remaining = 0;            // rows still to come for the open receipt
    int m_counter = 0;              // receipts begun
};

}  // namespace

ImportRun ImportReceiptsWorker(Database& db, const SheetTable& sheet, const ImportMapping& mapping, ImportKind kind,
                               const QString& operatorName, int amountDecimals, const ImportProgress& progress)
{
    ImportRun run;
    {
        ReceiptRun receipts(db, sheet, mapping, kind, operatorName, amountDecimals, run);
        const int total = int(sheet.rows.size());
        try {
            for (int i = 0; i < total; ++i) {
                // A stop request ends the run between two receipts: those written stay.
                if (receipts.atReceiptBoundary() && TerminationRequested())
                    break;
                receipts.readRow(i);
                if (progress)
                    progress(i + 1, total);
            }
            receipts.finishRows();
        } catch (const std::exception& e) {
            LogCaughtError(e);
            // The error log is still written.
            receipts.readingFailed();
        }
        receipts.finish();
    }
    WriteImportErrorLog(run.errorLines);
    return run;
}
