#include "system/company.h"

#include "core/columnlengths.h"
#include "core/database.h"
#include "core/settings.h"
#include "core/storecolumns.h"
#include "core/storedtext.h"

#include <QSqlQuery>

CompanyInfo LoadCompanyInfo(Database& db)
{
    CompanyInfo c;
    QSqlQuery q = db.select(QStringLiteral("select username,linkman,phone,fax,zip,adr,userqty,remark from xt_userinfo "
                                           "order by userinfoid desc limit 1"));
    if (q.next())
        c = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
             q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(7).toString()};
    return c;
}

QString CheckCompanyName(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("公司名称不能为空，请重新输入！");
    if (name.contains(QString::fromUtf8(kDefaultCompanyWord)))
        return QStringLiteral("请正确填写您的公司或个人信息！");
    return {};
}

QString UserQtyText(const QString& text)
{
    int v = 0;
    return ParseSettingInt(text, &v) ? text : QStringLiteral("1000");
}

namespace {
// The columns of the company's row a save writes (xt_userinfo), described
// once with each text column's rule.
enum class CompanyColumn { Key, Name, Contact, Phone, Fax, Zip, Address, UserQty, Remark };

const StoreColumnsOf<CompanyColumn>& companyColumns()
{
    using C = CompanyColumn;
    constexpr auto text = StoreColumns::Kind::Text;
    static const StoreColumnsOf<CompanyColumn> described("xt_userinfo", {{C::Key, "userinfoid"},
                                                        {C::Name, "username", text},
                                                        {C::Contact, "linkman", text},
                                                        {C::Phone, "phone", text},
                                                        {C::Fax, "fax", text},
                                                        {C::Zip, "zip", text},
                                                        {C::Address, "adr", text},
                                                        {C::UserQty, "userqty"},
                                                        {C::Remark, "remark", text}});
    return described;
}

const QString kTable = QStringLiteral("xt_userinfo");
}   // namespace

QString CheckCompanyTexts(Database& db, const CompanyInfo& c, CompanyText* which)
{
    const char* table = "xt_userinfo";
    const QList<IncomingText> texts{{QStringLiteral("公司名称"), c.name, table, "username"},
                                    {QStringLiteral("联系人"), c.contact, table, "linkman"},
                                    {QStringLiteral("联系电话"), c.phone, table, "phone"},
                                    {QStringLiteral("传真"), c.fax, table, "fax"},
                                    {QStringLiteral("邮编"), c.zip, table, "zip"},
                                    {QStringLiteral("地址"), c.address, table, "adr"},
                                    {QStringLiteral("公司简介"), c.remark, table, "remark"}};
    int i = -1;
    const QString refusal = RefuseIncomingTexts(db, texts, &i);
    if (which && i >= 0)
        *which = CompanyText(i);
    return refusal;
}

QString SaveCompanyInfo(Database& db, const CompanyInfo& c)
{
    using C = CompanyColumn;
    int qty = 0;
    ChangedColumns<CompanyColumn> values;
    // Each text as a text, an empty one '' (never NULL), held to its column's rule.
    values.text(true, C::Name, c.name);
    values.text(true, C::Contact, c.contact);
    values.text(true, C::Phone, c.phone);
    values.text(true, C::Fax, c.fax);
    values.text(true, C::Zip, c.zip);
    values.text(true, C::Address, c.address);
    values.value(C::UserQty, ParseSettingInt(c.userQty, &qty) ? QVariant(qty) : QVariant());
    values.text(true, C::Remark, c.remark);
    Transaction t(db);
    const QVariant newest = db.scalar(QStringLiteral("select max(userinfoid) from xt_userinfo"));
    if (newest.isNull())
        companyColumns().insert(db, values);
    else
        companyColumns().update(db, values, C::Key, newest);
    t.commit();
    return TextColumnOf("xt_userinfo", "username").text(db, c.name);   // as written now
}
