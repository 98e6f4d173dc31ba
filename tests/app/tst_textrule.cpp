// The one text rule, over every writer of every table that stores a text an
// operator types or imports, on insert and on update: a single value refuses
// control characters, invisible format characters and line separators; a
// free text keeps line breaks and tabs and refuses the rest; a text longer
// than its column's declared length is cut to it. A refused text leaves the
// table as it was. Every text column the rule knows has its rows here.
#include "core/columnlengths.h"
#include "core/database.h"
#include "core/feeitemstore.h"
#include "core/namedrows.h"
#include "core/receiptwriter.h"
#include "core/staffstore.h"
#include "core/storedtext.h"
#include "core/studentstore.h"
#include "masterdata/categorytree.h"
#include "masterdata/staff.h"
#include "masterdata/students.h"
#include "receipts/printstyles.h"
#include "sms/smsqueue.h"
#include "sms/smssettings.h"
#include "system/company.h"
#include "system/gridconfig.h"
#include "system/systemsettings.h"
#include "tests/support/printtemplates.h"
#include "tests/support/testdb.h"

#include <QSet>
#include <QtTest>

#include <functional>

namespace {
// Writes text into the writer's column; returns the refusal the writer
// answers with (a DbError's message, or the message a writer returns), empty
// when it wrote.
using Write = std::function<QString(Database&, const QString& text)>;

struct Writer {
    const char* name;
    const char* table;
    const char* column;
    const char* caption;   // the refusal names it; empty: the writer answers "保存失败！" only
    bool freeText;
    Write write;
};

int firstKey(Database& db, const char* sql) { return db.scalar(QLatin1String(sql)).toInt(); }

// Runs a store's write in a transaction of its own, as its callers do.
QString inTransaction(Database& db, const std::function<void()>& write)
{
    try {
        Transaction t(db);
        write();
        t.commit();
    } catch (const DbError& e) {
        return e.message();
    }
    return QString();
}

// Runs a writer that opens its own transaction.
QString ownTransaction(const std::function<void()>& write)
{
    try {
        write();
    } catch (const DbError& e) {
        return e.message();
    }
    return QString();
}

StudentRow student()
{
    StudentRow row;
    row.code = QStringLiteral("S1");
    row.name = QStringLiteral("王明");
    return row;
}
Write studentInsert(StudentColumn member)
{
    return [member](Database& db, const QString& text) {
        StudentRow row = student();
        switch (member) {
        case StudentColumn::Code: row.code = text; break;
        case StudentColumn::Name: row.name = text; break;
        case StudentColumn::NameCode: row.nameCode = text; break;
        case StudentColumn::Sex: row.sex = text; break;
        case StudentColumn::Class: row.className = text; break;
        case StudentColumn::Contact: row.contact = text; break;
        case StudentColumn::Phone: row.phone = text; break;
        case StudentColumn::Address: row.address = text; break;
        case StudentColumn::Remark: row.remark = text; break;
        default: qFatal("not a text");
        }
        return inTransaction(db, [&] { StudentStore::Insert(db, row); });
    };
}
Write studentUpdate(StudentColumn member)
{
    return [member](Database& db, const QString& text) {
        if (!inTransaction(db, [&] { StudentStore::Insert(db, student()); }).isEmpty())
            return QStringLiteral("no student");
        StudentChanges set;
        set.text(true, member, text);
        const int key = firstKey(db, "select max(companyid) from aa_company");
        return inTransaction(db, [&] { StudentStore::Update(db, key, set); });
    };
}

FeeItemRow feeItem()
{
    FeeItemRow row;
    row.code = QStringLiteral("G1");
    row.name = QStringLiteral("学费");
    return row;
}
Write feeItemInsert(FeeItemColumn member)
{
    return [member](Database& db, const QString& text) {
        FeeItemRow row = feeItem();
        switch (member) {
        case FeeItemColumn::Code: row.code = text; break;
        case FeeItemColumn::Name: row.name = text; break;
        case FeeItemColumn::NameCode: row.nameCode = text; break;
        case FeeItemColumn::Model: row.model = text; break;
        case FeeItemColumn::Unit: row.unit = text; break;
        case FeeItemColumn::Barcode: row.barcode = text; break;
        default: qFatal("not a text");
        }
        return inTransaction(db, [&] { FeeItemStore::Insert(db, row); });
    };
}
Write feeItemUpdate(FeeItemColumn member)
{
    return [member](Database& db, const QString& text) {
        if (!inTransaction(db, [&] { FeeItemStore::Insert(db, feeItem()); }).isEmpty())
            return QStringLiteral("no fee item");
        FeeItemChanges set;
        set.text(true, member, text);
        const int key = firstKey(db, "select max(goodsid) from aa_goods");
        return inTransaction(db, [&] { FeeItemStore::Update(db, key, set); });
    };
}

Write staffInsert(StaffColumn member)
{
    return [member](Database& db, const QString& text) {
        QString code = QStringLiteral("Y9"), name = QStringLiteral("李四"), nameCode = QStringLiteral("LS"),
                type = QStringLiteral("收款员");
        switch (member) {
        case StaffColumn::Code: code = text; break;
        case StaffColumn::Name: name = text; break;
        case StaffColumn::NameCode: nameCode = text; break;
        case StaffColumn::Type: type = text; break;
        default: qFatal("not a text");
        }
        return inTransaction(db, [&] { StaffStore::Insert(db, 900, code, name, nameCode, type, false); });
    };
}
Write staffUpdate(StaffColumn member)
{
    return [member](Database& db, const QString& text) {
        StaffChanges set;
        set.text(true, member, text);
        const int key = firstKey(db, "select max(staffid) from aa_staff");
        return inTransaction(db, [&] { StaffStore::Update(db, key, set); });
    };
}

Write namedInsert(SimpleKind kind, NamedRowColumn member)
{
    return [kind, member](Database& db, const QString& text) {
        const bool name = member == NamedRowColumn::Name;
        return inTransaction(db, [&] {
            NamedRows::Insert(db, kind, name ? text : QStringLiteral("一"), name ? QStringLiteral("Y") : text);
        });
    };
}
Write namedUpdate(SimpleKind kind, NamedRowColumn member)
{
    return [kind, member](Database& db, const QString& text) {
        int key = 0;
        if (!inTransaction(db, [&] { key = NamedRows::Insert(db, kind, QStringLiteral("一"), QStringLiteral("Y")); }).isEmpty())
            return QStringLiteral("no row");
        NamedRowChanges set;
        set.text(true, member, text);
        return inTransaction(db, [&] { NamedRows::Update(db, kind, key, set); });
    };
}

ReceiptRow receipt()
{
    ReceiptRow row;
    row.number = QStringLiteral("R1");
    row.date = QStringLiteral("2019-04-30");
    row.opName = QStringLiteral("张三");
    row.studentName = QStringLiteral("王明");
    row.total = 180;
    row.capital = QStringLiteral("壹佰捌拾元整");
    return row;
}
Write receiptInsert(ReceiptColumn member)
{
    return [member](Database& db, const QString& text) {
        ReceiptRow row = receipt();
        switch (member) {
        case ReceiptColumn::Number: row.number = text; break;
        case ReceiptColumn::OpName: row.opName = text; break;
        case ReceiptColumn::Student: row.studentName = text; break;
        case ReceiptColumn::Sex: row.sex = text; break;
        case ReceiptColumn::Class: row.className = text; break;
        case ReceiptColumn::Contact: row.contact = text; break;
        case ReceiptColumn::Phone: row.phone = text; break;
        case ReceiptColumn::Address: row.address = text; break;
        case ReceiptColumn::Supervisor: row.supervisor = text; break;
        case ReceiptColumn::Accountant: row.accountant = text; break;
        case ReceiptColumn::Payee: row.payee = text; break;
        case ReceiptColumn::PaymentMethod: row.paymentMethod = text; break;
        case ReceiptColumn::Remark: row.remark = text; break;
        default: qFatal("not a text");
        }
        return inTransaction(db, [&] { ReceiptWriter::InsertHeader(db, ReceiptWriter::TakeReceiptKey(db), row); });
    };
}
Write receiptUpdate(ReceiptColumn member)
{
    return [member](Database& db, const QString& text) {
        int key = 0;
        if (!inTransaction(db, [&] {
                 key = ReceiptWriter::TakeReceiptKey(db);
                 ReceiptWriter::InsertHeader(db, key, receipt());
             }).isEmpty())
            return QStringLiteral("no receipt");
        ReceiptChanges set;
        set.text(true, member, text);
        return inTransaction(db, [&] { ReceiptWriter::UpdateHeader(db, key, set, 180, QStringLiteral("壹佰捌拾元整")); });
    };
}
Write lineInsert(QString ReceiptLineRow::*member)
{
    return [member](Database& db, const QString& text) {
        ReceiptLineRow line;
        line.code = QStringLiteral("G1");
        line.name = QStringLiteral("学费");
        line.*member = text;
        return inTransaction(db, [&] { ReceiptWriter::InsertLine(db, 1, line); });
    };
}
Write lineItem(bool code)
{
    return [code](Database& db, const QString& text) {
        ReceiptLineRow line;
        line.code = QStringLiteral("G1");
        line.name = QStringLiteral("学费");
        if (!inTransaction(db, [&] { ReceiptWriter::InsertLine(db, 1, line); }).isEmpty())
            return QStringLiteral("no line");
        const int key = firstKey(db, "select max(saledetailid) from ss_saledetail");
        return inTransaction(db, [&] {
            ReceiptWriter::SetLineItem(db, key, code ? text : QStringLiteral("G1"), code ? QStringLiteral("学费") : text);
        });
    };
}

// The category tree's writer answers with its message.
Write categoryAdd(int which)
{
    return [which](Database& db, const QString& text) {
        QStringList t{QStringLiteral("类"), QStringLiteral("L"), QStringLiteral("C1")};
        t[which] = text;
        return AddCategory(db, t[0], t[1], t[2], -1);
    };
}
Write categoryChange(int which)
{
    return [which](Database& db, const QString& text) {
        const QString added = AddCategory(db, QStringLiteral("类"), QStringLiteral("L"), QStringLiteral("C1"), -1);
        if (!added.isEmpty())
            return added;
        const int key = firstKey(db, "select max(goodstypeid) from aa_goodstype");
        return ChangeCategory(db, key, which == 0 ? &text : nullptr, which == 1 ? &text : nullptr, which == 2 ? &text : nullptr);
    };
}

// The company's information: the first row (insert) or the newest row (update).
Write company(QString CompanyInfo::*member, bool first)
{
    return [member, first](Database& db, const QString& text) {
        return ownTransaction([&] {
            db.exec(QStringLiteral("delete from xt_userinfo"));
            CompanyInfo c;
            c.name = QStringLiteral("学校");
            if (!first)
                SaveCompanyInfo(db, c);
            c.*member = text;
            SaveCompanyInfo(db, c);
        });
    };
}

QString gridCaption(Database& db, const QString& text)
{
    QList<GridColumnSetting> rows = LoadGridColumns(db);
    rows[2].caption = text;
    return SaveGridColumns(db, rows);
}

Write printStyle(bool name, bool change)
{
    return [name, change](Database& db, const QString& text) {
        const QString styleName = name ? text : QStringLiteral("新样式");
        const QString title = name ? QStringLiteral("收据") : text;
        StyleResult r;
        if (change)
            r = ChangeStyle(db, ListPrintStyles(db).at(0), styleName, title, false);
        else
            r = SaveNewStyle(db, styleName, title, false, QString());
        return r.ok ? QString() : r.message;
    };
}

Write accountSetting()
{
    return [](Database& db, const QString& text) {
        QList<AccountSetting> settings = LoadAccountSettingRows(db);
        settings[0].value = text;
        return ownTransaction([&] { SaveSystemSettings(db, settings, LoadNumberingRules(db)); });
    };
}
Write numberingRule(QString NumberingRuleSettings::*member)
{
    return [member](Database& db, const QString& text) {
        QList<NumberingRuleSettings> rules = LoadNumberingRules(db);
        rules[0].*member = text;
        return ownTransaction([&] { SaveSystemSettings(db, LoadAccountSettingRows(db), rules); });
    };
}

// The settings row answers false for a refused text, with no message.
Write smsConfig(const std::function<void(SmsSettings&, const QString&)>& set)
{
    return [set](Database& db, const QString& text) {
        SmsConfigRow row = LoadSmsConfig(db);
        set(row.values, text);
        return SaveSmsConfig(db, row.smsconfigid, row.values) ? QString() : QStringLiteral("保存失败！");
    };
}

Write queuedSms(QString SmsQueueRow::*member)
{
    return [member](Database& db, const QString& text) {
        SmsQueueRow row{QStringLiteral("张三"), QStringLiteral("2019-04-30 10:00:00"), QStringLiteral("您好"),
                        QStringLiteral("13800000000"), QStringLiteral("王明"), QStringLiteral("R1")};
        row.*member = text;
        return inTransaction(db, [&] { InsertQueuedSms(db, row); });
    };
}

QList<Writer> writers()
{
    using S = StudentColumn;
    using F = FeeItemColumn;
    using T = StaffColumn;
    using R = ReceiptColumn;
    using N = NamedRowColumn;
    QList<Writer> w{
        {"student insert", "aa_company", "tablecode", "学号", false, studentInsert(S::Code)},
        {"student insert", "aa_company", "name", "姓名", false, studentInsert(S::Name)},
        {"student insert", "aa_company", "namecode", "助记码", false, studentInsert(S::NameCode)},
        {"student insert", "aa_company", "sex", "性别", false, studentInsert(S::Sex)},
        {"student insert", "aa_company", "stuclass_name", "班级", false, studentInsert(S::Class)},
        {"student insert", "aa_company", "linkman", "联系人", false, studentInsert(S::Contact)},
        {"student insert", "aa_company", "phone", "联系电话", false, studentInsert(S::Phone)},
        {"student insert", "aa_company", "adr", "地址", true, studentInsert(S::Address)},
        {"student insert", "aa_company", "remark", "备注", true, studentInsert(S::Remark)},
        {"student update", "aa_company", "tablecode", "学号", false, studentUpdate(S::Code)},
        {"student update", "aa_company", "name", "姓名", false, studentUpdate(S::Name)},
        {"student update", "aa_company", "namecode", "助记码", false, studentUpdate(S::NameCode)},
        {"student update", "aa_company", "sex", "性别", false, studentUpdate(S::Sex)},
        {"student update", "aa_company", "stuclass_name", "班级", false, studentUpdate(S::Class)},
        {"student update", "aa_company", "linkman", "联系人", false, studentUpdate(S::Contact)},
        {"student update", "aa_company", "phone", "联系电话", false, studentUpdate(S::Phone)},
        {"student update", "aa_company", "adr", "地址", true, studentUpdate(S::Address)},
        {"student update", "aa_company", "remark", "备注", true, studentUpdate(S::Remark)},
        {"fee item insert", "aa_goods", "tablecode", "编号", false, feeItemInsert(F::Code)},
        {"fee item insert", "aa_goods", "name", "名称", false, feeItemInsert(F::Name)},
        {"fee item insert", "aa_goods", "namecode", "助记码", false, feeItemInsert(F::NameCode)},
        {"fee item insert", "aa_goods", "goodsmodal", "规格", true, feeItemInsert(F::Model)},
        {"fee item insert", "aa_goods", "unit_name", "单位", false, feeItemInsert(F::Unit)},
        {"fee item insert", "aa_goods", "barcode", "条码", false, feeItemInsert(F::Barcode)},
        {"fee item update", "aa_goods", "tablecode", "编号", false, feeItemUpdate(F::Code)},
        {"fee item update", "aa_goods", "name", "名称", false, feeItemUpdate(F::Name)},
        {"fee item update", "aa_goods", "namecode", "助记码", false, feeItemUpdate(F::NameCode)},
        {"fee item update", "aa_goods", "goodsmodal", "规格", true, feeItemUpdate(F::Model)},
        {"fee item update", "aa_goods", "unit_name", "单位", false, feeItemUpdate(F::Unit)},
        {"fee item update", "aa_goods", "barcode", "条码", false, feeItemUpdate(F::Barcode)},
        {"staff insert", "aa_staff", "tablecode", "编号", false, staffInsert(T::Code)},
        {"staff insert", "aa_staff", "name", "姓名", false, staffInsert(T::Name)},
        {"staff insert", "aa_staff", "namecode", "助记码", false, staffInsert(T::NameCode)},
        {"staff insert", "aa_staff", "type", "类型", false, staffInsert(T::Type)},
        {"staff update", "aa_staff", "tablecode", "编号", false, staffUpdate(T::Code)},
        {"staff update", "aa_staff", "name", "姓名", false, staffUpdate(T::Name)},
        {"staff update", "aa_staff", "namecode", "助记码", false, staffUpdate(T::NameCode)},
        {"staff update", "aa_staff", "type", "类型", false, staffUpdate(T::Type)},
        {"receipt insert", "ss_sale", "billcode", "单据编号", false, receiptInsert(R::Number)},
        {"receipt insert", "ss_sale", "opname", "开单人", false, receiptInsert(R::OpName)},
        {"receipt insert", "ss_sale", "companyname", "学员姓名", false, receiptInsert(R::Student)},
        {"receipt insert", "ss_sale", "sex", "性别", false, receiptInsert(R::Sex)},
        {"receipt insert", "ss_sale", "stuclassname", "学员班级", false, receiptInsert(R::Class)},
        {"receipt insert", "ss_sale", "linkman", "联系人", false, receiptInsert(R::Contact)},
        {"receipt insert", "ss_sale", "phone", "联系电话", false, receiptInsert(R::Phone)},
        {"receipt insert", "ss_sale", "adr", "地址", true, receiptInsert(R::Address)},
        {"receipt insert", "ss_sale", "zgname", "主管", false, receiptInsert(R::Supervisor)},
        {"receipt insert", "ss_sale", "kjname", "会计", false, receiptInsert(R::Accountant)},
        {"receipt insert", "ss_sale", "skrname", "收款人", false, receiptInsert(R::Payee)},
        {"receipt insert", "ss_sale", "skfsname", "收款方式", false, receiptInsert(R::PaymentMethod)},
        {"receipt insert", "ss_sale", "remark", "备注", true, receiptInsert(R::Remark)},
        {"receipt update", "ss_sale", "billcode", "单据编号", false, receiptUpdate(R::Number)},
        {"receipt update", "ss_sale", "opname", "开单人", false, receiptUpdate(R::OpName)},
        {"receipt update", "ss_sale", "companyname", "学员姓名", false, receiptUpdate(R::Student)},
        {"receipt update", "ss_sale", "sex", "性别", false, receiptUpdate(R::Sex)},
        {"receipt update", "ss_sale", "stuclassname", "学员班级", false, receiptUpdate(R::Class)},
        {"receipt update", "ss_sale", "linkman", "联系人", false, receiptUpdate(R::Contact)},
        {"receipt update", "ss_sale", "phone", "联系电话", false, receiptUpdate(R::Phone)},
        {"receipt update", "ss_sale", "adr", "地址", true, receiptUpdate(R::Address)},
        {"receipt update", "ss_sale", "zgname", "主管", false, receiptUpdate(R::Supervisor)},
        {"receipt update", "ss_sale", "kjname", "会计", false, receiptUpdate(R::Accountant)},
        {"receipt update", "ss_sale", "skrname", "收款人", false, receiptUpdate(R::Payee)},
        {"receipt update", "ss_sale", "skfsname", "收款方式", false, receiptUpdate(R::PaymentMethod)},
        {"receipt update", "ss_sale", "remark", "备注", true, receiptUpdate(R::Remark)},
        {"receipt line insert", "ss_saledetail", "tablecode", "编号", false, lineInsert(&ReceiptLineRow::code)},
        {"receipt line insert", "ss_saledetail", "name", "名称", false, lineInsert(&ReceiptLineRow::name)},
        {"receipt line insert", "ss_saledetail", "goodsmodal", "规格", true, lineInsert(&ReceiptLineRow::spec)},
        {"receipt line insert", "ss_saledetail", "unit_name", "单位", false, lineInsert(&ReceiptLineRow::unit)},
        {"receipt line insert", "ss_saledetail", "remark", "备注", true, lineInsert(&ReceiptLineRow::remark)},
        {"receipt line item", "ss_saledetail", "tablecode", "编号", false, lineItem(true)},
        {"receipt line item", "ss_saledetail", "name", "名称", false, lineItem(false)},
        {"category add", "aa_goodstype", "name", "", false, categoryAdd(0)},
        {"category add", "aa_goodstype", "namecode", "", false, categoryAdd(1)},
        {"category add", "aa_goodstype", "tablecode", "", false, categoryAdd(2)},
        {"category change", "aa_goodstype", "name", "", false, categoryChange(0)},
        {"category change", "aa_goodstype", "namecode", "", false, categoryChange(1)},
        {"category change", "aa_goodstype", "tablecode", "", false, categoryChange(2)},
        {"company first", "xt_userinfo", "username", "公司名称", false, company(&CompanyInfo::name, true)},
        {"company first", "xt_userinfo", "linkman", "联系人", false, company(&CompanyInfo::contact, true)},
        {"company first", "xt_userinfo", "phone", "联系电话", false, company(&CompanyInfo::phone, true)},
        {"company first", "xt_userinfo", "fax", "传真", false, company(&CompanyInfo::fax, true)},
        {"company first", "xt_userinfo", "zip", "邮编", false, company(&CompanyInfo::zip, true)},
        {"company first", "xt_userinfo", "adr", "地址", true, company(&CompanyInfo::address, true)},
        {"company first", "xt_userinfo", "remark", "公司简介", true, company(&CompanyInfo::remark, true)},
        {"company update", "xt_userinfo", "username", "公司名称", false, company(&CompanyInfo::name, false)},
        {"company update", "xt_userinfo", "linkman", "联系人", false, company(&CompanyInfo::contact, false)},
        {"company update", "xt_userinfo", "phone", "联系电话", false, company(&CompanyInfo::phone, false)},
        {"company update", "xt_userinfo", "fax", "传真", false, company(&CompanyInfo::fax, false)},
        {"company update", "xt_userinfo", "zip", "邮编", false, company(&CompanyInfo::zip, false)},
        {"company update", "xt_userinfo", "adr", "地址", true, company(&CompanyInfo::address, false)},
        {"company update", "xt_userinfo", "remark", "公司简介", true, company(&CompanyInfo::remark, false)},
        {"grid columns", "g_config", "colcaption", "自定义列名", false, gridCaption},
        {"print style new", "pr_printcfg", "stylename", "样式名称", false, printStyle(true, false)},
        {"print style new", "pr_printcfg", "mydefinename", "自定义抬头", false, printStyle(false, false)},
        {"print style change", "pr_printcfg", "stylename", "样式名称", false, printStyle(true, true)},
        {"print style change", "pr_printcfg", "mydefinename", "自定义抬头", false, printStyle(false, true)},
        {"settings", "xt_accountset", "cfgvalues", "值", false, accountSetting()},
        {"numbering rules", "xt_billconfig", "billmark", "单据代号", false, numberingRule(&NumberingRuleSettings::mark)},
        {"numbering rules", "xt_billconfig", "codetype", "编号方式", false, numberingRule(&NumberingRuleSettings::codeType)},
        {"numbering rules", "xt_billconfig", "separator", "分隔符", false, numberingRule(&NumberingRuleSettings::separator)},
        {"numbering rules", "xt_billconfig", "startno", "起始编号", false, numberingRule(&NumberingRuleSettings::startNo)},
        {"numbering rules", "xt_billconfig", "example", "例子", false, numberingRule(&NumberingRuleSettings::example)},
    };
    w.append({"message settings", "sm_smsconfig", "webname", "", false,
              smsConfig([](SmsSettings& v, const QString& t) { v.accountName = t; })});
    w.append({"message settings", "sm_smsconfig", "webpwd", "", false,
              smsConfig([](SmsSettings& v, const QString& t) { v.accountPassword = t; })});
    w.append({"message settings", "sm_smsconfig", "companyname", "", false,
              smsConfig([](SmsSettings& v, const QString& t) { v.companyShortName = t; })});
    w.append({"message settings", "sm_smsconfig", "signature", "", false,
              smsConfig([](SmsSettings& v, const QString& t) { v.signature = t; })});
    w.append({"message queue", "sm_sms", "opname", "操作员", false, queuedSms(&SmsQueueRow::operatorName)});
    w.append({"message queue", "sm_sms", "content", "发送内容", true, queuedSms(&SmsQueueRow::content)});
    w.append({"message queue", "sm_sms", "mobile", "手机号码", false, queuedSms(&SmsQueueRow::mobile)});
    w.append({"message queue", "sm_sms", "linkman", "联系人", false, queuedSms(&SmsQueueRow::contact)});
    w.append({"message queue", "sm_sms", "billcode", "单据编号", false, queuedSms(&SmsQueueRow::receiptNumber)});
    static const char* const templates[] = {"templet1", "templet2", "templet3", "templet4", "templet5", "templet6"};
    for (int i = 0; i < 6; ++i)
        w.append({"message settings", "sm_smsconfig", templates[i], "", true,
                  smsConfig([i](SmsSettings& v, const QString& t) { v.templates[i] = t; })});
    const QList<std::pair<SimpleKind, const char*>> named{{SimpleKind::Unit, "aa_unit"},
                                                          {SimpleKind::Remark, "aa_remark"},
                                                          {SimpleKind::StuClass, "aa_stuclass"},
                                                          {SimpleKind::Chargetype, "aa_chargetype"}};
    const char* const captions[] = {"单位", "备注", "班级", "方式"};
    for (const auto& [kind, table] : named) {
        const char* caption = captions[int(kind)];
        const bool free = kind == SimpleKind::Remark;
        w.append({"name row insert", table, "name", caption, free, namedInsert(kind, N::Name)});
        w.append({"name row insert", table, "namecode", "助记码", false, namedInsert(kind, N::NameCode)});
        w.append({"name row update", table, "name", caption, free, namedUpdate(kind, N::Name)});
        w.append({"name row update", table, "namecode", "助记码", false, namedUpdate(kind, N::NameCode)});
    }
    return w;
}

}   // namespace

