#pragma once
// The SMS settings as one value: the sm_smsconfig row, the gateway choice and
// addresses of config.ini, the SMS switch and the operator whose name the
// operation log carries. This file is the one source of the settings of the
// run: one snapshot of the row, config.ini and the switch, built in one place
// (LoadSmsSettings) when the account settings are loaded, and changed in one
// place when the settings dialog saves (SaveSmsSettings: what was written
// goes into the snapshot, nothing is read back); the switch follows the
// account settings' saves (SetSmsEnabled). The operator is not kept
// here: CurrentSmsSettings() adds the current operator (core/operator.h) to
// each copy it hands out. Every change is told through SmsSettingsSource::
// changed (the sender takes a fresh copy); the sender thread works on the copy
// it was handed.
#include "core/storecolumns.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

class Database;

// When a receipt's SMS notice is queued (sm_smsconfig.sendtype 0, 1, 2; a
// stored number outside them keeps its value and queues none).
enum class SmsSendType { None = 0, AfterSave = 1, AfterPrint = 2 };

// Which of the two gateways messages go through (config.ini SM_WebType 0 and 1;
// any other stored number reads as the second). The first answers in XML and
// sends only in the daytime, the second answers in "&"-separated items.
enum class SmsGatewayKind { Gateway1 = 0, Gateway2 = 1 };

struct SmsGatewayAddress {
    QString host;     // empty: not configured, every request fails as "no reply"
    int port = 80;
};

struct SmsSettings {
    bool enabled = false;              // xt_accountset "smstate"
    SmsSendType sendType = SmsSendType::None;
    int defaultTemplate = 0;           // 0..2: 格式1..格式3
    QString accountName;
    QString accountPassword;
    QStringList templates = QStringList(6, QString());   // 格式1..3, 明细格式, 交费提醒1, 交费提醒2
    QString companyShortName;
    QString signature;
    SmsGatewayKind gatewayKind = SmsGatewayKind::Gateway1;   // config.ini [Other] SM_WebType
    SmsGatewayAddress gateways[2];     // config.ini [Other], see WriteGatewayKind
    QString operatorName;              // who is logged in (the log rows of sent messages); filled by CurrentSmsSettings

    bool accountSet() const { return !accountName.isEmpty() && !accountPassword.isEmpty(); }
    bool canSend() const { return enabled && accountSet(); }
    const SmsGatewayAddress& gateway() const { return gateways[gatewayKind == SmsGatewayKind::Gateway1 ? 0 : 1]; }
};

// Gateway1 sends only between 08:00:00 and 20:00:00, both included
// (program clock); Gateway2 at any hour.
bool SmsSendWindowOpen(SmsGatewayKind gatewayKind, const QDateTime& now);

// config.ini in the program folder, section [Other], read by LoadSmsSettings:
//   SM_WebType        gateway kind, 0 ("短信网关1 ") or 1 ("短信网关2"); missing reads as 0
//   SM_Gateway1Host, SM_Gateway1Port   address of Gateway1 (port 80 when missing)
//   SM_Gateway2Host, SM_Gateway2Port   address of Gateway2
bool WriteGatewayKind(const QString& appPath, SmsGatewayKind kind);

// The settings row as the settings dialog edits it.
struct SmsConfigRow {
    bool found = false;     // false: the table has no row (the dialog shows empty fields)
    int smsconfigid = 0;
    SmsSettings values;     // sendType, defaultTemplate, account, templates, names
};

// The columns of the message settings' row (sm_smsconfig), described once
// (SmsConfigColumns) with each field's caption and rule.
enum class SmsConfigColumn {
    Key, SendType, DefaultTemplate, Account, Password,
    Template1, Template2, Template3, Template4, Template5, Template6,
    ShortName, Signature
};
const StoreColumnsOf<SmsConfigColumn>& SmsConfigColumns();

// Reads the first row of sm_smsconfig (lowest smsconfigid). Throws DbError.
SmsConfigRow LoadSmsConfig(Database& db);
// The texts of the settings dialog, in its order.
enum class SmsTextField { Account, Password, Template, ShortName, Signature };
struct SmsText {
    SmsTextField field = SmsTextField::Account;
    int templateIndex = -1;   // for a template: 0..5
};
// The refusal of a typed text the settings may not hold (a control
// character, an invisible format character; the templates keep line breaks
// and tabs), naming its field as the dialog labels it, the character and its
// place ("账号第1个字符是看不见的零宽空格（U+200B），请删除后再保存！"); empty
// when all may be saved. A text the database holds already (a field the
// clerk did not change) passes. *which receives the field. Throws DbError.
QString CheckSmsTexts(Database& db, const SmsSettings& values, SmsText* which);
// Writes the edited values into the row smsconfigid in one update (bound
// values, each text as its column holds it; no row matching still counts as
// saved). Returns false on a database error or a refused text, the row
// unchanged.
bool SaveSmsConfig(Database& db, int smsconfigid, const SmsSettings& values);

// Told of every change of the settings of the run (GUI thread).
class SmsSettingsSource : public QObject {
    Q_OBJECT
public:
    static SmsSettingsSource& instance();
signals:
    void changed();
};

// The settings of the run, as a copy of the snapshot with the operator logged
// in (GUI thread). Nothing is read from the database or config.ini here: they
// and the switch count as the last load or save left them.
SmsSettings CurrentSmsSettings();
// Builds the settings of the run: the first row of sm_smsconfig, the gateway
// kind and both gateway addresses of config.ini in appPath (read together, so
// that they take effect at the same moment), the SMS switch (the system
// setting smstate). A table that cannot be read leaves the row's values as
// they were; one without a row gives empty values. GUI thread.
void LoadSmsSettings(Database& db, const QString& appPath, bool enabled);
// The settings dialog's save, the one writer of the settings: the row
// (SaveSmsConfig) and the gateway kind of config.ini are written, and the
// snapshot takes what was written without reading it back. False when the row
// could not be saved: then nothing has changed.
bool SaveSmsSettings(Database& db, const QString& appPath, int smsconfigid, const SmsSettings& values, SmsGatewayKind gatewayKind);
// The SMS switch of the account settings (smstate) as they were loaded or
// saved: the snapshot takes it, told when it differs (nothing is read).
void SetSmsEnabled(bool enabled);
// Test seam: replaces the whole snapshot, as if it had been loaded so.
void SetSmsSettings(const SmsSettings& values);
