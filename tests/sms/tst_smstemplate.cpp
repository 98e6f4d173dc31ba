// Filling SMS templates from a receipt with its lines, or from a student.
#include "core/database.h"
#include "sms/smssettings.h"
#include "sms/smstemplate.h"
#include "tests/support/testdb.h"

#include <QTest>

// Each test function builds its own TestDb and seeds it, while init rebuilds m_sms before every
// function, so a row of receiptMessage that overwrites the line template in slot 3 cannot leak
// into the next row or test.
class TestSmsTemplate : public QObject {
    Q_OBJECT
private slots:
    void init();
    void templateByNumber_data();
    void templateByNumber();
    void receiptMessage_data();
    void receiptMessage();
    void receiverText_data();
    void receiverText();
    void studentMessage();

private:
    // Settings handed to every fill call: slot 0 holds the receipt template, slot 3 is the line
    // template applied once per receipt line, and companyShortName replaces 公司简称.
    SmsSettings m_sms;
};

// Receipt 1 has three lines and two phone numbers, receipt 2 has no lines and an empty phone, and
// student 5 sits in aa_company; the receipt and receiver cases are chosen against these rows.
static void seed(Database& db)
{
    db.exec(QStringLiteral("insert into ss_sale(saleid,billcode,billdate,companyname,sex,stuclassname,linkman,phone,adr,zgname,"
                           "skfsname,remark,totalamt,cnamt)values(1,'SK-1','2019-04-30','张三','男','一班','张父',"
                           "'13800138000,13900139000','东街1号','钱主管','现金','全年',2601.5,'贰仟陆佰零壹元伍角')"));
    // Lines inserted out of key order: the notice lists them by key.
    db.exec(QStringLiteral("insert into ss_saledetail(saleid,saledetailid,tablecode,name,qty,price,amt,remark)values"
                           "(1,30,'C','书费',1,100,100,'三'),(1,10,'A','学费',2,1250.5,2501,'一'),(1,20,'B','杂费',1,0.5,0.5,'二')"));
    // The receipt with no lines and no phone drives the "no lines" and "empty phone" rows.
    db.exec(QStringLiteral("insert into ss_sale(saleid,billcode,companyname,linkman,phone,totalamt)values(2,'SK-2','李四','李父','',0)"));
    db.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,sex,stuclass_name,cycledays,nextdate,useflag)"
                           "values(5,'XY5','王五','女','二班',30,'2019-05-30',0)"));
}

void TestSmsTemplate::init()
{
    m_sms = SmsSettings();
    // Only slots 0 and 3 carry placeholders; the T-texts let templateByNumber tell the slots
    // apart.
    m_sms.templates = {QStringLiteral("<联系人>您好，<学员班级><学员姓名>本次应收：[<收费明细>]，合计费用<总金额>，请及时缴费。【公司简称】"),
                       QStringLiteral("T2"), QStringLiteral("T3"), QStringLiteral("<名称><数量>×<单价>"),
                       QStringLiteral("T5"), QStringLiteral("T6")};
    m_sms.companyShortName = QStringLiteral("阳光学校");
}

void TestSmsTemplate::templateByNumber_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");
    // The number indexes templates directly, so 3 gives slot 3, the line template.
    QTest::newRow("1") << 1 << "T2";
    QTest::newRow("2") << 2 << "T3";
    QTest::newRow("3") << 3 << "<名称><数量>×<单价>";
    QTest::newRow("4") << 4 << "T5";
    QTest::newRow("5") << 5 << "T6";
    // 6 is past the last of the six slots and -1 is before the first: both give an empty string
    // instead of failing.
    QTest::newRow("6") << 6 << "";
    QTest::newRow("-1") << -1 << "";
}

void TestSmsTemplate::templateByNumber()
{
    QFETCH(int, number);
    QFETCH(QString, expected);
    QCOMPARE(SmsTemplateByType(m_sms, number), expected);
}