Q_DECLARE_METATYPE(Write)
Q_DECLARE_METATYPE(std::function<QString(const QString&, int*)>)

class TstTextRule : public QObject {
    Q_OBJECT
private slots:
    // Every text column the rule knows (ColumnShape's list) has a writer row,
    // and every writer row names a column the rule knows with its shape.
    void everyColumnHasItsRows()
    {
        QSet<QString> covered;
        for (const Writer& w : writers()) {
            const QString key = QLatin1String(w.table) + QLatin1Char('.') + QLatin1String(w.column);
            covered.insert(key);
            QVERIFY2(IsKnownTextColumn(QLatin1String(w.table), QLatin1String(w.column)), qPrintable(key));
            QCOMPARE(ColumnShape(QLatin1String(w.table), QLatin1String(w.column)) == TextShape::FreeText, w.freeText);
        }
        for (const QString& key : KnownTextColumns())
            QVERIFY2(covered.contains(key), qPrintable(key + QStringLiteral(" has no writer row")));
    }

    void rule_data()
    {
        QTest::addColumn<Write>("write");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");   // what the column then holds; null: refused
        const QList<std::pair<const char*, QString>> characters{
            {"tab", QStringLiteral("\t")},         {"line break", QStringLiteral("\r\n")}, {"U+0001", QStringLiteral("\u0001")},
            {"U+200B", QStringLiteral("\u200B")}, {"U+FEFF", QStringLiteral("\uFEFF")},  {"U+2028", QStringLiteral("\u2028")}};
        for (const Writer& w : writers()) {
            const QString table = QLatin1String(w.table), column = QLatin1String(w.column);
            // A message's content is the program's own composition: its
            // store holds it as composed (what a clerk types into it is
            // judged in the compose window).
            const bool composed = table == QLatin1String("sm_sms") && column == QLatin1String("content");
            for (const auto& [what, c] : characters) {
                const QString text = QStringLiteral("一") + c + QStringLiteral("二");
                const bool kept = composed || (w.freeText && (c == QStringLiteral("\t") || c == QStringLiteral("\r\n")));
                // Columns as short as one character hold the first character alone.
                QString stored = kept ? FitToColumn(table, column, text) : QString();
                QTest::addRow("%s %s.%s, %s", w.name, w.table, w.column, what)
                    << w.write << table << column << QString::fromUtf8(w.caption) << text << stored;
            }
            const int length = DeclaredLength(table, column);
            if (length > 0) {
                const QString text(length + 3, QChar(u'长'));
                QTest::addRow("%s %s.%s, too long", w.name, w.table, w.column)
                    << w.write << table << column << QString::fromUtf8(w.caption) << text << text.left(length);
            }
        }
    }
    void rule()
    {
        QFETCH(Write, write);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        if (table == QLatin1String("pr_printcfg"))
            CopyPrintTemplates(t.dir());
        Database& db = t.db();
        if (stored.isNull()) {
            const QString refusal = write(db, text);
            QVERIFY2(!refusal.isEmpty(), "not refused");
            if (!caption.isEmpty())
                QVERIFY2(refusal.contains(ControlCharacterRefusal(caption, *FindRefusedCharacter(text, ColumnShape(table, column)))),
                         qPrintable(refusal));
            QCOMPARE(db.scalar(QStringLiteral("select count(*) from %1 where %2=?").arg(table, column), {text}).toInt(), 0);
            return;
        }
        const QString refusal = write(db, text);
        QCOMPARE(refusal, QString());
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from %1 where %2=?").arg(table, column), {stored}).toInt(), 1);
    }

