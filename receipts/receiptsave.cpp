#include "receipts/receiptsave.h"

#include "core/amount.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/feeitemstore.h"
#include "core/namedrows.h"
#include "core/numbering.h"
#include "core/numtext.h"
#include "core/oplog.h"
#include "core/paycycle.h"
#include "core/receiptwriter.h"
#include "core/foundrecords.h"
#include "core/storedtext.h"
#include "core/studentstore.h"
#include "core/textutil.h"
#include "core/visibletext.h"
#include "receipts/receiptmodel.h"
#include "sms/smsqueue.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// A line field's grid column, found by its default caption: the field's caption.
QString lineCaption(LineColumn c) { return ReceiptWriter::LineColumns().caption(c); }
const QString kCode = lineCaption(LineColumn::Code);
const QString kName = lineCaption(LineColumn::Name);
const QString kSpec = lineCaption(LineColumn::Model);
const QString kUnit = lineCaption(LineColumn::Unit);
const QString kQty = lineCaption(LineColumn::Qty);
const QString kPrice = lineCaption(LineColumn::Price);
const QString kAmt = lineCaption(LineColumn::Amount);
const QString kRemark = lineCaption(LineColumn::Remark);
QString headerCaption(ReceiptColumn c) { return ReceiptWriter::HeaderColumns().caption(c); }

// A failure inside the save whose message is shown as it is, with the field
// to focus.
struct SaveAbort {
    QString message;
    ReceiptField focus = ReceiptField::None;
    int col = -1;
    int row = -1;
    bool offerLookAlikes = false;
};

// The refusal of a receipt number another receipt carries: the failure text
// with the reason, written to the error log as well.
SaveAbort numberTakenAbort(const QString& failText, const QString& number)
{
    LogDbFailure(QStringLiteral("%1单据编号“%2”已经存在").arg(failText, number));
    return SaveAbort{WithDbFailureCause(failText, QStringLiteral("单据编号“%1”已经存在，请换一个编号！").arg(number)),
                     ReceiptField::ReceiptNumber};
}

using Line = ReceiptLineRow;

int countOf(Database& db, const QString& sql, const QVariantList& binds)
{
    return db.scalar(sql, binds).toInt();
}

// ---- Names typed without picking
//
// A name typed in the receipt refers to the stored record that looks the
// same (core/visibletext.h): a record stored as typed (letter case aside, as
// the columns compare) is taken as today; otherwise the one stored record
// whose visible form it is, and the receipt takes that record's text byte for
// byte. Two or more such records: the save is refused naming them, and the
// clerk picks one from the list. A table without a text holding an unseen
// character (every new database) answers from its empty index, and the save
// runs the statements it ran before.

// A stored record that looks like a typed name: its code (empty where the
// kind has none) and its texts.
struct StoredRecord {
    QString code;
    QStringList texts;
};

bool sameAsTyped(const QString& stored, const QString& typed) { return stored.compare(typed, Qt::CaseInsensitive) == 0; }

// The refusal of a typed name that several stored records look like.
SaveAbort severalLookAlikes(const QString& kind, const QString& codeCaption, const QString& typed, const QList<StoredRecord>& records,
                            ReceiptField focus)
{
    QStringList codes;
    for (const StoredRecord& r : records)
        if (!r.code.isEmpty())
            codes << r.code;
    const QString named = codeCaption.isEmpty() || codes.isEmpty()
                              ? QString()
                              : QStringLiteral("（%1 %2）").arg(codeCaption, codes.join(QStringLiteral("、")));
    SaveAbort a{QStringLiteral("有%1个%2看起来都是“%3”%4，请从列表中选择一个！").arg(records.size()).arg(kind, typed, named), focus};
    a.offerLookAlikes = true;
    return a;
}

// The records of a table of names whose name looks like the typed one, and
// whether one holds it as typed. Read only where the table holds such a
// text; without one, *asTyped is left as it is and nothing is read.
QList<StoredRecord> lookAlikeRecords(Database& db, const char* table, const char* column, const char* codeColumn, const QString& typed,
                                     bool* asTyped)
{
    QList<StoredRecord> out;
    if (typed.isEmpty() || !TableHoldsUnseenText(db, table))
        return out;
    for (const FoundRecord& r : FindLookAlikes(db, table, "rowid", column, codeColumn ? codeColumn : column, column, typed)) {
        if (sameAsTyped(r.text, typed)) {
            *asTyped = true;
            return {};
        }
        out << StoredRecord{codeColumn ? r.code : QString(), {r.text}};
    }
    return out;
}

// The stored text a typed name of a table of names stands for: the one
// look-alike's, or the typed text itself (stored as typed, or new).
QString storedName(Database& db, const char* table, const char* column, const char* codeColumn, const QString& typed, const QString& kind,
                   const QString& codeCaption, ReceiptField focus)
{
    bool asTyped = false;
    const QList<StoredRecord> found = lookAlikeRecords(db, table, column, codeColumn, typed, &asTyped);
    if (asTyped || found.isEmpty())
        return typed;
    if (found.size() > 1)
        throw severalLookAlikes(kind, codeCaption, typed, found, focus);
    return found.first().texts.first();
}

