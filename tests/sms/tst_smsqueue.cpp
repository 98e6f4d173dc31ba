// Queueing the SMS notice of a stored receipt.
#include "core/database.h"
#include "sms/smssettings.h"
#include "sms/smsqueue.h"
#include "tests/support/testdb.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

// Tests QueueReceiptSms, which turns a stored receipt and its detail lines into a queued row in
// sm_sms. init resets the member settings before every test to an enabled account whose default
// template fills placeholders from the receipt, and each test then changes one setting or the
// seeded data. Receipt 3 is seeded with total 150 and two detail lines. Each test checks either
// the queued row, or that nothing was queued and no key was taken in xt_tablekey. A failure inside
// the call must not escape or leave a transaction open.
class TestSmsQueue : public QObject {
    Q_OBJECT
private slots:
    void init();
    void queues();
    void nothingQueued_data();
    void nothingQueued();
    void afterPrinting();
    void signatureAlone();
    void failureIsSwallowed();

private:
    SmsSettings m_sms;
};

void TestSmsQueue::init()
{
    m_sms = SmsSettings();
    m_sms.enabled = true;
    m_sms.accountName = QStringLiteral("acct");
    m_sms.accountPassword = QStringLiteral("pwd");
    m_sms.sendType = SmsSendType::AfterSave;
    m_sms.defaultTemplate = 0;
    // Template 0 is the default, and its output for receipt 3 is checked word for word in queues.
    m_sms.templates[0] = QStringLiteral("<联系人>您好，<学员姓名>本次应收：[<收费明细>]，合计<总金额>。");
    m_sms.templates[3] = QStringLiteral("<名称><金额>");
    m_sms.signature = QStringLiteral("【阳光】");
    m_sms.companyShortName = QStringLiteral("阳光");
    m_sms.operatorName = QStringLiteral("王老师");
}

// The default phone contains spaces, which the queued mobile is expected to lose (138 0013 8000
// becomes 13800138000). The contact contains a quote, so the test can check that it is stored as
// it is.
static void seed(Database& db, const QString& phone = QStringLiteral("138 0013 8000"), const QString& contact = QStringLiteral("O'Neil"))
{
    db.exec(QStringLiteral("insert into ss_sale(saleid,billcode,companyname,linkman,phone,totalamt)values(3,'SK-3','张三',?,?,150)"),
            {contact, phone});
    // The queued text lists 学费100 before 书费50, which is the reverse of the order these detail rows
    // are inserted.
    db.exec(QStringLiteral("insert into ss_saledetail(saleid,saledetailid,name,amt)values(3,9,'书费',50),(3,4,'学费',100)"));
}

void TestSmsQueue::queues()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    seed(t.db());
    QueueReceiptSms(t.db(), m_sms, SmsSendType::AfterSave, 3, QStringLiteral("SK-3"));
    QueueReceiptSms(t.db(), m_sms, SmsSendType::AfterSave, 3, QStringLiteral("SK-3"));   // every call queues one more
    QVERIFY(!t.db().inTransaction());
    Rows q = t.db().select(QStringLiteral("select * from sm_sms order by smsid"));
    QVERIFY(q.next());
    const QSqlRecord r = q.record();
    QCOMPARE(r.value("smsid").toInt(), 1);
    QCOMPARE(r.value("content").toString(), QStringLiteral("O'Neil您好，张三本次应收：[学费100、书费50]，合计150。【阳光】"));
    QCOMPARE(r.value("mobile").toString(), QStringLiteral("13800138000"));
    QCOMPARE(r.value("linkman").toString(), QStringLiteral("O'Neil"));
    QCOMPARE(r.value("billcode").toString(), QStringLiteral("SK-3"));
    // Reference type 1 marks a notice queued after saving, while afterPrinting expects 2.
    QCOMPARE(r.value("referbilltype").toInt(), 1);
    QCOMPARE(r.value("referbillid").toInt(), 3);
    QCOMPARE(r.value("billstate").toInt(), 0);
    QCOMPARE(r.value("sendtimes").toInt(), 0);
    QCOMPARE(r.value("billtype").toInt(), 0);
    QCOMPARE(r.value("opname").toString(), QStringLiteral("王老师"));
    QCOMPARE(r.value("createdate").toString(), QStringLiteral("2019-04-30 10:00:00"));
    QVERIFY(q.next());
    QCOMPARE(q.value("smsid").toInt(), 2);
    QVERIFY(!q.next());
}

