// The message list's rows: only the operator's own, by period and keyword,
// with their state texts; deleting; the phrases and a receiver file.
#include "core/database.h"
#include "sms/smsmessagelist.h"
#include "tests/support/testdb.h"

#include <QFile>
#include <QStringEncoder>
#include <QTest>

// Checks the SMS message list helpers against a fresh TestDb, seeded with four messages: three by
// admin and one by another operator. Each test builds its own database, seeds it, calls the list,
// delete, phrase or file helper, and compares the result with a data-driven expectation. The list
// tests fix today as 2019-04-30 and pass it to the filter builders, so the expected ids never
// depend on the clock. The deletion tests install a trigger that aborts deletes, then check that a
// failed DeleteSms returns false, leaves no open transaction and writes no record to
// sm_smsdeleted.
class TestSmsMessageList : public QObject {
    Q_OBJECT
private slots:
    void stateTexts_data();
    void stateTexts();
    void filters_data();
    void filters();
    void rowLayout();
    void deletes();
    void deletionKeepsWhatBecameOfTheMessage_data();
    void deletionKeepsWhatBecameOfTheMessage();
    void phrases();
    void receiverFile_data();
    void receiverFile();
};

void TestSmsMessageList::stateTexts_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("times");
    QTest::addColumn<QString>("text");
    // State 2 still counts as queued while sendtimes is 3 and counts as failed for good at 4, so
    // the boundary lies between the next two rows. An unknown state such as 7 maps to an empty
    // text.
    QTest::newRow("queued") << 0 << 0 << "发送队列中";
    QTest::newRow("failed 3 times, still queued") << 2 << 3 << "发送队列中";
    QTest::newRow("failed for good") << 2 << 4 << "发送失败";
    QTest::newRow("sent") << 1 << 1 << "发送成功";
    QTest::newRow("received") << 3 << 0 << "接收短信";
    QTest::newRow("other") << 7 << 0 << "";
}

void TestSmsMessageList::stateTexts()
{
    QFETCH(int, state);
    QFETCH(int, times);
    QTEST(SmsStateText(state, times), "text");
}

// Inserts four messages at fixed dates around 2019-04-30. Message 1 is on that day and message 2
// is earlier that month. Message 3 is in March, with no receipt number or contact. Message 4 is on
// the same day but by another operator, so only messages 1 to 3 belong to admin.
static void seed(Database& db)
{
    const char* rows[] = {
        "(1,'admin','2019-04-30 09:00:00','SK-1','到账通知','13800000001','张父')",
        "(2,'admin','2019-04-12 09:00:00','SK-2','O''Neil 的通知','13800000002','李母')",
        "(3,'admin','2019-03-30 09:00:00','','放假通知','13900000003','')",
        "(4,'other','2019-04-30 09:00:00','SK-4','到账通知','13800000004','王父')",
    };
    for (const char* r : rows)
        db.exec(QStringLiteral("insert into sm_sms(smsid,opname,createdate,billcode,content,mobile,linkman)values") +
                QString::fromUtf8(r));
}

// With today as 2019-04-30, the today period gives only message 1. This month adds message 2
// (April 12) but not message 3 (March 30), and all adds message 3. Ids are expected newest first
// by createdate.
void TestSmsMessageList::filters_data()
{
    QTest::addColumn<QString>("keyword");   // "-": the period alone
    QTest::addColumn<int>("period");
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("today") << "-" << 0 << QList<int>{1};
    QTest::newRow("this month") << "-" << 1 << QList<int>{2, 1};
    QTest::newRow("all, newest first") << "-" << 2 << QList<int>{3, 2, 1};
    QTest::newRow("empty keyword, all") << "" << 2 << QList<int>{3, 2, 1};
    QTest::newRow("keyword in content, all") << "通知" << 2 << QList<int>{3, 2, 1};
    QTest::newRow("keyword with a quote") << "O'Neil" << 2 << QList<int>{2};
    QTest::newRow("keyword in number, this month") << "SK-" << 1 << QList<int>{2, 1};
    QTest::newRow("keyword in mobile, today") << "0001" << 0 << QList<int>{1};
    QTest::newRow("keyword in name") << "李母" << 2 << QList<int>{2};
    // Message 4 matches this keyword but belongs to another operator, so the list must come back
    // empty rather than show it.
    QTest::newRow("another operator's text") << "王父" << 2 << QList<int>{};
}

void TestSmsMessageList::filters()
{
    QFETCH(QString, keyword);
    QFETCH(int, period);
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    seed(t.db());
    const SmsPeriod p = SmsPeriod(period);
    const QDate today(2019, 4, 30);
    // The "-" keyword selects the period-only filter. Every other value, including the empty
    // string, goes through SmsKeywordFilter, which also needs the database.
    const SmsListFilter f = keyword == QLatin1String("-") ? SmsPeriodFilter(QStringLiteral("admin"), p, today)
                                                          : SmsKeywordFilter(t.db(), QStringLiteral("admin"), keyword, p, today);
    QList<int> ids;
    for (const SmsListRow& r : LoadSmsList(t.db(), f))
        ids << r.smsid;
    QTEST(ids, "ids");
}

