/*
 * Holds a fixed table of declared text-column lengths and cuts text to fit them. On first use the
 * table becomes a hash keyed by "table.column" in lower case. DeclaredLength lowers the names it
 * is given before looking them up, and FitToColumn passes the length it finds to FitToLength.
 * FitToLength returns the text unchanged for a zero length or when the text fits; otherwise it
 * keeps the leading characters without splitting a surrogate pair.
 */
#include "core/columnlengths.h"

#include <QHash>

namespace {
struct Declared {
    const char* table;
    const char* column;
    int length;
};

// The text columns with a declared length, as the database was designed.
constexpr Declared kDeclared[] = {
    {"xt_billconfig", "billtype", 20},   {"xt_billconfig", "billmark", 8},    {"xt_billconfig", "codetype", 6},
    {"xt_billconfig", "separator", 1},   {"xt_billconfig", "startno", 8},     {"xt_billconfig", "example", 50},
    {"xt_billconfig", "tablename", 50},  {"xt_userinfo", "username", 200},    {"xt_userinfo", "linkman", 50},
    {"xt_userinfo", "phone", 100},       {"xt_userinfo", "fax", 50},          {"xt_userinfo", "zip", 10},
    {"xt_userinfo", "adr", 100},         {"xt_userinfo", "remark", 500},      {"pr_printcfg", "stylename", 50},
    {"pr_printcfg", "mydefinename", 50}, {"aa_staff", "loginpwd", 50},        {"aa_phrase", "name", 50},
    {"aa_phrase", "namecode", 50},       {"sm_smsconfig", "webname", 50},     {"sm_smsconfig", "webpwd", 50},
    {"sm_smsconfig", "companyname", 50}, {"sm_smsconfig", "signature", 50},   {"sm_sms", "opname", 50},
    {"sm_sms", "mobile", 50},            {"sm_sms", "linkman", 50},           {"sm_sms", "remark", 50},
    {"sm_sms", "billcode", 50},          {"aa_company", "sex", 10},           {"ss_sale", "sex", 10},
};

const QHash<QString, int>& declared()
{
    // Built once, on the first call, as a function-local static. The names in kDeclared are
    // already lower case, which matches the lowering done by DeclaredLength.
    static const QHash<QString, int> lengths = [] {
        QHash<QString, int> h;
        for (const Declared& d : kDeclared)
            h.insert(QLatin1String(d.table) + QLatin1Char('.') + QLatin1String(d.column), d.length);
        return h;
    }();
    return lengths;
}
}  // namespace

int DeclaredLength(const QString& table, const QString& column)
{
    return declared().value(table.toLower() + QLatin1Char('.') + column.toLower(), 0);
}

QString FitToColumn(const QString& table, const QString& column, const QString& text)
{
    return FitToLength(DeclaredLength(table, column), text);
}

QString FitToLength(int length, const QString& text)
{
    if (length <= 0 || text.size() <= length)
        return text;
    // Example: with length 3 and a text whose third UTF-16 unit starts a surrogate pair, index 2
    // is a high surrogate. The cut drops to 2 and two units are returned, one short of the length
    // rather than half a character.
    int cut = length;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}
