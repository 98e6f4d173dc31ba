#pragma once
// The account settings (xt_accountset) of the run: one source, held in the
// program-wide values (core/globals.h) and written only here, by the loader
// and by the typed setters through which every save writes a setting (the
// system settings, the entry page's layout); nothing is read back after a
// save. Screens read them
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

// The settings the program reads from xt_accountset, each from its own row
// (the lowest accountsetid of its cfgkey); None for a row the program does
// not read.
enum class AccountSettingKey {
    None,
    Caption,                 // softname
    EntryGridRows,           // rowcnt
    AllowNegative,           // editminus
    EntryLayout,             // receiptsample
    AmountDecimals,          // amtpoint
    ReminderDaysAhead,       // jfahead
    ReceiptNumberEditable,   // editbillcode
    SmsEnabled,              // smstate
    PrintCheckedInOneJob,    // printfixed
};
// The setting a row of xt_accountset holds: the one its cfgkey names when
// it is the lowest accountsetid of that key (isReadRow), else None.
AccountSettingKey AccountSettingOfRow(const QString& cfgkey, bool isReadRow);
// The SQL condition (over xt_accountset aliased a) that is true for the
// rows the loader takes a setting from: the lowest accountsetid of a key.
QString ReadAccountSettingRowCondition();
// How the loader reads a stored text: a yes/no value is on when the text is
// a whole number other than 0; a number is the text's whole number, or the
// fall-back when it is none.
bool StoredSwitchOn(const QString& text);
int StoredNumberOr(const QString& text, int fallback);

// The columns of a setting's row a write sets (xt_accountset), described
// once (AccountSettingColumns) with the value's caption and rule.
enum class AccountSettingColumn { Key, Value };
const StoreColumnsOf<AccountSettingColumn>& AccountSettingColumns();
// Writes the text of a row the program does not read (xt_accountset.cfgvalues
// of the row accountSetId) by its column's rule, as the system settings'
// save writes every row it shows. Runs in the caller's transaction, or
// alone; throws DbError.
void WriteAccountSetting(Database& db, int accountSetId, const QString& value);

// The account settings of the run as the screens read them (GUI thread), and
// the settings a window shows or keeps a value made from, each told by its own
// signal once a load or a save has changed it, and only then: the main
// window's caption, its SMS panel and the SMS settings' switch, its reminder
// count. Readers that ask at the moment of use need not listen.
//
// A save sets each setting through its own setter: the setter writes the
// setting's row (the row the loader reads it from; nothing when the table
// has none) by its column's rule, in the caller's transaction or alone, and
// throws DbError when the write fails. Once the row is stored (at once, or
// when the caller's transaction commits; never after a rollback) the
// settings of the run take the value as the loader would have read it, and
// the listeners of the settings that changed are told once, after all the
// setters of that transaction have been taken; nothing is read back.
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

    // softname, as its column holds it (a refused text throws DbError).
    void setCaption(Database& db, const QString& softName);
    // rowcnt: the detail rows as the settings show them (the entry grid
    // has one more; below 0 it has 5).
    void setEntryGridRows(Database& db, int rows);
    void setAllowNegative(Database& db, bool allow);                // editminus
    // receiptsample. Outside a transaction the run takes the layout even
    // when its write failed (the entry page shows the choice made).
    void setEntryLayout(Database& db, EntryLayout layout);
    void setAmountDecimals(Database& db, int decimals);             // amtpoint
    void setReminderDaysAhead(Database& db, int daysAhead);         // jfahead
    void setReceiptNumberEditable(Database& db, bool editable);     // editbillcode
    void setSmsEnabled(Database& db, bool enabled);                 // smstate
    void setPrintCheckedInOneJob(Database& db, bool inOneJob);      // printfixed

signals:
    void captionChanged(const QString& caption);
    void smsEnabledChanged(bool enabled);
    void reminderDaysAheadChanged(int daysAhead);

private:
    // Writes the setting's row and has the run take the text once it is stored.
    void store(Database& db, AccountSettingKey setting, const QString& text);
    // The run takes text as the setting's value once db has stored it.
    void takeWhenStored(Database& db, AccountSettingKey setting, const QString& text);
};

// One pass of the loader: every row of the table into the settings of the run,
// then the listeners of the settings it changed are told. Keys whose text is not a whole number load as
// their fall-back (rowcnt 5, amtpoint -1, jfahead 0, the yes/no keys 0) and the
// loader goes on; a table that cannot be read leaves the values as they were.
void LoadAccountSettings(Database& db);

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
