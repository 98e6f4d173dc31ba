#pragma once
// The rules of the system-settings dialog: the function settings of
// xt_accountset and the numbering rules of xt_billconfig. The dialog edits
// copies of the rows; every value is corrected as it is entered, and 保存
// writes all rows in one short transaction.
#include "core/settings.h"
#include "core/storecolumns.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class Database;

struct AccountSetting {
    int id = 0;            // accountsetid
    QString key;           // cfgkey
    QString value;         // cfgvalues
    QString name;          // 功能名称
    QString remark;        // 说明
    // The setting of the run the row holds (None: a row the program does not
    // read, written back as its text).
    AccountSettingKey setting = AccountSettingKey::None;
};

// The columns of a numbering rule's row a write sets (xt_billconfig),
// described once (NumberingRuleColumns) with each field's caption, rule and
// length.
enum class NumberingRuleColumn {
    Key, RuleName, Mark, CodeType, Separator, StartNo, Example, TableName, DateSeparator, RestartPerPrefix
};
const StoreColumnsOf<NumberingRuleColumn>& NumberingRuleColumns();

struct NumberingRuleSettings {
    int id = 0;            // billconfigid
    QString ruleName;      // 单据类型 (read-only): what the rule numbers
    QString mark;          // 单据代号
    QString codeType;      // 编号方式
    QString separator;     // 分隔符
    QString startNo;       // 起始编号
    QString example;       // 例子 (built)
    QString tableName;
    bool dateSeparator = false;
    bool restartPerPrefix = false;   // notype
};

// A yes/no row is recognised by its remark "1---是   0---否".
bool IsSwitchRemark(const QString& remark);
// The value a row is written with: a yes/no value other than "0" or "1"
// becomes "1"; the row count (accountsetid 2) becomes "4" unless it is a whole
// number from 1 to 2000, and is written in plain decimals ("012" -> "12").
QString CorrectedSettingValue(const AccountSetting& row, const QString& value);
// Double-click on a yes/no value: "0" becomes "1", anything else "0".
QString FlippedSwitchValue(const QString& value);

// The pick lists of the numbering grid.
QStringList CodeTypeChoices();    // 年, 年月, 月年, 年月日, 月日年, 自定义
QStringList SeparatorChoices();   // "", "-", "."
QStringList StartNoChoices();     // 01 ... 00000001
// Corrects a rule as it is written: an unknown 编号方式 becomes "自定义", an
// unknown 起始编号 "0001"; the example is rebuilt from the day given.
void CorrectNumberingRule(NumberingRuleSettings& rule, const QDate& today);
// The texts of a rule the clerk enters, in the grid's order.
enum class NumberingRuleText { Mark, CodeType, Separator, StartNo };
// The clerk entered value into one text of a rule: it is corrected as
// CorrectNumberingRule corrects it and the example is rebuilt; the rule's
// other texts stay as they are (one an older version stored, outside the
// pick lists or longer than its column, included).
void EnterNumberingRuleText(NumberingRuleSettings& rule, NumberingRuleText text, const QString& value, const QDate& today);
// The field behind a text of the numbering grid: its caption, rule and length.
const FieldEntry& NumberingRuleField(NumberingRuleText text);
// mark + separator [+ date part + separator] + start number.
QString NumberingRuleExample(const NumberingRuleSettings& rule, const QDate& today);

// The rows the dialog shows (typeflag 0, by remark and key; every rule). Throw DbError.
QList<AccountSetting> LoadAccountSettingRows(Database& db);
QList<NumberingRuleSettings> LoadNumberingRules(Database& db);
// Where a refused text of the dialog is: a setting's value (rule false) or a
// numbering rule's field (rule true: 0 单据代号, 1 编号方式, 2 分隔符, 3 起始编号), by row.
struct SettingsTextPlace {
    bool rule = false;
    int row = -1;
    int field = 0;
};
// The refusal of a typed value or rule text the columns do not take (a
// control or invisible format character), naming the column as the dialog
// heads it, the character and its place ("值第1个字符是制表符，请删除后再保存！");
// empty when all may be saved. A text the database holds already (a cell
// the clerk did not change) passes. Throws DbError.
QString CheckSystemSettingsTexts(Database& db, const QList<AccountSetting>& settings, const QList<NumberingRuleSettings>& rules,
                                 SettingsTextPlace* place);
// Writes every row in one transaction, each text as its column holds it
// (core/storedtext.h); throws DbError (nothing is written then). A row that
// holds a setting of the run is written through its setter
// (AccountSettingsSource, core/settings.h), with the value the loader reads
// from its text, so that the settings of the run take it once the
// transaction commits; codes follow the rules from then on.
void SaveSystemSettings(Database& db, const QList<AccountSetting>& settings, const QList<NumberingRuleSettings>& rules);
