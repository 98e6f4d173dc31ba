/*
 * Keeps the receipt entry page below its screen. EntryGrid holds the line grid's cells, column
 * set-up, total and capital-letter total. ReceiptEntry holds the header fields, the pick lists and
 * the current cell, loads a stored or copied receipt, and reacts to picks, barcodes and typed
 * cells. Grid columns are found by the default captions from g_config, so every field is named by
 * the caption the writer's line table gives it. Each change to a line goes through recalcRowAmount
 * or sumAmounts, and ReceiptEntry then copies the grid's total and capital text into the header.
 * ResetOrLoadReceipt builds the grid and header, and the other calls act on that state.
 */
#include "receipts/receiptmodel.h"

#include "core/amount.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/visibletext.h"
#include "core/errorlog.h"
#include "core/formula.h"
#include "core/numbering.h"
#include "core/numtext.h"
#include "core/receiptwriter.h"
#include "core/sqlcondition.h"

#include <QSqlQuery>

namespace {

// A line field's grid column, found by its default caption: the field's caption.
QString lineCaption(LineColumn c) { return ReceiptWriter::LineColumns().caption(c); }
// These captions are computed once when the program starts, and every grid lookup below compares
// column defaults against them.
const QString kQty = lineCaption(LineColumn::Qty);
const QString kPrice = lineCaption(LineColumn::Price);
const QString kAmt = lineCaption(LineColumn::Amount);
const QString kCode = lineCaption(LineColumn::Code);

QStringList readNames(Database& db, const QString& sql)
{
    QStringList out;
    try {
        Rows q = db.select(sql);
        while (q.next())
            out << q.value(0).toString();
    } catch (const DbError& e) {
        LogCaughtError(e);
        out.clear();   // a failing list stays empty; the field still takes typed text
    }
    return out;
}

QList<QSqlRecord> readRecords(Rows& q)
{
    QList<QSqlRecord> out;
    while (q.next())
        out << q.record();
    return out;
}

// A page of a lookup list, by code: the table's rows under its condition
// whose code, name or mnemonic code holds the typed text, by its stored or
// its visible form (core/visibletext.h); every such row for no text.
QList<QSqlRecord> lookupPage(Database& db, const char* table, const QString& condition, const QString& typed, int limit, int offset)
{
    // The caller's condition is spliced in as SQL text; the typed text only ever goes in as a
    // bound pattern.
    SqlCondition c{QStringLiteral("select * from %1 where %2").arg(QLatin1String(table), condition), {}};
    if (!typed.isEmpty())
        c.add(QStringLiteral(" and ")).add(VisibleLikeAny(db, table, {"tablecode", "name", "namecode"}, ContainsPattern(typed)));
    // The code order with a bound limit and offset lets successive offsets page through the same
    // sequence of rows.
    c.add(QStringLiteral(" order by tablecode limit ? offset ?"), {limit, offset});
    Rows q = db.select(c.text, c.binds);
    return readRecords(q);
}

QString text(const QSqlRecord& r, const char* field)
{
    const int i = r.indexOf(QLatin1String(field));
    // A field the record lacks reads as empty, the same as NULL.
    return i < 0 || r.isNull(i) ? QString() : r.value(i).toString();
}

// A stored number as the screen shows it.
QString numberText(const QSqlRecord& r, const char* field)
{
    const int i = r.indexOf(QLatin1String(field));
    if (i < 0 || r.isNull(i))
        return QString();
    bool ok = false;
    const double v = r.value(i).toDouble(&ok);
    // A stored value that does not convert to a number keeps its stored text.
    return ok ? FormatNumber(v) : r.value(i).toString();
}

// A configured count under 2 (0 when none is set) falls back to 5 rows.
int gridRows(const AccountSettings& s) { return s.entryGridRowCount >= 2 ? s.entryGridRowCount : 5; }

// defaultQty and recalcRowAmount both read the formula through here, so an empty setting means
// quantity times price everywhere.
QString formulaOrDefault(const QString& formula) { return formula.isEmpty() ? QStringLiteral("数量*单价") : formula; }

}   // namespace

