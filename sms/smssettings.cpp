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
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : fallback;
}

SmsGatewayKind gatewayKindIn(const QSettings& ini)
{
    return wholeNumber(ini.value(QStringLiteral("Other/SM_WebType")), 0) == 0 ? SmsGatewayKind::Gateway1 : SmsGatewayKind::Gateway2;
}

SmsGatewayAddress gatewayAddressIn(const QSettings& ini, SmsGatewayKind kind)
{
    SmsGatewayAddress a;
    const QString prefix = QStringLiteral("Other/SM_Gateway%1").arg(kind == SmsGatewayKind::Gateway1 ? 1 : 2);
    a.host = ini.value(prefix + QStringLiteral("Host")).toString().trimmed();
    const int port = wholeNumber(ini.value(prefix + QStringLiteral("Port")), 80);
    a.port = port > 0 && port < 65536 ? port : 80;
    return a;
}

const char* const kTemplateColumns[6] = {"templet1", "templet2", "templet3", "templet4", "templet5", "templet6"};

}   // namespace

bool SmsSendWindowOpen(SmsGatewayKind gatewayKind, const QDateTime& now)
{
    if (gatewayKind != SmsGatewayKind::Gateway1)
        return true;
    const QTime t = now.time();
    return t >= QTime(8, 0, 0) && t <= QTime(20, 0, 0);
}

bool WriteGatewayKind(const QString& appPath, SmsGatewayKind kind)
{
    // QSettings would write through a link planted as config.ini.
    if (!ReplaceLinkWithFile(iniFile(appPath)))
        return false;
    QSettings ini(iniFile(appPath), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Other/SM_WebType"), int(kind));
    ini.sync();
    return ini.status() == QSettings::NoError;
}

SmsConfigRow LoadSmsConfig(Database& db)
{
    SmsConfigRow row;
    QSqlQuery q = db.select(QStringLiteral("select * from sm_smsconfig order by smsconfigid asc limit 1"));
    if (!q.next())
        return row;
    const QSqlRecord r = q.record();
    row.found = true;
    row.smsconfigid = r.value(QStringLiteral("smsconfigid")).toInt();
    SmsSettings& s = row.values;
    s.sendType = SmsSendType(r.value(QStringLiteral("sendtype")).toInt());
    s.defaultTemplate = r.value(QStringLiteral("defaulttemplet")).toInt();
    s.accountName = r.value(QStringLiteral("webname")).toString();
    s.accountPassword = r.value(QStringLiteral("webpwd")).toString();
    for (int i = 0; i < 6; ++i)
        s.templates[i] = r.value(QLatin1String(kTemplateColumns[i])).toString();
    s.companyShortName = r.value(QStringLiteral("companyname")).toString();
    s.signature = r.value(QStringLiteral("signature")).toString();
    return row;
}

QString CheckSmsTexts(Database& db, const SmsSettings& v, SmsText* which)
{
    const char* table = "sm_smsconfig";
    QList<IncomingText> texts{{QStringLiteral("账号"), v.accountName, table, "webname"},
                              {QStringLiteral("密码"), v.accountPassword, table, "webpwd"}};
    for (int i = 0; i < 6; ++i)
        texts.append({QStringLiteral("短信格式"), v.templates.value(i), table, kTemplateColumns[i]});
    texts.append({QStringLiteral("公司简称"), v.companyShortName, table, "companyname"});
    texts.append({QStringLiteral("短信签名"), v.signature, table, "signature"});
    int i = -1;
    const QString refusal = RefuseIncomingTexts(db, texts, &i);
    if (which && i >= 0) {
        which->field = i < 2 ? SmsTextField(i) : i < 8 ? SmsTextField::Template : SmsTextField(i - 5);
        which->templateIndex = i >= 2 && i < 8 ? i - 2 : -1;
    }
    return refusal;
}

bool SaveSmsConfig(Database& db, int smsconfigid, const SmsSettings& v)
{
    if (db.inTransaction())
        return false;   // the update runs in a transaction of its own
    try {
        Transaction t(db);
        // Each text as its column holds it (core/storedtext.h), an empty one
        // as '', never NULL.
        auto stored = [&db](const char* column, const QString& text) {
            return TextColumnOf("sm_smsconfig", column).text(db, BoundText(text));
        };
        QVariantList binds{int(v.sendType), v.defaultTemplate, stored("webname", v.accountName),
                           stored("webpwd", v.accountPassword)};
        for (int i = 0; i < 6; ++i)
            binds << stored(kTemplateColumns[i], v.templates.value(i));
        binds << stored("companyname", v.companyShortName) << stored("signature", v.signature) << smsconfigid;
        db.exec(QStringLiteral("update sm_smsconfig set sendtype=?,defaulttemplet=?,webname=?,webpwd=?,templet1=?,templet2=?,"
                               "templet3=?,templet4=?,templet5=?,templet6=?,companyname=?,signature=? where smsconfigid=?"),
                binds);
        t.commit();
        return true;
    } catch (const DbError& e) {
        LogCaughtError(e);
        return false;
    }
}

namespace {
// The settings of the run (GUI thread only).
SmsSettings& held()
{
    static SmsSettings settings;
    return settings;
}

void applyRow(const SmsSettings& v)
{
    SmsSettings& s = held();
    s.sendType = v.sendType;
    s.defaultTemplate = v.defaultTemplate;
    s.accountName = v.accountName;
    s.accountPassword = v.accountPassword;
    s.templates = v.templates;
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
    told();
}

bool SaveSmsSettings(Database& db, const QString& appPath, int smsconfigid, const SmsSettings& values, SmsGatewayKind gatewayKind)
{
    if (!SaveSmsConfig(db, smsconfigid, values))
        return false;
    // A config.ini that cannot be written keeps its kind for the next start;
    // this run sends through the gateway chosen.
    WriteGatewayKind(appPath, gatewayKind);
    applyRow(values);
    held().gatewayKind = gatewayKind;
    told();
    return true;
}

void SetSmsEnabled(bool enabled)
{
    if (held().enabled == enabled)
        return;
    held().enabled = enabled;
    told();
}

void SetSmsSettings(const SmsSettings& values)
{
    held() = values;
    applyRow(values);   // six templates, whatever the value held
    told();
}
