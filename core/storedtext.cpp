#include "core/storedtext.h"

#include "core/columnlengths.h"
#include "core/database.h"

#include <QHash>

#include <array>
#include <map>
#include <memory>
#include <mutex>

struct TextColumnEntry {
    const char* table;
    const char* column;
    const char* caption;   // as the screens label the field
    TextShape shape;
    // Where the column's texts are taken from besides itself: the columns a
    // clerk picks its value from ("aa_company.name" for a receipt's student),
    // or that the program copies into it. Looked up in this order, the
    // column itself last.
    std::array<const char*, 4> from = {};
    // A text the program composes (a message from its template and a
    // record's fields): only its length is held here; what the clerk types
    // into it is judged where it is typed.
    bool composed = false;
};

namespace {

// The text columns the writers store, with the caption a refusal names (as
// the dialogs label the field). Every text column a store's description
// names is listed (core/storecolumns.h).
constexpr TextColumnEntry kColumns[] = {
    {"aa_company", "tablecode", "学号", TextShape::SingleValue},
    {"aa_company", "name", "姓名", TextShape::SingleValue, {"ss_sale.companyname"}},
    {"aa_company", "namecode", "助记码", TextShape::SingleValue},
    {"aa_company", "sex", "性别", TextShape::SingleValue, {"ss_sale.sex"}},
    {"aa_company", "stuclass_name", "班级", TextShape::SingleValue, {"aa_stuclass.name", "ss_sale.stuclassname"}},
    {"aa_company", "linkman", "联系人", TextShape::SingleValue, {"ss_sale.linkman"}},
    {"aa_company", "phone", "联系电话", TextShape::SingleValue, {"ss_sale.phone"}},
    {"aa_company", "adr", "地址", TextShape::FreeText, {"ss_sale.adr"}},
    {"aa_company", "remark", "备注", TextShape::FreeText},
    {"aa_goods", "tablecode", "编号", TextShape::SingleValue, {"ss_saledetail.tablecode"}},
    {"aa_goods", "name", "名称", TextShape::SingleValue, {"ss_saledetail.name"}},
    {"aa_goods", "namecode", "助记码", TextShape::SingleValue},
    {"aa_goods", "goodsmodal", "规格", TextShape::FreeText, {"ss_saledetail.goodsmodal"}},
    {"aa_goods", "unit_name", "单位", TextShape::SingleValue, {"aa_unit.name", "ss_saledetail.unit_name"}},
    {"aa_goods", "barcode", "条码", TextShape::SingleValue},
    {"ss_sale", "billcode", "单据编号", TextShape::SingleValue},
    {"ss_sale", "opname", "开单人", TextShape::SingleValue, {"aa_staff.name"}},
    {"ss_sale", "companyname", "学员姓名", TextShape::SingleValue, {"aa_company.name"}},
    {"ss_sale", "sex", "性别", TextShape::SingleValue, {"aa_company.sex"}},
    {"ss_sale", "stuclassname", "学员班级", TextShape::SingleValue, {"aa_stuclass.name", "aa_company.stuclass_name"}},
    {"ss_sale", "linkman", "联系人", TextShape::SingleValue, {"aa_company.linkman"}},
    {"ss_sale", "phone", "联系电话", TextShape::SingleValue, {"aa_company.phone"}},
    {"ss_sale", "adr", "地址", TextShape::FreeText, {"aa_company.adr"}},
    {"ss_sale", "zgname", "主管", TextShape::SingleValue, {"aa_staff.name"}},
    {"ss_sale", "kjname", "会计", TextShape::SingleValue, {"aa_staff.name"}},
    {"ss_sale", "skrname", "收款人", TextShape::SingleValue, {"aa_staff.name"}},
    {"ss_sale", "skfsname", "收款方式", TextShape::SingleValue, {"aa_chargetype.name"}},
    {"ss_sale", "remark", "备注", TextShape::FreeText, {"aa_remark.name"}},
    {"ss_saledetail", "tablecode", "编号", TextShape::SingleValue, {"aa_goods.tablecode"}},
    {"ss_saledetail", "name", "名称", TextShape::SingleValue, {"aa_goods.name"}},
    {"ss_saledetail", "goodsmodal", "规格", TextShape::FreeText, {"aa_goods.goodsmodal"}},
    {"ss_saledetail", "unit_name", "单位", TextShape::SingleValue, {"aa_unit.name", "aa_goods.unit_name"}},
    {"ss_saledetail", "remark", "备注", TextShape::FreeText, {"aa_remark.name"}},
    // The receipt remarks are remark texts, taken from receipts as written.
    {"aa_remark", "name", "备注", TextShape::FreeText, {"ss_sale.remark", "ss_saledetail.remark"}},
    {"aa_remark", "namecode", "助记码", TextShape::SingleValue},
    {"aa_unit", "name", "单位", TextShape::SingleValue, {"aa_goods.unit_name", "ss_saledetail.unit_name"}},
    {"aa_unit", "namecode", "助记码", TextShape::SingleValue},
    {"aa_stuclass", "name", "班级", TextShape::SingleValue, {"aa_company.stuclass_name", "ss_sale.stuclassname"}},
    {"aa_stuclass", "namecode", "助记码", TextShape::SingleValue},
    {"aa_chargetype", "name", "方式", TextShape::SingleValue, {"ss_sale.skfsname"}},
    {"aa_chargetype", "namecode", "助记码", TextShape::SingleValue},
    {"aa_staff", "tablecode", "编号", TextShape::SingleValue},
    {"aa_staff", "name", "姓名", TextShape::SingleValue},
    {"aa_staff", "namecode", "助记码", TextShape::SingleValue},
    {"aa_staff", "type", "类型", TextShape::SingleValue},
    {"aa_goodstype", "tablecode", "编号", TextShape::SingleValue},
    {"aa_goodstype", "name", "名称", TextShape::SingleValue},
    {"aa_goodstype", "namecode", "助记码", TextShape::SingleValue},
    {"xt_userinfo", "username", "公司名称", TextShape::SingleValue},
    {"xt_userinfo", "linkman", "联系人", TextShape::SingleValue},
    {"xt_userinfo", "phone", "联系电话", TextShape::SingleValue},
    {"xt_userinfo", "fax", "传真", TextShape::SingleValue},
    {"xt_userinfo", "zip", "邮编", TextShape::SingleValue},
    {"xt_userinfo", "adr", "地址", TextShape::FreeText},
    {"xt_userinfo", "remark", "公司简介", TextShape::FreeText},
    {"g_config", "colcaption", "自定义列名", TextShape::SingleValue},
    {"pr_printcfg", "stylename", "样式名称", TextShape::SingleValue},
    {"pr_printcfg", "mydefinename", "自定义抬头", TextShape::SingleValue},
    {"xt_accountset", "cfgvalues", "值", TextShape::SingleValue},
    {"sm_sms", "opname", "操作员", TextShape::SingleValue, {"aa_staff.name"}},
    {"sm_sms", "content", "发送内容", TextShape::FreeText, {}, true},
    {"sm_sms", "mobile", "手机号码", TextShape::SingleValue, {"aa_company.phone", "ss_sale.phone"}},
    {"sm_sms", "linkman", "联系人", TextShape::SingleValue,
     {"aa_company.name", "aa_company.linkman", "ss_sale.companyname", "ss_sale.linkman"}},
    {"sm_sms", "billcode", "单据编号", TextShape::SingleValue, {"ss_sale.billcode"}},
    {"sm_smsconfig", "webname", "账号", TextShape::SingleValue},
    {"sm_smsconfig", "webpwd", "密码", TextShape::SingleValue},
    {"sm_smsconfig", "templet1", "短信格式", TextShape::FreeText},
    {"sm_smsconfig", "templet2", "短信格式", TextShape::FreeText},
    {"sm_smsconfig", "templet3", "短信格式", TextShape::FreeText},
    {"sm_smsconfig", "templet4", "短信格式", TextShape::FreeText},
    {"sm_smsconfig", "templet5", "短信格式", TextShape::FreeText},
    {"sm_smsconfig", "templet6", "短信格式", TextShape::FreeText},
    {"sm_smsconfig", "companyname", "公司简称", TextShape::SingleValue},
    {"sm_smsconfig", "signature", "短信签名", TextShape::SingleValue},
    {"xt_billconfig", "billmark", "单据代号", TextShape::SingleValue},
    {"xt_billconfig", "codetype", "编号方式", TextShape::SingleValue},
    {"xt_billconfig", "separator", "分隔符", TextShape::SingleValue},
    {"xt_billconfig", "startno", "起始编号", TextShape::SingleValue},
    {"xt_billconfig", "example", "例子", TextShape::SingleValue},
};

const TextColumnEntry* find(const QString& table, const QString& column)
{
    static const QHash<QString, const TextColumnEntry*> columns = [] {
        QHash<QString, const TextColumnEntry*> h;
        for (const TextColumnEntry& c : kColumns)
            h.insert(QLatin1String(c.table) + QLatin1Char('.') + QLatin1String(c.column), &c);
        return h;
    }();
    return columns.value(table.toLower() + QLatin1Char('.') + column.toLower(), nullptr);
}

// The entry of a column the rule knows: a name it does not know is a fault of
// the program, never a column that silently takes some rule.
const TextColumnEntry& known(const QString& table, const QString& column)
{
    const TextColumnEntry* c = find(table, column);
    if (!c)
        qFatal("The text rule does not know the column %s.%s", qPrintable(table), qPrintable(column));
    return *c;
}
}   // namespace