// Empty both for no entry and for several: a default is filled in only when there is exactly one
// choice.
QString OnlyEntry(const QStringList& list)
{
    return list.size() == 1 ? list.first() : QString();
}

// ---------------------------------------------------------------- EntryGrid

void EntryGrid::build(Database& db, int rowCount)
{
    // Every column starts empty with width 0, so columns beyond the rows g_config holds stay
    // hidden. The lookup cache is cleared because the default captions it was checked against are
    // replaced.
    m_captions = QStringList(ColCount, QString());
    m_defaults = QStringList(ColCount, QString());
    m_found = {};
    m_widths = QList<int>(ColCount, 0);
    try {
        Rows q = db.select(QStringLiteral(
            "select colwidth,colcaption,defaultcaption from g_config where gridname='单据录入明细' "
            "order by colno asc,recid asc"));
        int n = 0;
        // Columns are taken in colno order, and rows beyond ColCount are ignored.
        while (q.next() && n < ColCount) {
            m_widths[n] = static_cast<int>(q.value(0).toDouble());
            m_captions[n] = q.value(1).toString();
            m_defaults[n] = q.value(2).toString();
            ++n;
        }
    } catch (const DbError& e) {
        LogCaughtError(e);
        // A column set-up that cannot be read leaves every column hidden (width 0)
        // instead of stopping the entry page from opening.
    }
    m_cells.clear();
    // The grid always has at least row 0 and one line row.
    ensureRows(qMax(rowCount, 2));
    m_total = QStringLiteral("0");
    m_capital = AmountToChinese(0);
}

void EntryGrid::ensureRows(int rows)
{
    while (m_cells.size() < rows) {
        QStringList row(ColCount, QString());
        if (!m_cells.isEmpty())
            row[0] = QString::number(m_cells.size());
        m_cells.append(row);
    }
}

int EntryGrid::columnByCaption(const QString& defaultCaption) const
{
    // A cache hit needs the very same string data and size as a caption looked up before, and the
    // column's default must still equal it. This lets the constant captions skip the search, and
    // an entry left stale by a rebuild fails the last check.
    for (const FoundColumn& f : m_found)
        if (f.col >= 0 && f.characters == defaultCaption.constData() && f.size == defaultCaption.size()
            && m_defaults.at(f.col) == defaultCaption)
            return f.col;
    const int col = int(m_defaults.indexOf(defaultCaption));
    if (col >= 0) {
        // Found columns fill a ring of m_found.size() slots, overwriting the oldest. A caption no
        // grid column has is never cached and is searched again each time, returning -1.
        m_found[m_nextFound] = FoundColumn{defaultCaption.constData(), defaultCaption.size(), col};
        m_nextFound = (m_nextFound + 1) % m_found.size();
    }
    return col;
}

QString EntryGrid::defaultCaption(int col) const { return m_defaults.value(col); }

QString EntryGrid::caption(int col) const { return m_captions.value(col); }

int EntryGrid::width(int col) const { return m_widths.value(col, 0); }

QString EntryGrid::cell(int col, int row) const
{
    // Reads out of range give empty text, including column -1 for a caption the grid lacks.
    if (row < 0 || row >= m_cells.size() || col < 0 || col >= ColCount)
        return QString();
    return m_cells[row][col];
}

void EntryGrid::setCell(int col, int row, const QString& text)
{
    // Row 0, column 0 (the row numbers) and cells out of range are never written, so setCellBy
    // with an unknown caption changes nothing.
    if (row < 1 || row >= m_cells.size() || col < 1 || col >= ColCount)
        return;
    m_cells[row][col] = text;
}

QString EntryGrid::cellBy(const QString& defaultCaption, int row) const
{
    return cell(columnByCaption(defaultCaption), row);
}

void EntryGrid::setCellBy(const QString& defaultCaption, int row, const QString& text)
{
    setCell(columnByCaption(defaultCaption), row, text);
}

// A row is a line only when its code cell is filled; sumAmounts skips every other row.
bool EntryGrid::isLine(int row) const { return !cellBy(kCode, row).isEmpty(); }

