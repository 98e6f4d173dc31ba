/*
 * Turns an SMS template into message text by replacing placeholders with the column values of one
 * database row, and builds a receipt's receiver text. Each placeholder is a column's caption in
 * angle brackets, taken from the column descriptions of ss_sale, ss_saledetail and aa_company and
 * built once into static lists. FillSmsTemplate reads the row by its key. For a receipt it
 * replaces the head fields, then the detail tag with every line filled from the detail template,
 * then the tail fields; otherwise it replaces the student's fields. It finishes with the company
 * short name.
 */
#include "sms/smstemplate.h"

#include "core/database.h"
#include "sms/smssettings.h"
#include "core/numtext.h"
#include "core/receiptwriter.h"
#include "core/studentstore.h"
#include "core/textutil.h"

#include <QMetaType>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// A column's plain text: numbers in their shortest decimal form, texts as stored,
// NULL as the empty text.
QString valueText(const QSqlRecord& r, const char* field)
{
    // A column the row lacks (index -1, as in the empty record readRow returns) or a NULL value
    // gives the empty text, so its placeholder is simply removed.
    const int i = r.indexOf(QLatin1String(field));
    if (i < 0 || r.isNull(i))
        return QString();
    const QVariant v = r.value(i);
    // Integers go through toLongLong, so unsigned and 64-bit values print in full; any other type
    // uses toString.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FormatNumber(v.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    default:
        return v.toString();
    }
}

QSqlRecord readRow(Database& db, const QString& sql, int key)
{
    Rows q = db.select(sql, {key});
    // With no matching row the record is empty, so every placeholder in the template is replaced
    // by the empty text.
    return q.next() ? q.record() : QSqlRecord();
}

void replaceAll(QString& text, const QString& placeholder, const QString& value)
{
    // Replaces every occurrence, matching case exactly.
    text.replace(placeholder, value, Qt::CaseSensitive);
}

// A placeholder and the column whose value takes its place.
struct Placeholder {
    QString text;
    const char* column;
};
using Placeholders = QList<Placeholder>;
// A field's placeholder is its caption in angle brackets (<联系电话>).
template <typename Member, typename Row>
Placeholder fieldPlaceholder(const StoreColumnsOf<Member, Row>& table, Member m)
{
    // Pairs the caption between < and > with the column name that valueText reads.
    return {QLatin1Char('<') + table.caption(m) + QLatin1Char('>'), table.name(m)};
}

// The members' placeholders, in order.
template <typename Member, typename Row>
Placeholders fieldPlaceholders(const StoreColumnsOf<Member, Row>& table, std::initializer_list<Member> members)
{
    Placeholders out;
    for (Member m : members)
        out << fieldPlaceholder(table, m);
    return out;
}

void replaceAll(QString& text, const Placeholders& placeholders, const QSqlRecord& r)
{
    for (const Placeholder& p : placeholders)
        replaceAll(text, p.text, valueText(r, p.column));
}

// A receipt's fields before its lines, and those after them (both
// of ss_sale), and a line's fields (ss_saledetail).
const Placeholders& receiptHead()
{
    using H = ReceiptColumn;
    static const Placeholders p = fieldPlaceholders(ReceiptWriter::HeaderColumns(),
                                                    {H::Student, H::Sex, H::Class, H::Contact, H::Phone, H::Address,
                                                     H::Supervisor, H::Accountant, H::Payee, H::PaymentMethod});
    return p;
}
const Placeholders& receiptTail()
{
    using H = ReceiptColumn;
    static const Placeholders p =
        fieldPlaceholders(ReceiptWriter::HeaderColumns(), {H::Total, H::Capital, H::Remark, H::Date, H::Number});
    return p;
}
const Placeholders& receiptLine()
{
    using L = LineColumn;
    static const Placeholders p = fieldPlaceholders(
        ReceiptWriter::LineColumns(), {L::Code, L::Name, L::Model, L::Unit, L::Qty, L::Price, L::Amount, L::Remark});
    return p;
}
// A student's fields (aa_company); the days of his cycle are <交费周期>.
const Placeholders& studentFields()
{
    using C = StudentColumn;
    static const Placeholders p = [] {
        const auto& student = StudentStore::Columns();
        // Cycle days are the one field with a fixed placeholder instead of its caption; the lambda
        // builds the list once.
        return fieldPlaceholders(student, {C::Code, C::Name, C::Sex, C::Class, C::Contact, C::Phone, C::Address, C::InDate})
               << Placeholder{QStringLiteral("<交费周期>"), student.name(C::CycleDays)}
               << fieldPlaceholders(student, {C::NextDate, C::OutDate, C::Remark});
    }();
    return p;
}

}   // namespace

QString SmsTemplateByType(const SmsSettings& settings, int number)
{
    // A number outside 0..5 gives the empty text; value() also gives it when the list is shorter
    // than the number.
    return number >= 0 && number < 6 ? settings.templates.value(number) : QString();
}

QString FillSmsTemplate(Database& db, const SmsSettings& settings, SmsFill fill, int key, const QString& templ)
{
    if (fill == SmsFill::Receiver) {
        const QSqlRecord r = readRow(db, QStringLiteral("select * from ss_sale where saleid=?"), key);
        // The phone is normalized before use. A mobile M and a contact C give "M,C", and with no
        // phone the result is empty even when a contact exists.
        QString out = NormalizeMobile(valueText(r, "phone"));
        const QString contact = valueText(r, "linkman");
        if (!out.isEmpty() && !contact.isEmpty())
            out += QLatin1Char(',') + contact;
        return out;
    }
    QString text = templ;
    if (fill == SmsFill::Receipt) {
        const QSqlRecord r = readRow(db, QStringLiteral("select * from ss_sale where saleid=?"), key);
        replaceAll(text, receiptHead(), r);
        const QString detailTag = QStringLiteral("<收费明细>");
        // The lines are read only when the template holds the detail tag.
        if (text.contains(detailTag)) {
            QString detail;
            Rows q = db.select(QStringLiteral("select * from ss_saledetail where saleid=? order by saledetailid asc"), {key});
            while (q.next()) {
                const QSqlRecord l = q.record();
                // Each line fills its own copy of template 3, the detail format, and the lines
                // join with "、" in saledetailid order. A receipt with no lines leaves the tag
                // replaced by the empty text.
                QString one = settings.templates.value(3);
                replaceAll(one, receiptLine(), l);
                detail = detail.isEmpty() ? one : detail + QStringLiteral("、") + one;
            }
            replaceAll(text, detailTag, detail);
        }
        // The tail is replaced after the detail is inserted, so a tail placeholder left in a
        // line's text also takes the receipt's value, while a head placeholder there stays as
        // typed.
        replaceAll(text, receiptTail(), r);
    } else {
        const QSqlRecord r = readRow(db, QStringLiteral("select * from aa_company where companyid=?"), key);
        replaceAll(text, studentFields(), r);
    }
    // The short name stands where its caption does, brackets or none.
    replaceAll(text, SmsConfigColumns().caption(SmsConfigColumn::ShortName), settings.companyShortName);
    return text;
}
