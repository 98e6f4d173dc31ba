// The SMS settings: the sm_smsconfig row, the gateway choice and addresses of
// config.ini, the one snapshot of them and the send window.
#include "core/database.h"
#include "core/globals.h"
#include "sms/smssettings.h"
#include "tests/support/files.h"
#include "tests/support/testdb.h"

#include <QFile>
#include <QTest>

class TestSmsSettings : public QObject {
    Q_OBJECT
private slots:
    void deliveredRow();
    void saveKeepsQuotesAndEmptyValues();
    void saveWithoutRow();
    void gatewayKindAndAddresses();
    void snapshotAndApply();
    void configIniTakesEffectAtTheNextLoad();
    void loadReadsTheRowAndTheGatewayKind();
    void sendWindow_data();
    void sendWindow();
};

void TestSmsSettings::deliveredRow()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    const SmsConfigRow row = LoadSmsConfig(t.db());
    QVERIFY(row.found);
    QCOMPARE(row.smsconfigid, 1);
    QCOMPARE(row.values.sendType, SmsSendType::None);
    QCOMPARE(row.values.defaultTemplate, 0);
    QCOMPARE(row.values.accountName, QString());
    QCOMPARE(row.values.templates[0],
             QStringLiteral("<联系人>您好，<学员班级><学员姓名>本次应收：[<收费明细>]，合计费用<总金额>，请及时缴费。【公司简称】"));
    QCOMPARE(row.values.templates[4], QStringLiteral("<联系人>您好，<班级><姓名>的费用请在<下次交费>前缴费。【公司简称】"));
    QCOMPARE(row.values.companyShortName, QStringLiteral("蓝澈软件"));
}

void TestSmsSettings::saveKeepsQuotesAndEmptyValues()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    SmsSettings v;
    v.sendType = SmsSendType::AfterPrint;
    v.defaultTemplate = 1;
    v.accountName = QString();   // an empty account is accepted
    v.accountPassword = QStringLiteral("p'w");
    v.templates = {QStringLiteral("It's <学员姓名>"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                   QStringLiteral("e\r\nf"), QString()};
    v.companyShortName = QStringLiteral("阳光'学校");
    v.signature = QStringLiteral("【阳光】");
    QVERIFY(SaveSmsConfig(t.db(), 1, v));
    const SmsConfigRow row = LoadSmsConfig(t.db());
    QCOMPARE(row.values.sendType, SmsSendType::AfterPrint);
    QCOMPARE(row.values.defaultTemplate, 1);
    QCOMPARE(row.values.accountPassword, QStringLiteral("p'w"));
    QCOMPARE(row.values.templates, v.templates);
    QCOMPARE(row.values.companyShortName, QStringLiteral("阳光'学校"));
    QCOMPARE(row.values.signature, QStringLiteral("【阳光】"));
    QVERIFY(!t.db().scalar(QStringLiteral("select webname from sm_smsconfig")).isNull());
    QVERIFY(!t.db().scalar(QStringLiteral("select templet6 from sm_smsconfig")).isNull());
}

void TestSmsSettings::saveWithoutRow()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    t.db().exec(QStringLiteral("delete from sm_smsconfig"));
    const SmsConfigRow row = LoadSmsConfig(t.db());
    QVERIFY(!row.found);
    QVERIFY(SaveSmsConfig(t.db(), row.smsconfigid, row.values));   // no row changed, still saved
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from sm_smsconfig")).toInt(), 0);
    t.db().begin();   // a save refuses to run inside someone else's transaction
    QVERIFY(!SaveSmsConfig(t.db(), 1, row.values));
    t.db().rollback();
}

void TestSmsSettings::gatewayKindAndAddresses()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    const auto loaded = [&t] {   // the snapshot as a load builds it from config.ini
        LoadSmsSettings(t.db(), t.dir(), false);
        return CurrentSmsSettings();
    };
    QCOMPARE(loaded().gatewayKind, SmsGatewayKind::Gateway1);   // no config.ini
    QCOMPARE(loaded().gateways[0].host, QString());
    QCOMPARE(loaded().gateways[0].port, 80);
    QVERIFY(WriteGatewayKind(t.dir(), SmsGatewayKind::Gateway2));
    QCOMPARE(loaded().gatewayKind, SmsGatewayKind::Gateway2);
    QFile f(t.dir() + QStringLiteral("/config.ini"));
    QVERIFY(f.open(QIODevice::Append));
    f.write("SM_Gateway1Host=sms.example.org\nSM_Gateway1Port=8080\nSM_Gateway2Host= 10.0.0.2 \nSM_Gateway2Port=x\n");
    f.close();
    QCOMPARE(loaded().gatewayKind, SmsGatewayKind::Gateway2);
    QCOMPARE(loaded().gateways[0].host, QStringLiteral("sms.example.org"));
    QCOMPARE(loaded().gateways[0].port, 8080);
    QCOMPARE(loaded().gateways[1].host, QStringLiteral("10.0.0.2"));
    QCOMPARE(loaded().gateways[1].port, 80);
    QVERIFY(WriteGatewayKind(t.dir(), SmsGatewayKind::Gateway1));   // the other keys stay
    QCOMPARE(loaded().gatewayKind, SmsGatewayKind::Gateway1);
    QCOMPARE(loaded().gateways[0].port, 8080);
}