void EntryGrid::clearRow(int row)
{
    // Starts at column 1, so the row keeps its number.
    for (int c = 1; c < ColCount; ++c)
        setCell(c, row, QString());
}

QString EntryGrid::defaultQty() const
{
    // The default quantity is "1" when the formula uses the quantity caption; a formula without it
    // leaves "0".
    return formulaOrDefault(m_settings().amountFormula).contains(kQty) ? QStringLiteral("1") : QStringLiteral("0");
}

QString EntryGrid::safeNumber(const QString& text)
{
    bool ok = false;
    const double v = ParseNumber(text, &ok);
    // Text that is not a number becomes "0", so the formula always receives a number.
    return ok ? FormatNumber(v) : QStringLiteral("0");
}

void EntryGrid::setDefaultQty(int row) { setCellBy(kQty, row, defaultQty()); }

void EntryGrid::recalcRowAmount(int col, int row)
{
    if (!cellBy(kCode, row).isEmpty()) {
        const int qc = columnByCaption(kQty), pc = columnByCaption(kPrice), ac = columnByCaption(kAmt);
        // Only a change to quantity, price or amount recalculates. A change to the amount itself
        // is also recomputed from quantity and price, replacing the typed amount.
        if (col >= 0 && (col == qc || col == pc || col == ac)) {
            const AccountSettings settings = m_settings();
            QString f = formulaOrDefault(settings.amountFormula);
            // The captions are replaced by number text: the default formula with quantity "2" and
            // price "12.5" becomes "2*12.5", which evaluates to 25.
            f.replace(kQty, safeNumber(cell(qc, row)));
            f.replace(kPrice, safeNumber(cell(pc, row)));
            bool ok = false;
            const double v = ParseNumber(EvalFormula(f), &ok);
            // The result goes through the general number text, then to the account's decimals. A
            // formula that gives no number leaves the old amount in place.
            if (ok)
                setCell(ac, row, FormatAmount(ParseNumber(FormatNumber(v)), settings.amountDecimals));
        }
    }
    sumAmounts();
}

bool EntryGrid::numbersFit(int row) const
{
    // A quantity, price or amount with more digits than can be stored makes the row unfit.
    for (const QString& c : {kQty, kPrice, kAmt})
        if (TooManyDigits(cellBy(c, row)))
            return false;
    bool ok = false;
    const double amount = ParseNumber(cellBy(kAmt, row), &ok);
    // An amount that is not a number is not counted as too large here.
    return !ok || !AmountTooLarge(amount);
}

void EntryGrid::sumAmounts()
{
    double sum = 0;
    bool fits = true;
    // Row 0 holds no line, so the sum starts at row 1.
    for (int r = 1; r < rowCount(); ++r) {
        const QString amt = cellBy(kAmt, r);
        if (cellBy(kCode, r).isEmpty())
            continue;
        fits = fits && numbersFit(r);
        if (!amt.isEmpty())
            sum += ParseNumber(amt);   // a left-over text that is not a number counts as 0
    }
    // No total rather than a wrong one: a line that cannot be stored as it
    // stands has lost digits, and so would a total too large to store.
    sum = GeneralNumber(sum);
    if (!fits || AmountTooLarge(sum)) {
        m_total.clear();
        m_capital.clear();
        return;
    }
    m_total = FormatNumber(sum);
    m_capital = AmountToChinese(sum);
}

void EntryGrid::fillRowFromFeeItem(int row, const QSqlRecord& feeItem)
{
    setCellBy(kCode, row, text(feeItem, "tablecode"));
    setCellBy(lineCaption(LineColumn::Name), row, text(feeItem, "name"));
    setCellBy(lineCaption(LineColumn::Model), row, text(feeItem, "goodsmodal"));
    setCellBy(lineCaption(LineColumn::Unit), row, text(feeItem, "unit_name"));
    const QString price = numberText(feeItem, "price");
    // A fee item without a price gets "0". The quantity default follows, then the amount is
    // computed from the formula.
    setCellBy(kPrice, row, price.isEmpty() ? QStringLiteral("0") : price);
    setDefaultQty(row);
    // Passing the amount column is what makes recalcRowAmount recompute, since it acts only on the
    // quantity, price and amount columns.
    recalcRowAmount(columnByCaption(kAmt), row);
}

