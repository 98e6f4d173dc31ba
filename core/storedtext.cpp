#include "core/storedtext.h"

#include "core/columnlengths.h"
#include "core/database.h"

#include <QHash>

namespace {
struct Column {
    const char* table;
    const char* column;
    const char* caption;   // as the screens label the field
    TextShape shape;
};

// The text columns the writers store, with the caption a refusal names (as
// the dialogs label the field). Every text column a store's description
// names is listed (core/storecolumns.h).
constexpr Column kColumns[] = {
    {"aa_company", "tablecode", "学号", TextShape::SingleValue},
    {"aa_company", "name", "姓名", TextShape::SingleValue},
    {"aa_company", "namecode", "助记码", TextShape::SingleValue},
    {"aa_company", "sex", "性别", TextShape::SingleValue},
    {"aa_company", "stuclass_name", "班级", TextShape::SingleValue},
    {"aa_company", "linkman", "联系人", TextShape::SingleValue},
    {"aa_company", "phone", "联系电话", TextShape::SingleValue},
    {"aa_company", "adr", "地址", TextShape::FreeText},
    {"aa_company", "remark", "备注", TextShape::FreeText},
    {"aa_goods", "tablecode", "编号", TextShape::SingleValue},
    {"aa_goods", "name", "名称", TextShape::SingleValue},
    {"aa_goods", "namecode", "助记码", TextShape::SingleValue},
    {"aa_goods", "goodsmodal", "规格", TextShape::FreeText},
    {"aa_goods", "unit_name", "单位", TextShape::SingleValue},
    {"aa_goods", "barcode", "条码", TextShape::SingleValue},
    {"ss_sale", "billcode", "单据编号", TextShape::SingleValue},
    {"ss_sale", "opname", "开单人", TextShape::SingleValue},
    {"ss_sale", "companyname", "学员姓名", TextShape::SingleValue},
    {"ss_sale", "sex", "性别", TextShape::SingleValue},
    {"ss_sale", "stuclassname", "学员班级", TextShape::SingleValue},
    {"ss_sale", "linkman", "联系人", TextShape::SingleValue},
    {"ss_sale", "phone", "联系电话", TextShape::SingleValue},
    {"ss_sale", "adr", "地址", TextShape::FreeText},
    {"ss_sale", "zgname", "主管", TextShape::SingleValue},
    {"ss_sale", "kjname", "会计", TextShape::SingleValue},
    {"ss_sale", "skrname", "收款人", TextShape::SingleValue},
    {"ss_sale", "skfsname", "收款方式", TextShape::SingleValue},
    {"ss_sale", "remark", "备注", TextShape::FreeText},
    {"ss_saledetail", "tablecode", "编号", TextShape::SingleValue},
    {"ss_saledetail", "name", "名称", TextShape::SingleValue},
    {"ss_saledetail", "goodsmodal", "规格", TextShape::FreeText},
    {"ss_saledetail", "unit_name", "单位", TextShape::SingleValue},
    {"ss_saledetail", "remark", "备注", TextShape::FreeText},
    // The receipt remarks are remark texts, taken from receipts as written.
    {"aa_remark", "name", "备注", TextShape::FreeText},
    {"aa_remark", "namecode", "助记码", TextShape::SingleValue},
    {"aa_unit", "name", "单位", TextShape::SingleValue},
    {"aa_unit", "namecode", "助记码", TextShape::SingleValue},
    {"aa_stuclass", "name", "班级", TextShape::SingleValue},
    {"aa_stuclass", "namecode", "助记码", TextShape::SingleValue},
    {"aa_chargetype", "name", "方式", TextShape::SingleValue},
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
    {"sm_sms", "opname", "操作员", TextShape::SingleValue},
    {"sm_sms", "content", "发送内容", TextShape::FreeText},
    {"sm_sms", "mobile", "手机号码", TextShape::SingleValue},
    {"sm_sms", "linkman", "联系人", TextShape::SingleValue},
    {"sm_sms", "billcode", "单据编号", TextShape::SingleValue},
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

const Column* find(const QString& table, const QString& column)
{
    static const QHash<QString, const Column*> columns = [] {
        QHash<QString, const Column*> h;
        for (const Column& c : kColumns)
            h.insert(QLatin1String(c.table) + QLatin1Char('.') + QLatin1String(c.column), &c);
        return h;
    }();
    return columns.value(table.toLower() + QLatin1Char('.') + column.toLower(), nullptr);
}
}   // namespace

bool IsKnownTextColumn(const QString& table, const QString& column) { return find(table, column) != nullptr; }

QStringList KnownTextColumns()
{
    QStringList out;
    for (const Column& c : kColumns)
        out << QLatin1String(c.table) + QLatin1Char('.') + QLatin1String(c.column);
    return out;
}

TextShape ColumnShape(const QString& table, const QString& column)
{
    const Column* c = find(table, column);
    return c ? c->shape : TextShape::SingleValue;
}

QString ColumnText(const QString& table, const QString& column, const QString& text)
{
    const Column* c = find(table, column);
    if (HasControlCharacter(text, c ? c->shape : TextShape::SingleValue))
        throw DbError(ControlCharacterRefusal(c ? QString::fromUtf8(c->caption) : column));
    return FitToColumn(table, column, text);
}

QString RefuseControlCharacters(const QList<SavedText>& texts, int* which)
{
    for (int i = 0; i < texts.size(); ++i) {
        if (HasControlCharacter(texts.at(i).text, texts.at(i).shape)) {
            if (which)
                *which = i;
            return ControlCharacterRefusal(texts.at(i).caption);
        }
    }
    return QString();
}

TextColumn::TextColumn(const char* table, const char* column) : m_column(column)
{
    const QString t = QLatin1String(table);
    const QString name = QLatin1String(column);
    const Column* c = find(t, name);
    m_caption = c ? QString::fromUtf8(c->caption) : name;
    m_shape = c ? c->shape : TextShape::SingleValue;
    m_length = DeclaredLength(t, name);
}

QString TextColumn::text(const QString& value) const
{
    if (HasControlCharacter(value, m_shape))
        throw DbError(ControlCharacterRefusal(m_caption));
    return FitToLength(m_length, value);
}
