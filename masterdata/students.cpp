/*
 * Builds, filters and saves the student rows of aa_company without widgets. Reads turn a select's
 * current row into a fixed layout of cells through RowColumns, which maps each StudentColumn to
 * its place in the select. FromRow turns cells back into a Student, ChangedSet reduces a loaded
 * and an edited Student to the columns to write, and Save checks the dialog's values before it
 * updates or inserts. Search, tree and picker filters are SqlCondition texts with bound values;
 * the same condition is used again when one student's row is reread, so a list learns whether the
 * student still belongs in it.
 */
#include "masterdata/students.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/numtext.h"
#include "core/paycycle.h"
#include "core/settings.h"
#include "core/sqlcondition.h"
#include "core/storedtext.h"
#include "core/studentstore.h"
#include "core/textutil.h"
#include "core/visibletext.h"
#include "masterdata/listrows.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace Students {

namespace {
const QString kTable = QStringLiteral("aa_company");

// A date column's value: the text, or NULL when blank.
QVariant dateOrNull(const QString& d) { return d.isEmpty() ? QVariant() : QVariant(d); }
// The left flag is shown as "-1" or "0"; FromRow reads any non-empty value other than "0" as set.
QString flagText(bool on) { return on ? QStringLiteral("-1") : QStringLiteral("0"); }

// The dialog's texts: the field a refusal focuses, the column it is saved
// to (its caption and rule) and the dialog's member.
struct DialogText {
    // field is held as an int so that one table can carry the dialog's Field values; Save casts it
    // back to Students::Field.
    int field;
    StudentColumn column;
    // A pointer to a member, read from a Student as s.*member.
    QString Student::*member;
};
// This table drives both ChangedSet and the text checks in Save, so a text listed here is compared
// and checked in both places. The code entry is the only one treated as a code.
constexpr DialogText kDialogTexts[] = {
    {FieldCode, StudentColumn::Code, &Student::code},          {FieldName, StudentColumn::Name, &Student::name},
    {FieldNameCode, StudentColumn::NameCode, &Student::nameCode}, {FieldSex, StudentColumn::Sex, &Student::sex},
    {FieldClass, StudentColumn::Class, &Student::className},   {FieldContact, StudentColumn::Contact, &Student::contact},
    {FieldPhone, StudentColumn::Phone, &Student::phone},       {FieldAddress, StudentColumn::Address, &Student::address},
    {FieldRemark, StudentColumn::Remark, &Student::remark}};
// The dialog's dates and their columns.
constexpr std::pair<StudentColumn, QString Student::*> kDialogDates[] = {
    {StudentColumn::InDate, &Student::inDate}, {StudentColumn::NextDate, &Student::nextDate}, {StudentColumn::OutDate, &Student::outDate}};

// The condition text follows "1=1 and", so it must be a complete boolean expression; its binds go
// to the statement in order.
bool loadOrdered(Database& db, const SqlCondition& condition, const QString& order, ListRows* rows)
{
    const QString sql = QStringLiteral("select * from aa_company a where 1=1  and ") + condition.text
        + QStringLiteral(" order by ") + order;
    return ReadListRows(db, sql, condition.binds, RowCells, rows);
}

}   // namespace

QStringList ColumnCaptions()
{
    using C = StudentColumn;
    QStringList captions;
    // The captions follow the order in which rowCellsOf writes its first fifteen cells; the hidden
    // cells have no caption.
    for (C c : {C::Code, C::Name, C::NameCode, C::Sex, C::Class, C::Contact, C::Phone, C::Address, C::InDate, C::PaidDate,
                C::ChargeType, C::CycleDays, C::NextDate, C::OutDate, C::Remark})
        captions << StudentStore::Columns().caption(c);
    return captions;
}