// ------------------------------------------------------------ ReceiptEntry

ReceiptEntry::ReceiptEntry(Database& db, EntryLayout layout, AccountSettingsReader settings)
    : grid(settings), m_db(db), m_layout(layout), m_settings(std::move(settings))
{
}

QString ReceiptEntry::MissingReceiptMessage()
{
    return QStringLiteral("该单据已不存在，可能已被删除！");
}

void ReceiptEntry::FillCombos()
{
    // Every list is rebuilt from scratch, and a list whose read fails stays empty.
    lists = PickLists();
    lists.classes = readNames(m_db, QStringLiteral("select name from aa_stuclass where 1=1 order by name asc"));
    lists.supervisor = readNames(m_db, QStringLiteral("select name from aa_staff where 1=1 and type like '%主管%' order by name asc"));
    lists.accountant = readNames(m_db, QStringLiteral("select name from aa_staff where 1=1 and type like '%会计%' order by name asc"));
    lists.payee = readNames(m_db, QStringLiteral("select name from aa_staff where 1=1 and type like '%收款人%' order by name asc"));
    lists.paymentMethod = readNames(m_db, QStringLiteral("select name from aa_chargetype where 1=1 order by name asc"));
    // Only the grid layout has a unit column, so only it loads units.
    if (m_layout == EntryLayout::Grid)
        lists.units = readNames(m_db, QStringLiteral("select name from aa_unit where 1=1 order by name asc"));
    lists.remarks = readNames(m_db, QStringLiteral("select name from aa_remark where 1=1 order by name asc"));
    try {
        Rows q = m_db.select(QStringLiteral(
            "select RecID,stylename from pr_printcfg where 1=1 order by defaultstyle asc,RecID asc"));
        while (q.next())
            lists.styles.append({q.value(1).toString(), q.value(0).toInt()});
    } catch (const DbError& e) {
        LogCaughtError(e);
        lists.styles.clear();
    }
}

void ReceiptEntry::resetHeader()
{
    header = ReceiptHeader();
    header.receiptDate = Clock::today();
    try {
        header.receiptNumber = NextNumber(m_db, NumberingRule::Receipts);
    } catch (const DbError& e) {
        LogCaughtError(e);
        header.receiptNumber.clear();   // the save draws the number when the box is empty
    }
    // Keeps the number drawn here; it is empty when the draw failed.
    drawnReceiptNumber = header.receiptNumber;
    const QString currentOperator = operatorName();
    header.opName = currentOperator;
    // Supervisor, accountant and payment method are filled only from a list of exactly one name.
    // The payee is the operator when the operator is a payee, otherwise the first payee, and empty
    // when there is none.
    header.supervisor = OnlyEntry(lists.supervisor);
    header.accountant = OnlyEntry(lists.accountant);
    header.payee = lists.payee.contains(currentOperator) ? currentOperator : lists.payee.value(0);
    header.paymentMethod = OnlyEntry(lists.paymentMethod);
    header.total = QStringLiteral("0");
    header.capital = AmountToChinese(0);
}

void ReceiptEntry::fillFromStored(const QSqlRecord& r, bool whole)
{
    // A copy passes false, so date, number and operator keep the new receipt's values.
    if (whole) {
        header.receiptDate = ParseDateText(text(r, "billdate"));
        header.receiptNumber = text(r, "billcode");
        header.opName = text(r, "opname");
    }
    header.studentName = text(r, "companyname");
    header.sex = text(r, "sex");
    header.className = text(r, "stuclassname");
    header.contact = text(r, "linkman");
    header.phone = text(r, "phone");
    header.address = text(r, "adr");
    header.supervisor = text(r, "zgname");
    header.accountant = text(r, "kjname");
    header.payee = text(r, "skrname");
    header.paymentMethod = text(r, "skfsname");
    header.remark = text(r, "remark");
}