// The attending students whose name, sex and class look like the typed ones
// (an empty sex or class also matches a NULL one), by companyid; *asTyped
// when one holds them as typed.
QList<StoredRecord> lookAlikeStudents(Database& db, const QString& name, const QString& sex, const QString& className, bool* asTyped)
{
    QList<StoredRecord> out;
    if (name.isEmpty() || !TableHoldsUnseenText(db, "aa_company"))
        return out;
    for (const FoundStudent& s : FindAttendingLookAlikes(db, name, sex, className)) {
        if (sameAsTyped(s.name, name) && sameAsTyped(s.sex, sex) && sameAsTyped(s.className, className)) {
            *asTyped = true;
            return {};
        }
        out << StoredRecord{s.code, {s.name, s.sex, s.className}};
    }
    return out;
}

// Puts the stored texts of the records the receipt's typed names stand for
// into the receipt: the student (name, sex, class), the class, the payment
// method, the remark, the one-item layout's fee item and each grid line's
// fee item code, unit and remark. Throws SaveAbort where several stored
// records look like a typed name.
void takeStoredNames(Database& db, ReceiptEntry& e, QList<Line>& lines)
{
    ReceiptHeader& h = e.header;
    bool studentAsTyped = false;
    const QList<StoredRecord> students = lookAlikeStudents(db, h.studentName, h.sex, h.className, &studentAsTyped);
    if (students.size() > 1)
        throw severalLookAlikes(QStringLiteral("学员"), StudentStore::Columns().caption(StudentColumn::Code), h.studentName,
                                students, ReceiptField::Student);
    const bool studentStored = studentAsTyped || students.size() == 1;
    if (students.size() == 1) {
        h.studentName = students.first().texts.at(0);
        h.sex = students.first().texts.at(1);
        h.className = students.first().texts.at(2);
    }
    // A stored student's receipt names his class as he holds it.
    const QString className = storedName(db, "aa_stuclass", "name", nullptr, h.className,
                                         NamedRows::Columns(SimpleKind::StuClass).caption(NamedRowColumn::Name), QString(),
                                         ReceiptField::Class);
    if (!studentStored)
        h.className = className;
    h.paymentMethod = storedName(db, "aa_chargetype", "name", nullptr, h.paymentMethod,
                                 headerCaption(ReceiptColumn::PaymentMethod), QString(), ReceiptField::PaymentMethod);
    h.remark = storedName(db, "aa_remark", "name", nullptr, h.remark, headerCaption(ReceiptColumn::Remark), QString(),
                          ReceiptField::Remark);
    if (e.layout() != EntryLayout::Grid) {
        e.feeItemName = storedName(db, "aa_goods", "name", "tablecode", e.feeItemName, QStringLiteral("收费项目"),
                                   FeeItemStore::Columns().caption(FeeItemColumn::Code), ReceiptField::FeeItem);
        return;
    }
    const EntryGrid& g = e.grid;
    int at = 0;
    for (int r = 1; r < g.rowCount() && at < lines.size(); ++r) {
        if (!g.isLine(r))
            continue;
        Line& l = lines[at++];
        auto cell = [&](const QString& caption, const char* table, const char* column, const QString& kind, const QString& typed) {
            try {
                return storedName(db, table, column, nullptr, typed, kind, QString(), ReceiptField::Cell);
            } catch (SaveAbort& a) {
                a.message = QStringLiteral("第") + QString::number(r) + QStringLiteral("行，") + a.message;
                a.col = g.columnByCaption(caption);
                a.row = r;
                throw;
            }
        };
        l.code = cell(kCode, "aa_goods", "tablecode", QStringLiteral("项目编号"), l.code);
        l.unit = cell(kUnit, "aa_unit", "name", kUnit, l.unit);
        l.remark = cell(kRemark, "aa_remark", "name", kRemark, l.remark);
    }
}

// Adds the name to its table unless a row there holds it or looks like it.
void ensureName(Database& db, SimpleKind kind, const QString& name)
{
    bool asTyped = false;
    const QByteArray table = SimpleTableOf(kind).table.toLatin1();
    if (!lookAlikeRecords(db, table.constData(), "name", nullptr, name, &asTyped).isEmpty())
        return;
    NamedRows::Ensure(db, kind, name);
}

// The student named on the receipt, created with the receipt's contact
// texts when none attends under its name, sex and class (or under texts
// that look the same).
void ensureStudent(Database& db, const ReceiptHeader& h)
{
    bool asTyped = false;
    if (!lookAlikeStudents(db, h.studentName, h.sex, h.className, &asTyped).isEmpty())
        return;
    StudentStore::EnsureAttending(
        db, StudentStore::FromReceiptTexts(h.studentName, h.sex, h.className, h.contact, h.phone, h.address));
}