bool IsKnownTextColumn(const QString& table, const QString& column) { return find(table, column) != nullptr; }

QStringList KnownTextColumns()
{
    QStringList out;
    for (const TextColumnEntry& c : kColumns)
        out << QLatin1String(c.table) + QLatin1Char('.') + QLatin1String(c.column);
    return out;
}

TextShape ColumnShape(const QString& table, const QString& column)
{
    return known(table, column).shape;
}

namespace {
// The statements that look a text up where a column takes its texts from,
// made once: each compares case-insensitively through the column's index
// (the names are declared COLLATE NOCASE) and then exactly, so that only the
// very text passes.
QStringList lookups(const TextColumnEntry& c)
{
    QStringList out;
    auto add = [&out](const QString& table, const QString& column) {
        out << QStringLiteral("select 1 from %1 where %2=?1 and %2=?1 collate binary limit 1").arg(table, column);
    };
    for (const char* from : c.from) {
        if (!from)
            break;
        const QString name = QLatin1String(from);
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        add(name.left(dot), name.mid(dot + 1));
    }
    add(QLatin1String(c.table), QLatin1String(c.column));
    return out;
}
}   // namespace

TextColumn::TextColumn(const TextColumnEntry& entry)
    : m_entry(&entry), m_length(DeclaredLength(QLatin1String(entry.table), QLatin1String(entry.column))),
      m_lookups(lookups(entry))
{
}