void ReceiptEntry::loadGridLines(int receiptId)
{
    Rows q = m_db.select(QStringLiteral("select * from ss_saledetail where saleid=? order by saledetailid asc"), {receiptId});
    int row = 0;
    while (q.next()) {
        ++row;
        grid.ensureRows(row + 1);   // a receipt with more lines than the grid has rows grows the grid
        const QSqlRecord r = q.record();
        grid.setCellBy(kCode, row, text(r, "tablecode"));
        grid.setCellBy(lineCaption(LineColumn::Name), row, text(r, "name"));
        grid.setCellBy(lineCaption(LineColumn::Model), row, text(r, "goodsmodal"));
        grid.setCellBy(lineCaption(LineColumn::Unit), row, text(r, "unit_name"));
        grid.setCellBy(kQty, row, numberText(r, "qty"));
        grid.setCellBy(kPrice, row, numberText(r, "price"));
        grid.setCellBy(kAmt, row, numberText(r, "amt"));
        grid.setCellBy(lineCaption(LineColumn::Remark), row, text(r, "remark"));
    }
    // Counts the lines read; CopyReceipt sets this back to 0 after loading a copied receipt's
    // lines.
    storedLineCount = row;
}

bool ReceiptEntry::ResetOrLoadReceipt()
{
    const AccountSettings current = settings();
    if (m_layout == EntryLayout::Grid) {
        // The grid is rebuilt from g_config on every reset or load, which clears all its cells.
        grid.build(m_db, gridRows(current));
        CurrentRow = 1;
        CurrentCol = 1;
    }
    feeItemName.clear();
    storedLineCount = 0;
    CopiedFromReceiptId = 0;
    if (editMode == EditMode::New) {
        ReceiptId = 0;
        SavedReceiptNumber.clear();
        resetHeader();
        SaveEnabled = true;
        DefaultPrint = current.operatorDefaultPrint;
        return true;
    }
    // Edit mode: load the stored receipt.
    header = ReceiptHeader();
    header.total = QStringLiteral("0");
    master = QSqlRecord();
    // In edit mode ReceiptId must already be set; a receipt no longer stored leaves loaded false.
    Rows q = m_db.select(QStringLiteral("select * from ss_sale where saleid=?"), {ReceiptId});
    loaded = q.next();
    if (loaded)
        master = q.record();
    // The master row is released before the line queries run.
    q.finish();
    if (loaded) {
        fillFromStored(master, true);
        if (m_layout == EntryLayout::Grid) {
            loadGridLines(ReceiptId);
            grid.sumAmounts();
            header.total = grid.totalText();
            header.capital = grid.capitalText();
        } else {
            // The one-item layout shows the stored total and capitals as stored instead of summing
            // lines. It keeps the first line's name and the count of lines.
            header.total = numberText(master, "totalamt");
            header.capital = text(master, "cnamt");
            Rows d = m_db.select(QStringLiteral("select name from ss_saledetail where saleid=? order by saledetailid asc"), {ReceiptId});
            int n = 0;
            while (d.next()) {
                if (n == 0)
                    feeItemName = d.value(0).toString();
                ++n;
            }
            storedLineCount = n;
        }
    } else if (m_layout == EntryLayout::Grid) {
        // For a missing receipt the empty grid sums to zero, which gives the capitals for 0.
        grid.sumAmounts();
        header.capital = grid.capitalText();
    }
    SaveEnabled = true;
    return loaded;
}

bool ReceiptEntry::CopyReceipt(int copyReceiptId)
{
    // Starts from the reset of the current mode. If the receipt to copy is gone, this returns
    // false with that reset state left in place.
    ResetOrLoadReceipt();
    Rows q = m_db.select(QStringLiteral("select * from ss_sale where saleid=?"), {copyReceiptId});
    if (!q.next())
        return false;
    const QSqlRecord r = q.record();
    q.finish();
    fillFromStored(r, false);
    CopiedFromReceiptId = copyReceiptId;
    if (m_layout == EntryLayout::Grid) {
        loadGridLines(copyReceiptId);
        // Zero makes every copied line count as a new one.
        storedLineCount = 0;
        CurrentRow = 1;
        CurrentCol = 1;
        grid.sumAmounts();
        header.total = grid.totalText();
        header.capital = grid.capitalText();
    } else {
        header.total = numberText(r, "totalamt");
        header.capital = text(r, "cnamt");
        feeItemName = m_db.scalar(QStringLiteral("select name from ss_saledetail where saleid=? order by saledetailid asc limit 1"),
                                {copyReceiptId}).toString();
    }
    return true;
}

