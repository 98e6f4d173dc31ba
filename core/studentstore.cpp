#include "core/studentstore.h"

#include "core/database.h"
#include "core/numbering.h"
#include "core/pinyin.h"
#include "core/storecolumns.h"
#include "core/storedtext.h"

namespace StudentStore {

int CountCode(Database& db, const QString& code)
{
    return db.scalar(QStringLiteral("select count(companyid) as iCnt from aa_company where tablecode=?"), {BoundText(code)})
        .toInt();
}

namespace {
const StoreColumnsOf<StudentColumn>& columns()
{
    using C = StudentColumn;
    constexpr auto text = StoreColumns::Kind::Text;
    static const StoreColumnsOf<StudentColumn> described("aa_company",
                                        {{C::Key, "companyid"},
                                         {C::Code, "tablecode", text},
                                         {C::Name, "name", text},
                                         {C::NameCode, "namecode", text},
                                         {C::Sex, "sex", text},
                                         {C::Class, "stuclass_name", text},
                                         {C::Contact, "linkman", text},
                                         {C::Phone, "phone", text},
                                         {C::Address, "adr", text},
                                         {C::InDate, "indate"},
                                         {C::ChargeType, "chargetype"},
                                         {C::CycleDays, "cycledays"},
                                         {C::NextDate, "nextdate"},
                                         {C::OutDate, "outdate"},
                                         {C::Left, "useflag"},
                                         {C::Remark, "remark", text}});
    return described;
}
}   // namespace

int Insert(Database& db, const StudentRow& row, QString* written)
{
    using C = StudentColumn;
    StudentChanges values;
    values.value(C::Name, row.name);
    values.value(C::NameCode, row.nameCode ? *row.nameCode : DerivedNameCode(row.name));
    values.value(C::Sex, row.sex);
    values.value(C::Class, row.className);
    values.value(C::Contact, row.contact);
    values.value(C::Phone, row.phone);
    values.value(C::Address, row.address);
    values.value(C::InDate, row.inDate);
    values.value(C::ChargeType, row.chargeType);
    values.value(C::CycleDays, row.cycleDays);
    values.value(C::NextDate, row.nextDate);
    values.value(C::OutDate, row.outDate);
    if (row.left)
        values.value(C::Left, *row.left ? -1 : 0);
    values.value(C::Remark, row.remark);

    const QString number = TypedOrNextNumber(db, row.code, NumberingRule::Students);
    values.value(C::Code, number);
    const int key = db.NextTableKey(QStringLiteral("aa_company"));
    values.value(C::Key, key);
    columns().insert(db, values);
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

void Update(Database& db, int studentId, const StudentChanges& set) { columns().update(db, set, StudentColumn::Key, studentId); }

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