const char* TextColumn::name() const { return m_entry->column; }

QString TextColumn::caption() const { return QString::fromUtf8(m_entry->caption); }

TextShape TextColumn::shape() const { return m_entry->shape; }

bool TextColumn::isStored(Database& db, const QString& text) const
{
    for (const QString& sql : m_lookups)
        if (!db.firstRow(sql, {text}).isEmpty())
            return true;
    return false;
}

std::optional<RefusedCharacter> TextColumn::refusedCharacter(Database& db, const QString& text) const
{
    if (m_entry->composed)
        return std::nullopt;
    const std::optional<RefusedCharacter> refused = FindRefusedCharacter(text, m_entry->shape);
    if (refused && isStored(db, text))
        return std::nullopt;
    return refused;
}

QString TextColumn::text(Database& db, const QString& value) const
{
    const bool tooLong = m_length > 0 && value.size() > m_length;
    const std::optional<RefusedCharacter> refused = m_entry->composed ? std::nullopt : FindRefusedCharacter(value, m_entry->shape);
    if (!tooLong && !refused)
        return value;   // the most of every write: nothing to look up
    if (isStored(db, value))
        return value;
    if (refused)
        throw DbError::Refusal(ControlCharacterRefusal(caption(), *refused));
    return FitToLength(m_length, value);
}

const TextColumn& TextColumnOf(const QString& table, const QString& column)
{
    // One per column for the program's life, made on first use by any thread.
    static std::mutex guard;
    static std::map<const TextColumnEntry*, std::unique_ptr<TextColumn>> made;
    const TextColumnEntry& entry = known(table, column);
    std::lock_guard<std::mutex> lock(guard);
    std::unique_ptr<TextColumn>& c = made[&entry];
    if (!c)
        c = std::make_unique<TextColumn>(entry);
    return *c;
}

QString RefuseIncomingTexts(Database& db, const QList<IncomingText>& texts, int* which)
{
    for (int i = 0; i < texts.size(); ++i) {
        const IncomingText& t = texts.at(i);
        if (!HasControlCharacter(t.text))
            continue;   // no character any column refuses: nothing to look up
        const TextColumn& column = TextColumnOf(t.table, t.column);
        if (const std::optional<RefusedCharacter> refused = column.refusedCharacter(db, t.text)) {
            if (which)
                *which = i;
            return ControlCharacterRefusal(t.caption, *refused);
        }
    }
    return QString();
}
