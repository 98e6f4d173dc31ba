// Writing messages by hand and in batches: reading the receiver box, the rows
// the compose dialog queues, the batch preview and the rows it queues.
#include "core/database.h"
#include "core/globals.h"
#include "sms/smscompose.h"
#include "sms/smssettings.h"
#include "tests/support/testdb.h"

#include <QSqlQuery>
#include <QTest>

// Tests for the hand-written and batch compose paths; init resets m_sms before every test
// function.
class TestSmsCompose : public QObject {
    Q_OBJECT
private slots:
    void init();
    void receivers_data();
    void receivers();
    void receiverLine();
    void composedText();
    void composeChecks_data();
    void composeChecks();
    void composeQueuesFreeMessages();
    void composeJudgesWhatWasTyped_data();
    void composeJudgesWhatWasTyped();
    void composeQueuesReceiptMessages();
    void batchPreview_data();
    void batchPreview();
    void batchQueuesInGivenOrder();

private:
    // Settings shared by the tests. templates[0] serves receipts and templates[4] payment
    // reminders, as batchPreview's index choice shows.
    SmsSettings m_sms;
};

void TestSmsCompose::init()
{
    m_sms = SmsSettings();
    // Angle-bracket placeholders are filled from the record. The bracketed placeholder in
    // templates[4] is replaced by companyShortName, as the reminder preview row shows.
    m_sms.templates[0] = QStringLiteral("<学员姓名>交费<总金额>元");
    m_sms.templates[4] = QStringLiteral("<姓名>请于<下次交费>前交费【公司简称】");
    m_sms.companyShortName = QStringLiteral("阳光");
}

// One receiver per line, written as "mobile,name". Blanks inside the number are dropped, and
// characters after the eleven digits are cut off. A number must be 11 digits starting with 13, so
// the 12 prefix, the 86 country prefix and ten digits are all rejected. Everything after the first
// comma is the name, untouched. Empty and blank lines are skipped, CRLF counts as a line break,
// and a repeated number stays repeated.
void TestSmsCompose::receivers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("parsed");   // "mobile|name"
    QTest::newRow("blanks in the number") << "139 1234 5678,王先生" << QStringList{"13912345678|王先生"};
    QTest::newRow("letters after the number") << "13912345678abc" << QStringList{"13912345678|"};
    QTest::newRow("12 prefix") << "12912345678" << QStringList{};
    QTest::newRow("86 in front") << "8613912345678" << QStringList{};
    QTest::newRow("ten digits") << "1391234567" << QStringList{};
    QTest::newRow("name kept as typed") << "13912345678, 林, 先生" << QStringList{"13912345678| 林, 先生"};
    QTest::newRow("same number twice, empty lines, CRLF")
        << "13912345678\r\n\r\n  \n13912345678,A" << QStringList{"13912345678|", "13912345678|A"};
}

void TestSmsCompose::receivers()
{
    QFETCH(QString, text);
    QStringList got;
    // Flattens each parsed receiver to "mobile|name" so the whole list compares as one
    // QStringList.
    for (const SmsReceiver& r : ParseSmsReceivers(text))
        got << r.mobile + QLatin1Char('|') + r.name;
    QTEST(got, "parsed");
}

void TestSmsCompose::receiverLine()
{
    // Builds a receiver-box line from a record's phone field and contact name. Only the first
    // comma-separated number is kept, with its blanks removed. With no name the line is the bare
    // number. A phone field that starts with text gives an empty line.
    QCOMPARE(SmsReceiverLine(QStringLiteral("138 0013 8000,13900000000"), QStringLiteral("张父")),
             QStringLiteral("13800138000,张父"));
    QCOMPARE(SmsReceiverLine(QStringLiteral("13800138000"), QString()), QStringLiteral("13800138000"));
    QCOMPARE(SmsReceiverLine(QStringLiteral("电话13800138000"), QStringLiteral("x")), QString());
}

