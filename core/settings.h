#pragma once
// The account settings (xt_accountset) of the run: one source, held in the
// program-wide values (core/globals.h) and written only here, by the loader
// and by the saves that hand over what they wrote (the system settings, the
// entry page's layout); nothing is read back after a save. Screens read them
// through AccountSettingsSource's typed getters (logic through
// CurrentAccountSettings); a setting that a window shows is told by a signal
// of its own when a load or a save changed it. Also the payment-reminder
// count that the main window shows with them. The SMS settings have their own
// source in sms/.
#include "core/sqlcondition.h"
#include "core/kinds.h"
#include "core/storecolumns.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class Database;

// A whole number as the settings hold it: leading blanks and a sign allowed,
// nothing after the digits, within 32 bits. *tooLarge (when given) tells a
// text refused only for a value above the largest (digits alone, or after a
// plus sign).
bool ParseSettingInt(const QString& text, int* value, bool* tooLarge = nullptr);

// What the main window shows of the SMS switch.
struct SmsSwitchPanels {
    QString smsStateText;       // status panel 1
    QString gatewayText;        // status panel 2 (SMS off: unknown; else empty, the sender tells)
    QString balanceText;        // status panel 3 (likewise)
};
SmsSwitchPanels ShownSmsSwitch(bool smsEnabled);

// The reminder count the main window shows.
struct ReminderCountResult {
    int reminderCount = 0;      // -1 when the count failed
    QString reminderError;      // the failure's message (empty when it worked)
};
// The students due with the days ahead of the settings of the run, at the
// program's today; a failing count is reported in the result.
ReminderCountResult CountReminders(Database& db);


// The account settings that receipt logic needs, with the operator logged in,
// as one value: logic takes it as an argument, or asks an AccountSettingsReader
// for it at the moment of use, and never reads the program-wide variables,
// which belong to the GUI thread. CurrentAccountSettings copies them (GUI
// thread only): the one reader, and the source the screens hand to logic.
struct AccountSettings {
    int entryGridRowCount = 0;      // rows of the entry grid (below 2: 5)
    bool allowNegative = false;     // negative quantities, prices and amounts accepted
    EntryLayout storedLayout = EntryLayout::Grid;   // the entry page's stored choice (receiptsample)
    bool receiptNumberEditable = false;  // the operator may type the receipt number
    QString amountFormula;          // empty: 数量*单价
    int amountDecimals = -1;        // decimals of a computed line amount (-1: the general number text)
    bool operatorDefaultPrint = false;  // the operator's 保存单据后直接打印预览
    QString operatorName;           // who is logged in
};
AccountSettings CurrentAccountSettings();
// Where an object that lives across uses (the entry page's receipt) asks for
// the settings each time it needs them, so that a settings save or a change of
// operator holds from its next use on.
using AccountSettingsReader = std::function<AccountSettings()>;

// The columns of a setting's row a write sets (xt_accountset), described
// once (AccountSettingColumns) with the value's caption and rule.
enum class AccountSettingColumn { Key, Value };
const StoreColumnsOf<AccountSettingColumn>& AccountSettingColumns();
// Writes one setting's text (xt_accountset.cfgvalues of the row accountSetId)
// by its column's rule: the system settings' save and the entry page's choice
// of layout. Runs in the caller's transaction, or alone; throws DbError.
void WriteAccountSetting(Database& db, int accountSetId, const QString& value);

// The account settings of the run as the screens read them (GUI thread), and
// the settings a window shows or keeps a value made from, each told by its own
// signal once a load or a save has changed it, and only then: the main
// window's caption, its SMS panel and the SMS settings' switch, its reminder
// count. Readers that ask at the moment of use need not listen.
class AccountSettingsSource : public QObject {
    Q_OBJECT
public:
    static AccountSettingsSource& instance();

    QString caption() const;            // softname; the program's title when it is blank
    bool smsEnabled() const;            // smstate
    int reminderDaysAhead() const;      // jfahead
    EntryLayout entryLayout() const;    // receiptsample: the entry page's layout
    bool printCheckedInOneJob() const;  // printfixed
    int amountDecimals() const;         // amtpoint (-1: the general number text)

signals:
    void captionChanged(const QString& caption);
    void smsEnabledChanged(bool enabled);
    void reminderDaysAheadChanged(int daysAhead);
};

// One setting as xt_accountset stores it.
struct StoredAccountSetting {
    QString key;    // cfgkey
    QString text;   // cfgvalues
};

// One pass of the loader: every row of the table into the settings of the run,
// then the listeners of the settings it changed are told. Keys whose text is not a whole number load as
// their fall-back (rowcnt 5, amtpoint -1, jfahead 0, the yes/no keys 0) and the
// loader goes on; a table that cannot be read leaves the values as they were.
void LoadAccountSettings(Database& db);
// The settings of the run take the texts a save has just written, as the
// loader takes them, and the listeners of the settings they changed are told
// once; nothing is read back.
void TakeAccountSettings(const QList<StoredAccountSetting>& written);

// Students still attending (useflag 0) with a next payment date that is overdue
// or within daysAhead days from today, today included: the one definition of
// "due" that the reminder count and the reminder list share (an SQL condition
// over aa_company, without a leading "and"). A date an earlier version stored
// without zero padding (2019-5-1, 2019/04/29) is read as the date it is
// (core/visibletext.h StoredDateBetween); built when the query runs.
SqlCondition DueStudentsCondition(Database& db, int daysAhead, const QDate& today);
// How many students are due. Throws DbError.
int CountDueStudents(Database& db, int daysAhead, const QDate& today);
QString ReminderCaption(int count);   // "交费提醒(" + count + ")"

// username of the newest xt_userinfo row (empty when there is none or it cannot be read).
QString LoadCompanyName(Database& db);
// The first-run company prompt: an administrator (IsAdministrator, core/operator.h) on a database whose company
// name still holds the delivered default word.
bool NeedsCompanyPrompt(Database& db, const QString& operatorType);
