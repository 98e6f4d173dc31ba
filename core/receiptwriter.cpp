#include "core/receiptwriter.h"

#include "core/amount.h"
#include "core/changedcolumns.h"
#include "core/database.h"
#include "core/rowinsert.h"
#include "core/storedtext.h"

#include <QVariantList>

namespace ReceiptWriter {

namespace {
// The digit places of an amount, from the cents up.
const char* const kDigitColumnNames[] = {"f1", "j1", "y1", "s1", "b1", "q1", "w1", "sw1", "bw1", "qw1"};
const QString kDigitColumns = QStringLiteral("f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1");   // the same, by commas

// The ten digit texts of an amount; above the leading digit an empty text, never NULL.
QVariantList digitsOf(double amount)
{
    QVariantList out;
    for (int place = 0; place < 10; ++place)
        out << BoundText(AmountDigit(place, amount));
    return out;
}

QString placeholders(qsizetype n)
{
    QString marks(n * 2 - 1, QLatin1Char(','));
    for (qsizetype i = 0; i < marks.size(); i += 2)
        marks[i] = QLatin1Char('?');
    return marks;
}
}   // namespace

int TakeReceiptKey(Database& db) { return db.NextTableKey(QStringLiteral("ss_sale")); }

bool NumberTaken(Database& db, const QString& number, int exceptReceiptId)
{
    return db.scalar(QStringLiteral("select count(saleid) as iCnt from ss_sale where billcode=? and saleid<>?"),
                     {number, exceptReceiptId})
               .toInt()
        > 0;
}

void InsertHeader(Database& db, int receiptId, const ReceiptRow& row)
{
    // The text columns with their rules, and each column's bit in the insert.
    enum Bit {
        Key, BillType, Date, Number, OpName, Student, Sex, Class, Contact, Phone, Address, Supervisor, Accountant, Payee,
        PaymentMethod, Remark, Total, Capital, Digits
    };
    static const TextColumn number("ss_sale", "billcode"), opName("ss_sale", "opname"), student("ss_sale", "companyname"),
        sex("ss_sale", "sex"), className("ss_sale", "stuclassname"), contact("ss_sale", "linkman"), phone("ss_sale", "phone"),
        address("ss_sale", "adr"), supervisor("ss_sale", "zgname"), accountant("ss_sale", "kjname"), payee("ss_sale", "skrname"),
        paymentMethod("ss_sale", "skfsname"), remark("ss_sale", "remark");
    RowInsert insert("ss_sale");
    insert.add(Key, "saleid", receiptId);
    insert.add(BillType, "billtype", int(row.layout));
    insert.add(Date, "billdate", row.date);
    insert.addText(Number, number, row.number);
    insert.addText(OpName, opName, row.opName);
    insert.addText(Student, student, row.studentName);
    insert.addText(Sex, sex, row.sex);
    insert.addText(Class, className, row.className);
    insert.addText(Contact, contact, row.contact);
    insert.addText(Phone, phone, row.phone);
    insert.addText(Address, address, row.address);
    insert.addText(Supervisor, supervisor, row.supervisor);
    insert.addText(Accountant, accountant, row.accountant);
    insert.addText(Payee, payee, row.payee);
    insert.addText(PaymentMethod, paymentMethod, row.paymentMethod);
    insert.addText(Remark, remark, row.remark);
    insert.add(Total, "totalamt", row.total);
    insert.add(Capital, "cnamt", row.capital);
    const QVariantList digits = digitsOf(row.total);
    for (int i = 0; i < 10; ++i)
        insert.add(Digits, kDigitColumnNames[i], digits.at(i));
    insert.exec(db);
}

void InsertLine(Database& db, int receiptId, const ReceiptLineRow& l)
{
    static const TextColumn code("ss_saledetail", "tablecode"), name("ss_saledetail", "name"), spec("ss_saledetail", "goodsmodal"),
        unit("ss_saledetail", "unit_name"), remark("ss_saledetail", "remark");
    static const QString sql = QStringLiteral("insert into ss_saledetail(saleid,saledetailid,tablecode,name,goodsmodal,unit_name,"
                                              "qty,price,amt,remark,")
        + kDigitColumns + QStringLiteral(")values(") + placeholders(20) + QLatin1Char(')');
    QVariantList v{receiptId,
                   0,
                   code.text(BoundText(l.code)),
                   name.text(BoundText(l.name)),
                   spec.text(BoundText(l.spec)),
                   unit.text(BoundText(l.unit)),
                   l.qty,
                   l.price,
                   l.amt,
                   remark.text(BoundText(l.remark))};
    v[1] = db.NextTableKey(QStringLiteral("ss_saledetail"));
    v << digitsOf(l.amt);
    db.exec(sql, v);
}

void UpdateHeader(Database& db, int receiptId, const ChangedColumns& changed, double total, const QString& capital)
{
    ChangedColumns set = changed;
    set.value("totalamt", total);
    set.value("cnamt", capital);
    const QVariantList digits = digitsOf(total);
    for (int i = 0; i < 10; ++i)
        set.value(kDigitColumnNames[i], digits.at(i));
    UpdateChangedColumns(db, "ss_sale", set, "saleid=?", {receiptId});
}

void SetLineItem(Database& db, int lineId, const QString& code, const QString& name)
{
    db.exec(QStringLiteral("update ss_saledetail set tablecode=?,name=? where saledetailid=?"), {code, name, lineId});
}

void CountPrint(Database& db, int receiptId)
{
    db.execCounting(QStringLiteral("update ss_sale set printqty=printqty+1 where saleid=?"), {receiptId});
}

void CountSms(Database& db, int receiptId)
{
    db.execCounting(QStringLiteral("update ss_sale set smsqty=ifnull(smsqty,0)+1 where saleid=?"), {receiptId});
}

void DeleteLines(Database& db, int receiptId)
{
    db.exec(QStringLiteral("delete from ss_saledetail where saleid=?"), {receiptId});
}

void DeleteReceipt(Database& db, int receiptId)
{
    db.exec(QStringLiteral("delete from ss_sale where saleid=?"), {receiptId});
    DeleteLines(db, receiptId);
}

}   // namespace ReceiptWriter