// Every position comes from one lookup function, so the public constructors differ only in how a
// column is found. A column the source lacks gets -1, which rowCellsOf reads as an empty cell.
RowColumns::RowColumns(const std::function<int(StudentColumn)>& at)
{
    code = at(StudentColumn::Code);
    name = at(StudentColumn::Name);
    nameCode = at(StudentColumn::NameCode);
    sex = at(StudentColumn::Sex);
    cls = at(StudentColumn::Class);
    contact = at(StudentColumn::Contact);
    phone = at(StudentColumn::Phone);
    address = at(StudentColumn::Address);
    inDate = at(StudentColumn::InDate);
    newDate = at(StudentColumn::PaidDate);
    chargeType = at(StudentColumn::ChargeType);
    cycleDays = at(StudentColumn::CycleDays);
    nextDate = at(StudentColumn::NextDate);
    outDate = at(StudentColumn::OutDate);
    remark = at(StudentColumn::Remark);
    studentId = at(StudentColumn::Key);
    useFlag = at(StudentColumn::Left);
}

// Each column found by its field's name in the store's description.
RowColumns::RowColumns(const Rows& q)
    : RowColumns([r = q.record()](StudentColumn c) { return r.indexOf(QLatin1String(StudentStore::Columns().name(c))); })
{
}

// Positions are indexes into selected. This matches a select that names exactly these columns in
// this order, as ReadListedRow and ReadChangedCells build it.
RowColumns::RowColumns(const QList<StudentColumn>& selected)
    : RowColumns([&selected](StudentColumn c) { return int(selected.indexOf(c)); })
{
}

// A 19-character value ending in " 00:00:00" keeps only its first 10 characters, the date part.
// Any other time of day, or a shorter text, is kept whole.
QString DateCell(const QString& stored)
{
    if (stored.size() == 19 && stored.endsWith(QLatin1String(" 00:00:00")))
        return stored.left(10);
    return stored;
}

// NULL shows as blank. A value that converts to a number goes through FormatNumber; anything else
// is shown as its raw text.
QString CycleDaysCell(const QVariant& stored)
{
    if (stored.isNull())
        return QString();
    bool ok = false;
    const double v = stored.toDouble(&ok);
    return ok ? FormatNumber(v) : stored.toString();
}

namespace {
// A row's cells from a query's or a statement's current row.
template <class Row>
QStringList rowCellsOf(const Row& q, const RowColumns& c)
{
    // A negative position stands for a column the read did not include, and it yields an empty
    // text.
    auto text = [&q](int i) { return i < 0 ? QString() : q.value(i).toString(); };
    const QString code = text(c.code);
    // A missing charge type is read as 0 before PayCycleOf maps it to a cycle.
    const PayCycle cycle = PayCycleOf(c.chargeType < 0 ? 0 : q.value(c.chargeType).toInt());
    QStringList cells;
    cells.reserve(CellCount);
    // This order is the Cell enum's order: FromRow, cellsOf and LoadReminderRows read cells by
    // those numbers, so the two must stay in step. The code is written twice, as the shown cell
    // and as CellHiddenCode, and the stored cycle number goes last.
    cells << code << text(c.name) << text(c.nameCode) << text(c.sex) << text(c.cls) << text(c.contact) << text(c.phone)
          << text(c.address) << DateCell(text(c.inDate)) << DateCell(text(c.newDate))
          << PayCycleName(cycle)   // empty outside the 16 cycles
          << (c.cycleDays < 0 ? QString() : CycleDaysCell(q.value(c.cycleDays))) << DateCell(text(c.nextDate))
          << DateCell(text(c.outDate)) << text(c.remark) << text(c.studentId) << code
          << flagText(c.useFlag >= 0 && q.value(c.useFlag).toInt() != 0) << QString::number(StoredPayCycle(cycle));
    return cells;
}
}   // namespace

// The template serves Rows here and Statement in the listed-row reads; both offer value(i).
QStringList RowCells(const Rows& q, const RowColumns& c) { return rowCellsOf(q, c); }