void TestSmsCompose::composedText()
{
    // Leading blanks and every line break are removed before the signature is appended. The second
    // case shows the signature is appended even when the text already starts with it.
    QCOMPARE(ComposedSmsText(QStringLiteral("  第一行\r\n第二行\n"), QStringLiteral("【校】")), QStringLiteral("第一行第二行【校】"));
    // The preset signature and text after it: the signature at the start and again at the end.
    QCOMPARE(ComposedSmsText(QStringLiteral("【校】明天放假"), QStringLiteral("【校】")), QStringLiteral("【校】明天放假【校】"));
}

// focus tells which box the dialog should put the cursor in: 0 for a receiver-box fault, 1 for the
// content box. The third row has lines, but none holds a valid number.
void TestSmsCompose::composeChecks_data()
{
    QTest::addColumn<QString>("receivers");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");
    QTest::newRow("only blanks and empty lines") << " \r\n  \n" << "x" << "手机号码不能为空，请重新输入！" << 0;
    QTest::newRow("empty content") << "13912345678" << " \n " << "发送内容不能为空，请重新输入！" << 1;
    QTest::newRow("no valid number") << "12345\n86139123456789" << "x" << "请输入正确的接收手机号码！" << 0;
}

void TestSmsCompose::composeChecks()
{
    QFETCH(QString, receivers);
    QFETCH(QString, content);
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // Arguments after the content are the filled-in text, the signature, the receipt id and the
    // receipt code. Id 0 with a null code queues free messages.
    const ComposeOutcome o = QueueComposedSms(t.db(), QStringLiteral("admin"), receivers, content, QString(), QStringLiteral("【校】"), 0, QString());
    QTEST(o.message, "message");
    QTEST(int(o.focus), "focus");
    // A rejected compose writes no row and leaves no transaction open.
    QVERIFY(!o.queued);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from sm_sms")).toInt(), 0);
    QVERIFY(!t.db().inTransaction());
}

void TestSmsCompose::composeQueuesFreeMessages()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // Three lines, of which "bad" is dropped, so two rows are queued. The name keeps its leading
    // blank and apostrophe as typed.
    const ComposeOutcome o = QueueComposedSms(t.db(), QStringLiteral("王老师"),
                                              QStringLiteral("139 1234 5678, O'Neil\nbad\n13800138000"),
                                              QStringLiteral("明天\r\n放假"), QString(), QStringLiteral("【校】"), 0, QString());
    QCOMPARE(o.message, QStringLiteral("加入发送队列成功！"));
    QVERIFY(o.queued);
    QCOMPARE(o.count, 2);
    Rows q = t.db().select(QStringLiteral("select smsid,opname,createdate,billstate,sendtimes,billtype,content,mobile,"
                                               "linkman,billcode,referbilltype,referbillid from sm_sms order by smsid"));
    // Free messages use referbilltype 5, with referbillid equal to the row's own smsid (1 and 2).
    // The content has its line break removed and the signature added. billcode is empty and
    // billtype is 0.
    const QStringList expected{
        "1|王老师|2019-04-30 10:00:00|0|0|0|明天放假【校】|13912345678| O'Neil||5|1",
        "2|王老师|2019-04-30 10:00:00|0|0|0|明天放假【校】|13800138000|||5|2"};
    for (const QString& e : expected) {
        QVERIFY(q.next());
        QStringList got;
        for (int i = 0; i < 12; ++i)
            got << q.value(i).toString();
        QCOMPARE(got.join(QLatin1Char('|')), e);
    }
    QVERIFY(!q.next());
}

