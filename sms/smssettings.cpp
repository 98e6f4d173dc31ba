/*
 * Keeps the run's SMS settings in one static snapshot and moves them between it, the sm_smsconfig
 * row and config.ini. LoadSmsSettings fills the snapshot from config.ini and the row.
 * SaveSmsSettings writes the row and the gateway kind, then copies the written values in.
 * SetSmsEnabled and SetSmsSettings change the snapshot in place. Each of these ends by emitting
 * SmsSettingsSource::changed, SetSmsEnabled only when the switch really changes.
 * CurrentSmsSettings hands out copies with the current operator's name added, and the row's
 * columns are described once by SmsConfigColumns, which loading, text checks and saving all read.
 */
#include "sms/smssettings.h"

#include "core/database.h"
#include "core/errorlog.h"
#include "core/operator.h"
#include "core/safefile.h"
#include "core/storedtext.h"

#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

QString iniFile(const QString& appPath) { return ConfigIniFile(appPath); }

// A whole number with blanks around it; anything else gives the fall-back.
int wholeNumber(const QVariant& v, int fallback)
{
    // Blanks at either end are dropped before parsing: " 42 " gives 42, while "4 2", "4x" or an
    // empty value give the fall-back.
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : fallback;
}

SmsGatewayKind gatewayKindIn(const QSettings& ini)
{
    // Only a value that reads as 0, or a missing or unparsable one (fall-back 0), selects
    // Gateway1; "1", "2" or "-1" all select Gateway2.
    return wholeNumber(ini.value(QStringLiteral("Other/SM_WebType")), 0) == 0 ? SmsGatewayKind::Gateway1 : SmsGatewayKind::Gateway2;
}

SmsGatewayAddress gatewayAddressIn(const QSettings& ini, SmsGatewayKind kind)
{
    SmsGatewayAddress a;
    // The keys follow the kind, so Gateway2 reads SM_Gateway2Host and SM_Gateway2Port.
    const QString prefix = QStringLiteral("Other/SM_Gateway%1").arg(kind == SmsGatewayKind::Gateway1 ? 1 : 2);
    a.host = ini.value(prefix + QStringLiteral("Host")).toString().trimmed();
    const int port = wholeNumber(ini.value(prefix + QStringLiteral("Port")), 80);
    // A port outside 1..65535 falls back to 80 like a missing one: "8080" stays 8080, while "0"
    // and "70000" become 80.
    a.port = port > 0 && port < 65536 ? port : 80;
    return a;
}

// The member of each template.
SmsConfigColumn templateColumn(int i) { return SmsConfigColumn(int(SmsConfigColumn::Template1) + i); }

}   // namespace

const StoreColumnsOf<SmsConfigColumn>& SmsConfigColumns()
{
    using C = SmsConfigColumn;
    constexpr auto single = FieldShape::SingleValue;
    auto text = [](const char* column) {
        return FieldEntry{.column = column, .caption = "短信格式", .shape = FieldShape::FreeText};
    };
    // Built on the first call and shared after that; the six template columns get the free-text
    // shape, and the account, password, short name and signature a single-value shape with length
    // 50.
    static const StoreColumnsOf<SmsConfigColumn> described(
        "sm_smsconfig", {{C::Key, {.column = "smsconfigid"}},
                         {C::SendType, {.column = "sendtype", .caption = "发送方式"}},
                         {C::DefaultTemplate, {.column = "defaulttemplet", .caption = "默认格式"}},
                         {C::Account, {.column = "webname", .caption = "账号", .shape = single, .length = 50}},
                         {C::Password, {.column = "webpwd", .caption = "密码", .shape = single, .length = 50}},
                         {C::Template1, text("templet1")},
                         {C::Template2, text("templet2")},
                         {C::Template3, text("templet3")},
                         {C::Template4, text("templet4")},
                         {C::Template5, text("templet5")},
                         {C::Template6, text("templet6")},
                         {C::ShortName, {.column = "companyname", .caption = "公司简称", .shape = single, .length = 50}},
                         {C::Signature, {.column = "signature", .caption = "短信签名", .shape = single, .length = 50}}});
    return described;
}