QList<Line> gridLines(const EntryGrid& g)
{
    // Each cell's column found once for all the rows.
    const int code = g.columnByCaption(kCode), name = g.columnByCaption(kName), spec = g.columnByCaption(kSpec),
              unit = g.columnByCaption(kUnit), remark = g.columnByCaption(kRemark), qty = g.columnByCaption(kQty),
              price = g.columnByCaption(kPrice), amt = g.columnByCaption(kAmt);
    QList<Line> out;
    for (int r = 1; r < g.rowCount(); ++r) {
        Line l;
        l.code = g.cell(code, r);
        if (l.code.isEmpty())
            continue;   // no line
        l.name = g.cell(name, r);
        l.spec = g.cell(spec, r);
        l.unit = g.cell(unit, r);
        l.remark = g.cell(remark, r);
        l.qty = ParseNumber(g.cell(qty, r));
        l.price = ParseNumber(g.cell(price, r));
        l.amt = ParseNumber(g.cell(amt, r));
        out << l;
    }
    return out;
}

// The fee item of the one-item layout, found by name or created with a new code.
QString oneItemFeeItemCode(Database& db, const QString& name, double total)
{
    FeeItemRow item;
    item.name = name;
    item.price = total;
    return FeeItemStore::EnsureByName(db, item);
}

// The tables of master rows a receipt's line names, with the column its
// text is found by: a fee item by its code, a unit, a remark.
enum class Master { FeeItem, Unit, Remark };

// A text a line names in a table of master rows.
struct NamedText {
    Master table;
    QString text;
};

// Which of the texts a row of its table holds as it is (as the column
// compares), all asked in one read; the statement is made once for each
// sequence of tables.
QList<bool> heldAsTheyAre(Database& db, const QList<NamedText>& texts)
{
    QList<bool> held;
    if (texts.isEmpty())
        return held;
    QByteArray tables;
    for (const NamedText& t : texts)
        tables += char('0' + int(t.table));
    thread_local QHash<QByteArray, QString> made;
    QString& sql = made[tables];
    if (sql.isEmpty()) {
        sql = QStringLiteral("select ");
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QString probe;
            switch (texts[i].table) {
            case Master::FeeItem: probe = QStringLiteral("aa_goods where tablecode"); break;
            case Master::Unit: probe = SimpleTableOf(SimpleKind::Unit).table + QStringLiteral(" where name"); break;
            case Master::Remark: probe = SimpleTableOf(SimpleKind::Remark).table + QStringLiteral(" where name"); break;
            }
            sql += QStringLiteral("%1exists(select 1 from %2=?%3)").arg(i > 0 ? QStringLiteral(",") : QString(), probe).arg(i + 1);
        }
    }
    Statement st(db, sql);
    for (qsizetype i = 0; i < texts.size(); ++i)
        st.bind(int(i), texts[i].text);
    if (!st.next())
        throw DbError(QStringLiteral("主档查询无结果"), sql);
    for (qsizetype i = 0; i < texts.size(); ++i)
        held << (st.integer(int(i)) != 0);
    return held;
}

// Writes the lines of a new receipt, or replaces an edited one's.
void writeGridLines(Database& db, int receiptId, const QList<Line>& lines, bool newMode)
{
    if (newMode)
        ReceiptWriter::InsertLines(db, receiptId, lines);
    else
        ReceiptWriter::ReplaceLines(db, receiptId, lines);
    // Master rows the lines refer to: each test sees the rows created before
    // it, so a code, unit or remark met again on a later line is there already.
    // A text a row holds as it is (found for all the lines in one read)
    // needs no test: a row that holds it stays, and nothing is created.
    QList<NamedText> named;
    auto indexOf = [&named](Master table, const QString& text) {
        for (qsizetype i = 0; i < named.size(); ++i)
            if (named[i].table == table && named[i].text == text)
                return i;
        return qsizetype(-1);
    };
    auto name = [&](Master table, const QString& text) {
        if (indexOf(table, text) < 0)
            named.append({table, text});
    };
    for (const Line& l : lines) {
        name(Master::FeeItem, BoundText(l.code));
        if (!l.unit.isEmpty())
            name(Master::Unit, l.unit);
        if (!l.remark.isEmpty())
            name(Master::Remark, l.remark);
    }
    const QList<bool> held = heldAsTheyAre(db, named);
    QList<bool> tested(named.size(), false);
    // The first line that names a text tests it, unless a row holds it.
    auto toTest = [&](Master table, const QString& text) {
        const qsizetype i = indexOf(table, text);
        if (tested[i])
            return false;
        tested[i] = true;
        return !held[i];
    };
    for (const Line& l : lines) {
        if (toTest(Master::FeeItem, BoundText(l.code))) {
            FeeItemRow item;
            item.code = BoundText(l.code);
            item.name = BoundText(l.name);
            item.model = BoundText(l.spec);
            item.unit = BoundText(l.unit);
            item.price = l.price;
            FeeItemStore::EnsureByCode(db, item);
        }
        if (!l.unit.isEmpty() && toTest(Master::Unit, l.unit))
            ensureName(db, SimpleKind::Unit, l.unit);
        if (!l.remark.isEmpty() && toTest(Master::Remark, l.remark))
            ensureName(db, SimpleKind::Remark, l.remark);
    }
}

