/*
 * Keeps the account settings of the run in the program-wide values. The loader reads every
 * xt_accountset row into them. Each typed setter of AccountSettingsSource writes one row and then
 * takes the same text through takeSetting, so a saved value reads as a load would have read it. A
 * snapshot (Told) of the caption, SMS switch and reminder days is taken before each load or take
 * and compared after it, so only the settings that changed emit their signal. Inside a transaction
 * the takes wait in one shared list per database until it commits.
 */
#include "core/settings.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/globals.h"
#include "core/operator.h"
#include "core/storedtext.h"
#include "core/visibletext.h"

#include <QFile>
#include <QSettings>
#include <QSqlQuery>
#include <QSqlRecord>

#include <limits>
#include <memory>

// Skips leading spaces only, takes one optional sign, then requires at least one character and
// only ASCII digits to the end. Examples: "-2147483648" gives INT_MIN. "2147483648" is refused
// with *tooLarge true. "-2147483649" is refused with *tooLarge false. "12a" or " +" is refused.
bool ParseSettingInt(const QString& text, int* value, bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    int i = 0;
    const int n = text.size();
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // Blanks alone, or blanks and a sign, leave no digits, so the text is refused here.
    if (i >= n)
        return false;
    qint64 v = 0;
    // Once v passes 2^31, accumulation stops, so the qint64 never overflows however many digits
    // follow.
    bool past = false;   // beyond 32 bits either way: the rest only checked for digits
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        if (!past) {
            v = v * 10 + (c.unicode() - '0');
            // 2147483648 itself is not past, because its negation is the smallest int; 2147483649
            // is past, and from then on later characters are only checked for being digits.
            past = v > qint64(2147483648LL);
        }
    }
    if (negative)
        v = -v;
    // A positive 2147483648 gets here with past false and is refused by the bound check. tooLarge
    // is reported only for a non-negative text, as the header promises.
    if (past || v > 2147483647LL) {
        if (tooLarge)
            *tooLarge = !negative;
        return false;
    }
    if (value)
        *value = int(v);
    return true;
}

// Any parsed nonzero number turns a switch on, negative ones included; text that is not a number
// counts as 0, so off.
bool StoredSwitchOn(const QString& text) { return StoredNumberOr(text, 0) != 0; }

int StoredNumberOr(const QString& text, int fallback)
{
    int v;
    return ParseSettingInt(text, &v) ? v : fallback;
}

