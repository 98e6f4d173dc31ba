#include "sms/smstemplate.h"

#include "core/database.h"
#include "sms/smssettings.h"
#include "core/numtext.h"
#include "core/textutil.h"

#include <QMetaType>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// A column's plain text: numbers in their shortest decimal form, texts as stored,
// NULL as the empty text.
QString valueText(const QSqlRecord& r, const char* field)
{
    const int i = r.indexOf(QLatin1String(field));
    if (i < 0 || r.isNull(i))
        return QString();
    const QVariant v = r.value(i);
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
    return q.next() ? q.record() : QSqlRecord();
}

void replaceAll(QString& text, const QString& placeholder, const QString& value)
{
    text.replace(placeholder, value, Qt::CaseSensitive);
}

}   // namespace

QString SmsTemplateByType(const SmsSettings& settings, int number)
{
    return number >= 0 && number < 6 ? settings.templates.value(number) : QString();
}

QString FillSmsTemplate(Database& db, const SmsSettings& settings, SmsFill fill, int key, const QString& templ)
{
    if (fill == SmsFill::Receiver) {
        const QSqlRecord r = readRow(db, QStringLiteral("select * from ss_sale where saleid=?"), key);
        QString out = NormalizeMobile(valueText(r, "phone"));
        const QString contact = valueText(r, "linkman");
        if (!out.isEmpty() && !contact.isEmpty())
            out += QLatin1Char(',') + contact;
        return out;
    }
    QString text = templ;
    if (fill == SmsFill::Receipt) {
        const QSqlRecord r = readRow(db, QStringLiteral("select * from ss_sale where saleid=?"), key);
        static const char* const head[][2] = {
            {"<学员姓名>", "companyname"}, {"<性别>", "sex"},     {"<学员班级>", "stuclassname"},
            {"<联系人>", "linkman"},       {"<联系电话>", "phone"}, {"<地址>", "adr"},
            {"<主管>", "zgname"},          {"<会计>", "kjname"},   {"<收款人>", "skrname"},
            {"<收款方式>", "skfsname"},
        };
        for (const auto& p : head)
            replaceAll(text, QString::fromUtf8(p[0]), valueText(r, p[1]));
        const QString detailTag = QStringLiteral("<收费明细>");
        if (text.contains(detailTag)) {
            static const char* const line[][2] = {
                {"<编号>", "tablecode"}, {"<名称>", "name"}, {"<规格>", "goodsmodal"}, {"<单位>", "unit_name"},
                {"<数量>", "qty"},       {"<单价>", "price"}, {"<金额>", "amt"},       {"<备注>", "remark"},
            };
            QString detail;
            Rows q = db.select(QStringLiteral("select * from ss_saledetail where saleid=? order by saledetailid asc"), {key});
            while (q.next()) {
                const QSqlRecord l = q.record();
                QString one = settings.templates.value(3);
                for (const auto& p : line)
                    replaceAll(one, QString::fromUtf8(p[0]), valueText(l, p[1]));
                detail = detail.isEmpty() ? one : detail + QStringLiteral("、") + one;
            }
            replaceAll(text, detailTag, detail);
        }
        static const char* const tail[][2] = {
            {"<总金额>", "totalamt"}, {"<大写金额>", "cnamt"}, {"<备注>", "remark"},
            {"<开单日期>", "billdate"}, {"<单据编号>", "billcode"},
        };
        for (const auto& p : tail)
            replaceAll(text, QString::fromUtf8(p[0]), valueText(r, p[1]));
    } else {
        const QSqlRecord r = readRow(db, QStringLiteral("select * from aa_company where companyid=?"), key);
        static const char* const student[][2] = {
            {"<学号>", "tablecode"},   {"<姓名>", "name"},       {"<性别>", "sex"},         {"<班级>", "stuclass_name"},
            {"<联系人>", "linkman"},   {"<联系电话>", "phone"},  {"<地址>", "adr"},         {"<入学日期>", "indate"},
            {"<交费周期>", "cycledays"}, {"<下次交费>", "nextdate"}, {"<结业日期>", "outdate"}, {"<备注>", "remark"},
        };
        for (const auto& p : student)
            replaceAll(text, QString::fromUtf8(p[0]), valueText(r, p[1]));
    }
    replaceAll(text, QStringLiteral("公司简称"), settings.companyShortName);
    return text;
}