// The text of a header column as the entry read it from the stored row
// (NULL as empty). The row is read whole ("select *"): a column's place is
// looked up by its name once and only checked after.
QString storedText(const QSqlRecord& r, ReceiptColumn column)
{
    constexpr size_t kColumns = size_t(ReceiptColumn::LastDigit) + 1;
    thread_local std::array<int, kColumns> places = [] {
        std::array<int, kColumns> none;
        none.fill(-1);
        return none;
    }();
    const QLatin1String name(ReceiptWriter::HeaderColumns().name(column));
    int& place = places[size_t(column)];
    if (place < 0 || place >= r.count() || r.fieldName(place).compare(name, Qt::CaseInsensitive) != 0)
        place = r.indexOf(name);
    if (place < 0)
        return QString();
    const QVariant v = r.value(place);
    return v.isNull() ? QString() : v.toString();
}

QString numberIssue(const EntryGrid& g, const QString& defaultCaption, int row, bool allowNegative, int* col)
{
    *col = g.columnByCaption(defaultCaption);
    const QString t = g.cellBy(defaultCaption, row);
    bool ok = false;
    const double v = ParseNumber(t, &ok);
    if (!ok)
        return QStringLiteral("应为数字！");
    if (v < 0 && !allowNegative)
        return QStringLiteral("不能为负！");
    // Only what a double holds exactly is stored; an amount (the line's
    // computed amount as well) must also be said in capitals.
    if (defaultCaption == kAmt && AmountTooLarge(v))
        return AmountTooLargeEnding();
    // An amount written without fixed decimals (a quantity or price too
    // long is refused before its line's other checks).
    if (defaultCaption == kAmt && TooManyDigits(t))
        return TooManyDigitsEnding();
    return QString();
}

// The receipt's total: the one-item layout's typed 总金额, or the sum of the
// grid's line amounts. Too many digits for a stored amount are refused.
QString totalIssue(const QString& typed, double total)
{
    const QString caption = headerCaption(ReceiptColumn::Total);
    if (TooManyDigits(typed))
        return TooManyDigitsRefusal(caption);
    if (AmountTooLarge(total))
        return AmountTooLargeRefusal(caption);
    return QString();
}

// The sum of the grid lines' amounts as the save stores it.
double gridTotal(const QList<Line>& lines)
{
    double total = 0;
    for (const Line& l : lines)
        total += l.amt;
    return GeneralNumber(total);
}

// A receipt's texts are judged by their columns' rule (core/storedtext.h): a
// character a text may not hold is refused, unless the database holds that
// very text already (a student, class, fee item, unit, remark, payment method
// or staff member picked or typed as stored, the operator's own name, a
// default, an edited receipt's unchanged field). Throws DbError.
ValidationIssue headerTextIssue(const ReceiptEntry& e)
{
    ValidationIssue issue;
    const ReceiptHeader& h = e.header;
    // Each text with the column whose rule it takes, named by the caption
    // of its column (as the field on screen reads, the same in both layouts).
    using C = ReceiptColumn;
    const auto& header = ReceiptWriter::HeaderColumns();
    QList<IncomingText> texts{{&header.text(C::Number), h.receiptNumber},
                              {&header.text(C::Student), h.studentName},
                              {&header.text(C::Sex), h.sex},
                              {&header.text(C::Class), h.className},
                              {&header.text(C::Contact), h.contact},
                              {&header.text(C::Phone), h.phone},
                              {&header.text(C::Address), h.address},
                              {&header.text(C::OpName), h.opName},
                              {&header.text(C::Supervisor), h.supervisor},
                              {&header.text(C::Accountant), h.accountant},
                              {&header.text(C::Payee), h.payee},
                              {&header.text(C::PaymentMethod), h.paymentMethod},
                              {&header.text(C::Remark), h.remark}};
    QList<ReceiptField> fields{ReceiptField::ReceiptNumber, ReceiptField::Student,    ReceiptField::Sex,
                               ReceiptField::Class,         ReceiptField::Contact,    ReceiptField::Phone,
                               ReceiptField::Address,       ReceiptField::Operator,   ReceiptField::Supervisor,
                               ReceiptField::Accountant,    ReceiptField::Payee,      ReceiptField::PaymentMethod,
                               ReceiptField::Remark};
    // The one-item layout's fee item is the name of its only line.
    if (e.layout() != EntryLayout::Grid) {
        texts.append({&ReceiptWriter::LineColumns().text(LineColumn::Name), e.feeItemName, QStringLiteral("收费项目")});
        fields.append(ReceiptField::FeeItem);
    }
    int which = -1;
    issue.message = RefuseIncomingTexts(e.db(), texts, &which);
    if (!issue.message.isEmpty())
        issue.focus = fields.at(which);
    return issue;
}