QList<QSqlRecord> ReceiptEntry::LookupStudents(const QString& t, int limit, int offset)
{
    // Lists only students whose useflag is 0.
    return lookupPage(m_db, "aa_company", QStringLiteral("useflag=0"), t, limit, offset);
}

QSqlRecord ReceiptEntry::StudentById(int studentId)
{
    Rows q = m_db.select(QStringLiteral("select * from aa_company where companyid=? order by tablecode"), {studentId});
    return q.next() ? q.record() : QSqlRecord();
}

void ReceiptEntry::preloadFixedItems()
{
    if (m_layout == EntryLayout::Grid) {
        // In the grid layout, an account whose stored layout is one-item preloads no fixed items.
        if (settings().storedLayout == EntryLayout::OneItem)
            return;
        // At most one fixed item per line row, in code order, filled from row 1 over whatever
        // those rows held.
        Rows q = m_db.select(QStringLiteral("select * from aa_goods where fixflag<>0 order by tablecode limit ?"),
                                  {grid.rowCount() - 1});
        int row = 0;
        while (q.next() && row + 1 < grid.rowCount())
            grid.fillRowFromFeeItem(++row, q.record());
    } else {
        Rows q = m_db.select(QStringLiteral("select * from aa_goods where fixflag<>0 order by tablecode limit 1"));
        if (q.next()) {
            const QSqlRecord r = q.record();
            feeItemName = text(r, "name");
            // In the one-item layout the first fixed item by code supplies the name and its price
            // becomes the total.
            SetOneItemTotal(numberText(r, "price"));
        }
    }
}

void ReceiptEntry::ApplyStudentPick(const QSqlRecord& s)
{
    // An empty record (no student picked) changes nothing.
    if (s.isEmpty())
        return;
    header.studentName = text(s, "name");
    header.sex = text(s, "sex");
    header.className = text(s, "stuclass_name");
    header.contact = text(s, "linkman");
    header.phone = text(s, "phone");
    header.address = text(s, "adr");
    preloadFixedItems();
    if (m_layout == EntryLayout::Grid) {
        header.total = grid.totalText();
        header.capital = grid.capitalText();
    }
}

QList<QSqlRecord> ReceiptEntry::LookupFeeItem(const QString& t, int limit, int offset)
{
    return lookupPage(m_db, "aa_goods", QStringLiteral("1=1"), t, limit, offset);
}

void ReceiptEntry::ApplyFeeItemPick(const QSqlRecord& feeItem)
{
    if (m_layout == EntryLayout::OneItem) {
        if (feeItem.isEmpty()) {
            // An empty pick sets the total to 0 and keeps the previous item name.
            SetOneItemTotal(QStringLiteral("0"));
        } else {
            feeItemName = text(feeItem, "name");
            SetOneItemTotal(numberText(feeItem, "price"));
        }
        return;
    }
    if (feeItem.isEmpty()) {
        // An empty pick in the grid keeps the row's text, sets price 0 and the default quantity,
        // and recomputes the amount.
        grid.setCellBy(kPrice, CurrentRow, QStringLiteral("0"));
        grid.setDefaultQty(CurrentRow);
        grid.recalcRowAmount(grid.columnByCaption(kAmt), CurrentRow);
    } else {
        grid.fillRowFromFeeItem(CurrentRow, feeItem);
    }
    header.total = grid.totalText();
    header.capital = grid.capitalText();
}

