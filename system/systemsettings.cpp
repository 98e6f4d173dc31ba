/*
 * Keeps the rules of the system-settings dialog: correcting, loading, checking and saving the
 * account-setting rows of xt_accountset and the numbering rules of xt_billconfig. The loaders fill
 * plain structs, and the dialog edits those structs. Each entered value goes through
 * CorrectedSettingValue, or through EnterNumberingRuleText, which also rebuilds the rule's example
 * for the day given. Before a save, CheckSystemSettingsTexts lets the columns refuse bad text and
 * reports where the refused text is. SaveSystemSettings then writes the setting rows and the rules
 * in one transaction. Rows bound to a setting of the run go through AccountSettingsSource, and
 * InvalidateNumberingRules is queued to run after the commit.
 */
#include "system/systemsettings.h"

#include "core/database.h"
#include "core/numbering.h"
#include "core/settings.h"
#include "core/storedtext.h"

#include <QSqlQuery>

// The comparison is exact, so a remark that differs by even one space does not count as yes/no,
// and its value skips the 0/1 correction below.
bool IsSwitchRemark(const QString& remark) { return remark == QStringLiteral("1---是   0---否"); }

QString CorrectedSettingValue(const AccountSetting& row, const QString& value)
{
    QString v = value;
    // A yes/no row takes only "0" or "1"; anything else, such as "2", "是" or an empty value, is
    // written as "1".
    if (IsSwitchRemark(row.remark) && v != QLatin1String("0") && v != QLatin1String("1"))
        v = QStringLiteral("1");
    // The row with id 2 is corrected after the switch check. "012" parses to 12 and is written as
    // "12"; "3000", "0" or a text ParseSettingInt rejects becomes "4".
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
    // Only an exact "0" flips to "1"; "1", an empty value or any other text flips to "0".
    return value == QLatin1String("0") ? QStringLiteral("1") : QStringLiteral("0");
}

QStringList CodeTypeChoices()
{
    return {QStringLiteral("年"), QStringLiteral("年月"), QStringLiteral("月年"), QStringLiteral("年月日"),
            QStringLiteral("月日年"), QStringLiteral("自定义")};
}

// The empty QString is the no-separator choice; NumberingRuleExample then joins the parts with
// nothing between them.
QStringList SeparatorChoices() { return {QString(), QStringLiteral("-"), QStringLiteral(".")}; }

QStringList StartNoChoices()
{
    // The choices run from 2 to 8 digits; the widest fits the StartNo column's length of 8.
    return {QStringLiteral("01"),     QStringLiteral("001"),     QStringLiteral("0001"),    QStringLiteral("00001"),
            QStringLiteral("000001"), QStringLiteral("0000001"), QStringLiteral("00000001")};
}

// Builds the code a rule would produce today. Take mark "SF", separator "-", code type 年月, the
// date separator on and start number "0001": on a day in March the result is "SF-" + the
// four-digit year + "-03-0001".
QString NumberingRuleExample(const NumberingRuleSettings& rule, const QDate& today)
{
    const QString y = today.toString(QStringLiteral("yyyy"));
    const QString m = today.toString(QStringLiteral("MM"));
    const QString d = today.toString(QStringLiteral("dd"));
    // dateSeparator decides only whether the separator also goes between the date parts. The
    // separator around the date part and before the start number is used either way.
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
    // 自定义, and any code type outside the five known ones, leaves the date empty. The example then
    // drops the date and its second separator, giving for instance "SF-0001".
    if (date.isEmpty())
        return rule.mark + rule.separator + rule.startNo;
    return rule.mark + rule.separator + date + rule.separator + rule.startNo;
}