// One line of the grid: quantity, price and amount filled in and numbers,
// and no control character in its texts.
ValidationIssue gridLineIssue(Database& db, const EntryGrid& g, int r, bool allowNegative)
{
    ValidationIssue issue;
    auto fail = [&](int col, const QString& ending) {
        issue.message = QStringLiteral("第") + QString::number(r) + QStringLiteral("行，") + g.caption(col) + ending;
        issue.focus = ReceiptField::Cell;
        issue.col = col;
        issue.row = r;
        return issue;
    };
    // A quantity or price too long to store is named before the amount it left uncomputed.
    for (const QString& c : {kQty, kPrice})
        if (TooManyDigits(g.cellBy(c, r)))
            return fail(g.columnByCaption(c), TooManyDigitsEnding());
    for (const QString& c : {kQty, kPrice, kAmt})
        if (g.cellBy(c, r).isEmpty())
            return fail(g.columnByCaption(c), QStringLiteral("不能为空！"));
    // Each cell with the column of ss_saledetail whose rule it takes.
    const auto& lines = ReceiptWriter::LineColumns();
    static const std::pair<QString, LineColumn> cells[] = {{kCode, LineColumn::Code},
                                                           {kName, LineColumn::Name},
                                                           {kSpec, LineColumn::Model},
                                                           {kUnit, LineColumn::Unit},
                                                           {kRemark, LineColumn::Remark}};
    for (const auto& [c, column] : cells)
        if (const std::optional<RefusedCharacter> refused = lines.text(column).refusedCharacter(db, g.cellBy(c, r)))
            return fail(g.columnByCaption(c), ControlCharacterRefusal(QString(), *refused));   // the caption comes first
    for (const QString& c : {kQty, kPrice, kAmt}) {
        int col = -1;
        const QString ending = numberIssue(g, c, r, allowNegative, &col);
        if (!ending.isEmpty())
            return fail(col, ending);
    }
    return issue;
}

}   // namespace

// The checks of ValidateReceipt. A grid receipt's lines, read for its
// total, are left in *lines for the save that follows.
static ValidationIssue checkReceipt(const ReceiptEntry& e, QList<Line>* lines)
{
    const TextsFromReceipt source(e.db(), e.TextSourceReceiptId());
    ValidationIssue issue;
    const ReceiptHeader& h = e.header;
    if (e.editMode == EditMode::Change && h.receiptNumber.isEmpty()) {
        issue.message = ReceiptWriter::HeaderColumns().emptyRefusal(ReceiptColumn::Number);
        issue.focus = ReceiptField::ReceiptNumber;
        return issue;
    }
    if (!DateCarriesOn(h.receiptDate)) {
        issue.message = DateTooLateMessage(headerCaption(ReceiptColumn::Date));
        issue.focus = ReceiptField::Date;
        return issue;
    }
    if (h.studentName.isEmpty()) {
        issue.message = e.layout() == EntryLayout::Grid ? ReceiptWriter::HeaderColumns().emptyRefusal(ReceiptColumn::Student)
                                                               : QStringLiteral("交款单位不能为空！");
        issue.focus = ReceiptField::Student;
        return issue;
    }
    issue = headerTextIssue(e);
    if (!issue.ok())
        return issue;
    if (e.layout() == EntryLayout::OneItem) {
        if (e.feeItemName.isEmpty()) {
            issue.message = QStringLiteral("收费项目不能为空！");
            issue.focus = ReceiptField::FeeItem;
            return issue;
        }
        bool ok = false;
        const double total = ParseNumber(h.total, &ok);
        if (ok)
            issue.message = totalIssue(h.total, total);
        if (!issue.ok())
            issue.focus = ReceiptField::Total;
        return issue;
    }
    const EntryGrid& g = e.grid;
    const bool allowNegative = e.settings().allowNegative;
    bool anyLine = false;
    for (int r = 1; r < g.rowCount(); ++r) {
        if (!g.isLine(r))
            continue;
        anyLine = true;
        issue = gridLineIssue(e.db(), g, r, allowNegative);
        if (!issue.ok())
            return issue;
    }
    if (!anyLine) {
        issue.message = QStringLiteral("收费项目不能为空！");
        return issue;
    }
    // The grid's total is not typed: its refusal points at the last line's amount.
    *lines = gridLines(g);
    issue.message = totalIssue(QString(), gridTotal(*lines));
    if (!issue.ok()) {
        int last = g.rowCount() - 1;
        while (!g.isLine(last))
            --last;
        issue.focus = ReceiptField::Cell;
        issue.col = g.columnByCaption(kAmt);
        issue.row = last;
    }
    return issue;
}

