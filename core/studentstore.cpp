#include "core/studentstore.h"

#include "core/changedcolumns.h"
#include "core/database.h"
#include "core/numbering.h"
#include "core/pinyin.h"
#include "core/rowinsert.h"
#include "core/storedtext.h"

namespace StudentStore {

int CountCode(Database& db, const QString& code)
{
    return db.scalar(QStringLiteral("select count(companyid) as iCnt from aa_company where tablecode=?"), {BoundText(code)})
        .toInt();
}

int Insert(Database& db, const StudentRow& row, QString* written)
{
    // The text columns with their rules, and each column's bit in the insert.
    enum Bit { Name, NameCode, Sex, Class, Contact, Phone, Address, InDate, ChargeType, CycleDays, NextDate, OutDate, Left, Remark, Code, Key };
    static const TextColumn name("aa_company", "name"), nameCode("aa_company", "namecode"), sex("aa_company", "sex"),
        className("aa_company", "stuclass_name"), contact("aa_company", "linkman"), phone("aa_company", "phone"),
        address("aa_company", "adr"), remark("aa_company", "remark"), code("aa_company", "tablecode");
    RowInsert insert("aa_company");
    insert.addText(Name, name, row.name);
    insert.addText(NameCode, nameCode, row.nameCode ? *row.nameCode : MakeNameCode(row.name));
    insert.addText(Sex, sex, row.sex);
    insert.addText(Class, className, row.className);
    insert.addText(Contact, contact, row.contact);
    insert.addText(Phone, phone, row.phone);
    insert.addText(Address, address, row.address);
    insert.addIfSet(InDate, "indate", row.inDate);
    insert.addIfSet(ChargeType, "chargetype", row.chargeType);
    insert.addIfSet(CycleDays, "cycledays", row.cycleDays);
    insert.addIfSet(NextDate, "nextdate", row.nextDate);
    insert.addIfSet(OutDate, "outdate", row.outDate);
    if (row.left)
        insert.add(Left, "useflag", *row.left ? -1 : 0);
    insert.addText(Remark, remark, row.remark);

    const QString number = TypedOrNextNumber(db, row.code, NumberingRule::Students);
    insert.addText(Code, code, number);
    const int key = insert.addNewKey(db, Key, "companyid");
    insert.exec(db);
    if (written)
        *written = number;
    return key;
}

bool Attending(Database& db, const QString& name, const QString& sex, const QString& className)
{
    return db.scalar(QStringLiteral("select count(companyid) as iCnt from aa_company where name=? and ifnull(sex,'')=? "
                                    "and ifnull(stuclass_name,'')=? and useflag=0"),
                     {BoundText(name), BoundText(sex), BoundText(className)})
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

StudentRow FromReceiptTexts(const QString& name, const QString& sex, const QString& className, const QString& contact,
                            const QString& phone, const QString& address)
{
    StudentRow row;
    row.name = BoundText(name);
    row.sex = BoundText(sex);
    row.className = BoundText(className);
    row.contact = BoundText(contact);
    row.phone = BoundText(phone);
    row.address = BoundText(address);
    return row;
}

}   // namespace StudentStore
