/*
 * Writes students into aa_company through one column description, Columns(), shared by every
 * insert and update so each text field passes its column's rule. A new student goes NewStudent,
 * then RowOf, then StudentRow, then Insert, which fills the name code, number and key before
 * inserting and announcing. EnsureAttending inserts only when Attending finds no current match.
 * Update writes and announces only the set columns, while the reminder count is written without an
 * announcement.
 */
#include "core/studentstore.h"

#include "core/database.h"
#include "core/foundrecords.h"
#include "core/numbering.h"
#include "core/pinyin.h"
#include "core/storecolumns.h"
#include "core/storedtext.h"

namespace StudentStore {


// A function-local static, made on the first call and reused after. A field's from list names
// other columns whose stored texts the field also accepts as they are, mostly the receipt's own
// columns. Key, Code, PaidDate and the reminder columns have no StudentRow member to read, so
// Insert sets the key and code itself.
const StoreColumnsOf<StudentColumn, StudentRow>& Columns()
{
    using C = StudentColumn;
    using R = StudentRow;
    constexpr auto single = FieldShape::SingleValue;
    constexpr auto free = FieldShape::FreeText;
    // A student's texts also come from the receipts that named him (a
    // student a receipt's save creates).
    static const StoreColumnsOf<StudentColumn, StudentRow> described(
        "aa_company",
        {{C::Key, {.column = "companyid"}},
         {C::Code, {.column = "tablecode", .caption = "学号", .shape = single, .kind = FieldKind::Code}},
         {C::Name, {.column = "name", .caption = "姓名", .shape = single, .from = {"ss_sale.companyname"}}, &R::name},
         {C::NameCode, {.column = "namecode", .caption = "助记码", .shape = single}, &R::nameCode},
         {C::Sex, {.column = "sex", .caption = "性别", .shape = single, .length = 10, .from = {"ss_sale.sex"}}, &R::sex},
         {C::Class,
          {.column = "stuclass_name", .caption = "班级", .shape = single, .from = {"aa_stuclass.name", "ss_sale.stuclassname"}},
          &R::className},
         {C::Contact, {.column = "linkman", .caption = "联系人", .shape = single, .from = {"ss_sale.linkman"}}, &R::contact},
         {C::Phone, {.column = "phone", .caption = "联系电话", .shape = single, .kind = FieldKind::Code, .from = {"ss_sale.phone"}}, &R::phone},
         {C::Address, {.column = "adr", .caption = "地址", .shape = free, .from = {"ss_sale.adr"}}, &R::address},
         {C::InDate, {.column = "indate", .caption = "入学日期", .kind = FieldKind::Date}, &R::inDate},
         {C::ChargeType, {.column = "chargetype", .caption = "交费方式"}, &R::chargeType},
         {C::CycleDays, {.column = "cycledays", .caption = "天数/日期", .kind = FieldKind::Number}, &R::cycleDays},
         {C::NextDate, {.column = "nextdate", .caption = "下次交费", .kind = FieldKind::CycleStartDate}, &R::nextDate},
         {C::OutDate, {.column = "outdate", .caption = "结业日期", .kind = FieldKind::Date}, &R::outDate},
         {C::Left, {.column = "useflag", .caption = "已结业"}, &R::left},
         {C::Remark, {.column = "remark", .caption = "备注", .shape = free}, &R::remark},
         {C::PaidDate, {.column = "newdate", .caption = "最新交费", .kind = FieldKind::Date}},
         {C::ReminderCount, {.column = "jf_smsqty"}},
         {C::ReminderDate, {.column = "jf_smsdate"}}});
    return described;
}

int CountCode(Database& db, const QString& code) { return int(FindCode(db, code).size()); }

QList<FoundRecord> FindCode(Database& db, const QString& code)
{
    // BoundText turns a null code into '', so a null code and an empty one search alike.
    return FindLookAlikes(db, "aa_company", "companyid", "tablecode", "tablecode", "name", BoundText(code));
}

int Insert(Database& db, const StudentRow& row, QString* written)
{
    using C = StudentColumn;
    StudentChanges values = Columns().rowValues(row);
    // Only an unset nameCode is derived from the name; a set but empty one is written as given.
    if (!row.nameCode)
        values.value(C::NameCode, DerivedNameCode(row.name));
    // A typed number is kept and an empty one takes the next student number; the same value goes
    // into the row and back through *written.
    const QString number = TypedOrNextNumber(db, row.code, NumberingRule::Students);
    values.value(C::Code, number);
    // The key is taken before the insert, so the row, the announcement and the return value all
    // carry the same key.
    const int key = db.NextTableKey(QStringLiteral("aa_company"));
    values.value(C::Key, key);
    Columns().insert(db, values);
    db.announce(RecordKind::Student, RecordAction::Added, key);
    if (written)
        *written = number;
    return key;
}

bool Attending(Database& db, const QString& name, const QString& sex, const QString& className)
{
    // ifnull lets an empty sex or class match a NULL one. useflag=0 leaves out students who have
    // left, so a leaver with the same three texts does not count.
    return db.scalar(QStringLiteral("select count(companyid) as iCnt from aa_company where name=? and ifnull(sex,'')=? "
                                    "and ifnull(stuclass_name,'')=? and useflag=0"),
                     {BoundText(name), BoundText(sex), BoundText(className)})
               .toInt()
        > 0;
}

void EnsureAttending(Database& db, const StudentRow& row)
{
    // value_or gives a null QString for an unset sex or class, which Attending binds as '',
    // matching both empty and NULL columns.
    if (Attending(db, row.name, row.sex.value_or(QString()), row.className.value_or(QString())))
        return;
    Insert(db, row);
}

void Update(Database& db, int studentId, const StudentChanges& set)
{
    Columns().update(db, set, StudentColumn::Key, studentId);
    db.announce(RecordKind::Student, RecordAction::Changed, studentId, set.setMembers());
}

void Delete(Database& db, int studentId)
{
    db.exec(QStringLiteral("delete from aa_company where companyid=?"), {studentId});
    db.announce(RecordKind::Student, RecordAction::Deleted, studentId);
}

void SetPaidDate(Database& db, int studentId, const QString& paidDate)
{
    StudentChanges set;
    set.value(StudentColumn::PaidDate, paidDate);
    Update(db, studentId, set);
}

void SetPayDates(Database& db, int studentId, const QString& paidDate, const QString& nextDate)
{
    StudentChanges set;
    set.value(StudentColumn::PaidDate, paidDate);
    set.value(StudentColumn::NextDate, nextDate);
    // Dates (digits and dashes): what the rows' texts hold stays as it was.
    const Database::WritingNoText noText(db);
    Update(db, studentId, set);
}

void CountReminderSms(Database& db, int studentId, const QString& sentDate)
{
    StudentChanges set;
    set.value(StudentColumn::ReminderDate, sentDate);
    set.increment(StudentColumn::ReminderCount);
    // Calls the description directly instead of Update, which is what skips the announcement.
    Columns().update(db, set, StudentColumn::Key, studentId);   // a count: not announced
}

StudentRow RowOf(const NewStudent& student)
{
    StudentRow row;
    row.code = student.code;
    // BoundText makes these texts '' rather than NULL. nameCode and remark stay unset when not
    // given, so their columns are derived or left to the table default.
    row.name = BoundText(student.name);
    if (student.nameCode)
        row.nameCode = BoundText(*student.nameCode);
    row.sex = BoundText(student.sex);
    row.className = BoundText(student.className);
    row.contact = BoundText(student.contact);
    row.phone = BoundText(student.phone);
    row.address = BoundText(student.address);
    row.inDate = student.inDate;
    if (student.cycle)
        row.chargeType = StoredPayCycle(*student.cycle);
    row.cycleDays = student.cycleDays;
    row.nextDate = student.nextDate;
    row.outDate = student.outDate;
    row.left = student.left;
    if (student.remark)
        row.remark = BoundText(*student.remark);
    return row;
}

StudentRow FromReceiptTexts(const QString& name, const QString& sex, const QString& className, const QString& contact,
                            const QString& phone, const QString& address)
{
    // Every other NewStudent member keeps its default: an empty code takes the next number, an
    // unset nameCode is derived, and dates, cycle and remark stay unset.
    return RowOf({.name = name, .sex = sex, .className = className, .contact = contact, .phone = phone, .address = address});
}

}   // namespace StudentStore