void ReceiptEntry::LeaveFeeItemEditor()
{
    // Acts only on a line row: an empty price becomes 0, an empty quantity gets the default, then
    // the amount is recomputed.
    if (m_layout != EntryLayout::Grid || grid.cellBy(kCode, CurrentRow).isEmpty())
        return;
    if (grid.cellBy(kPrice, CurrentRow).isEmpty())
        grid.setCellBy(kPrice, CurrentRow, QStringLiteral("0"));
    if (grid.cellBy(kQty, CurrentRow).isEmpty())
        grid.setDefaultQty(CurrentRow);
    grid.recalcRowAmount(grid.columnByCaption(kAmt), CurrentRow);
    header.total = grid.totalText();
    header.capital = grid.capitalText();
}

bool ReceiptEntry::ApplyBarcode(const QString& barcode, QString* message)
{
    if (barcode.isEmpty())
        return true;
    // The fee item stored under the code, or else under a code that looks the same.
    QSqlRecord found;
    {
        Rows q = m_db.select(QStringLiteral("select * from aa_goods where barcode=? limit 1"), {barcode});
        if (q.next())
            found = q.record();
    }
    // The match by visible form is tried only when the table holds such text; the first match by
    // goodsid wins.
    if (found.isEmpty() && TableHoldsUnseenText(m_db, "aa_goods")) {
        const SqlCondition c = VisibleEquals(m_db, "aa_goods", "barcode", barcode);
        Rows q = m_db.select(QStringLiteral("select * from aa_goods where ") + c.text + QStringLiteral(" order by goodsid limit 1"), c.binds);
        if (q.next())
            found = q.record();
    }
    if (found.isEmpty()) {
        if (message)
            *message = QStringLiteral("该条码的项目不存在，请在项目目录增加！");
        return false;
    }
    grid.fillRowFromFeeItem(CurrentRow, found);
    header.total = grid.totalText();
    header.capital = grid.capitalText();
    // The cursor moves down a row unless it is on the last row, and goes back to column 1, so
    // successive scans fill successive rows.
    if (CurrentRow < grid.lastRow())
        ++CurrentRow;
    CurrentCol = 1;
    return true;
}

void ReceiptEntry::ClearCurrentRow()
{
    grid.clearRow(CurrentRow);
    grid.sumAmounts();
    header.total = grid.totalText();
    header.capital = grid.capitalText();
}

void ReceiptEntry::SetGridCell(int col, int row, const QString& t)
{
    grid.setCell(col, row, t);
    // The column that changed decides whether the amount is recomputed.
    grid.recalcRowAmount(col, row);
    header.total = grid.totalText();
    header.capital = grid.capitalText();
}

void ReceiptEntry::SetOneItemTotal(const QString& t)
{
    header.total = t;
    bool ok = false;
    const double v = ParseNumber(t, &ok);
    // No capitals for a total that cannot be stored as typed: they would say another amount.
    header.capital = ok && !TooManyDigits(t) && !AmountTooLarge(v) ? AmountToChinese(v) : QString();
}

void ReceiptEntry::LeaveOneItemTotal()
{
    bool ok = false;
    ParseNumber(header.total, &ok);
    // A total that is not a number becomes 0 on leaving; a number keeps the text as typed.
    if (!ok)
        SetOneItemTotal(QStringLiteral("0"));
}

bool StoreReceiptLayout(Database& db, EntryLayout layout)
{
    return WriteOk([&] { AccountSettingsSource::instance().setEntryLayout(db, layout); });
}

bool ReceiptNumberTaken(Database& db, const QString& receiptNumber)
{
    // Compares with billcode exactly as stored.
    return db.scalar(QStringLiteral("select count(saleid) as iCnt from ss_sale where billcode=?"), {receiptNumber}).toInt() != 0;
}

EntryLayout EditLayoutOf(Database& db, int receiptId, EntryLayout layout)
{
    if (layout == EntryLayout::Grid)
        return layout;
    const int lines = db.scalar(QStringLiteral("select count(*) from ss_saledetail where saleid=?"), {receiptId}).toInt();
    // A receipt with more than one line is edited in the grid even when the one-item layout is
    // chosen; 0 or 1 line keeps the given layout.
    return lines > 1 ? EntryLayout::Grid : layout;
}