namespace {
// The key of each setting in xt_accountset: the one place that names them.
struct KeyOfSetting {
    AccountSettingKey setting;
    const char* key;
};
// settingOfKey and keyOfSetting both scan this table linearly. A setting listed here is what lets
// both the loader and the setters find its row. For a setting not listed, keyOfSetting gives an
// empty key.
constexpr KeyOfSetting kSettingKeys[] = {
    {AccountSettingKey::Caption, "softname"},
    {AccountSettingKey::EntryGridRows, "rowcnt"},
    {AccountSettingKey::AllowNegative, "editminus"},
    {AccountSettingKey::EntryLayout, "receiptsample"},
    {AccountSettingKey::AmountDecimals, "amtpoint"},
    {AccountSettingKey::ReminderDaysAhead, "jfahead"},
    {AccountSettingKey::ReceiptNumberEditable, "editbillcode"},
    {AccountSettingKey::SmsEnabled, "smstate"},
    {AccountSettingKey::PrintCheckedInOneJob, "printfixed"},
};

// Compares the whole key case-sensitively, like the "collate binary" of the SQL. A cfgkey that
// differs in case or has blanks maps to None, and takeSetting then ignores it.
AccountSettingKey settingOfKey(const QString& key)
{
    for (const KeyOfSetting& k : kSettingKeys)
        if (key == QLatin1String(k.key))
            return k.setting;
    return AccountSettingKey::None;
}

QString keyOfSetting(AccountSettingKey setting)
{
    for (const KeyOfSetting& k : kSettingKeys)
        if (k.setting == setting)
            return QString::fromLatin1(k.key);
    return QString();
}

// One stored setting into the settings of the run (rows the program does
// not read are left alone).
void takeSetting(AccountSettingKey setting, const QString& text)
{
    switch (setting) {
    // The grid shows one more row than stored: rowcnt 4 gives 5 rows. "-1", "abc" and INT_MAX all
    // give the default of 5.
    case AccountSettingKey::EntryGridRows: {
        int v;
        // A count below 0 (or one that has no successor) is no count of rows.
        EntryGridRowCount = (ParseSettingInt(text, &v) && v >= 0 && v < std::numeric_limits<int>::max()) ? v + 1 : 5;
        break;
    }
    case AccountSettingKey::Caption: SoftName = text; break;
    case AccountSettingKey::AllowNegative: AllowNegative = StoredSwitchOn(text); break;
    case AccountSettingKey::EntryLayout: ReceiptSampleMode = StoredSwitchOn(text); break;
    // Text that is not a number gives AmountDecimals -1 (the general number text) and
    // ReminderDaysAhead 0.
    case AccountSettingKey::AmountDecimals: AmountDecimals = StoredNumberOr(text, -1); break;
    case AccountSettingKey::ReminderDaysAhead: ReminderDaysAhead = StoredNumberOr(text, 0); break;
    case AccountSettingKey::ReceiptNumberEditable: ReceiptNumberEditable = StoredSwitchOn(text); break;
    case AccountSettingKey::SmsEnabled: SmsEnabled = StoredSwitchOn(text); break;
    case AccountSettingKey::PrintCheckedInOneJob: PrintCheckedInOneJob = StoredSwitchOn(text); break;
    case AccountSettingKey::None: break;
    }
}

// A caption of only whitespace counts as blank and gives kAppTitle; a non-blank name is returned
// untrimmed.
QString captionOf(const QString& softName) { return softName.trimmed().isEmpty() ? QString::fromUtf8(kAppTitle) : softName; }

// The settings a listener follows, as they stand.
struct Told {
    QString caption;
    bool smsEnabled;
    int reminderDaysAhead;
};
// The caption goes through captionOf, so changing between an empty and a whitespace-only softname
// compares equal and emits nothing.
Told toldNow() { return {captionOf(SoftName), SmsEnabled, ReminderDaysAhead}; }

// Tells the listeners of each followed setting that differs from before.
void tellChanges(const Told& before)
{
    const Told now = toldNow();
    // Every signal comes from the single instance. tellChanges runs only after all takes of the
    // pass have been applied, so listeners receive final values.
    AccountSettingsSource& source = AccountSettingsSource::instance();
    if (now.caption != before.caption)
        emit source.captionChanged(now.caption);
    if (now.smsEnabled != before.smsEnabled)
        emit source.smsEnabledChanged(now.smsEnabled);
    if (now.reminderDaysAhead != before.reminderDaysAhead)
        emit source.reminderDaysAheadChanged(now.reminderDaysAhead);
}

// The values the setters of one transaction wrote, taken together once it
// commits (dropped with it when it rolls back).
struct PendingTakes {
    QList<QPair<AccountSettingKey, QString>> takes;
};
// Weak, so the list lives only as long as the afterCommit callback that holds it. After that
// callback has run or been dropped, lock() gives null and the next setter in a transaction starts
// a new list.
std::weak_ptr<PendingTakes> g_pending;
// The database the current list belongs to. A setter on another database starts its own list and
// callback, and that list becomes the current one.
const Database* g_pendingDb = nullptr;

// The loader reads "1" as on and "0" as off through StoredSwitchOn, so a saved switch reloads
// unchanged.
QString switchText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

}   // namespace

AccountSettingKey AccountSettingOfRow(const QString& cfgkey, bool isReadRow)
{
    return isReadRow ? settingOfKey(cfgkey) : AccountSettingKey::None;
}

QString ReadAccountSettingRowCondition()
{
    // The loader compares keys as written, and the row read last (the lowest
    // accountsetid) is the one that holds.
    return QStringLiteral("a.accountsetid=(select min(b.accountsetid) from xt_accountset b "
                          "where b.cfgkey=a.cfgkey collate binary)");
}

// Built once, on the first call, and shared by every setter. Key maps to accountsetid, so an
// update addresses a row by its id. Value carries the caption and single-value shape that make up
// its column's rule.
const StoreColumnsOf<AccountSettingColumn>& AccountSettingColumns()
{
    using C = AccountSettingColumn;
    static const StoreColumnsOf<AccountSettingColumn> described(
        "xt_accountset", {{C::Key, {.column = "accountsetid"}},
                          {C::Value, {.column = "cfgvalues", .caption = "值", .shape = FieldShape::SingleValue}}});
    return described;
}

// Sets only cfgvalues, through the Value column's rule, on the row whose accountsetid equals
// accountSetId.
void WriteAccountSetting(Database& db, int accountSetId, const QString& value)
{
    ChangedColumns<AccountSettingColumn> set;
    set.text(true, AccountSettingColumn::Value, value);
    AccountSettingColumns().update(db, set, AccountSettingColumn::Key, accountSetId);
}

