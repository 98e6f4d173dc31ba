#include "system/systemsettings.h"

#include "core/columnlengths.h"
#include "core/database.h"
#include "core/numbering.h"
#include "core/settings.h"
#include "core/storedtext.h"

#include <QSqlQuery>

bool IsSwitchRemark(const QString& remark) { return remark == QStringLiteral("1---是   0---否"); }

QString CorrectedSettingValue(const AccountSetting& row, const QString& value)
{
    QString v = value;
    if (IsSwitchRemark(row.remark) && v != QLatin1String("0") && v != QLatin1String("1"))
        v = QStringLiteral("1");
    if (row.id == 2) {
        int n = 0;
        if (!ParseSettingInt(v, &n) || n > 2000 || n < 1)
            n = 4;
        v = QString::number(n);
    }
    return v;
}

QString FlippedSwitchValue(const QString& value)
{
    return value == QLatin1String("0") ? QStringLiteral("1") : QStringLiteral("0");
}

QStringList CodeTypeChoices()
{
    return {QStringLiteral("年"), QStringLiteral("年月"), QStringLiteral("月年"), QStringLiteral("年月日"),
            QStringLiteral("月日年"), QStringLiteral("自定义")};
}

QStringList SeparatorChoices() { return {QString(), QStringLiteral("-"), QStringLiteral(".")}; }

QStringList StartNoChoices()
{
    return {QStringLiteral("01"),     QStringLiteral("001"),     QStringLiteral("0001"),    QStringLiteral("00001"),
            QStringLiteral("000001"), QStringLiteral("0000001"), QStringLiteral("00000001")};
}

QString NumberingRuleExample(const NumberingRuleSettings& rule, const QDate& today)
{
    const QString y = today.toString(QStringLiteral("yyyy"));
    const QString m = today.toString(QStringLiteral("MM"));
    const QString d = today.toString(QStringLiteral("dd"));
    const QString s = rule.dateSeparator ? rule.separator : QString();
    QString date;
    if (rule.codeType == QStringLiteral("年"))
        date = y;
    else if (rule.codeType == QStringLiteral("年月"))
        date = y + s + m;
    else if (rule.codeType == QStringLiteral("月年"))
        date = m + s + y;
    else if (rule.codeType == QStringLiteral("年月日"))
        date = y + s + m + s + d;
    else if (rule.codeType == QStringLiteral("月日年"))
        date = m + s + d + s + y;
    if (date.isEmpty())
        return rule.mark + rule.separator + rule.startNo;
    return rule.mark + rule.separator + date + rule.separator + rule.startNo;
}

void CorrectNumberingRule(NumberingRuleSettings& rule, const QDate& today)
{
    // The mark and the separator hold no more than their columns do.
    rule.mark = FitToColumn(QStringLiteral("xt_billconfig"), QStringLiteral("billmark"), rule.mark);
    rule.separator = FitToColumn(QStringLiteral("xt_billconfig"), QStringLiteral("separator"), rule.separator);
    if (!CodeTypeChoices().contains(rule.codeType))
        rule.codeType = QStringLiteral("自定义");
    if (!StartNoChoices().contains(rule.startNo))
        rule.startNo = QStringLiteral("0001");
    rule.example = NumberingRuleExample(rule, today);
}

QList<AccountSetting> LoadAccountSettingRows(Database& db)
{
    QList<AccountSetting> rows;
    QSqlQuery q = db.select(QStringLiteral("select accountsetid,cfgkey,cfgvalues,name,remark from xt_accountset "
                                           "where typeflag=0 order by remark asc,cfgkey asc"));
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toString()});
    return rows;
}

QList<NumberingRuleSettings> LoadNumberingRules(Database& db)
{
    QList<NumberingRuleSettings> rules;
    QSqlQuery q = db.select(QStringLiteral("select billconfigid,billtype,billmark,codetype,separator,startno,example,"
                                           "tablename,dateseparator,notype from xt_billconfig order by billconfigid"));
    while (q.next()) {
        NumberingRuleSettings r;
        r.id = q.value(0).toInt();
        r.ruleName = q.value(1).toString();
        r.mark = q.value(2).toString();
        r.codeType = q.value(3).toString();
        r.separator = q.value(4).toString();
        r.startNo = q.value(5).toString();
        r.example = q.value(6).toString();
        r.tableName = q.value(7).toString();
        r.dateSeparator = q.value(8).toInt() != 0;
        r.restartPerPrefix = q.value(9).toInt() != 0;
        rules.append(r);
    }
    return rules;
}

QString CheckSystemSettingsTexts(Database& db, const QList<AccountSetting>& settings, const QList<NumberingRuleSettings>& rules,
                                 SettingsTextPlace* place)
{
    for (int i = 0; i < settings.size(); ++i) {
        const QString refusal = RefuseIncomingTexts(db, {{QStringLiteral("值"), settings.at(i).value, "xt_accountset", "cfgvalues"}});
        if (!refusal.isEmpty()) {
            if (place)
                *place = {false, i, 0};
            return refusal;
        }
    }
    for (int i = 0; i < rules.size(); ++i) {
        const NumberingRuleSettings& r = rules.at(i);
        int which = -1;
        const char* table = "xt_billconfig";
        const QString refusal = RefuseIncomingTexts(db,
                                                    {{QStringLiteral("单据代号"), r.mark, table, "billmark"},
                                                     {QStringLiteral("编号方式"), r.codeType, table, "codetype"},
                                                     {QStringLiteral("分隔符"), r.separator, table, "separator"},
                                                     {QStringLiteral("起始编号"), r.startNo, table, "startno"}},
                                                    &which);
        if (!refusal.isEmpty()) {
            if (place)
                *place = {true, i, which};
            return refusal;
        }
    }
    return QString();
}

void SaveSystemSettings(Database& db, const QList<AccountSetting>& settings, const QList<NumberingRuleSettings>& rules)
{
    // Empty texts are stored as empty text, never as NULL; each as its column
    // holds it (core/storedtext.h: as stored, or cut to its length; a refused
    // one throws).
    const TextColumn& value = TextColumnOf("xt_accountset", "cfgvalues");
    const TextColumn& mark = TextColumnOf("xt_billconfig", "billmark");
    const TextColumn& codeType = TextColumnOf("xt_billconfig", "codetype");
    const TextColumn& separator = TextColumnOf("xt_billconfig", "separator");
    const TextColumn& startNo = TextColumnOf("xt_billconfig", "startno");
    const TextColumn& example = TextColumnOf("xt_billconfig", "example");
    QList<StoredAccountSetting> written;
    Transaction t(db);
    for (const AccountSetting& s : settings) {
        const QString stored = value.text(db, BoundText(s.value));
        WriteAccountSetting(db, s.id, stored);
        written.append({s.key, stored});
    }
    for (const NumberingRuleSettings& r : rules)
        db.exec(QStringLiteral("update xt_billconfig set billmark=?,codetype=?,separator=?,startno=?,example=?,"
                               "dateseparator=?,notype=? where billconfigid=?"),
                {mark.text(db, BoundText(r.mark)), codeType.text(db, BoundText(r.codeType)),
                 separator.text(db, BoundText(r.separator)), startNo.text(db, BoundText(r.startNo)),
                 example.text(db, BoundText(r.example)), r.dateSeparator ? -1 : 0,
                 r.restartPerPrefix ? -1 : 0, r.id});
    t.commit();
    // Codes drawn from now on follow the rules just saved; the settings of
    // the run take what was written.
    InvalidateNumberingRules();
    TakeAccountSettings(written);
}
