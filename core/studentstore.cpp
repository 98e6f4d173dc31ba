#include "core/studentstore.h"

#include "core/changedcolumns.h"
#include "core/database.h"
#include "core/numbering.h"
#include "core/pinyin.h"
#include "core/rowinsert.h"
#include "core/storedtext.h"


namespace StudentStore {

namespace {
const QString kTable = QStringLiteral("aa_company");

QString nn(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }
}   // namespace

int CountCode(Database& db, const QString& code)
{
    return db.scalar(QStringLiteral("select count(companyid) as iCnt from aa_company where tablecode=?"), {nn(code)}).toInt();
}

int Insert(Database& db, const StudentRow& row, QString* written)
{
    // The text columns with their rules, and each column's bit in the insert.
    enum Bit { Name, NameCode, Sex, Class, Contact, Phone, Address, InDate, ChargeType, CycleDays, NextDate, OutDate, Left, Remark, Code, Key };
    static const TextColumn name("aa_company", "name"), nameCode("aa_company", "namecode"), sex("aa_company", "sex"),
        className("aa_company", "stuclass_name"), contact("aa_company", "linkman"), phone("aa_company", "phone"),
        address("aa_company", "adr"), remark("aa_company", "remark"), code("aa_company", "tablecode");
    RowInsert insert("aa_company");
    auto text = [&](Bit bit, const TextColumn& column, const std::optional<QString>& value) {
        if (value)
            insert.add(bit, column.name(), column.text(*value));
    };
    auto other = [&](Bit bit, const char* column, const std::optional<QVariant>& value) {
        if (value)
            insert.add(bit, column, *value);
    };
    text(Name, name, row.name);
    text(NameCode, nameCode, row.nameCode ? *row.nameCode : MakeNameCode(row.name));
    text(Sex, sex, row.sex);
    text(Class, className, row.className);
    text(Contact, contact, row.contact);
    text(Phone, phone, row.phone);
    text(Address, address, row.address);
    other(InDate, "indate", row.inDate);
    if (row.chargeType)
        insert.add(ChargeType, "chargetype", *row.chargeType);
    if (row.cycleDays)
        insert.add(CycleDays, "cycledays", *row.cycleDays);
    other(NextDate, "nextdate", row.nextDate);
    other(OutDate, "outdate", row.outDate);
    if (row.left)
        insert.add(Left, "useflag", *row.left ? -1 : 0);
    text(Remark, remark, row.remark);

    QString number = row.code.trimmed();
    if (number.isEmpty())
        number = NextNumber(db, NumberingRule::Students);
    text(Code, code, number);
    const int key = db.NextTableKey(kTable);
    insert.add(Key, "companyid", key);
    insert.exec(db);
    if (written)
        *written = number;
    return key;
}

bool Attending(Database& db, const QString& name, const QString& sex, const QString& className)
{
    return db.scalar(QStringLiteral("select count(companyid) as iCnt from aa_company where name=? and ifnull(sex,'')=? "
                                    "and ifnull(stuclass_name,'')=? and useflag=0"),
                     {nn(name), nn(sex), nn(className)})
               .toInt()
        > 0;
}

void EnsureAttending(Database& db, const StudentRow& row)
{
    if (Attending(db, row.name, row.sex.value_or(QString()), row.className.value_or(QString())))
        return;
    Insert(db, row);
}

void Update(Database& db, int studentId, const ChangedColumns& set)
{
    UpdateChangedColumns(db, "aa_company", set, "companyid=?", {studentId});
}

void Delete(Database& db, int studentId) { db.exec(QStringLiteral("delete from aa_company where companyid=?"), {studentId}); }

void SetPaidDate(Database& db, int studentId, const QString& paidDate)
{
    db.exec(QStringLiteral("update aa_company set newdate=? where companyid=?"), {paidDate, studentId});
}

void SetPayDates(Database& db, int studentId, const QString& paidDate, const QString& nextDate)
{
    db.exec(QStringLiteral("update aa_company set newdate=?,nextdate=? where companyid=?"), {paidDate, nextDate, studentId});
}

void CountReminderSms(Database& db, int studentId, const QString& sentDate)
{
    db.exec(QStringLiteral("update aa_company set jf_smsqty=ifnull(jf_smsqty,0)+1,jf_smsdate=? where companyid=?"),
            {sentDate, studentId});
}

}   // namespace StudentStore