SqlCondition DueStudentsCondition(Database& db, int daysAhead, const QDate& today)
{
    // Overdue, or due within daysAhead days (today included); with a negative
    // number of days only the overdue ones.
    QDate limit = today.addDays(daysAhead < -1 ? -1 : daysAhead);
    // Dates are compared as calendar days, which end with the year 9999.
    if (!limit.isValid() || limit.year() > 9999)
        limit = QDate(9999, 12, 31);
    // Dates are stored as zero-padded text ('yyyy-mm-dd', perhaps with a time
    // after it), so comparing the text searches the index on nextdate: a date
    // up to the limit day sorts below the limit followed by '~'. Text that is
    // not a date sorts outside the range. The few an earlier version wrote
    // unpadded are read padded, through their own index.
    SqlCondition c = StoredDateBetween(db, "aa_company", "nextdate", QStringLiteral("0000-01-01"), DayEndText(limit));
    // The appended piece starts with " and" and follows the date range, so the condition as a
    // whole still has no leading "and".
    c.add(QStringLiteral(" and useflag=0"));
    return c;
}

int CountDueStudents(Database& db, int daysAhead, const QDate& today)
{
    const SqlCondition due = DueStudentsCondition(db, daysAhead, today);
    // The condition's text follows "where" and its binds go in placeholder order.
    return db.scalar(QStringLiteral("select count(companyid) as iCnt from aa_company where ") + due.text, due.binds).toInt();
}

QString ReminderCaption(int count) { return QStringLiteral("交费提醒(") + QString::number(count) + QStringLiteral(")"); }

AccountSettingsSource& AccountSettingsSource::instance()
{
    // Function-local static: one source for the whole run, built on first use.
    static AccountSettingsSource source;
    return source;
}

QString AccountSettingsSource::caption() const { return captionOf(SoftName); }
bool AccountSettingsSource::smsEnabled() const { return SmsEnabled; }
int AccountSettingsSource::reminderDaysAhead() const { return ReminderDaysAhead; }
// ReceiptSampleMode true maps to OneItem, matching the text setEntryLayout stores.
EntryLayout AccountSettingsSource::entryLayout() const { return ReceiptSampleMode ? EntryLayout::OneItem : EntryLayout::Grid; }
bool AccountSettingsSource::printCheckedInOneJob() const { return PrintCheckedInOneJob; }
int AccountSettingsSource::amountDecimals() const { return AmountDecimals; }

void AccountSettingsSource::store(Database& db, AccountSettingKey setting, const QString& text)
{
    // Picks the lowest accountsetid whose key matches byte for byte, the same row whose value the
    // loader keeps. When the table has no such row nothing is written, but the run still takes the
    // text.
    const QVariant row = db.scalar(QStringLiteral("select min(accountsetid) from xt_accountset where cfgkey=? collate binary"),
                                   {keyOfSetting(setting)});
    if (!row.isNull())
        WriteAccountSetting(db, row.toInt(), text);
    takeWhenStored(db, setting, text);
}

void AccountSettingsSource::takeWhenStored(Database& db, AccountSettingKey setting, const QString& text)
{
    // Outside a transaction the write has already happened, so the value is taken and told at
    // once.
    if (!db.inTransaction()) {
        const Told before = toldNow();
        takeSetting(setting, text);
        tellChanges(before);
        return;
    }
    std::shared_ptr<PendingTakes> pending = g_pending.lock();
    // Reuses the open list for the same database, so all setters of one transaction are taken
    // together and each listener is told once.
    if (!pending || g_pendingDb != &db) {
        pending = std::make_shared<PendingTakes>();
        g_pending = pending;
        g_pendingDb = &db;
        // The callback holds the only strong reference to the list. It clears g_pending before
        // applying, so no later setter appends to a list that has already run.
        db.afterCommit([pending] {
            g_pending.reset();
            const Told before = toldNow();
            for (const auto& take : std::as_const(pending->takes))
                takeSetting(take.first, take.second);
            tellChanges(before);
        });
    }
    // Applied in call order at commit, so of two saves of one setting the later one holds.
    pending->takes.append({setting, text});
}

void AccountSettingsSource::setCaption(Database& db, const QString& softName)
{
    // The text passes through the Value column's text rule first, which can throw DbError, so the
    // run takes exactly the text that is written.
    store(db, AccountSettingKey::Caption, AccountSettingColumns().text(AccountSettingColumn::Value).text(db, BoundText(softName)));
}

void AccountSettingsSource::setEntryGridRows(Database& db, int rows)
{
    // rows is stored as given; the loader adds one for the grid, so 4 saved shows 5 rows.
    store(db, AccountSettingKey::EntryGridRows, QString::number(rows));
}

void AccountSettingsSource::setAllowNegative(Database& db, bool allow)
{
    store(db, AccountSettingKey::AllowNegative, switchText(allow));
}