ValidationIssue ValidateReceipt(const ReceiptEntry& e)
{
    QList<Line> lines;
    return checkReceipt(e, &lines);
}

bool UpdatePayDates(Database& db, const QString& name, const QString& sex, const QString& className, const QDate& receiptDate)
{
    // The student's row, and whether a receipt of the student is dated later
    // than this one (compared as "> the day's end" so that a stored time of
    // day cannot count the same day, and no day past 9999-12-31 is written),
    // read together; the first such receipt answers (an old receipt edited
    // has many later ones).
    const QVariantList q = db.firstRow(
        QStringLiteral("select companyid,cycledays,chargetype,nextdate,newdate,"
                       "exists(select 1 from ss_sale where companyname=?1 and ifnull(sex,'')=?2 and ifnull(stuclassname,'')=?3 "
                       "and billdate>?4) from aa_company "
                       "where name=?1 and ifnull(sex,'')=?2 and ifnull(stuclass_name,'')=?3 and useflag=0 "
                       "order by companyid limit 1"),
        {BoundText(name), BoundText(sex), BoundText(className), DayEndText(receiptDate)});
    if (q.isEmpty()) {
        // A student an earlier version stored under texts that look the same
        // (the first of them): read under his own texts.
        bool asTyped = false;
        const QList<StoredRecord> found = lookAlikeStudents(db, name, sex, className, &asTyped);
        if (found.isEmpty() || found.first().texts == QStringList{name, sex, className})
            return false;
        return UpdatePayDates(db, found.first().texts.at(0), found.first().texts.at(1), found.first().texts.at(2), receiptDate);
    }
    const int studentId = q.value(0).toInt();
    const int cycleDays = static_cast<int>(std::nearbyint(q.value(1).toDouble()));
    const PayCycle cycle = PayCycleOf(static_cast<int>(std::nearbyint(q.value(2).toDouble())));
    auto readDate = [&](int i) {
        const QString t = q.value(i).toString();
        if (t.isEmpty())
            return receiptDate;
        const QDate d = ParseDateText(t);
        if (!d.isValid())
            throw DbError(QStringLiteral("日期无法识别：%1").arg(t));
        return d;
    };
    const QDate nextStored = readDate(3);
    const QDate newStored = readDate(4);
    const QDate base = receiptDate > newStored ? nextStored : receiptDate;

    // A receipt of the same student dated later keeps both dates.
    const int later = q.value(5).toInt();
    if (later != 0)
        return true;

    if (cycleDays < 1) {
        StudentStore::SetPaidDate(db, studentId, DateText(receiptDate));
        return true;
    }
    QDate next;
    if (cycle != PayCycle::FixedDays) {
        const QString t = NextPayDate(cycle, cycleDays, base);
        next = QDate::fromString(t, QStringLiteral("yyyy-M-d"));
        if (!next.isValid())
            throw DbError::Refusal(QStringLiteral("下次交费日期无法计算！"));
    } else {
        next = base.addDays(cycleDays);
    }
    // A typed date is held to the last day a cycle carries on from, so only a
    // next payment date an earlier version stored can lead past the last day
    // of all: the receipt is refused with the reason, and the stored date
    // stays as it is.
    if (next > QDate(9999, 12, 31))
        throw DbError::Refusal(QStringLiteral("学员的下次交费日期（%1）再加一个交费周期就晚于9999-12-31，无法计算！请先修改该学员的下次交费日期。")
                                   .arg(DateText(nextStored)));
    StudentStore::SetPayDates(db, studentId, DateText(receiptDate), DateText(next));
    return true;
}