// The content the program filled in from stored records (a receipt's
// template) is sent as it is, whatever it holds; what the clerk typed beside
// it is held to the rule, named by its place in the content. A receiver's
// name passes when a stored student holds it.
void TestSmsCompose::composeJudgesWhatWasTyped_data()
{
    QTest::addColumn<QString>("receivers");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("filled");
    QTest::addColumn<QString>("message");
    const QString ok = QStringLiteral("加入发送队列成功！");
    // The filled-in part itself holds a zero-width space (U+200B) at position 2, which must not be
    // reported.
    const QString filled = QStringLiteral("张\u200B三已缴费");
    QTest::newRow("filled, sent as it is") << "13912345678" << filled << filled << ok;
    QTest::newRow("filled, a word typed after it") << "13912345678" << filled + QStringLiteral("，谢谢") << filled << ok;
    // Positions count 1-based over the whole content. The filled part is 6 characters, the typed 谢
    // is the 7th, and the U+200B after it is the 8th, which the message names.
    QTest::newRow("filled, the character typed again after it")
        << "13912345678" << filled + QStringLiteral("谢\u200B谢") << filled
        << QStringLiteral("发送内容第8个字符是看不见的零宽空格（U+200B），请删除后再保存！");
    QTest::newRow("typed without a fill") << "13912345678" << QStringLiteral("明天\uFEFF放假") << QString()
                                          << QStringLiteral("发送内容第3个字符是看不见的零宽不换行空格（U+FEFF），请删除后再保存！");
    QTest::newRow("a stored student's name") << "13912345678,张\u200B三" << QStringLiteral("你好") << QString() << ok;
    // This name holds no stored student's name, so it is checked itself. Its position, 2, counts
    // within the name, not within the receiver line.
    QTest::newRow("a name no student has")
        << "13912345678,李\u200B四" << QStringLiteral("你好") << QString()
        << QStringLiteral("接收手机号码和联系人中的联系人“李\u200B四”第2个字符是看不见的零宽空格（U+200B），请删除后再保存！");
}

void TestSmsCompose::composeJudgesWhatWasTyped()
{
    QFETCH(QString, receivers);
    QFETCH(QString, content);
    QFETCH(QString, filled);
    QFETCH(QString, message);
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // Stores a student whose name holds the invisible character, so a receiver named exactly like
    // it passes.
    t.db().exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,phone)values(1,'S1','张\u200B三','13912345678')"));
    const ComposeOutcome o = QueueComposedSms(t.db(), QStringLiteral("admin"), receivers, content, filled, QString(), 0, QString());
    QCOMPARE(o.message, message);
    // One receiver per row, so a queued outcome means exactly one row. Its content is stored
    // exactly as given, invisible character included.
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from sm_sms")).toInt(), o.queued ? 1 : 0);
    if (o.queued)
        QCOMPARE(t.db().scalar(QStringLiteral("select content from sm_sms")).toString(), content);
}

void TestSmsCompose::composeQueuesReceiptMessages()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // A receipt id and code make these single-receipt messages. They are referbilltype 3 with the
    // receipt's id and code, the same type that the bookkeeping logs as one receipt.
    QueueComposedSms(t.db(), QStringLiteral("admin"), QStringLiteral("13912345678\n13912345678"), QStringLiteral("x"),
                     QString(), QString(), 12, QStringLiteral("SK-12"));
    Rows q = t.db().select(QStringLiteral("select billcode,referbilltype,referbillid from sm_sms order by smsid"));
    for (int i = 0; i < 2; ++i) {   // the same number twice: two rows
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("SK-12"));
        QCOMPARE(q.value(1).toInt(), 3);
        QCOMPARE(q.value(2).toInt(), 12);
    }
    QVERIFY(!q.next());
}

static void seedBatch(Database& db)
{
    // Receipt 2's phone field starts with text, so no number can be read from it. Receipt 3 holds
    // two numbers and no contact.
    db.exec(QStringLiteral("insert into ss_sale(saleid,billcode,companyname,sex,stuclassname,linkman,phone,totalamt,smsqty)values"
                           "(1,'SK-1','张三','男','一班','张父','13800000001',100,2),"
                           "(2,'SK-2','李四','女','二班','李母','电话13800000002',50,0),"
                           "(3,'SK-3','王五','男','一班','','13800000003,13900000003',80,0)"));
    // Student 8 has no phone and no next payment date; student 7 has both.
    db.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,sex,stuclass_name,linkman,phone,nextdate,jf_smsqty)values"
                           "(7,'XS-7','赵六','女','三班','赵母','15000000007','2019-05-01',1),"
                           "(8,'XS-8','钱七','男','三班','','',NULL,0)"));
}