void AccountSettingsSource::setEntryLayout(Database& db, EntryLayout layout)
{
    const QString text = switchText(layout == EntryLayout::OneItem);
    try {
        store(db, AccountSettingKey::EntryLayout, text);
    } catch (const DbError&) {
        // A failure in store() means takeWhenStored was never reached, so this is the only take.
        // Inside a transaction nothing is taken, just as after a rollback.
        if (!db.inTransaction())
            takeWhenStored(db, AccountSettingKey::EntryLayout, text);
        throw;
    }
}

void AccountSettingsSource::setAmountDecimals(Database& db, int decimals)
{
    store(db, AccountSettingKey::AmountDecimals, QString::number(decimals));
}

void AccountSettingsSource::setReminderDaysAhead(Database& db, int daysAhead)
{
    store(db, AccountSettingKey::ReminderDaysAhead, QString::number(daysAhead));
}

void AccountSettingsSource::setReceiptNumberEditable(Database& db, bool editable)
{
    store(db, AccountSettingKey::ReceiptNumberEditable, switchText(editable));
}

void AccountSettingsSource::setSmsEnabled(Database& db, bool enabled)
{
    store(db, AccountSettingKey::SmsEnabled, switchText(enabled));
}

void AccountSettingsSource::setPrintCheckedInOneJob(Database& db, bool inOneJob)
{
    store(db, AccountSettingKey::PrintCheckedInOneJob, switchText(inOneJob));
}

void LoadAccountSettings(Database& db)
{
    const Told before = toldNow();
    // Reset on every load; no key in kSettingKeys sets it.
    AmountFormula = QStringLiteral("数量*单价");
    try {
        // Highest accountsetid first, so for a key on several rows the lowest id is taken last and
        // holds. This matches ReadAccountSettingRowCondition and the row store() writes.
        Rows q = db.select(QStringLiteral("select cfgkey,cfgvalues from xt_accountset a where 1=1  order by accountsetid desc"));
        while (q.next())
            takeSetting(settingOfKey(q.value(QStringLiteral("cfgkey")).toString()), q.value(QStringLiteral("cfgvalues")).toString());
    } catch (const DbError& e) {
        LogCaughtError(e);   // the values keep what they held
    }
    // Told even after a failed read, since rows taken before the failure may have changed values.
    tellChanges(before);
}

SmsSwitchPanels ShownSmsSwitch(bool smsEnabled)
{
    // The SMS settings themselves are loaded by their owner (sms/), which also
    // shows the gateway's state once it knows the account.
    SmsSwitchPanels r;
    if (!smsEnabled) {
        r.smsStateText = QStringLiteral("短信功能未开启");
        r.gatewayText = QStringLiteral("网关状态：未知");
        r.balanceText = QStringLiteral("剩余条数：未知");
        return r;
    }
    r.smsStateText = QStringLiteral("短信功能已开启");
    // When SMS is on, only panel 1 gets a text; the empty gateway and balance texts leave those
    // panels to the sender.
    return r;
}

ReminderCountResult CountReminders(Database& db)
{
    ReminderCountResult r;
    try {
        r.reminderCount = CountDueStudents(db, ReminderDaysAhead, Clock::today());
    } catch (const DbError& e) {
        LogCaughtError(e);
        // A failed count yields -1 and a message instead of throwing, so the caller can show the
        // error in place of the count.
        r.reminderCount = -1;
        r.reminderError = ClerkFailureText(QStringLiteral("统计交费提醒失败！"), e);
    }
    return r;
}


QString LoadCompanyName(Database& db)
{
    try {
        // The first row of the descending order is the newest userinfoid; with no rows the null
        // value converts to an empty string.
        return db.scalar(QStringLiteral("select username from xt_userinfo order by userinfoid desc")).toString();
    } catch (const DbError& e) {
        LogCaughtError(e);
        return {};
    }
}

bool NeedsCompanyPrompt(Database& db, const QString& operatorType)
{
    // Only an administrator is prompted, and only while the company name contains the fixed word.
    // A name that cannot be read comes back empty and prompts nobody.
    return IsAdministrator(operatorType) && LoadCompanyName(db).contains(QStringLiteral("蓝澈"));
}

AccountSettings CurrentAccountSettings()
{
    AccountSettings s;
    s.entryGridRowCount = EntryGridRowCount;
    s.allowNegative = AllowNegative;
    // Maps ReceiptSampleMode the same way as entryLayout(). The struct is a copy of the moment, so
    // later saves do not reach it.
    s.storedLayout = ReceiptSampleMode ? EntryLayout::OneItem : EntryLayout::Grid;
    s.receiptNumberEditable = ReceiptNumberEditable;
    s.amountFormula = AmountFormula;
    s.amountDecimals = AmountDecimals;
    s.operatorDefaultPrint = CurrentOperator().defaultPrint;
    s.operatorName = CurrentOperator().name;
    return s;
}