void TestSmsSettings::snapshotAndApply()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    t.db().exec(QStringLiteral("update sm_smsconfig set sendtype=1,webname='a',webpwd='p',signature='【签】'"));
    const QString operatorBefore = CurrentOperator().name;
    SetOperatorName(QStringLiteral("李老师"));
    LoadSmsSettings(t.db(), t.dir(), true);
    SmsSettings s = CurrentSmsSettings();
    QVERIFY(s.canSend());
    QCOMPARE(s.sendType, SmsSendType::AfterSave);
    QCOMPARE(s.signature, QStringLiteral("【签】"));
    QCOMPARE(s.operatorName, QStringLiteral("李老师"));
    // The switch is the one the load was given: the program-wide value is not
    // read in between. The operator is not kept: each copy names the current one.
    SmsEnabled = false;
    SetOperatorName(QStringLiteral("王老师"));
    QVERIFY(CurrentSmsSettings().canSend());
    QCOMPARE(CurrentSmsSettings().operatorName, QStringLiteral("王老师"));
    LoadSmsSettings(t.db(), t.dir(), false);
    QVERIFY(!CurrentSmsSettings().canSend());
    QCOMPARE(CurrentSmsSettings().operatorName, QStringLiteral("王老师"));

    // A save puts the row's values and the gateway kind chosen into the
    // settings of the run (the value's own kind is not the choice).
    SmsSettings v;
    v.sendType = SmsSendType::AfterPrint;
    v.templates = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                   QStringLiteral("6")};
    v.signature = QStringLiteral("【新】");
    v.gatewayKind = SmsGatewayKind::Gateway2;
    QVERIFY(SaveSmsSettings(t.db(), t.dir(), LoadSmsConfig(t.db()).smsconfigid, v, SmsGatewayKind::Gateway1));
    s = CurrentSmsSettings();
    QCOMPARE(s.sendType, SmsSendType::AfterPrint);
    QCOMPARE(s.templates, v.templates);
    QCOMPARE(s.signature, QStringLiteral("【新】"));
    QCOMPARE(s.gatewayKind, SmsGatewayKind::Gateway1);
    QCOMPARE(s.operatorName, QStringLiteral("王老师"));
    SetOperatorName(operatorBefore);
    // Every value replaced at once, the gateway kind and the switch included.
    v.enabled = true;
    v.accountName = QStringLiteral("a");
    v.accountPassword = QStringLiteral("p");
    SetSmsSettings(v);
    s = CurrentSmsSettings();
    QVERIFY(s.canSend());
    QCOMPARE(s.gatewayKind, SmsGatewayKind::Gateway2);
    QCOMPARE(s.templates, v.templates);
    SetSmsSettings(SmsSettings());
    QCOMPARE(CurrentSmsSettings().templates.size(), 6);
}

// The gateway kind and the gateway addresses of config.ini take effect at the
// same moment: the next load of the settings, not a call in between.
void TestSmsSettings::configIniTakesEffectAtTheNextLoad()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    const QString ini = t.dir() + QStringLiteral("/config.ini");
    writeFile(ini, "[Other]\r\nSM_WebType=0\r\nSM_Gateway1Host=old1.example.org\r\nSM_Gateway2Host=old2.example.org\r\n"
                   "SM_Gateway2Port=8080\r\n");
    LoadSmsSettings(t.db(), t.dir(), true);
    QCOMPARE(CurrentSmsSettings().gateway().host, QStringLiteral("old1.example.org"));

    // Another length: QSettings tells a rewritten file by its time and size, and
    // the time may not have moved within the test.
    writeFile(ini, "[Other]\r\nSM_WebType=1\r\nSM_Gateway1Host=new1.example.org\r\nSM_Gateway2Host=gateway2.example.org\r\n"
                   "SM_Gateway2Port=9090\r\n");
    SmsSettings s = CurrentSmsSettings();
    QCOMPARE(s.gatewayKind, SmsGatewayKind::Gateway1);
    QCOMPARE(s.gateways[0].host, QStringLiteral("old1.example.org"));
    QCOMPARE(s.gateways[1].host, QStringLiteral("old2.example.org"));
    QCOMPARE(s.gateways[1].port, 8080);
    QCOMPARE(s.gateway().host, QStringLiteral("old1.example.org"));

    LoadSmsSettings(t.db(), t.dir(), true);
    s = CurrentSmsSettings();
    QCOMPARE(s.gatewayKind, SmsGatewayKind::Gateway2);
    QCOMPARE(s.gateways[0].host, QStringLiteral("new1.example.org"));
    QCOMPARE(s.gateway().host, QStringLiteral("gateway2.example.org"));
    QCOMPARE(s.gateway().port, 9090);

    QVERIFY(QFile::remove(ini));   // no config.ini: kind 0 and no addresses, from the next load on
    QCOMPARE(CurrentSmsSettings().gateway().host, QStringLiteral("gateway2.example.org"));
    LoadSmsSettings(t.db(), t.dir(), true);
    s = CurrentSmsSettings();
    QCOMPARE(s.gatewayKind, SmsGatewayKind::Gateway1);
    QCOMPARE(s.gateways[0].host, QString());
    QCOMPARE(s.gateways[1].host, QString());
    SetSmsSettings(SmsSettings());
}

