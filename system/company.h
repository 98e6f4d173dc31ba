#pragma once
// The school's own name and contact details: the newest xt_userinfo row.
// The name is what receipts print in their title (CompanyName).
#include <QString>

#include "core/storecolumns.h"

class Database;

inline constexpr const char* kDefaultCompanyWord = "蓝澈";

struct CompanyInfo {
    QString name;       // username (公司名称)
    QString contact;    // 联系人
    QString phone;      // 联系电话
    QString fax;        // 传真
    QString zip;        // 邮编
    QString address;    // adr (地址)
    QString userQty;    // 用户数, as text
    QString remark;     // 公司简介
};

// The columns of the company's row a save writes (xt_userinfo), described
// once (CompanyColumns) with each field's caption, rule, length and the
// CompanyInfo member it reads.
enum class CompanyColumn { Key, Name, Contact, Phone, Fax, Zip, Address, UserQty, Remark };
const StoreColumnsOf<CompanyColumn, CompanyInfo>& CompanyColumns();

// The newest row; empty texts when there is none. Throws DbError.
CompanyInfo LoadCompanyInfo(Database& db);
// "公司名称不能为空，请重新输入！", "请正确填写您的公司或个人信息！" (the default
// word is still in it), or empty when the name may be saved.
QString CheckCompanyName(const QString& name);
// The user count as the box keeps it: "1000" when it is not a whole number.
QString UserQtyText(const QString& text);
// The texts of the information in the dialog's order.
enum class CompanyText { Name, Contact, Phone, Fax, Zip, Address, Remark };
// The refusal of a typed text the information may not hold (a control
// character, an invisible format character; the address and the profile
// keep line breaks and tabs), naming its field as the dialog labels it, the
// character and its place ("公司名称第3个字符是看不见的零宽空格（U+200B），
// 请删除后再保存！"); empty when all may be saved. A text the database holds
// already (a field the clerk did not change) passes. *which receives the
// field. Throws DbError.
QString CheckCompanyTexts(Database& db, const CompanyInfo& info, CompanyText* which);
// Updates the newest row, or adds the first one; older rows stay. Each text
// is written as its column holds it (core/storedtext.h: as stored, or cut to
// its length; a refused text throws DbError). Returns the name as written, for the
// receipts of the run. Throws DbError.
QString SaveCompanyInfo(Database& db, const CompanyInfo& info);