void TestSmsCompose::batchPreview_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QStringList>("rows");
    // Ids are taken in the order given. Receipt 2, whose phone starts with text, and id 99, which
    // matches no receipt, give no row. The first column is the record's send counter (smsqty 0 and
    // 2). Receipt 3 shows only its first number.
    QTest::newRow("receipts, checked order kept")
        << int(BatchSmsTarget::Receipts) << QList<int>{3, 2, 1, 99}
        << QStringList{"0|王五|男|一班||13800000003|王五交费80元【校】|SK-3|3",
                       "2|张三|男|一班|张父|13800000001|张三交费100元【校】|SK-1|1"};
    // Student 8 has no phone and is left out. For student 7 the template is filled with the name
    // and next payment date, then the short name, then the signature.
    QTest::newRow("reminders") << int(BatchSmsTarget::PaymentReminders) << QList<int>{8, 7}
                               << QStringList{"1|赵六|女|三班|赵母|15000000007|赵六请于2019-05-01前交费【阳光】【校】|XS-7|7"};
}

void TestSmsCompose::batchPreview()
{
    QFETCH(int, target);
    QFETCH(QList<int>, ids);
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    seedBatch(t.db());
    // Chooses the template the same way the dialog would: index 0 for receipts, 4 for reminders.
    const QString templ = m_sms.templates.value(BatchSmsTarget(target) == BatchSmsTarget::Receipts ? 0 : 4);
    QStringList got;
    // Each preview row is joined in on-screen column order so a whole row compares as one string.
    for (const BatchSmsRow& r : BuildBatchSmsPreview(t.db(), m_sms, BatchSmsTarget(target), ids, templ, QStringLiteral("【校】")))
        got << QStringList{r.sentCount, r.name, r.sex, r.className, r.contact, r.mobile, r.content, r.code,
                           QString::number(r.id)}.join(QLatin1Char('|'));
    QTEST(got, "rows");
}

void TestSmsCompose::batchQueuesInGivenOrder()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    seedBatch(t.db());
    QList<BatchSmsRow> rows = BuildBatchSmsPreview(t.db(), m_sms, BatchSmsTarget::Receipts, {1, 3}, m_sms.templates.value(0), QStringLiteral("【校】"));
    // Reversing makes receipt 3 come first, so the queued smsid order shows that rows are written
    // in list order, not id order.
    std::reverse(rows.begin(), rows.end());   // as sorted on screen
    QVERIFY(QueueBatchSms(t.db(), QStringLiteral("王老师"), BatchSmsTarget::Receipts, rows));
    // No duplicate check: the second call adds rows 3 and 4, identical to 1 and 2. Batch receipt
    // rows carry referbilltype 4 with the receipt id and code.
    QVERIFY(QueueBatchSms(t.db(), QStringLiteral("王老师"), BatchSmsTarget::Receipts, rows));   // pressing again queues again
    Rows q = t.db().select(QStringLiteral("select smsid,opname,content,mobile,linkman,billcode,referbilltype,referbillid,"
                                               "billstate,sendtimes,billtype,createdate from sm_sms order by smsid"));
    const QStringList expected{"1|王老师|王五交费80元【校】|13800000003||SK-3|4|3|0|0|0|2019-04-30 10:00:00",
                               "2|王老师|张三交费100元【校】|13800000001|张父|SK-1|4|1|0|0|0|2019-04-30 10:00:00",
                               "3|王老师|王五交费80元【校】|13800000003||SK-3|4|3|0|0|0|2019-04-30 10:00:00",
                               "4|王老师|张三交费100元【校】|13800000001|张父|SK-1|4|1|0|0|0|2019-04-30 10:00:00"};
    for (const QString& e : expected) {
        QVERIFY(q.next());
        QStringList got;
        for (int i = 0; i < 12; ++i)
            got << q.value(i).toString();
        QCOMPARE(got.join(QLatin1Char('|')), e);
    }
    QVERIFY(!q.next());
    // A failing insert rolls the whole batch back.
    t.db().exec(QStringLiteral("create trigger no_more before insert on sm_sms when new.smsid>5 begin select raise(abort,'x'); end"));
    QVERIFY(!QueueBatchSms(t.db(), QStringLiteral("王老师"), BatchSmsTarget::Receipts, rows));
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from sm_sms")).toInt(), 4);
    QVERIFY(!t.db().inTransaction());
}

QTEST_GUILESS_MAIN(TestSmsCompose)
#include "tst_smscompose.moc"
