#include "core/settings.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/globals.h"
#include "core/operator.h"
#include "core/visibletext.h"

#include <QFile>
#include <QSettings>
#include <QSqlQuery>
#include <QSqlRecord>

#include <limits>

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
    if (i >= n)
        return false;
    qint64 v = 0;
    bool past = false;   // beyond 32 bits either way: the rest only checked for digits
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        if (!past) {
            v = v * 10 + (c.unicode() - '0');
            past = v > qint64(2147483648LL);
        }
    }
    if (negative)
        v = -v;
    if (past || v > 2147483647LL) {
        if (tooLarge)
            *tooLarge = !negative;
        return false;
    }
    if (value)
        *value = int(v);
    return true;
}

namespace {
int intOr(const QString& text, int fallback)
{
    int v;
    return ParseSettingInt(text, &v) ? v : fallback;
}

// One stored setting into the settings of the run (keys the program does
// not use are left alone).
void takeSetting(const QString& key, const QString& text)
{
    if (key == QLatin1String("rowcnt")) {
        int v;
        // A count below 0 (or one that has no successor) is no count of rows.
        EntryGridRowCount = (ParseSettingInt(text, &v) && v >= 0 && v < std::numeric_limits<int>::max()) ? v + 1 : 5;
    } else if (key == QLatin1String("softname")) {
        SoftName = text;
    } else if (key == QLatin1String("editminus")) {
        AllowNegative = intOr(text, 0) != 0;
    } else if (key == QLatin1String("receiptsample")) {
        ReceiptSampleMode = intOr(text, 0) != 0;
    } else if (key == QLatin1String("amtpoint")) {
        AmountDecimals = intOr(text, -1);
    } else if (key == QLatin1String("jfahead")) {
        ReminderDaysAhead = intOr(text, 0);
    } else if (key == QLatin1String("editbillcode")) {
        ReceiptNumberEditable = intOr(text, 0) != 0;
    } else if (key == QLatin1String("smstate")) {
        SmsEnabled = intOr(text, 0) != 0;
    } else if (key == QLatin1String("printfixed")) {
        PrintCheckedInOneJob = intOr(text, 0) != 0;
    }
}

QString captionOf(const QString& softName) { return softName.trimmed().isEmpty() ? QString::fromUtf8(kAppTitle) : softName; }

// The settings a listener follows, as they stand.
struct Told {
    QString caption;
    bool smsEnabled;
    int reminderDaysAhead;
};
Told toldNow() { return {captionOf(SoftName), SmsEnabled, ReminderDaysAhead}; }

// Tells the listeners of each followed setting that differs from before.
void tellChanges(const Told& before)
{
    const Told now = toldNow();
    AccountSettingsSource& source = AccountSettingsSource::instance();
    if (now.caption != before.caption)
        emit source.captionChanged(now.caption);
    if (now.smsEnabled != before.smsEnabled)
        emit source.smsEnabledChanged(now.smsEnabled);
    if (now.reminderDaysAhead != before.reminderDaysAhead)
        emit source.reminderDaysAheadChanged(now.reminderDaysAhead);
}

}

const StoreColumnsOf<AccountSettingColumn>& AccountSettingColumns()
{
    using C = AccountSettingColumn;
    static const StoreColumnsOf<AccountSettingColumn> described(
        "xt_accountset", {{C::Key, {.column = "accountsetid"}},
                          {C::Value, {.column = "cfgvalues", .caption = "值", .shape = FieldShape::SingleValue}}});
    return described;
}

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
    c.add(QStringLiteral(" and useflag=0"));
    return c;
}

int CountDueStudents(Database& db, int daysAhead, const QDate& today)
{
    const SqlCondition due = DueStudentsCondition(db, daysAhead, today);
    return db.scalar(QStringLiteral("select count(companyid) as iCnt from aa_company where ") + due.text, due.binds).toInt();
}

QString ReminderCaption(int count) { return QStringLiteral("交费提醒(") + QString::number(count) + QStringLiteral(")"); }

AccountSettingsSource& AccountSettingsSource::instance()
{
    static AccountSettingsSource source;
    return source;
}

QString AccountSettingsSource::caption() const { return captionOf(SoftName); }
bool AccountSettingsSource::smsEnabled() const { return SmsEnabled; }
int AccountSettingsSource::reminderDaysAhead() const { return ReminderDaysAhead; }
EntryLayout AccountSettingsSource::entryLayout() const { return ReceiptSampleMode ? EntryLayout::OneItem : EntryLayout::Grid; }
bool AccountSettingsSource::printCheckedInOneJob() const { return PrintCheckedInOneJob; }
int AccountSettingsSource::amountDecimals() const { return AmountDecimals; }

void LoadAccountSettings(Database& db)
{
    const Told before = toldNow();
    AmountFormula = QStringLiteral("数量*单价");
    try {
        Rows q = db.select(QStringLiteral("select cfgkey,cfgvalues from xt_accountset a where 1=1  order by accountsetid desc"));
        while (q.next())
            takeSetting(q.value(0).toString(), q.value(1).toString());
    } catch (const DbError& e) {
        LogCaughtError(e);   // the values keep what they held
    }
    tellChanges(before);
}

void TakeAccountSettings(const QList<StoredAccountSetting>& written)
{
    const Told before = toldNow();
    for (const StoredAccountSetting& s : written)
        takeSetting(s.key, s.text);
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
    return r;
}

ReminderCountResult CountReminders(Database& db)
{
    ReminderCountResult r;
    try {
        r.reminderCount = CountDueStudents(db, ReminderDaysAhead, Clock::today());
    } catch (const DbError& e) {
        LogCaughtError(e);
        r.reminderCount = -1;
        r.reminderError = ClerkFailureText(QStringLiteral("统计交费提醒失败！"), e);
    }
    return r;
}


QString LoadCompanyName(Database& db)
{
    try {
        return db.scalar(QStringLiteral("select username from xt_userinfo order by userinfoid desc")).toString();
    } catch (const DbError& e) {
        LogCaughtError(e);
        return {};
    }
}

bool NeedsCompanyPrompt(Database& db, const QString& operatorType)
{
    return IsAdministrator(operatorType) && LoadCompanyName(db).contains(QStringLiteral("蓝澈"));
}

AccountSettings CurrentAccountSettings()
{
    AccountSettings s;
    s.entryGridRowCount = EntryGridRowCount;
    s.allowNegative = AllowNegative;
    s.storedLayout = ReceiptSampleMode ? EntryLayout::OneItem : EntryLayout::Grid;
    s.receiptNumberEditable = ReceiptNumberEditable;
    s.amountFormula = AmountFormula;
    s.amountDecimals = AmountDecimals;
    s.operatorDefaultPrint = CurrentOperator().defaultPrint;
    s.operatorName = CurrentOperator().name;
    return s;
}