// Built once, as a function-local static, and shared by the correction, the refusal check and the
// update. The captions are the dialog's headings, which refusals name. The lengths are what
// correctText fits texts to.
const StoreColumnsOf<NumberingRuleColumn>& NumberingRuleColumns()
{
    using C = NumberingRuleColumn;
    constexpr auto single = FieldShape::SingleValue;
    static const StoreColumnsOf<NumberingRuleColumn> described(
        "xt_billconfig",
        {{C::Key, {.column = "billconfigid"}},
         {C::RuleName, {.column = "billtype", .caption = "单据类型", .length = 20}},
         {C::Mark, {.column = "billmark", .caption = "单据代号", .shape = single, .length = 8}},
         {C::CodeType, {.column = "codetype", .caption = "编号方式", .shape = single, .length = 6}},
         {C::Separator, {.column = "separator", .caption = "分隔符", .shape = single, .length = 1}},
         {C::StartNo, {.column = "startno", .caption = "起始编号", .shape = single, .length = 8}},
         // The example is composed by the program from the rule's texts.
         {C::Example, {.column = "example", .caption = "例子", .shape = single, .length = 50, .composed = true}},
         {C::TableName, {.column = "tablename", .length = 50}},
         {C::DateSeparator, {.column = "dateseparator", .caption = "日期分隔"}},
         {C::RestartPerPrefix, {.column = "notype", .caption = "按前缀编号"}}});
    return described;
}

// Maps a grid text to its column entry. StartNo, like any value outside the four, falls through to
// the final return.
const FieldEntry& NumberingRuleField(NumberingRuleText text)
{
    switch (text) {
    case NumberingRuleText::Mark: return NumberingRuleColumns().field(NumberingRuleColumn::Mark);
    case NumberingRuleText::CodeType: return NumberingRuleColumns().field(NumberingRuleColumn::CodeType);
    case NumberingRuleText::Separator: return NumberingRuleColumns().field(NumberingRuleColumn::Separator);
    case NumberingRuleText::StartNo: break;
    }
    return NumberingRuleColumns().field(NumberingRuleColumn::StartNo);
}

namespace {

// Returns a reference into the rule, so that EnterNumberingRuleText can store the entered value in
// place before correcting it.
QString& textOf(NumberingRuleSettings& rule, NumberingRuleText text)
{
    switch (text) {
    case NumberingRuleText::Mark: return rule.mark;
    case NumberingRuleText::CodeType: return rule.codeType;
    case NumberingRuleText::Separator: return rule.separator;
    case NumberingRuleText::StartNo: break;
    }
    return rule.startNo;
}

void correctText(NumberingRuleSettings& rule, NumberingRuleText text)
{
    // The mark and the separator hold no more than their columns do.
    switch (text) {
    case NumberingRuleText::Mark:
        // The mark is fitted to its column's length of 8, and the separator below to a length of
        // 1.
        rule.mark = FitToLength(NumberingRuleField(text).length, rule.mark);
        break;
    case NumberingRuleText::Separator:
        rule.separator = FitToLength(NumberingRuleField(text).length, rule.separator);
        break;
    case NumberingRuleText::CodeType:
        // An unknown code type becomes 自定义, which the example shows without a date part.
        if (!CodeTypeChoices().contains(rule.codeType))
            rule.codeType = QStringLiteral("自定义");
        break;
    case NumberingRuleText::StartNo:
        // A start number outside the pick list, such as "1" or "0002", becomes "0001".
        if (!StartNoChoices().contains(rule.startNo))
            rule.startNo = QStringLiteral("0001");
        break;
    }
}
}   // namespace

void CorrectNumberingRule(NumberingRuleSettings& rule, const QDate& today)
{
    // All four texts are corrected before the example is rebuilt, because the example reads the
    // corrected texts; the order among the four does not matter.
    for (NumberingRuleText text : {NumberingRuleText::Mark, NumberingRuleText::CodeType, NumberingRuleText::Separator,
                                   NumberingRuleText::StartNo})
        correctText(rule, text);
    rule.example = NumberingRuleExample(rule, today);
}

void EnterNumberingRuleText(NumberingRuleSettings& rule, NumberingRuleText text, const QString& value, const QDate& today)
{
    // Only the entered text is corrected. The rule's other texts, and the example built from them,
    // keep whatever they already held.
    textOf(rule, text) = value;
    correctText(rule, text);
    rule.example = NumberingRuleExample(rule, today);
}

