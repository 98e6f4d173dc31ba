// Receipts saved on the GUI thread while the SMS sender works on its own
// thread and connection: every save succeeds, every notice goes out once and
// is counted once.
#include "sms/smsgateway.h"
#include "sms/smssender.h"
#include "sms/smssettings.h"
#include "receipts/receiptsave.h"
#include "tests/support/fakesmsgateway.h"
#include "tst_entry_fixture.h"

class TestSmsAlongside : public QObject {
    Q_OBJECT
private slots:
    void receiptsSavedWhileSending();
};

// Saves receipts on this thread while the sender runs against its own connection, then checks that
// each receipt produced exactly one notice.
void TestSmsAlongside::receiptsSavedWhileSending()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    // The fake gateway gives canned replies to the send and balance paths, and it records every
    // request so the sends can be counted at the end.
    FakeSmsGateway gw;
    gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Send), QByteArray("num=1&success=1&faile=&err=&errid=0"));
    gw.setReply(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Balance), QByteArray("id=500"));
    SmsSettings settings;
    settings.enabled = true;
    settings.accountName = QStringLiteral("a");
    settings.accountPassword = QStringLiteral("p");
    settings.sendType = SmsSendType::AfterSave;
    settings.defaultTemplate = 0;
    settings.templates[0] = QStringLiteral("<学员姓名>：<收费明细>，共<总金额>元");
    settings.templates[3] = QStringLiteral("<名称><金额>");
    settings.signature = QStringLiteral("【校】");
    settings.operatorName = CurrentOperator().name;
    settings.gatewayKind = SmsGatewayKind::Gateway2;
    // Points the gateways[1] entry at the fake gateway's local port.
    settings.gateways[1] = {QStringLiteral("127.0.0.1"), gw.port()};

    SmsSenderTiming timing;
    timing.turnWaitMs = 1;
    timing.pollIntervalMs = 5;
    timing.connectTimeoutMs = timing.replyTimeoutMs = 60000;   // the gateway answers: all the time a busy machine needs
    // The sender gets the database file rather than f.db(), so it opens a separate connection.
    SmsSender sender(f.tdb.file(), timing);
    sender.setSettings(settings);
    sender.start();

    constexpr int kReceipts = 25;
    // Odd i saves a OneItem receipt through SetOneItemTotal, and even i saves a Grid receipt
    // through a typed line, so both layouts are used. Phone numbers are padded to four digits, so
    // i=7 gives 13700000007.
    for (int i = 0; i < kReceipts; ++i) {
        ReceiptEntry e(f.db(), i % 2 ? EntryLayout::OneItem : EntryLayout::Grid, CurrentAccountSettings);
        NewReceipt(e);
        e.header.studentName = QStringLiteral("学员%1").arg(i);
        e.header.phone = QStringLiteral("1370000%1").arg(i, 4, 10, QLatin1Char('0'));
        if (i % 2) {
            e.feeItemName = QStringLiteral("学费");
            e.SetOneItemTotal(QStringLiteral("100"));
        } else {
            TypeLine(e, 1, QStringLiteral("A"), QStringLiteral("学费"), QStringLiteral("1"), QStringLiteral("100"));
        }
        const SaveResult r = SaveReceipt(e, settings);
        QVERIFY2(r.ok, qPrintable(QStringLiteral("receipt %1: %2").arg(i).arg(r.message)));
        // Lets queued events run between saves.
        QCoreApplication::processEvents();
    }
    QCOMPARE(f.count("ss_sale"), kReceipts);
    // Polls for up to 60000 ms until all 25 sms rows have billstate=1. The sender is stopped only
    // after that.
    QTRY_COMPARE_WITH_TIMEOUT(f.count("sm_sms", QStringLiteral("billstate=1")), kReceipts, 60000);
    sender.stop();
    // One send request per receipt means no notice went out twice.
    QCOMPARE(gw.requests(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Send)).size(), kReceipts);
    QCOMPARE(f.count("sm_sms", QStringLiteral("sendtimes<>1")), 0);
    QCOMPARE(f.count("ss_sale", QStringLiteral("smsqty<>1")), 0);
    QCOMPARE(f.count("xt_log", QStringLiteral("logflag=1 and opcontent='【单据保存】后自动发送短信通知'")), kReceipts);
}

// Q_OBJECT is declared in this .cpp, so the moc output must be included here.
QTEST_MAIN(TestSmsAlongside)
#include "tst_smsalongside.moc"