namespace {

// What the checks hand the writing steps: the lines of a grid receipt and the
// total as a canonical number.
struct ReceiptAmounts {
    QList<Line> lines;
    double total = 0;
};

// The save's first step: the entry's checks, then the total (the sum of the
// grid's lines, or the typed total of the one-item layout) as a canonical
// number. A grid receipt's total and capital words are set on its header.
// False with the refusal in *result when the receipt may not be saved.
bool checkForSave(ReceiptEntry& e, const QString& failText, ReceiptAmounts* amounts, SaveResult* result)
{
    ValidationIssue issue;
    try {
        issue = checkReceipt(e, &amounts->lines);
    } catch (const DbError& ex) {
        LogCaughtError(ex);
        result->message = WithDbFailureCause(failText, ex);
        return false;
    }
    if (!issue.ok()) {
        result->message = issue.message;
        result->focus = issue.focus;
        result->row = issue.row;
        result->col = issue.col;
        return false;
    }
    ReceiptHeader& h = e.header;
    if (e.layout() == EntryLayout::Grid) {
        amounts->total = gridTotal(amounts->lines);
        h.total = FormatNumber(amounts->total);
        h.capital = AmountToChinese(amounts->total);
    } else {
        bool ok = false;
        const double total = ParseNumber(h.total, &ok);
        if (!ok) {
            if (e.editMode == EditMode::New)
                e.ReceiptId = 0;
            result->message = failText;
            result->focus = ReceiptField::Total;
            return false;
        }
        amounts->total = ParseNumber(FormatNumber(total));   // at most 15 significant digits, as every computed number
    }
    return true;
}

// The number a new receipt is stored under: the one on screen, or one drawn
// when it is empty. A number drawn for the screen and taken meanwhile is drawn
// again; one typed by the operator is refused.
QString numberForNewReceipt(Database& db, const ReceiptEntry& e, const QString& failText)
{
    QString number = e.header.receiptNumber;
    if (number.isEmpty())
        return NextNumber(db, NumberingRule::Receipts);
    if (!ReceiptWriter::NumberTaken(db, number, 0))
        return number;
    if (e.settings().receiptNumberEditable && number != e.drawnReceiptNumber)
        throw numberTakenAbort(failText, number);
    number = NextNumber(db, NumberingRule::Receipts);
    if (ReceiptWriter::NumberTaken(db, number, 0))
        throw SaveAbort{failText};
    return number;
}

// Writes a new receipt's header row (and its log row, student, class,
// payment method and remark as needed) under receiptId and number.
void insertHeader(Database& db, ReceiptEntry& e, int receiptId, const QString& number, const ReceiptAmounts& a)
{
    const ReceiptHeader& h = e.header;
    const QString operatorName = e.operatorName();
    WriteOpLog(db, operatorName, OpLog::NewReceipt(), number, receiptId, OpLogKind::Receipt);

    ReceiptRow row;
    row.layout = e.layout();
    row.date = DateText(h.receiptDate);
    row.number = number;
    row.opName = operatorName;
    // An empty field is not written (NULL).
    auto given = [](const QString& v) { return v.isEmpty() ? std::nullopt : std::optional<QString>(v); };
    ensureStudent(db, h);
    row.studentName = h.studentName;
    row.sex = given(h.sex);
    if (!h.className.isEmpty())
        ensureName(db, SimpleKind::StuClass, h.className);
    row.className = given(h.className);
    row.contact = given(h.contact);
    row.phone = given(h.phone);
    row.address = given(h.address);
    row.supervisor = given(h.supervisor);
    row.accountant = given(h.accountant);
    row.payee = given(h.payee);
    if (!h.paymentMethod.isEmpty())
        ensureName(db, SimpleKind::Chargetype, h.paymentMethod);
    row.paymentMethod = given(h.paymentMethod);
    if (!h.remark.isEmpty())
        ensureName(db, SimpleKind::Remark, h.remark);
    row.remark = given(h.remark);
    row.total = a.total;
    row.capital = h.capital;
    ReceiptWriter::InsertHeader(db, receiptId, row);
}

// Writes an edited receipt's header: the fields that differ from the stored
// row, and always the total, its capital words and digit places. A receipt
// deleted meanwhile, or a number another receipt has, is refused.
void updateHeader(Database& db, ReceiptEntry& e, int receiptId, const ReceiptAmounts& a, const QString& failText)
{
    const ReceiptHeader& h = e.header;
    const ReceiptWriter::ReceiptStanding standing = ReceiptWriter::Standing(db, receiptId, h.receiptNumber);
    if (!standing.stands)
        throw SaveAbort{ReceiptEntry::MissingReceiptMessage()};
    if (standing.numberTaken)
        throw numberTakenAbort(failText, h.receiptNumber);
    WriteOpLog(db, e.operatorName(), OpLog::ChangedReceipt(), h.receiptNumber, receiptId, OpLogKind::Receipt);

    const QSqlRecord& m = e.master;
    using C = ReceiptColumn;
    ReceiptChanges set;
    std::array<std::optional<QString>, size_t(C::LastDigit) + 1> read;   // each column read once
    auto stored = [&m, &read](C column) -> const QString& {
        std::optional<QString>& text = read[size_t(column)];
        if (!text)
            text = storedText(m, column);
        return *text;
    };
    auto change = [&](C column, const QString& screen) {
        if (stored(column) != screen)
            set.value(column, screen);
    };
    const QString date = DateText(h.receiptDate);
    if (DateText(ParseDateText(stored(C::Date))) != date) {
        set.value(C::Date, date);
    }
    change(C::Number, h.receiptNumber);
    if (stored(C::Student) != h.studentName) {
        ensureStudent(db, h);
        change(C::Student, h.studentName);
    }
    change(C::Sex, h.sex);
    if (stored(C::Class) != h.className) {
        if (!h.className.isEmpty())
            ensureName(db, SimpleKind::StuClass, h.className);
        change(C::Class, h.className);
    }
    change(C::Contact, h.contact);
    change(C::Phone, h.phone);
    change(C::Address, h.address);
    change(C::Supervisor, h.supervisor);
    change(C::Accountant, h.accountant);
    change(C::Payee, h.payee);
    if (stored(C::PaymentMethod) != h.paymentMethod) {
        if (!h.paymentMethod.isEmpty())
            ensureName(db, SimpleKind::Chargetype, h.paymentMethod);
        change(C::PaymentMethod, h.paymentMethod);
    }
    if (stored(C::Remark) != h.remark) {
        if (!h.remark.isEmpty())
            ensureName(db, SimpleKind::Remark, h.remark);
        change(C::Remark, h.remark);
    }
    ReceiptWriter::UpdateHeader(db, receiptId, set, a.total, h.capital);
}

// Writes the receipt's lines. A grid receipt's lines replace the stored ones.
// The one-item layout writes one line of the total; an edited receipt of
// several lines (an import can write them) keeps all of them, and only a
// changed fee item replaces the first line's item.
void writeLines(Database& db, const ReceiptEntry& e, int receiptId, bool newMode, const ReceiptAmounts& a)
{
    if (e.layout() == EntryLayout::Grid) {
        writeGridLines(db, receiptId, a.lines, newMode);
        return;
    }
    const int stored =
        newMode ? 0 : countOf(db, QStringLiteral("select count(*) from ss_saledetail where saleid=?"), {receiptId});
    if (stored > 1) {
        Rows fq = db.select(QStringLiteral("select saledetailid,name from ss_saledetail where saleid=? "
                                                "order by saledetailid asc limit 1"),
                                 {receiptId});
        fq.next();
        const int firstId = fq.value(0).toInt();
        const QString firstName = fq.value(1).toString();
        fq.finish();
        if (firstName != e.feeItemName) {
            const QString code = oneItemFeeItemCode(db, e.feeItemName, a.total);
            ReceiptWriter::SetLineItem(db, firstId, code, e.feeItemName);
        }
        return;
    }
    Line l;
    l.code = oneItemFeeItemCode(db, e.feeItemName, a.total);
    l.name = e.feeItemName;
    l.qty = 1;
    l.price = a.total;
    l.amt = a.total;
    if (newMode)
        ReceiptWriter::InsertLine(db, receiptId, l);
    else
        ReceiptWriter::ReplaceLines(db, receiptId, {l});
}

}   // namespace