void TestSmsMessageList::rowLayout()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    seed(t.db());
    // Marks message 1 as sent once, with a send time, so every column of the row can be checked,
    // including the sent state text and the send date.
    t.db().exec(QStringLiteral("update sm_sms set billstate=1,sendtimes=1,senddate='2019-04-30 09:00:03' where smsid=1"));
    const QList<SmsListRow> rows = LoadSmsList(t.db(), SmsPeriodFilter(QStringLiteral("admin"), SmsPeriod::Today, QDate(2019, 4, 30)));
    QCOMPARE(rows.size(), 1);
    const SmsListRow& r = rows[0];
    // Packing the row's fields into one list in this order makes a mismatch show every column at
    // once.
    QCOMPARE(QStringList({r.state, r.createDate, r.opName, r.sendDate, r.contact, r.mobile, r.receiptNumber, r.content}),
             QStringList({"发送成功", "2019-04-30 09:00:00", "admin", "2019-04-30 09:00:03", "张父", "13800000001", "SK-1",
                          "到账通知"}));
    QCOMPARE(SmsPeriodNames(), QStringList({"今日短信", "本月短信", "全部短信"}));
    QCOMPARE(SmsPeriodFromName(QStringLiteral("本月短信")), SmsPeriod::ThisMonth);
    // An empty name falls back to the all period.
    QCOMPARE(SmsPeriodFromName(QString()), SmsPeriod::All);
}

void TestSmsMessageList::deletes()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    seed(t.db());
    // The first delete succeeds and leaves three rows. The trigger then makes the delete of
    // message 1 abort, so DeleteSms must return false, leave no transaction open and keep the
    // count at three.
    QVERIFY(DeleteSms(t.db(), 2));
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from sm_sms")).toInt(), 3);
    t.db().exec(QStringLiteral("create trigger keep before delete on sm_sms begin select raise(abort,'kept'); end"));
    QVERIFY(!DeleteSms(t.db(), 1));
    QVERIFY(!t.db().inTransaction());
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from sm_sms")).toInt(), 3);
}

// A deleted message leaves its record behind in the deleting transaction,
// whatever its state: what became of it, or that it was still waiting, and
// that the clerk deleted it.
void TestSmsMessageList::deletionKeepsWhatBecameOfTheMessage_data()
{
    QTest::addColumn<QString>("state");      // set on message 2 before it is deleted
    QTest::addColumn<QString>("remembered");   // billstate/sendtimes/senddate/sendstart/delflag
    QTest::newRow("sent") << "billstate=1,sendtimes=1,senddate='2019-04-12 09:00:03'" << "1/1/2019-04-12 09:00:03//-1";
    QTest::newRow("failed for good") << "billstate=2,sendtimes=4" << "2/4///-1";
    QTest::newRow("refused once") << "billstate=2,sendtimes=1" << "2/1///-1";
    QTest::newRow("in flight") << "sendstart='2019-04-12 09:00:01'" << "0/0//2019-04-12 09:00:01/-1";
    QTest::newRow("queued") << "billstate=0" << "0/0///-1";
}

void TestSmsMessageList::deletionKeepsWhatBecameOfTheMessage()
{
    QFETCH(QString, state);
    QFETCH(QString, remembered);
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    seed(t.db());
    // The same state is set on messages 1 and 2, so the later failed delete of message 1 is tried
    // on a row in that state too.
    t.db().exec(QStringLiteral("update sm_sms set ") + state + QStringLiteral(" where smsid in (1,2)"));
    // Joins billstate, sendtimes, senddate, sendstart and delflag with slashes and turns nulls
    // into empty text. In the sent case the result is 1/1/2019-04-12 09:00:03//-1, where the empty
    // part is sendstart.
    const QString outcome = QStringLiteral("select billstate||'/'||sendtimes||'/'||ifnull(senddate,'')||'/'||ifnull(sendstart,'')||'/'||delflag "
                                           "from sm_smsdeleted where smsid=? and mobile=? and content=?");
    QVERIFY(DeleteSms(t.db(), 2));
    QCOMPARE(t.db().scalar(outcome, {2, QStringLiteral("13800000002"), QStringLiteral("O'Neil 的通知")}).toString(), remembered);
    // Only the one deleted message is recorded.
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from sm_smsdeleted")).toInt(), 1);

    // A deletion that fails leaves nothing behind.
    t.db().exec(QStringLiteral("create trigger keep before delete on sm_sms begin select raise(abort,'kept'); end"));
    QVERIFY(!DeleteSms(t.db(), 1));
    // The aborted delete must roll back both the record and the removal.
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from sm_smsdeleted where smsid=1")).toInt(), 0);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from sm_sms where smsid=1")).toInt(), 1);
}

void TestSmsMessageList::phrases()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    // The phrases are inserted against name order, so the sorted result shows that LoadSmsPhrases
    // orders by name rather than by id.
    t.db().exec(QStringLiteral("insert into aa_phrase(phraseid,name)values(1,'b 放假'),(2,'a 开学')"));
    QCOMPARE(LoadSmsPhrases(t.db()), QStringList({"a 开学", "b 放假"}));
    // With the table dropped, the query fails, and the helper is expected to return an empty list
    // instead.
    t.db().exec(QStringLiteral("drop table aa_phrase"));
    QCOMPARE(LoadSmsPhrases(t.db()), QStringList());
}

void TestSmsMessageList::receiverFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The same text is written as plain UTF-8, as UTF-8 with a byte order mark, and as GBK.
    // ReadReceiverFile must yield the identical string from all three.
    const QString text = QStringLiteral("13800138000,张先生\r\n13900139000");
    QTest::newRow("UTF-8") << text.toUtf8();
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QStringEncoder gbk("GBK");
    QTest::newRow("GBK") << QByteArray(gbk.encode(text));
}

void TestSmsMessageList::receiverFile()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QString text;
    QVERIFY(ReadReceiverFile(path, &text));
    QCOMPARE(text, QStringLiteral("13800138000,张先生\r\n13900139000"));
    // A path that does not exist makes the reader return false.
    QVERIFY(!ReadReceiverFile(dir.filePath(QStringLiteral("missing.txt")), &text));
}

QTEST_GUILESS_MAIN(TestSmsMessageList)
#include "tst_smsmessagelist.moc"