QList<AccountSetting> LoadAccountSettingRows(Database& db)
{
    QList<AccountSetting> rows;
    // The condition from ReadAccountSettingRowCondition is selected as the column readrow.
    // Ordering by remark and then key keeps rows with the same remark, such as the yes/no rows,
    // together.
    Rows q = db.select(QStringLiteral("select accountsetid,cfgkey,cfgvalues,name,remark,") + ReadAccountSettingRowCondition()
                       + QStringLiteral(" as readrow from xt_accountset a where typeflag=0 order by remark asc,cfgkey asc"));
    while (q.next()) {
        AccountSetting s;
        s.id = q.value(QStringLiteral("accountsetid")).toInt();
        s.key = q.value(QStringLiteral("cfgkey")).toString();
        s.value = q.value(QStringLiteral("cfgvalues")).toString();
        s.name = q.value(QStringLiteral("name")).toString();
        s.remark = q.value(QStringLiteral("remark")).toString();
        // The key and the readrow flag pick the setting of the run. Rows that map to None are
        // written back as plain text on save.
        s.setting = AccountSettingOfRow(s.key, q.value(QStringLiteral("readrow")).toInt() != 0);
        rows.append(s);
    }
    return rows;
}

QList<NumberingRuleSettings> LoadNumberingRules(Database& db)
{
    QList<NumberingRuleSettings> rules;
    Rows q = db.select(QStringLiteral("select billconfigid,billtype,billmark,codetype,separator,startno,example,"
                                           "tablename,dateseparator,notype from xt_billconfig order by billconfigid"));
    while (q.next()) {
        NumberingRuleSettings r;
        r.id = q.value(QStringLiteral("billconfigid")).toInt();
        r.ruleName = q.value(QStringLiteral("billtype")).toString();
        r.mark = q.value(QStringLiteral("billmark")).toString();
        r.codeType = q.value(QStringLiteral("codetype")).toString();
        r.separator = q.value(QStringLiteral("separator")).toString();
        r.startNo = q.value(QStringLiteral("startno")).toString();
        r.example = q.value(QStringLiteral("example")).toString();
        r.tableName = q.value(QStringLiteral("tablename")).toString();
        // Any nonzero value reads as true; the save writes -1 for true.
        r.dateSeparator = q.value(QStringLiteral("dateseparator")).toInt() != 0;
        r.restartPerPrefix = q.value(QStringLiteral("notype")).toInt() != 0;
        rules.append(r);
    }
    return rules;
}

QString CheckSystemSettingsTexts(Database& db, const QList<AccountSetting>& settings, const QList<NumberingRuleSettings>& rules,
                                 SettingsTextPlace* place)
{
    // Setting values are checked first. The first refusal ends the check, so only one place is
    // reported.
    for (int i = 0; i < settings.size(); ++i) {
        const QString refusal =
            RefuseIncomingTexts(db, {{&AccountSettingColumns().text(AccountSettingColumn::Value), settings.at(i).value}});
        if (!refusal.isEmpty()) {
            // place may be null; a setting's refusal always reports field 0.
            if (place)
                *place = {false, i, 0};
            return refusal;
        }
    }
    for (int i = 0; i < rules.size(); ++i) {
        const NumberingRuleSettings& r = rules.at(i);
        // RefuseIncomingTexts sets which to the index of the refused entry. The list order (mark,
        // code type, separator, start number) gives the field numbers 0 to 3 of SettingsTextPlace.
        int which = -1;
        const auto& columns = NumberingRuleColumns();
        using C = NumberingRuleColumn;
        const QString refusal = RefuseIncomingTexts(db,
                                                    {{&columns.text(C::Mark), r.mark},
                                                     {&columns.text(C::CodeType), r.codeType},
                                                     {&columns.text(C::Separator), r.separator},
                                                     {&columns.text(C::StartNo), r.startNo}},
                                                    &which);
        if (!refusal.isEmpty()) {
            if (place)
                *place = {true, i, which};
            return refusal;
        }
    }
    return QString();
}