void TestSmsTemplate::receiptMessage_data()
{
    QTest::addColumn<int>("receiptId");
    QTest::addColumn<QString>("lineTemplate");
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("expected");
    // Lines come out in key order 10, 20, 30 and are joined with 、: 学费 2×1250.5, 杂费 1×0.5, 书费
    // 1×100. 【公司简称】 becomes 【阳光学校】, and <总金额> prints 2601.5 as stored.
    QTest::newRow("default template, lines joined")
        << 1 << "<名称><数量>×<单价>"
        << "<联系人>您好，<学员班级><学员姓名>本次应收：[<收费明细>]，合计费用<总金额>，请及时缴费。【公司简称】"
        << "张父您好，一班张三本次应收：[学费2×1250.5、杂费1×0.5、书费1×100]，合计费用2601.5，请及时缴费。【阳光学校】";
    QTest::newRow("empty line template") << 1 << "" << "[<收费明细>]" << "[]";
    QTest::newRow("line and receipt remarks") << 1 << "<备注>" << "<收费明细>/<备注>" << "一、二、三/全年";
    // Within the line template only <单据编号> is filled; <学员姓名> is left unfilled once for each of the
    // three lines.
    QTest::newRow("line template with receipt placeholders")
        << 1 << "<单据编号><学员姓名>" << "<收费明细>" << "SK-1<学员姓名>、SK-1<学员姓名>、SK-1<学员姓名>";
    QTest::newRow("no lines") << 2 << "<名称>" << "[<收费明细>]<学员姓名>" << "[]李四";
    QTest::newRow("header fields") << 1 << "" << "<性别><联系电话><主管><收款方式><大写金额><开单日期><地址>"
                                   << "男13800138000,13900139000钱主管现金贰仟陆佰零壹元伍角2019-04-30东街1号";
    // 公司简称 is replaced even without angle brackets.
    QTest::newRow("no placeholders") << 1 << "" << "欢迎来到公司简称。" << "欢迎来到阳光学校。";
    // Student placeholders are not part of a receipt fill and stay as typed.
    QTest::newRow("student placeholder stays") << 1 << "" << "<姓名><下次交费>" << "<姓名><下次交费>";
    // For an absent receipt every receipt placeholder becomes empty, leaving only the separator.
    QTest::newRow("missing receipt") << 99 << "" << "<学员姓名>|<总金额>" << "|";
}

void TestSmsTemplate::receiptMessage()
{
    QFETCH(int, receiptId);
    QFETCH(QString, lineTemplate);
    QFETCH(QString, templ);
    QFETCH(QString, expected);
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    seed(t.db());
    // The line template is swapped in before the fill, because the fill reads it from the settings
    // and not from an argument.
    m_sms.templates[3] = lineTemplate;
    QCOMPARE(FillSmsTemplate(t.db(), m_sms, SmsFill::Receipt, receiptId, templ), expected);
}

void TestSmsTemplate::receiverText_data()
{
    QTest::addColumn<int>("receiptId");
    QTest::addColumn<QString>("expected");
    // The receiver text is the first number before the comma, then the contact; the template
    // argument is not used.
    QTest::newRow("first mobile and contact") << 1 << "13800138000,张父";
    QTest::newRow("empty phone") << 2 << "";
    QTest::newRow("missing receipt") << 77 << "";
}

void TestSmsTemplate::receiverText()
{
    QFETCH(int, receiptId);
    QFETCH(QString, expected);
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    seed(t.db());
    QCOMPARE(FillSmsTemplate(t.db(), m_sms, SmsFill::Receiver, receiptId, QStringLiteral("ignored")), expected);
}

void TestSmsTemplate::studentMessage()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    seed(t.db());
    // <总金额> is not a student placeholder and survives unchanged, while 【公司简称】 is still filled.
    QCOMPARE(FillSmsTemplate(t.db(), m_sms, SmsFill::Student, 5, QStringLiteral("<班级><姓名>(<学号>,<性别>)周期<交费周期>天，请在<下次交费>前缴费<总金额>。【公司简称】")),
             QStringLiteral("二班王五(XY5,女)周期30天，请在2019-05-30前缴费<总金额>。【阳光学校】"));
}

QTEST_MAIN(TestSmsTemplate)
#include "tst_smstemplate.moc"