SaveResult SaveReceipt(ReceiptEntry& e, const SmsSettings& sms)
{
    SaveResult result;
    Database& db = e.db();
    const bool newMode = e.editMode == EditMode::New;
    const QString failText = newMode ? QStringLiteral("保存新增失败！") : QStringLiteral("保存失败！");
    ReceiptHeader& h = e.header;

    ReceiptAmounts amounts;
    if (!checkForSave(e, failText, &amounts, &result))
        return result;

    QString savedCode;
    int receiptId = newMode ? 0 : e.ReceiptId;
    const TextsFromReceipt source(db, e.TextSourceReceiptId());
    try {
        Transaction t(db);
        takeStoredNames(db, e, amounts.lines);
        if (newMode) {
            savedCode = numberForNewReceipt(db, e, failText);
            receiptId = ReceiptWriter::TakeReceiptKey(db);
            insertHeader(db, e, receiptId, savedCode, amounts);
        } else {
            updateHeader(db, e, receiptId, amounts, failText);
        }
        writeLines(db, e, receiptId, newMode, amounts);
        UpdatePayDates(db, h.studentName, h.sex, h.className, h.receiptDate);
        t.commit();
    } catch (const SaveAbort& a) {
        db.rollback();
        result.message = a.message;
        result.focus = a.focus;
        result.col = a.col;
        result.row = a.row;
        result.offerLookAlikes = a.offerLookAlikes;
    } catch (const DbError& ex) {
        LogCaughtError(ex);
        db.rollback();
        // A cause the operator can act on is named beside the failure.
        result.message = WithDbFailureCause(failText, ex);
    } catch (const std::exception& ex) {
        LogCaughtError(ex);
        db.rollback();
        result.message = failText;
    }
    if (db.inTransaction())
        db.rollback();

    if (!result.message.isEmpty()) {
        if (newMode)
            e.ReceiptId = 0;
        return result;
    }
    result.ok = true;
    if (newMode) {
        e.ReceiptId = receiptId;
        e.SavedReceiptNumber = savedCode;
        if (!h.receiptNumber.isEmpty())
            h.receiptNumber = savedCode;   // a number drawn again shows on screen
        e.SaveEnabled = false;
        QueueReceiptSms(db, sms, SmsSendType::AfterSave, receiptId, savedCode);
    } else {
        e.ChangeSaved = true;
    }
    return result;
}
