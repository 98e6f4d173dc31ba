/*
 * Tests the company-information and about functions against a fresh test database. It covers the
 * name and user-count checks, when the first-run prompt shows, and how saving picks, updates or
 * adds a row of xt_userinfo and cuts long texts. It also covers the version label and the version
 * history text with its spans.
 */
#include "core/database.h"
#include "core/settings.h"
#include "system/about.h"
#include "system/company.h"
#include "tests/support/testdb.h"

#include <QtTest>

class TstCompany : public QObject {
    Q_OBJECT
private slots:
    // A name holding the default word 蓝澈 anywhere, or the delivered placeholder, is refused with
    // one message; a name with an apostrophe passes.
    void nameChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << "公司名称不能为空，请重新输入！";
        QTest::newRow("default word only") << "蓝澈" << "请正确填写您的公司或个人信息！";
        QTest::newRow("default word inside") << "阳光蓝澈培训学校" << "请正确填写您的公司或个人信息！";
        QTest::newRow("delivered name") << "蓝澈软件（请填写您的学校名称）" << "请正确填写您的公司或个人信息！";
        QTest::newRow("a school") << "阳光培训学校" << "";
        QTest::newRow("apostrophe") << "St. Mary's" << "";
    }
    void nameChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        // An empty result means the name is accepted.
        QCOMPARE(CheckCompanyName(name), message);
    }

    // Anything that is not a number, the empty text included, becomes 1000.
    void userCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::newRow("number") << "50" << "50";
        QTest::newRow("letters") << "abc" << "1000";
        QTest::newRow("empty") << "" << "1000";
    }
    void userCount()
    {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QCOMPARE(UserQtyText(text), kept);
    }

    // Roles containing 管理员 get the prompt on a new database; 收款人 does not.
    void firstRunPromptOnANewDatabase()
    {
        TestDb t;
        QVERIFY(t.ok());
        QVERIFY(NeedsCompanyPrompt(t.db(), QStringLiteral("管理员")));
        QVERIFY(NeedsCompanyPrompt(t.db(), QStringLiteral("会计/管理员")));
        QVERIFY(!NeedsCompanyPrompt(t.db(), QStringLiteral("收款人")));

        CompanyInfo c = LoadCompanyInfo(t.db());
        QCOMPARE(c.name, QStringLiteral("蓝澈软件（请填写您的学校名称）"));
        QCOMPARE(c.userQty, QStringLiteral("1000"));
        c.name = QStringLiteral("St. Mary's 培训学校");
        c.contact = QStringLiteral("王老师");
        QVERIFY(CheckCompanyName(c.name).isEmpty());
        SaveCompanyInfo(t.db(), c);
        // Saved: the prompt does not come again, and receipts get the name.
        QVERIFY(!NeedsCompanyPrompt(t.db(), QStringLiteral("管理员")));
        QCOMPARE(LoadCompanyName(t.db()), QStringLiteral("St. Mary's 培训学校"));
        // Saving left a single row and did not add another.
        QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from xt_userinfo")).toInt(), 1);
        QCOMPARE(LoadCompanyInfo(t.db()).contact, QStringLiteral("王老师"));
        QCOMPARE(LoadCompanyInfo(t.db()).userQty, QStringLiteral("1000"));
    }

    // With two rows, loading reads the one with the highest userinfoid and saving updates that row
    // alone: the count stays 2 and the oldest row keeps the placeholder.
    void savingEditsOnlyTheNewestRow()
    {
        TestDb t;
        QVERIFY(t.ok());
        t.db().exec(QStringLiteral("insert into xt_userinfo(username,userqty)values('新学校',1000)"));
        CompanyInfo c = LoadCompanyInfo(t.db());
        QCOMPARE(c.name, QStringLiteral("新学校"));
        c.phone = QStringLiteral("010-1234");
        // Only the phone changes; the name loaded from the newest row is written back with it.
        SaveCompanyInfo(t.db(), c);
        QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from xt_userinfo")).toInt(), 2);
        QCOMPARE(t.db().scalar(QStringLiteral("select phone from xt_userinfo order by userinfoid desc")).toString(), QStringLiteral("010-1234"));
        QCOMPARE(t.db().scalar(QStringLiteral("select username from xt_userinfo order by userinfoid asc")).toString(),
                 QStringLiteral("蓝澈软件（请填写您的学校名称）"));
    }

    // What comes longer than a column holds is cut to it (公司简介 500, name 200, zip 10).
    void savedTextsHoldTheirColumns()
    {
        TestDb t;
        QVERIFY(t.ok());
        CompanyInfo c = LoadCompanyInfo(t.db());
        // The 250 characters are cut to 200, the 13-character zip to its first 10, and the 600
        // characters to 500.
        c.name = QString(250, QChar(0x6821));
        c.zip = QStringLiteral("1000001234567");
        c.remark = QString(600, QLatin1Char('r'));
        SaveCompanyInfo(t.db(), c);
        const CompanyInfo back = LoadCompanyInfo(t.db());
        QCOMPARE(back.name, QString(200, QChar(0x6821)));
        QCOMPARE(back.zip, QStringLiteral("1000001234"));
        QCOMPARE(back.remark, QString(500, QLatin1Char('r')));
    }

    void emptyTableGetsItsFirstRow()
    {
        TestDb t;
        QVERIFY(t.ok());
        // With no row at all there is nothing to prompt for, loading gives empty fields, and
        // saving inserts a first row.
        t.db().exec(QStringLiteral("delete from xt_userinfo"));
        QVERIFY(!NeedsCompanyPrompt(t.db(), QStringLiteral("管理员")));
        CompanyInfo c = LoadCompanyInfo(t.db());
        QVERIFY(c.name.isEmpty());
        QVERIFY(c.userQty.isEmpty());
        c.name = QStringLiteral("阳光学校");
        // UserQtyText turns the empty count into 1000, which the new row then stores.
        c.userQty = UserQtyText(c.userQty);
        SaveCompanyInfo(t.db(), c);
        QCOMPARE(LoadCompanyName(t.db()), QStringLiteral("阳光学校"));
        QCOMPARE(t.db().scalar(QStringLiteral("select userqty from xt_userinfo")).toInt(), 1000);
    }

    void aboutText_data()
    {
        QTest::addColumn<bool>("hasVersion");
        QTest::addColumn<int>("build");
        QTest::addColumn<QString>("label");
        QTest::newRow("the program") << true << 42447 << "18.0.7059.42447(Build2019043001)";
        // The build part is padded to four digits: 7 shows as 0007.
        QTest::newRow("short build part") << true << 7 << "18.0.7059.0007(Build2019043001)";
        // Without version information the parentheses stay empty, and the build number still
        // follows.
        QTest::newRow("no version information") << false << 0 << "()(Build2019043001)";
    }
    void aboutText()
    {
        QFETCH(bool, hasVersion);
        QFETCH(int, build);
        QFETCH(QString, label);
        std::optional<FileVersion> v;
        if (hasVersion)
            v = FileVersion{18, 0, 7059, build};
        // The build stamp is passed as a number and shown after Build in parentheses.
        QCOMPARE(VersionLabel(v, 2019043001), label);
    }
    // Ties the label to the program's own file version.
    void programVersion() { QCOMPARE(VersionLabel(ProgramFileVersion(), 2019043001), QStringLiteral("18.0.7059.42447(Build2019043001)")); }

    void versionHistory()
    {
        const QString text = VersionHistoryText();
        const QStringList lines = text.split(QLatin1Char('\n'));
        // A rule of 170 dashes comes first, then three contact lines.
        QCOMPARE(lines.first(), QString(170, QLatin1Char('-')));
        QVERIFY(lines.at(1).startsWith(QStringLiteral("官方网站：")));
        QVERIFY(lines.at(2).startsWith(QStringLiteral("电子邮件：")));
        QVERIFY(lines.at(3).startsWith(QStringLiteral("在线联系：")));
        QCOMPARE(lines.at(5), QStringLiteral("20190430升级内容："));
        QCOMPARE(lines.last(), QStringLiteral("2015年5月正式版发布！"));
        QCOMPARE(text.count(QStringLiteral("升级内容：")), 22);
        QVERIFY(text.contains(QStringLiteral("20150810升级内容：\n增加：\n1、增加固定项目功能\n2、增加交费提醒功能\n修正：\n1、修正其它细节问题\n")));
        QVERIFY(text.contains(QStringLiteral("20170412升级内容：\n增加：\n1、增加A4纸张连续打印功能\n修正：")));
        QVERIFY(text.contains(QStringLiteral("20180131升级内容：\n修正：\n1、修正其它细节问题\n")));

        const QList<HistorySpan> spans = VersionHistorySpans(text);
        // 24 spans: the contacts first, the release line last, and 22 between, as many as the
        // headings counted above.
        QCOMPARE(spans.size(), 24);
        QCOMPARE(int(spans.first().kind), int(HistorySpan::Contacts));
        // The contacts start right after the 170 dashes and their line break, at 171.
        QCOMPARE(spans.first().start, 171);
        // The span covers exactly the three contact lines, joined by their line breaks.
        QCOMPARE(text.mid(spans.first().start, spans.first().length), lines.mid(1, 3).join(QLatin1Char('\n')));
        QCOMPARE(text.mid(spans.at(1).start, spans.at(1).length), QStringLiteral("20190430升级内容："));
        QCOMPARE(int(spans.last().kind), int(HistorySpan::Release));
        QCOMPARE(text.mid(spans.last().start, spans.last().length), QStringLiteral("2015年5月正式版发布！"));
    }
};

QTEST_GUILESS_MAIN(TstCompany)
#include "tst_company.moc"
