#include "receipts/receiptwriter.h"

#include "core/amount.h"
#include "core/database.h"
#include "core/storedtext.h"

#include <QStringList>
#include <QVariantList>

namespace ReceiptWriter {

namespace {
const QString kDigitColumns = QStringLiteral("f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1");

QString nn(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// The ten digit texts of an amount; above the leading digit an empty text, never NULL.
QVariantList digitsOf(double amount)
{
    QVariantList out;
    for (int place = 0; place < 10; ++place)
        out << nn(AmountDigit(place, amount));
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
    const QString table = QStringLiteral("ss_sale");
    QStringList cols{QStringLiteral("saleid"), QStringLiteral("billtype"), QStringLiteral("billdate")};
    QVariantList vals{receiptId, row.billType, row.date};
    auto text = [&](const char* column, const QString& value) {
        cols << QLatin1String(column);
        vals << ColumnText(table, QLatin1String(column), value);
    };
    auto optionalText = [&](const char* column, const std::optional<QString>& value) {
        if (value)
            text(column, *value);
    };
    text("billcode", row.number);
    text("opname", row.opName);
    text("companyname", row.studentName);
    optionalText("sex", row.sex);
    optionalText("stuclassname", row.className);
    optionalText("linkman", row.contact);
    optionalText("phone", row.phone);
    optionalText("adr", row.address);
    optionalText("zgname", row.supervisor);
    optionalText("kjname", row.accountant);
    optionalText("skrname", row.payee);
    optionalText("skfsname", row.paymentMethod);
    optionalText("remark", row.remark);
    cols << QStringLiteral("totalamt") << QStringLiteral("cnamt") << kDigitColumns;
    vals << row.total << row.capital << digitsOf(row.total);
    db.exec(QStringLiteral("insert into ss_sale(") + cols.join(QLatin1Char(',')) + QStringLiteral(")values(")
                + placeholders(vals.size()) + QLatin1Char(')'),
            vals);
}

void InsertLine(Database& db, int receiptId, const ReceiptLineRow& l)
{
    const QString table = QStringLiteral("ss_saledetail");
    auto text = [&](const char* column, const QString& value) { return ColumnText(table, QLatin1String(column), nn(value)); };
    QVariantList v{receiptId, 0, text("tablecode", l.code), text("name", l.name), text("goodsmodal", l.spec),
                   text("unit_name", l.unit), l.qty, l.price, l.amt, text("remark", l.remark)};
    v[1] = db.NextTableKey(table);
    v << digitsOf(l.amt);
    static const QString sql = QStringLiteral("insert into ss_saledetail(saleid,saledetailid,tablecode,name,goodsmodal,unit_name,"
                                              "qty,price,amt,remark,")
        + kDigitColumns + QStringLiteral(")values(") + placeholders(20) + QLatin1Char(')');
    db.exec(sql, v);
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