namespace {
// One row of the dialog written: a setting of the run through its setter,
// with the value the loader reads from the row's text; any other row as its
// text.
void writeSetting(Database& db, const AccountSetting& s)
{
    AccountSettingsSource& source = AccountSettingsSource::instance();
    // Every row's text passes the column's rule first, a setting's as well:
    // a text the column refuses throws, whatever the setting makes of it.
    const QString text = AccountSettingColumns().text(AccountSettingColumn::Value).text(db, BoundText(s.value));
    // Each setting of the run is handed to its own setter and returns. Only rows whose setting is
    // None reach WriteAccountSetting below.
    switch (s.setting) {
    case AccountSettingKey::Caption: source.setCaption(db, text); return;
    // The grid's fall-back of 5 rows, as the dialog corrects the count.
    case AccountSettingKey::EntryGridRows: source.setEntryGridRows(db, StoredNumberOr(text, 4)); return;
    case AccountSettingKey::AllowNegative: source.setAllowNegative(db, StoredSwitchOn(text)); return;
    case AccountSettingKey::EntryLayout:
        // A switch that is on gives the one-item layout; off gives the grid.
        source.setEntryLayout(db, StoredSwitchOn(text) ? EntryLayout::OneItem : EntryLayout::Grid);
        return;
    // The fall-backs passed to StoredNumberOr differ by setting: -1 for the amount decimals and 0
    // for the reminder days.
    case AccountSettingKey::AmountDecimals: source.setAmountDecimals(db, StoredNumberOr(text, -1)); return;
    case AccountSettingKey::ReminderDaysAhead: source.setReminderDaysAhead(db, StoredNumberOr(text, 0)); return;
    case AccountSettingKey::ReceiptNumberEditable: source.setReceiptNumberEditable(db, StoredSwitchOn(text)); return;
    case AccountSettingKey::SmsEnabled: source.setSmsEnabled(db, StoredSwitchOn(text)); return;
    case AccountSettingKey::PrintCheckedInOneJob: source.setPrintCheckedInOneJob(db, StoredSwitchOn(text)); return;
    case AccountSettingKey::None: break;
    }
    // The row is written by its id with the text the column produced.
    WriteAccountSetting(db, s.id, text);
}
}   // namespace

void SaveSystemSettings(Database& db, const QList<AccountSetting>& settings, const QList<NumberingRuleSettings>& rules)
{
    // Empty texts are stored as empty text, never as NULL; each as its column
    // holds it (core/storedtext.h: as stored, or cut to its length; a refused
    // one throws). The settings of the run take theirs once all is committed.
    Transaction t(db);
    // Codes drawn from the commit on follow the rules saved (before the
    // listeners of the settings hear of them).
    db.afterCommit(InvalidateNumberingRules);
    // Settings are written before rules, inside the same transaction. A throw from any write
    // leaves t.commit() unreached.
    for (const AccountSetting& s : settings)
        writeSetting(db, s);
    using C = NumberingRuleColumn;
    for (const NumberingRuleSettings& r : rules) {
        ChangedColumns<NumberingRuleColumn> set;
        set.text(true, C::Mark, r.mark);
        set.text(true, C::CodeType, r.codeType);
        set.text(true, C::Separator, r.separator);
        set.text(true, C::StartNo, r.startNo);
        set.text(true, C::Example, r.example);
        // true is stored as -1 and false as 0; LoadNumberingRules accepts any nonzero value.
        set.value(C::DateSeparator, r.dateSeparator ? -1 : 0);
        set.value(C::RestartPerPrefix, r.restartPerPrefix ? -1 : 0);
        // RuleName and TableName are not in the set, so the update leaves them as they are; the
        // row is found by its key, r.id.
        NumberingRuleColumns().update(db, set, C::Key, r.id);
    }
    t.commit();
}