bool SmsSendWindowOpen(SmsGatewayKind gatewayKind, const QDateTime& now)
{
    // Only Gateway1 has sending hours.
    if (gatewayKind != SmsGatewayKind::Gateway1)
        return true;
    const QTime t = now.time();
    // Both ends count as open to the millisecond: 20:00:00.000 is inside, while 20:00:00.001 and
    // 07:59:59.999 are not.
    return t >= QTime(8, 0, 0) && t <= QTime(20, 0, 0);
}

bool WriteGatewayKind(const QString& appPath, SmsGatewayKind kind)
{
    // QSettings would write through a link planted as config.ini.
    if (!ReplaceLinkWithFile(iniFile(appPath)))
        return false;
    QSettings ini(iniFile(appPath), QSettings::IniFormat);
    // The stored number is the enum's value, 0 or 1, which gatewayKindIn reads back as the same
    // kind.
    ini.setValue(QStringLiteral("Other/SM_WebType"), int(kind));
    // sync() writes now, so status() reports a failed write here rather than when the object is
    // destroyed.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

SmsConfigRow LoadSmsConfig(Database& db)
{
    SmsConfigRow row;
    Rows q = db.select(QStringLiteral("select * from sm_smsconfig order by smsconfigid asc limit 1"));
    // An empty table gives a row with found false and default values, not an error.
    if (!q.next())
        return row;
    const QSqlRecord r = q.record();
    row.found = true;
    using C = SmsConfigColumn;
    const auto& columns = SmsConfigColumns();
    auto value = [&](C m) { return r.value(QLatin1String(columns.name(m))); };
    row.smsconfigid = value(C::Key).toInt();
    SmsSettings& s = row.values;
    // Any stored integer is cast as it is, so a sendtype of 5 stays 5 rather than becoming None.
    s.sendType = SmsSendType(value(C::SendType).toInt());
    s.defaultTemplate = value(C::DefaultTemplate).toInt();
    s.accountName = value(C::Account).toString();
    s.accountPassword = value(C::Password).toString();
    // templateColumn counts up from Template1, so the six template enumerators must stay
    // consecutive.
    for (int i = 0; i < 6; ++i)
        s.templates[i] = value(templateColumn(i)).toString();
    s.companyShortName = value(C::ShortName).toString();
    s.signature = value(C::Signature).toString();
    return row;
}

QString CheckSmsTexts(Database& db, const SmsSettings& v, SmsText* which)
{
    using C = SmsConfigColumn;
    const auto& columns = SmsConfigColumns();
    // The order of this list fixes the index RefuseIncomingTexts reports: 0 is the account, 1 the
    // password, 2..7 the templates, 8 the short name and 9 the signature.
    QList<IncomingText> texts{{&columns.text(C::Account), v.accountName}, {&columns.text(C::Password), v.accountPassword}};
    for (int i = 0; i < 6; ++i)
        texts.append({&columns.text(templateColumn(i)), v.templates.value(i)});
    texts.append({&columns.text(C::ShortName), v.companyShortName});
    texts.append({&columns.text(C::Signature), v.signature});
    int i = -1;
    const QString refusal = RefuseIncomingTexts(db, texts, &i);
    // which stays untouched when no text is refused (i stays -1) or when the caller passes null.
    if (which && i >= 0) {
        // Mapped back by that order: index 1 gives Password, index 4 gives Template with
        // templateIndex 2, and index 9 gives SmsTextField(4), the signature.
        which->field = i < 2 ? SmsTextField(i) : i < 8 ? SmsTextField::Template : SmsTextField(i - 5);
        which->templateIndex = i >= 2 && i < 8 ? i - 2 : -1;
    }
    return refusal;
}

bool SaveSmsConfig(Database& db, int smsconfigid, const SmsSettings& v)
{
    // Inside an outer transaction the save refuses before touching anything and returns false.
    if (db.inTransaction())
        return false;   // the update runs in a transaction of its own
    try {
        Transaction t(db);
        // Each text as its column holds it (core/storedtext.h), an empty one
        // as '', never NULL.
        using C = SmsConfigColumn;
        ChangedColumns<SmsConfigColumn> set;
        set.value(C::SendType, int(v.sendType));
        set.value(C::DefaultTemplate, v.defaultTemplate);
        set.text(true, C::Account, v.accountName);
        set.text(true, C::Password, v.accountPassword);
        // value(i) gives an empty text past the list's end, so a short list still writes all six
        // template columns.
        for (int i = 0; i < 6; ++i)
            set.text(true, templateColumn(i), v.templates.value(i));
        set.text(true, C::ShortName, v.companyShortName);
        set.text(true, C::Signature, v.signature);
        SmsConfigColumns().update(db, set, C::Key, smsconfigid);
        t.commit();
        return true;
    } catch (const DbError& e) {
        // A DbError from the transaction, the update or the commit is logged and becomes false;
        // other exception types pass through.
        LogCaughtError(e);
        return false;
    }
}

namespace {
// The settings of the run (GUI thread only).
SmsSettings& held()
{
    // A function-local static built on first use; nothing locks it, so only the GUI thread may
    // reach it.
    static SmsSettings settings;
    return settings;
}

void applyRow(const SmsSettings& v)
{
    // Only the row's fields are copied; the switch, gateway kind, addresses and operator name keep
    // what the snapshot held.
    SmsSettings& s = held();
    s.sendType = v.sendType;
    s.defaultTemplate = v.defaultTemplate;
    s.accountName = v.accountName;
    s.accountPassword = v.accountPassword;
    s.templates = v.templates;
    // Pads the list to six so indexes 0..5 always exist; a longer list is kept as it is.
    while (s.templates.size() < 6)
        s.templates.append(QString());
    s.companyShortName = v.companyShortName;
    s.signature = v.signature;
}

void told() { emit SmsSettingsSource::instance().changed(); }
}   // namespace

SmsSettingsSource& SmsSettingsSource::instance()
{
    static SmsSettingsSource source;
    return source;
}

SmsSettings CurrentSmsSettings()
{
    SmsSettings s = held();
    // The operator is added to each copy and never stored, so a change of login shows in the next
    // copy.
    s.operatorName = CurrentOperator().name;
    return s;
}

void LoadSmsSettings(Database& db, const QString& appPath, bool enabled)
{
    SmsSettings& s = held();
    s.enabled = enabled;
    // config.ini read once: the gateway kind and the addresses of one moment.
    s.gatewayKind = SmsGatewayKind::Gateway1;
    s.gateways[0] = s.gateways[1] = SmsGatewayAddress();
    if (const auto ini = OpenConfigIni(appPath)) {
        s.gatewayKind = gatewayKindIn(*ini);
        s.gateways[0] = gatewayAddressIn(*ini, SmsGatewayKind::Gateway1);
        s.gateways[1] = gatewayAddressIn(*ini, SmsGatewayKind::Gateway2);
    }
    SmsConfigRow row;
    try {
        row = LoadSmsConfig(db);
        applyRow(row.values);   // no row: empty values
    } catch (const DbError& e) {
        LogCaughtErrorIn(appPath, e, QStringLiteral("短信参数"));
        // the row's values keep what they held
    }
    // Told even after a failed read, because the switch and the config.ini values may still have
    // changed.
    told();
}

bool SaveSmsSettings(Database& db, const QString& appPath, int smsconfigid, const SmsSettings& values, SmsGatewayKind gatewayKind)
{
    // A failed row save returns before config.ini or the snapshot is touched.
    if (!SaveSmsConfig(db, smsconfigid, values))
        return false;
    // A config.ini that cannot be written keeps its kind for the next start;
    // this run sends through the gateway chosen.
    WriteGatewayKind(appPath, gatewayKind);
    applyRow(values);
    // Set after applyRow, because applyRow leaves gatewayKind alone.
    held().gatewayKind = gatewayKind;
    told();
    return true;
}

void SetSmsEnabled(bool enabled)
{
    // An unchanged switch emits nothing.
    if (held().enabled == enabled)
        return;
    held().enabled = enabled;
    told();
}

void SetSmsSettings(const SmsSettings& values)
{
    // The whole value is taken, operator name included, though CurrentSmsSettings overwrites that
    // name in each copy.
    held() = values;
    applyRow(values);   // six templates, whatever the value held
    told();
}
