#include "system/company.h"

#include "core/columnlengths.h"
#include "core/database.h"
#include "core/settings.h"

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

QString SaveCompanyInfo(Database& db, const CompanyInfo& c)
{
    auto text = [](const QString& s) { return s.isNull() ? QStringLiteral("") : s; };
    int qty = 0;
    const QVariant userQty = ParseSettingInt(c.userQty, &qty) ? QVariant(qty) : QVariant();
    // Each text held to its column's declared length.
    auto fit = [&text](const char* column, const QString& s) {
        return FitToColumn(QStringLiteral("xt_userinfo"), QLatin1String(column), text(s));
    };
    const QVariantList values{fit("username", c.name), fit("linkman", c.contact), fit("phone", c.phone), fit("fax", c.fax),
                              fit("zip", c.zip),       fit("adr", c.address),     userQty,                fit("remark", c.remark)};
    Transaction t(db);
    const QVariant newest = db.scalar(QStringLiteral("select max(userinfoid) from xt_userinfo"));
    if (newest.isNull()) {
        db.exec(QStringLiteral("insert into xt_userinfo(username,linkman,phone,fax,zip,adr,userqty,remark)values(?,?,?,?,?,?,?,?)"),
                values);
    } else {
        QVariantList binds = values;
        binds.append(newest);
        db.exec(QStringLiteral("update xt_userinfo set username=?,linkman=?,phone=?,fax=?,zip=?,adr=?,userqty=?,remark=? "
                               "where userinfoid=?"),
                binds);
    }
    t.commit();
    return values.first().toString();
}