    // A text the database already holds in the column (a record an earlier
    // version wrote, a field written again unchanged) passes every writer
    // whole: never refused for its characters, never cut.
    void storedTextsPassWhole_data()
    {
        QTest::addColumn<Write>("write");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        const QList<std::pair<const char*, QString>> characters{
            {"tab", QStringLiteral("\t")}, {"U+200B", QStringLiteral("\u200B")}, {"U+FEFF", QStringLiteral("\uFEFF")},
            {"U+2028", QStringLiteral("\u2028")}};
        for (const Writer& w : writers()) {
            if (QLatin1String(w.table) == QLatin1String("xt_userinfo"))
                continue;   // those writers empty the table first: below
            const QString table = QLatin1String(w.table), column = QLatin1String(w.column);
            for (const auto& [what, c] : characters)
                QTest::addRow("%s %s.%s, %s", w.name, w.table, w.column, what)
                    << w.write << table << column << QStringLiteral("一") + c + QStringLiteral("二");
            if (const int length = DeclaredLength(table, column); length > 0)
                QTest::addRow("%s %s.%s, too long", w.name, w.table, w.column)
                    << w.write << table << column << QString(length + 3, QChar(u'长'));
        }
        // The company's information saved again over the stored row.
        const QList<std::pair<const char*, QString CompanyInfo::*>> company{
            {"username", &CompanyInfo::name}, {"linkman", &CompanyInfo::contact}, {"phone", &CompanyInfo::phone},
            {"fax", &CompanyInfo::fax},       {"zip", &CompanyInfo::zip},         {"adr", &CompanyInfo::address},
            {"remark", &CompanyInfo::remark}};
        for (const auto& [column, member] : company) {
            const Write write = [member](Database& db, const QString& text) {
                return ownTransaction([&] {
                    CompanyInfo c = LoadCompanyInfo(db);
                    c.*member = text;
                    SaveCompanyInfo(db, c);
                });
            };
            for (const auto& [what, c] : characters)
                QTest::addRow("company saved again xt_userinfo.%s, %s", column, what)
                    << write << "xt_userinfo" << column << QStringLiteral("一") + c + QStringLiteral("二");
            QTest::addRow("company saved again xt_userinfo.%s, too long", column)
                << write << "xt_userinfo" << column
                << QString(DeclaredLength(QStringLiteral("xt_userinfo"), QLatin1String(column)) + 3, QChar(u'长'));
        }
    }
    void storedTextsPassWhole()
    {
        QFETCH(Write, write);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, text);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        if (table == QLatin1String("pr_printcfg"))
            CopyPrintTemplates(t.dir());
        Database& db = t.db();
        // Stored in one row of the table, as an earlier version wrote it.
        const QString find = QStringLiteral("select count(*) from %1 where %2=? collate binary").arg(table, column);
        if (db.scalar(QStringLiteral("select count(*) from ") + table).toInt() > 0)
            db.exec(QStringLiteral("update %1 set %2=? where rowid=(select min(rowid) from %1)").arg(table, column), {text});
        else
            db.exec(QStringLiteral("insert into %1(%2)values(?)").arg(table, column), {text});
        const int before = db.scalar(find, {text}).toInt();
        QCOMPARE(before, 1);
        const QString refusal = write(db, text);
        // A code or name that must be unique may still be refused as taken.
        QVERIFY2(!refusal.contains(QStringLiteral("字符")), qPrintable(refusal));
        if (refusal.isEmpty())
            QVERIFY(db.scalar(find, {text}).toInt() >= 1);
        if (const int length = DeclaredLength(table, column); length > 0 && text.size() > length)
            QCOMPARE(db.scalar(find, {text.left(length)}).toInt(), 0);   // nothing cut
    }

    // The checks the company and message settings dialogs make before their
    // save name the field as the dialog labels it and tell which it is.
    void dialogChecks_data()
    {
        QTest::addColumn<std::function<QString(const QString&, int*)>>("check");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("freeText");
        using Check = std::function<QString(const QString&, int*)>;
        auto company = [](QString CompanyInfo::*member) {
            return Check([member](const QString& text, int* field) {
                CompanyInfo c;
                c.*member = text;
                CompanyText which = CompanyText::Name;
                const QString refusal = CheckCompanyTexts(*AppDb, c, &which);
                *field = int(which);
                return refusal;
            });
        };
        QTest::newRow("公司名称") << company(&CompanyInfo::name) << "公司名称" << int(CompanyText::Name) << false;
        QTest::newRow("联系人") << company(&CompanyInfo::contact) << "联系人" << int(CompanyText::Contact) << false;
        QTest::newRow("联系电话") << company(&CompanyInfo::phone) << "联系电话" << int(CompanyText::Phone) << false;
        QTest::newRow("传真") << company(&CompanyInfo::fax) << "传真" << int(CompanyText::Fax) << false;
        QTest::newRow("邮编") << company(&CompanyInfo::zip) << "邮编" << int(CompanyText::Zip) << false;
        QTest::newRow("地址") << company(&CompanyInfo::address) << "地址" << int(CompanyText::Address) << true;
        QTest::newRow("公司简介") << company(&CompanyInfo::remark) << "公司简介" << int(CompanyText::Remark) << true;
        auto sms = [](const std::function<void(SmsSettings&, const QString&)>& set) {
            return Check([set](const QString& text, int* field) {
                SmsSettings v;
                set(v, text);
                SmsText which;
                const QString refusal = CheckSmsTexts(*AppDb, v, &which);
                *field = int(which.field) * 10 + which.templateIndex;
                return refusal;
            });
        };
        QTest::newRow("账号") << sms([](SmsSettings& v, const QString& t) { v.accountName = t; }) << "账号"
                            << int(SmsTextField::Account) * 10 - 1 << false;
        QTest::newRow("密码") << sms([](SmsSettings& v, const QString& t) { v.accountPassword = t; }) << "密码"
                            << int(SmsTextField::Password) * 10 - 1 << false;
        QTest::newRow("短信格式 4") << sms([](SmsSettings& v, const QString& t) { v.templates[3] = t; }) << "短信格式"
                                  << int(SmsTextField::Template) * 10 + 3 << true;
        QTest::newRow("公司简称") << sms([](SmsSettings& v, const QString& t) { v.companyShortName = t; }) << "公司简称"
                              << int(SmsTextField::ShortName) * 10 - 1 << false;
        QTest::newRow("短信签名") << sms([](SmsSettings& v, const QString& t) { v.signature = t; }) << "短信签名"
                              << int(SmsTextField::Signature) * 10 - 1 << false;
        auto settings = [](bool rule, QString NumberingRuleSettings::*member) {
            return Check([rule, member](const QString& text, int* field) {
                QList<AccountSetting> values(2);
                QList<NumberingRuleSettings> rules(2);
                if (rule)
                    rules[1].*member = text;
                else
                    values[1].value = text;
                SettingsTextPlace place;
                const QString refusal = CheckSystemSettingsTexts(*AppDb, values, rules, &place);
                *field = int(place.rule) * 100 + place.row * 10 + place.field;
                return refusal;
            });
        };
        QTest::newRow("值") << settings(false, nullptr) << "值" << 10 << false;
        QTest::newRow("单据代号") << settings(true, &NumberingRuleSettings::mark) << "单据代号" << 110 << false;
        QTest::newRow("编号方式") << settings(true, &NumberingRuleSettings::codeType) << "编号方式" << 111 << false;
        QTest::newRow("分隔符") << settings(true, &NumberingRuleSettings::separator) << "分隔符" << 112 << false;
        QTest::newRow("起始编号") << settings(true, &NumberingRuleSettings::startNo) << "起始编号" << 113 << false;
    }
    void dialogChecks()
    {
        QFETCH(std::function<QString(const QString&, int*)>, check);
        QFETCH(QString, caption);
        QFETCH(int, field);
        QFETCH(bool, freeText);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        int which = -100;
        QCOMPARE(check(QStringLiteral("王五\u200B"), &which), caption + QStringLiteral("第3个字符是看不见的零宽空格（U+200B），请删除后再保存！"));
        QCOMPARE(which, field);
        QCOMPARE(check(QStringLiteral("一\r\n二"), &which).isEmpty(), freeText);
        QCOMPARE(check(QStringLiteral("一二"), &which), QString());
    }

    // An empty text as each path writes it: '' where the dialogs save a field
    // left empty, NULL where a receipt leaves an optional field out.
    void emptyTexts_data()
    {
        QTest::addColumn<Write>("write");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("null");
        const Write studentDialog = [](Database& db, const QString&) {
            Students::Student now;
            now.code = QStringLiteral("S1");
            now.name = QStringLiteral("王明");
            const Students::SaveResult r = Students::Save(db, EditMode::New, {}, now, 0);
            return r.ok ? QString() : r.message;
        };
        for (const char* column : {"namecode", "sex", "stuclass_name", "linkman", "phone", "adr", "remark"})
            QTest::addRow("student dialog, %s", column) << studentDialog << "aa_company" << column << false;
        const Write staffDialog = [](Database& db, const QString&) {
            Staff::Member now;
            now.code = QStringLiteral("Y9");
            now.name = QStringLiteral("李四");
            now.type = QStringLiteral("收款员");
            const Staff::SaveResult r = Staff::Save(db, EditMode::New, {}, now, 0);
            return r.ok ? QString() : r.message;
        };
        QTest::addRow("staff dialog, namecode") << staffDialog << "aa_staff" << "namecode" << false;
        const Write receiptHeader = [](Database& db, const QString&) {
            return inTransaction(db, [&] { ReceiptWriter::InsertHeader(db, ReceiptWriter::TakeReceiptKey(db), receipt()); });
        };
        for (const char* column : {"sex", "stuclassname", "linkman", "phone", "adr", "zgname", "kjname", "skrname", "skfsname", "remark"})
            QTest::addRow("receipt, %s", column) << receiptHeader << "ss_sale" << column << true;
    }
    void emptyTexts()
    {
        QFETCH(Write, write);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(bool, null);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        db.exec(QStringLiteral("delete from ") + table);
        QCOMPARE(write(db, QString()), QString());
        const QVariant v = db.scalar(QStringLiteral("select %1 from %2").arg(column, table));
        QCOMPARE(v.isNull(), null);
        if (!null)
            QCOMPARE(v.toString(), QString());
    }

    // A student saved with only a number and a name is found by its contact
    // with "%", as every student with a contact of '' is.
    void contactQueryFindsTheEmptyContact()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        db.exec(QStringLiteral("delete from aa_company"));
        Students::Student now;
        now.code = QStringLiteral("S1");
        now.name = QStringLiteral("王明");
        QVERIFY(Students::Save(db, EditMode::New, {}, now, 0).ok);
        SqlCondition c;
        QVERIFY(Students::QueryCondition(Students::SearchField::Contact, QStringLiteral("%"), QString(), &c));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from aa_company a where") + c.text, c.binds).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TstTextRule)
#include "tst_textrule.moc"