void TestSmsQueue::nothingQueued_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("sms off") << 0;
    QTest::newRow("no account") << 1;
    QTest::newRow("no password") << 2;
    QTest::newRow("phone not a mobile") << 3;
    QTest::newRow("empty template and signature") << 4;
    QTest::newRow("missing receipt") << 5;
    QTest::newRow("sent after printing, not after saving") << 6;
    QTest::newRow("sent after saving, not after printing") << 7;
    QTest::newRow("never sent") << 8;
}

void TestSmsQueue::nothingQueued()
{
    QFETCH(int, which);
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // Case 3 stores a phone that is not a mobile number, and every other case uses a valid one.
    // Cases 3 and 7 leave the settings unchanged.
    seed(t.db(), which == 3 ? QStringLiteral("电话12800138000") : QStringLiteral("13800138000"));
    int receiptId = 3;
    switch (which) {
    case 0: m_sms.enabled = false; break;
    case 1: m_sms.accountName.clear(); break;
    case 2: m_sms.accountPassword.clear(); break;
    case 4: m_sms.templates[0].clear(); m_sms.signature.clear(); break;
    case 5: receiptId = 8; break;
    case 6: m_sms.sendType = SmsSendType::AfterPrint; break;
    case 8: m_sms.sendType = SmsSendType::None; break;
    default: break;
    }
    // Only case 7 calls with the after-printing moment while the settings still ask for after
    // saving.
    QueueReceiptSms(t.db(), m_sms, which == 7 ? SmsSendType::AfterPrint : SmsSendType::AfterSave, receiptId, QStringLiteral("SK-3"));
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from sm_sms")).toInt(), 0);
    // No key row for sm_sms means no id was reserved, so every refusal happens before numbering.
    QVERIFY(!t.db().scalar(QStringLiteral("select maxkey from xt_tablekey where tablename='sm_sms'")).isValid());
}

// The notice after printing is queued with that moment as its source.
void TestSmsQueue::afterPrinting()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    seed(t.db());
    m_sms.sendType = SmsSendType::AfterPrint;
    QueueReceiptSms(t.db(), m_sms, SmsSendType::AfterPrint, 3, QStringLiteral("SK-3"));
    QCOMPARE(t.db().scalar(QStringLiteral("select referbilltype||'|'||referbillid from sm_sms")).toString(), QStringLiteral("2|3"));
}

void TestSmsQueue::signatureAlone()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    seed(t.db());
    m_sms.templates[0].clear();
    QueueReceiptSms(t.db(), m_sms, SmsSendType::AfterSave, 3, QStringLiteral("SK-3"));
    QCOMPARE(t.db().scalar(QStringLiteral("select content from sm_sms")).toString(), QStringLiteral("【阳光】"));
}

void TestSmsQueue::failureIsSwallowed()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    seed(t.db());
    // Dropping the table makes the insert fail inside QueueReceiptSms. The call must not throw,
    // must leave no transaction open, and must not keep a reserved key for sm_sms.
    t.db().exec(QStringLiteral("drop table sm_sms"));
    QueueReceiptSms(t.db(), m_sms, SmsSendType::AfterSave, 3, QStringLiteral("SK-3"));   // no exception
    QVERIFY(!t.db().inTransaction());
    QVERIFY(!t.db().scalar(QStringLiteral("select maxkey from xt_tablekey where tablename='sm_sms'")).isValid());
}

QTEST_MAIN(TestSmsQueue)
#include "tst_smsqueue.moc"
