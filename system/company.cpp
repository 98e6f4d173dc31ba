/*
 * Reads, checks and writes the company record in xt_userinfo. CompanyColumns describes each column
 * once. CheckCompanyTexts uses those descriptions to vet typed texts. SaveCompanyInfo turns a
 * CompanyInfo into column values and writes them in a transaction. Loading and saving both aim at
 * the row with the highest userinfoid.
 */
#include "system/company.h"

#include "core/database.h"
#include "core/settings.h"
#include "core/storecolumns.h"
#include "core/storedtext.h"

#include <QSqlQuery>

CompanyInfo LoadCompanyInfo(Database& db)
{
    CompanyInfo c;
    Rows q = db.select(QStringLiteral("select username,linkman,phone,fax,zip,adr,userqty,remark from xt_userinfo "
                                           "order by userinfoid desc limit 1"));
    // Only the row with the highest userinfoid is read. With no rows at all, every field stays
    // empty.
    if (q.next())
        c = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
             q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(7).toString()};
    return c;
}

QString CheckCompanyName(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("公司名称不能为空，请重新输入！");
    // A name that still contains kDefaultCompanyWord anywhere is refused, even when the name is
    // otherwise filled in.
    if (name.contains(QString::fromUtf8(kDefaultCompanyWord)))
        return QStringLiteral("请正确填写您的公司或个人信息！");
    return {};
}

QString UserQtyText(const QString& text)
{
    int v = 0;
    // Text that ParseSettingInt accepts is returned unchanged. Anything else, such as "abc" or an
    // empty box, becomes "1000".
    return ParseSettingInt(text, &v) ? text : QStringLiteral("1000");
}

const StoreColumnsOf<CompanyColumn, CompanyInfo>& CompanyColumns()
{
    using C = CompanyColumn;
    using R = CompanyInfo;
    constexpr auto single = FieldShape::SingleValue;
    constexpr auto free = FieldShape::FreeText;
    // The description is a function-local static, so it is built once and the same object is
    // returned on every call. Key and UserQty name no CompanyInfo member, so rowValues does not
    // fill them. SaveCompanyInfo sets UserQty itself and uses Key only to find the row.
    static const StoreColumnsOf<CompanyColumn, CompanyInfo> described(
        "xt_userinfo", {{C::Key, {.column = "userinfoid"}},
                        {C::Name, {.column = "username", .caption = "公司名称", .shape = single, .length = 200}, &R::name},
                        {C::Contact, {.column = "linkman", .caption = "联系人", .shape = single, .length = 50}, &R::contact},
                        {C::Phone, {.column = "phone", .caption = "联系电话", .shape = single, .length = 100}, &R::phone},
                        {C::Fax, {.column = "fax", .caption = "传真", .shape = single, .length = 50}, &R::fax},
                        {C::Zip, {.column = "zip", .caption = "邮编", .shape = single, .length = 10}, &R::zip},
                        {C::Address, {.column = "adr", .caption = "地址", .shape = free, .length = 100}, &R::address},
                        {C::UserQty, {.column = "userqty", .caption = "用户数", .length = 10}},
                        {C::Remark, {.column = "remark", .caption = "公司简介", .shape = free, .length = 500}, &R::remark}});
    return described;
}

namespace {
// The texts of the information in the dialog's order (CompanyText).
constexpr CompanyColumn kTexts[] = {CompanyColumn::Name,    CompanyColumn::Contact, CompanyColumn::Phone, CompanyColumn::Fax,
                                    CompanyColumn::Zip,     CompanyColumn::Address, CompanyColumn::Remark};
}   // namespace

QString CheckCompanyTexts(Database& db, const CompanyInfo& c, CompanyText* which)
{
    const QString typed[] = {c.name, c.contact, c.phone, c.fax, c.zip, c.address, c.remark};   // CompanyText's order
    QList<IncomingText> texts;
    for (int i = 0; i < int(std::size(kTexts)); ++i)
        texts.append({&CompanyColumns().text(kTexts[i]), typed[i]});
    int i = -1;
    const QString refusal = RefuseIncomingTexts(db, texts, &i);
    // *which is written only when a text was refused and the caller passed a pointer; otherwise it
    // keeps its old value.
    if (which && i >= 0)
        *which = CompanyText(i);
    return refusal;
}

QString SaveCompanyInfo(Database& db, const CompanyInfo& c)
{
    using C = CompanyColumn;
    int qty = 0;
    // Each text as a text, an empty one '' (never NULL), held to its column's rule.
    ChangedColumns<CompanyColumn> values = CompanyColumns().rowValues(c);
    // A user count that does not parse is written as a null QVariant rather than a number.
    values.value(C::UserQty, ParseSettingInt(c.userQty, &qty) ? QVariant(qty) : QVariant());
    Transaction t(db);
    // The max query and the write run inside one transaction. With no rows, max(userinfoid) is
    // NULL and a first row is inserted; otherwise only the newest row is updated, and older rows
    // stay as they are.
    const QVariant newest = db.scalar(QStringLiteral("select max(userinfoid) from xt_userinfo"));
    if (newest.isNull())
        CompanyColumns().insert(db, values);
    else
        CompanyColumns().update(db, values, C::Key, newest);
    t.commit();
    // The returned name goes through the Name column's text rule, so it matches what the column
    // holds after the write rather than necessarily the typed text.
    return CompanyColumns().text(C::Name).text(db, c.name);   // as written now
}