// The one loader of the SMS settings: the settings row and the gateway kind of
// config.ini; a table that cannot be read keeps the values.
void TestSmsSettings::loadReadsTheRowAndTheGatewayKind()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    t.db().exec(QStringLiteral("update sm_smsconfig set webname='user',webpwd='pw',sendtype=2,defaulttemplet=5"));
    LoadSmsSettings(t.db(), t.dir(), false);
    SmsSettings s = CurrentSmsSettings();
    QCOMPARE(s.sendType, SmsSendType::AfterPrint);
    QCOMPARE(s.defaultTemplate, 5);
    QCOMPARE(s.accountName, QStringLiteral("user"));
    QCOMPARE(s.companyShortName, QStringLiteral("蓝澈软件"));
    QVERIFY(s.templates.value(0).contains(QStringLiteral("<收费明细>")));
    QCOMPARE(s.gatewayKind, SmsGatewayKind::Gateway1);

    QFile f(t.dir() + QStringLiteral("/config.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Other]\r\nSM_WebType=1\r\n");
    f.close();
    LoadSmsSettings(t.db(), t.dir(), false);
    QCOMPARE(CurrentSmsSettings().gatewayKind, SmsGatewayKind::Gateway2);
    QFile::remove(f.fileName());

    t.db().exec(QStringLiteral("alter table sm_smsconfig rename to sm_smsconfig_away"));
    LoadSmsSettings(t.db(), t.dir(), false);
    s = CurrentSmsSettings();
    QCOMPARE(s.accountName, QStringLiteral("user"));   // kept
    QCOMPARE(s.gatewayKind, SmsGatewayKind::Gateway1);                        // config.ini is read all the same
    // The caught error reaches the error log through the one helper, with its place.
    const QString log = errorLogText(t.dir());
    QVERIFY2(log.contains(QStringLiteral("\t错误代码：10003\t错误信息：sms/smssettings.cpp:"))
                 && log.contains(QStringLiteral("短信参数：no such table: sm_smsconfig")),
             qPrintable(log));
    t.db().exec(QStringLiteral("alter table sm_smsconfig_away rename to sm_smsconfig"));
    t.db().exec(QStringLiteral("delete from sm_smsconfig"));
    LoadSmsSettings(t.db(), t.dir(), false);
    QVERIFY(CurrentSmsSettings().accountName.isEmpty());   // no row: empty values
    SetSmsSettings(SmsSettings());
}

void TestSmsSettings::sendWindow_data()
{
    QTest::addColumn<SmsGatewayKind>("kind");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<bool>("open");
    QTest::newRow("0 07:59:59") << SmsGatewayKind::Gateway1 << QTime(7, 59, 59) << false;
    QTest::newRow("0 08:00:00") << SmsGatewayKind::Gateway1 << QTime(8, 0, 0) << true;
    QTest::newRow("0 20:00:00") << SmsGatewayKind::Gateway1 << QTime(20, 0, 0) << true;
    QTest::newRow("0 20:00:01") << SmsGatewayKind::Gateway1 << QTime(20, 0, 1) << false;
    QTest::newRow("1 03:00:00") << SmsGatewayKind::Gateway2 << QTime(3, 0, 0) << true;
}

void TestSmsSettings::sendWindow()
{
    QFETCH(SmsGatewayKind, kind);
    QFETCH(QTime, time);
    QTEST(SmsSendWindowOpen(kind, QDateTime(QDate(2019, 4, 30), time)), "open");
}

QTEST_GUILESS_MAIN(TestSmsSettings)
#include "tst_smssettings.moc"