bool LoadRows(Database& db, const SqlCondition& condition, ListRows* rows)
{
    return loadOrdered(db, condition, QStringLiteral("tablecode asc"), rows);
}

bool LoadPickerRows(Database& db, const SqlCondition& condition, ListRows* rows)
{
    // The picker lists rows with useflag set first (descending), then by code; the list in
    // LoadRows orders by code alone.
    return loadOrdered(db, condition, QStringLiteral("useflag desc,tablecode asc"), rows);
}

bool ReadRow(Database& db, int studentId, QStringList* cells)
{
    // select a.* lets RowColumns find every column by name, as it does for the list.
    return ReadOneRow(db, QStringLiteral("select a.* from aa_company a where companyid=? order by a.tablecode asc"), {studentId},
                      RowCells, cells);
}

namespace {
using C = StudentColumn;
// The columns a listed row shows, in the order the list reads them.
const QList<StudentColumn>& listedColumns()
{
    // This order fixes the column order of ReadListedRow's select, and so each column's index in
    // RowColumns(listedColumns()).
    static const QList<StudentColumn> shown{C::Code,     C::Name,      C::NameCode,   C::Sex,       C::Class,    C::Contact,
                                            C::Phone,    C::Address,   C::InDate,     C::PaidDate,  C::ChargeType, C::CycleDays,
                                            C::NextDate, C::OutDate,   C::Remark,     C::Key,       C::Left};
    return shown;
}

// The cells a column shows in a row (rowCellsOf).
QList<int> cellsOf(StudentColumn c)
{
    // A column written to two cells reports both. A changed code refreshes the shown and the
    // hidden code; a changed charge type refreshes the cycle name and the stored cycle.
    switch (c) {
    case C::Code: return {CellCode, CellHiddenCode};
    case C::Name: return {CellName};
    case C::NameCode: return {CellNameCode};
    case C::Sex: return {CellSex};
    case C::Class: return {CellClass};
    case C::Contact: return {CellContact};
    case C::Phone: return {CellPhone};
    case C::Address: return {CellAddress};
    case C::InDate: return {CellInDate};
    case C::PaidDate: return {CellNewDate};
    case C::ChargeType: return {CellCycleName, CellChargeType};
    case C::CycleDays: return {CellCycleDays};
    case C::NextDate: return {CellNextDate};
    case C::OutDate: return {CellOutDate};
    case C::Remark: return {CellRemark};
    case C::Key: return {CellStudentId};
    case C::Left: return {CellUseFlag};
    default: return {};   // shown nowhere
    }
}

// Does the condition's text name the column (a word of it, case-blind)?
bool namesColumn(const QString& condition, QLatin1StringView column)
{
    // A hit counts only when no letter, digit or underscore touches it on either side. Searching
    // for name therefore matches neither namecode nor stuclass_name.
    const auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (qsizetype at = condition.indexOf(column, 0, Qt::CaseInsensitive); at >= 0;
         at = condition.indexOf(column, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + column.size();
        if ((at == 0 || !wordChar(condition.at(at - 1))) && (end == condition.size() || !wordChar(condition.at(end))))
            return true;
    }
    return false;
}
}   // namespace

RowRead ReadListedRow(Database& db, const SqlCondition& condition, int studentId, QStringList* cells)
{
    // The columns a row shows, named once; the statement is kept prepared
    // between reads (a list reads a student again at every change of one).
    static const RowColumns at(listedColumns());
    static const QString select = [] {
        QStringList names;
        for (StudentColumn c : listedColumns())
            names << QStringLiteral("a.") + QLatin1String(StudentStore::Columns().name(c));
        return QStringLiteral("select ") + names.join(QLatin1Char(',')) + QStringLiteral(" from aa_company a where 1=1  and (");
    }();
    try {
        // An empty condition falls back to AllStudents, so the parentheses never stand empty. The
        // condition's binds come first, and the student id is bound last for the final ?.
        Statement st(db, select + (condition.isEmpty() ? AllStudents().text : condition.text) + QStringLiteral(") and a.companyid=?"));
        st.bind(condition.binds + QVariantList{studentId});
        // Absent covers both a student that no longer exists and one the condition no longer takes
        // in.
        if (!st.next())
            return RowRead::Absent;
        *cells = rowCellsOf(st, at);
        return RowRead::Found;
    } catch (const DbError& e) {
        LogCaughtError(e);
        return RowRead::Failed;
    }
}

// members holds StudentColumn values as ints. The result is empty when the changed cells alone
// cannot settle the row: nothing was given, or a changed column is named in the condition.
// Otherwise the cells to replace come back with Found, or the read reports Absent or Failed.
std::optional<RowRead> ReadChangedCells(Database& db, const SqlCondition& condition, int studentId, const QList<int>& members,
                                        QList<std::pair<int, QString>>* cells)
{
    if (members.isEmpty())
        return std::nullopt;
    // A condition that names a changed column may take the student in or out.
    QList<StudentColumn> read;
    // For example, with a class filter on stuclass_name, a change to the class column returns no
    // result at once.
    for (int m : members) {
        const auto c = StudentColumn(m);
        if (namesColumn(condition.text, QLatin1StringView(StudentStore::Columns().name(c))))
            return std::nullopt;
        // Columns the list does not show are skipped, and each column is read only once even when
        // members repeats it.
        if (listedColumns().contains(c) && !read.contains(c))
            read << c;
    }
    cells->clear();
    // When every changed column is hidden, there is nothing to replace, and Found is returned
    // without a query.
    if (read.isEmpty())
        return RowRead::Found;
    QStringList names;
    for (StudentColumn c : read)
        names << QStringLiteral("a.") + QLatin1String(StudentStore::Columns().name(c));
    try {
        // The condition is left out here because the loop above has made sure it names none of the
        // changed columns.
        Statement st(db, QStringLiteral("select ") + names.join(QLatin1Char(',')) + QStringLiteral(" from aa_company a where a.companyid=?"));
        st.bind(0, qint64(studentId));
        if (!st.next())
            return RowRead::Absent;
        const QStringList row = rowCellsOf(st, RowColumns(read));   // the cells of the columns not read stay blank
        // Only the cells of read columns are returned, as pairs of cell number and new text; a
        // code change yields two pairs.
        for (StudentColumn c : read)
            for (int cell : cellsOf(c))
                cells->append({cell, row.at(cell)});
        return RowRead::Found;
    } catch (const DbError& e) {
        LogCaughtError(e);
        return RowRead::Failed;
    }
}

QStringList ClassNames(Database& db)
{
    QStringList names;
    try {
        // A failure is logged and gives an empty list rather than a partial one.
        Statement q(db, QStringLiteral("select name from aa_stuclass order by name asc"));
        while (q.next())
            names << q.text(0);
    } catch (const DbError& e) {
        LogCaughtError(e);
        names.clear();
    }
    return names;
}

// A condition that holds for every row, with no binds.
SqlCondition AllStudents() { return SqlCondition{QStringLiteral("1=1"), {}}; }

SqlCondition TreeCondition(Database& db, bool root, const QString& className)
{
    // The tree's root shows every student with a positive companyid. A class node shows those
    // whose class equals the node's name through VisibleEquals.
    if (root)
        return SqlCondition{QStringLiteral("companyid>0"), {}};
    return VisibleEquals(db, "aa_company", "stuclass_name", className);
}

bool QueryCondition(Database& db, SearchField field, const QString& keyword, const QString& className, SqlCondition* condition)
{
    // ShowAll with a keyword is refused. ShowAll without one reaches the empty-keyword branch and
    // lists everyone through 1=1.
    if (field == SearchField::ShowAll && !keyword.isEmpty())
        return false;
    // The same ContainsPattern text is bound to every column searched.
    const QString p = ContainsPattern(keyword);
    // The columns searched, each "a.column like ?" bound to the keyword's
    // pattern, which also finds a stored text by its visible form.
    SqlCondition c;
    auto like = [&](const char* column) { c.add(VisibleLike(db, "aa_company", column, p, "a")); };
    // An empty keyword matches every row, whatever the search field.
    if (keyword.isEmpty()) {
        c.add(QStringLiteral(" 1=1"));
    } else {
        switch (field) {
        case SearchField::Code: c.add(QStringLiteral(" ")); like("tablecode"); break;
        // A name search matches either the name or the mnemonic code. The parentheses keep the
        // class filter's and applying to both.
        case SearchField::Name: c.add(QStringLiteral(" (")); like("name"); c.add(QStringLiteral(" or ")); like("namecode"); c.add(QStringLiteral(")")); break;
        case SearchField::Contact: c.add(QStringLiteral(" ")); like("linkman"); break;
        case SearchField::Phone: c.add(QStringLiteral(" (")); like("phone"); c.add(QStringLiteral(")")); break;
        case SearchField::Address: c.add(QStringLiteral(" ")); like("adr"); c.add(QStringLiteral(" ")); break;
        // Searches code, name, mnemonic code, sex, class, contact, phone and address. All of them
        // are joined by or inside one outer parenthesis.
        case SearchField::Anything:
            c.add(QStringLiteral(" ("));
            like("tablecode");
            c.add(QStringLiteral(" or  ("));
            like("name");
            c.add(QStringLiteral(" or "));
            like("namecode");
            c.add(QStringLiteral(") or "));
            for (const char* column : {"sex", "stuclass_name", "linkman", "phone"}) {
                like(column);
                c.add(QStringLiteral(" or "));
            }
            like("adr");
            c.add(QStringLiteral(")"));
            break;
        case SearchField::ShowAll: return false;
        }
    }
    // A chosen class narrows any of the searches with and.
    if (!className.isEmpty())
        c.add(QStringLiteral(" and ")).add(VisibleEquals(db, "aa_company", "stuclass_name", className));
    *condition = c;
    return true;
}

// Unlike QueryCondition, this always searches eight columns, remark among them. The or-joined
// tests sit in one parenthesis so that the class test applies to all of them.
SqlCondition PickerCondition(Database& db, const QString& keyword, const QString& className)
{
    const QString p = ContainsPattern(keyword);
    SqlCondition c;
    c.add(QStringLiteral("1=1 and ("));
    bool first = true;
    // first keeps " or " away from the front of the list.
    for (const char* column : {"tablecode", "name", "namecode", "linkman", "phone", "stuclass_name", "remark", "adr"}) {
        if (!first)
            c.add(QStringLiteral(" or "));
        first = false;
        c.add(VisibleLike(db, "aa_company", column, p));
    }
    c.add(QStringLiteral(")"));
    if (!className.isEmpty())
        c.add(QStringLiteral(" and ")).add(VisibleEquals(db, "aa_company", "stuclass_name", className));
    return c;
}

Student FromRow(const QStringList& cells)
{
    Student s;
    auto at = [&cells](int i) { return i < cells.size() ? cells.at(i) : QString(); };
    s.code = at(CellCode);
    s.name = at(CellName);
    s.nameCode = at(CellNameCode);
    s.sex = at(CellSex);
    s.className = at(CellClass);
    s.contact = at(CellContact);
    s.phone = at(CellPhone);
    s.address = at(CellAddress);
    s.inDate = at(CellInDate);
    // The cycle comes from the hidden CellChargeType number, not from the shown cycle name.
    s.cycle = PayCycleOf(at(CellChargeType).toInt());
    // A student without cycle days (an imported one) shows the field's default.
    s.cycleDays = at(CellCycleDays).isEmpty() ? QStringLiteral("0") : at(CellCycleDays);
    s.nextDate = at(CellNextDate);
    s.outDate = at(CellOutDate);
    s.remark = at(CellRemark);
    // Any non-empty flag other than "0" sets left.
    s.left = !at(CellUseFlag).isEmpty() && at(CellUseFlag) != QLatin1String("0");
    return s;
}

void MirrorNameAndContact(QString* name, QString* contact)
{
    // Whichever of name and contact is filled is copied into the empty one. When both are filled
    // or both are empty, nothing changes.
    if (name->isEmpty() && !contact->isEmpty())
        *name = *contact;
    else if (!name->isEmpty() && contact->isEmpty())
        *contact = *name;
}

// On leaving the field, a text that is no number, or a negative one, becomes "0". A valid text is
// kept exactly as typed, so "-3" becomes "0" while "7.5" stays "7.5".
QString CycleDaysOnExit(const QString& typed)
{
    bool ok = false;
    const double v = ParseNumber(typed, &ok);
    if (!ok || v < 0)
        return QStringLiteral("0");
    return typed;
}

// value is optional. It is written only when the text parses and CycleDaysFit accepts it for this
// cycle.
bool CycleDaysValid(PayCycle cycle, const QString& typed, double* value)
{
    bool ok = false;
    const double v = ParseNumber(typed, &ok);
    if (!ok || !CycleDaysFit(cycle, v))
        return false;
    if (value)
        *value = v;
    return true;
}

namespace {
// Two texts that both parse compare by value; two that fail compare as text; one of each always
// differs. Two spellings that ParseNumber reads as one number therefore count as the same days.
bool sameDays(const QString& a, const QString& b)
{
    bool okA = false, okB = false;
    const double x = ParseNumber(a, &okA);
    const double y = ParseNumber(b, &okB);
    if (okA != okB)
        return false;
    return okA ? x == y : a == b;
}
}   // namespace

bool Differs(const Student& loaded, const Student& now)
{
    return now.code != loaded.code || !ChangedSet(loaded, now).isEmpty();
}

StudentChanges ChangedSet(const Student& loaded, const Student& now)
{
    using C = StudentColumn;
    RecordChanges<Student, C> changes(loaded, now);
    // The code entry goes through changes.code and every other text through changes.text.
    for (const DialogText& t : kDialogTexts) {
        if (t.member == &Student::code)
            changes.code(t.column, t.member);
        else
            changes.text(t.column, t.member);
    }
    for (const auto& [column, member] : kDialogDates)
        changes.value(now.*member != loaded.*member, column, dateOrNull(now.*member));
    // The charge type is written in its stored numeric form.
    changes.value(now.cycle != loaded.cycle, C::ChargeType, StoredPayCycle(now.cycle));
    // Days are compared through sameDays, so the same number typed differently writes nothing.
    if (!sameDays(now.cycleDays, loaded.cycleDays))
        changes.value(true, C::CycleDays, ParseNumber(now.cycleDays));   // only reached with a valid number
    changes.flag(C::Left, &Student::left);
    return changes.set();
}

int CountCode(Database& db, const QString& code) { return StudentStore::CountCode(db, code); }

QString DuplicateCode(Database& db, const QString& code, const QString& message, int self)
{
    return DuplicateRefusal(
        StudentStore::FindCode(db, code), code, message,
        [](const FoundRecord& r) { return QStringLiteral("学员 %1（学号 %2）").arg(r.name, r.code); }, self);
}

SaveResult Save(Database& db, EditMode mode, const Student& loaded, const Student& now, int studentId)
{
    SaveResult r;
    // SavedCode picks the code to write; the checks and the duplicate test all use it rather than
    // the typed text.
    const QString code = SavedCode(loaded.code, now.code);
    if (!r.codeAndNameGiven(mode, code, now.name, StudentStore::Columns().emptyRefusal(StudentColumn::Code)))
        return r;
    QList<SaveResult::FieldText> texts;
    // The code is checked in the form it will be saved in, and the other texts as typed.
    for (const DialogText& t : kDialogTexts)
        texts.append({Students::Field(t.field), &StudentStore::Columns().text(t.column), t.member == &Student::code ? code : now.*t.member});
    if (!r.textsClean(db, texts))
        return r;
    // The days are checked again here: the field may not have been left before
    // the save (a button's accelerator), and a text that is no number never
    // reaches the statement.
    if (TooManyDigits(now.cycleDays))
        return r.refuse(TooManyDigitsRefusal(StudentStore::Columns().caption(StudentColumn::CycleDays)), FieldCycleDays);
    if (!CycleDaysValid(now.cycle, now.cycleDays)) {
        if (now.cycle != PayCycle::FixedDays)
            return r.refuse(QStringLiteral("天数/日期请填写0至31之间的整数！"), FieldCycleDays);
        return r.refuse(QStringLiteral("天数请填写0或大于0的数字！"), FieldCycleDays);
    }
    // The next payment date is where the next cycle starts from: a typed one
    // is held to the last day a cycle carries on from. One the program
    // computed from a cycle, or any stored one, stays as it is.
    if (const QDate next = ParseDateText(now.nextDate);
        now.nextDate != loaded.nextDate && next.isValid() && !DateCarriesOn(next))
        return r.refuse(DateTooLateMessage(StudentStore::Columns().caption(StudentColumn::NextDate)), FieldNextDate);

    if (mode == EditMode::Change) {
        r.studentId = studentId;
        r.code = code;
        const StudentChanges set = ChangedSet(loaded, now);
        // For a change, updateChanged is told whether the code was edited, and the duplicate test
        // passes studentId as self.
        return r.updateChanged(db, set, [&] { StudentStore::Update(db, studentId, set); }, code != loaded.code,
                               [&] { return DuplicateCode(db, code, QStringLiteral("编号重复！"), studentId); }, FieldName);
    }

    try {
        // A new student's code is tested for clashes before anything is written; a refusal focuses
        // the code field.
        if (const QString refusal = DuplicateCode(db, code, StudentStore::Columns().duplicateRefusal(StudentColumn::Code)); !refusal.isEmpty())
            return r.refuse(refusal, FieldCode);
        // The dialog writes an empty text as '', never NULL.
        const StudentRow row = StudentStore::RowOf({.code = code,
                                                    .name = now.name,
                                                    .sex = now.sex,
                                                    .className = now.className,
                                                    .contact = now.contact,
                                                    .phone = now.phone,
                                                    .address = now.address,
                                                    .nameCode = now.nameCode,
                                                    .inDate = DateValue(ParseDateText(now.inDate)),
                                                    .cycle = now.cycle,
                                                    .cycleDays = ParseNumber(now.cycleDays),
                                                    .nextDate = DateValue(ParseDateText(now.nextDate)),
                                                    .outDate = DateValue(ParseDateText(now.outDate)),
                                                    .left = now.left,
                                                    .remark = now.remark});
        r.studentId = r.insertRecord(db, [&](QString* written) { return StudentStore::Insert(db, row, written); });
        return r;
    } catch (const DbError& e) {
        LogCaughtError(e);
        // A failed insert reports no student.
        r.studentId = 0;
        return r.refuse(WithDbFailureCause(QStringLiteral("保存失败！"), e), FieldCode);
    }
}

StudentChanges SetClass(const QString& className)
{
    StudentChanges set;
    // Each Set function builds a one-column change set for UpdateOne; true marks the column as
    // changed whatever it held before.
    set.text(true, StudentColumn::Class, className);
    return set;
}

StudentChanges SetSex(const QString& sex)
{
    StudentChanges set;
    set.text(true, StudentColumn::Sex, sex);
    return set;
}

StudentChanges SetNextDate(const QString& date)
{
    StudentChanges set;
    // An empty date text clears the column to NULL.
    set.value(StudentColumn::NextDate, dateOrNull(date));
    return set;
}

void DeleteOne(Database& db, int studentId)
{
    // Delete and update each run in a transaction of their own, and a DbError reaches the caller.
    Transaction t(db);
    StudentStore::Delete(db, studentId);
    t.commit();
}

void UpdateOne(Database& db, int studentId, const StudentChanges& set)
{
    Transaction t(db);
    StudentStore::Update(db, studentId, set);
    t.commit();
}

QStringList ReminderCaptions()
{
    using C = StudentColumn;
    // Three reminder columns come first: the date payment is due, the last paid date and the last
    // message sent. The list's captions follow, without the paid and next dates.
    QStringList captions{QStringLiteral("应交费日期"), StudentStore::Columns().caption(C::PaidDate), QStringLiteral("最近发送短信")};
    for (C c : {C::Code, C::Name, C::NameCode, C::Sex, C::Class, C::Contact, C::Phone, C::Address, C::InDate, C::ChargeType,
                C::CycleDays, C::OutDate, C::Remark})
        captions << StudentStore::Columns().caption(c);
    return captions;
}

bool LoadReminderRows(Database& db, int daysAhead, const QDate& today, ListRows* rows)
{
    try {
        // Due holds the condition DueStudentsCondition builds from daysAhead and today, with its
        // binds.
        const SqlCondition due = DueStudentsCondition(db, daysAhead, today);
        // The rows in the order of the stored dates. A date an earlier version
        // stored unpadded (2019-5-1) sorts out of its place as text: when one
        // is listed, the rows are read again in the order of the dates read
        // padded.
        auto read = [&](const QString& order, ListRows* into) {
            Rows q = db.select(QStringLiteral("select * from aa_company a where 1=1  and ") + due.text + QStringLiteral(" order by ")
                                   + order,
                               due.binds);
            const QSqlRecord rec = q.record();
            const RowColumns c(q);
            // The reminder date is not among the RowCells cells, so it is looked up on its own; a
            // select without it gives blank cells.
            const int smsDate = rec.indexOf(QLatin1String(StudentStore::Columns().name(StudentColumn::ReminderDate)));
            bool unpadded = false;
            while (q.next()) {
                const QStringList s = RowCells(q, c);
                const QString& next = s.at(CellNextDate);
                // A next date counts as unpadded when it is shorter than 10 characters or lacks
                // '-' at positions 4 and 7; an empty next date counts too. The length test runs
                // first, so at(4) and at(7) are read only on texts of 10 or more characters.
                unpadded = unpadded || next.size() < 10 || next.at(4) != QLatin1Char('-') || next.at(7) != QLatin1Char('-');
                // Each reminder row leads with the next date, the paid date and the message date.
                // The list's cells follow without those dates and without the stored cycle, ending
                // with the id, the hidden code and the flag.
                into->append({s.at(CellNextDate), s.at(CellNewDate), smsDate < 0 ? QString() : DateCell(q.value(smsDate).toString()),
                              s.at(CellCode), s.at(CellName), s.at(CellNameCode), s.at(CellSex), s.at(CellClass),
                              s.at(CellContact), s.at(CellPhone), s.at(CellAddress), s.at(CellInDate), s.at(CellCycleName),
                              s.at(CellCycleDays), s.at(CellOutDate), s.at(CellRemark), s.at(CellStudentId),
                              s.at(CellHiddenCode), s.at(CellUseFlag)});
            }
            return unpadded;
        };
        ListRows listed;
        // When the first read finds an unpadded date, its rows are discarded and the list is read
        // once more. The second read sorts by ymd(nextdate), with the raw text as tie-break.
        if (read(QStringLiteral("nextdate asc"), &listed)) {
            ListRows reordered;
            read(QStringLiteral("ymd(nextdate) asc,nextdate asc"), &reordered);
            listed = std::move(reordered);
        }
        *rows = std::move(listed);
        return true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        return false;
    }
}

}   // namespace Students
