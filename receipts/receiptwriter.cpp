/*
 * Writes the receipt tables inside a transaction that the caller already holds. It draws receipt
 * and line keys, checks whether a receipt number is taken, inserts a header with only the texts
 * the row sets, inserts lines with a fixed twenty-value insert, and deletes a receipt and its
 * lines. Each text passes through its column's TextColumn before it is stored. Every amount is
 * also stored as ten digit texts, produced by AmountDigit for places 0 to 9, in the columns f1 to
 * qw1.
 */
#include "receipts/receiptwriter.h"

#include "core/amount.h"
#include "core/database.h"
#include "core/rowinsert.h"
#include "core/storedtext.h"

#include <QVariantList>

namespace ReceiptWriter {

namespace {
const QString kDigitColumns = QStringLiteral("f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1");

// Turns a null text into an empty one, so a NULL is never bound where the column expects text.
QString nn(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// The ten digit texts of an amount; above the leading digit an empty text, never NULL.
QVariantList digitsOf(double amount)
{
    QVariantList out;
    for (int place = 0; place < 10; ++place)
        out << nn(AmountDigit(place, amount));
    return out;
}

// Builds n comma-separated marks from a run of 2n-1 commas by setting every even position to '?';
// for example, n = 3 turns ",,,,," into "?,?,?".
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
    // Leaving out exceptReceiptId means that, when a receipt is edited, its own stored number does
    // not count as taken.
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
    static const char* const digitColumns[] = {"f1", "j1", "y1", "s1", "b1", "q1", "w1", "sw1", "bw1", "qw1"};
    RowInsert insert("ss_sale");
    // A column whose optional value is unset is left out of the insert entirely, not written as
    // empty.
    auto text = [&](Bit bit, const TextColumn& column, const std::optional<QString>& value) {
        if (value)
            insert.add(bit, column.name(), column.text(*value));
    };
    insert.add(Key, "saleid", receiptId);
    insert.add(BillType, "billtype", row.billType);
    insert.add(Date, "billdate", row.date);
    text(Number, number, row.number);
    text(OpName, opName, row.opName);
    text(Student, student, row.studentName);
    text(Sex, sex, row.sex);
    text(Class, className, row.className);
    text(Contact, contact, row.contact);
    text(Phone, phone, row.phone);
    text(Address, address, row.address);
    text(Supervisor, supervisor, row.supervisor);
    text(Accountant, accountant, row.accountant);
    text(Payee, payee, row.payee);
    text(PaymentMethod, paymentMethod, row.paymentMethod);
    text(Remark, remark, row.remark);
    insert.add(Total, "totalamt", row.total);
    insert.add(Capital, "cnamt", row.capital);
    // All ten digit columns share the Digits bit and are taken from the total, in the same place
    // order as digitColumns.
    const QVariantList digits = digitsOf(row.total);
    for (int i = 0; i < 10; ++i)
        insert.add(Digits, digitColumns[i], digits.at(i));
    insert.exec(db);
}

void InsertLine(Database& db, int receiptId, const ReceiptLineRow& l)
{
    static const TextColumn code("ss_saledetail", "tablecode"), name("ss_saledetail", "name"), spec("ss_saledetail", "goodsmodal"),
        unit("ss_saledetail", "unit_name"), remark("ss_saledetail", "remark");
    // Built once: ten named columns plus the ten digit columns give the twenty placeholders.
    static const QString sql = QStringLiteral("insert into ss_saledetail(saleid,saledetailid,tablecode,name,goodsmodal,unit_name,"
                                              "qty,price,amt,remark,")
        + kDigitColumns + QStringLiteral(")values(") + placeholders(20) + QLatin1Char(')');
    QVariantList v{receiptId, 0, code.text(nn(l.code)), name.text(nn(l.name)), spec.text(nn(l.spec)), unit.text(nn(l.unit)),
                   l.qty, l.price, l.amt, remark.text(nn(l.remark))};
    // The 0 placed at index 1 only reserves the slot; the line key is drawn here, just before the
    // insert that uses it.
    v[1] = db.NextTableKey(QStringLiteral("ss_saledetail"));
    v << digitsOf(l.amt);
    db.exec(sql, v);
}

void DeleteLines(Database& db, int receiptId)
{
    db.exec(QStringLiteral("delete from ss_saledetail where saleid=?"), {receiptId});
}

// Removes the header first and then every line that carries its id.
void DeleteReceipt(Database& db, int receiptId)
{
    db.exec(QStringLiteral("delete from ss_sale where saleid=?"), {receiptId});
    DeleteLines(db, receiptId);
}

}   // namespace ReceiptWriter
