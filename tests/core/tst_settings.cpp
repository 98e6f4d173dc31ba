#include "core/clock.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/settings.h"
#include "tests/support/statementwatch.h"
#include "tests/support/testdb.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {
void setKey(Database& db, const QString& key, const QString& value)
{
    db.exec(QStringLiteral("update xt_accountset set cfgvalues=? where cfgkey=?"), {value, key});
}

void addStudent(Database& db, int id, const QVariant& nextdate, int useflag = 0)
{
    db.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,useflag,nextdate)values(?,?,?,?,?)"),
            {id, QStringLiteral("XY%1").arg(id), QStringLiteral("学员%1").arg(id), useflag, nextdate});
}
}

class TstSettings : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        EntryGridRowCount = 0;
        AmountDecimals = 0;
        ReminderDaysAhead = 0;
        SoftName.clear();
        AllowNegative = ReceiptSampleMode = ReceiptNumberEditable = SmsEnabled = PrintCheckedInOneJob = false;
    }

    void parseSettingInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("tooLarge");
        QTest::newRow("plain") << "8" << true << 8 << false;
        QTest::newRow("leading blanks") << "  12" << true << 12 << false;
        QTest::newRow("sign") << "-1" << true << -1 << false;
        QTest::newRow("plus") << "+3" << true << 3 << false;
        QTest::newRow("trailing blank") << "3 " << false << 0 << false;
        QTest::newRow("empty") << "" << false << 0 << false;
        QTest::newRow("sign only") << "-" << false << 0 << false;
        QTest::newRow("decimal") << "2.5" << false << 0 << false;
        QTest::newRow("words") << "abc" << false << 0 << false;
        QTest::newRow("too big") << "2147483648" << false << 0 << true;
        QTest::newRow("far too big, after a plus") << " +99999999999" << false << 0 << true;
        QTest::newRow("far too big, then a letter") << "99999999999x" << false << 0 << false;
        QTest::newRow("far too small") << "-99999999999" << false << 0 << false;
        QTest::newRow("lowest") << "-2147483648" << true << int(-2147483647 - 1) << false;
    }
    void parseSettingInt()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        QFETCH(bool, tooLarge);
        int v = 0;
        QCOMPARE(ParseSettingInt(text, &v), ok);
        if (ok)
            QCOMPARE(v, value);
        bool past = !tooLarge;
        QCOMPARE(ParseSettingInt(text, nullptr, &past), ok);
        QCOMPARE(past, tooLarge);
    }

    void rowCountAndDecimals_data()
    {
        QTest::addColumn<QString>("rowcnt");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("amtpoint");
        QTest::addColumn<int>("decimals");
        QTest::newRow("numbers") << "8" << 9 << "2" << 2;
        QTest::newRow("not numbers") << "x" << 5 << "" << -1;
        QTest::newRow("zero rows") << "0" << 1 << "0" << 0;
        QTest::newRow("below one") << "-4" << 5 << "两位" << -1;
        QTest::newRow("no successor") << "2147483647" << 5 << "-1" << -1;
    }
    void rowCountAndDecimals()
    {
        QFETCH(QString, rowcnt);
        QFETCH(int, rows);
        QFETCH(QString, amtpoint);
        QFETCH(int, decimals);
        TestDb t;
        QVERIFY(t.ok());
        setKey(t.db(), QStringLiteral("rowcnt"), rowcnt);
        setKey(t.db(), QStringLiteral("amtpoint"), amtpoint);
        LoadAccountSettings(t.db());
        QCOMPARE(EntryGridRowCount, rows);
        QCOMPARE(AmountDecimals, decimals);
        QCOMPARE(AmountFormula, QStringLiteral("数量*单价"));
    }

    void caption_data()
    {
        QTest::addColumn<QString>("softname");
        QTest::addColumn<QString>("caption");
        QTest::newRow("empty") << "" << QString::fromUtf8(kAppTitle);
        QTest::newRow("blanks") << "   " << QString::fromUtf8(kAppTitle);
        QTest::newRow("leading blank kept") << " 育才学校" << " 育才学校";
    }
    void caption()
    {
        QFETCH(QString, softname);
        QFETCH(QString, caption);
        TestDb t;
        QVERIFY(t.ok());
        setKey(t.db(), QStringLiteral("softname"), softname);
        LoadAccountSettings(t.db());
        QCOMPARE(AccountSettingsSource::instance().caption(), caption);
    }

    // A load or a save tells the listeners of each setting it changed, once
    // with the new value, and no listener of a setting that kept its value:
    // a caption that shows the same, the same switch or days ahead written
    // again, a setting no window shows.
    void listenersToldOnlyOfChanges_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("told");   // the signal and its value; empty: none
        QTest::newRow("caption") << "softname" << "阳光学校" << "caption 阳光学校";
        QTest::newRow("blank caption shows the title") << "softname" << "   " << "";
        QTest::newRow("switch on") << "smstate" << "1" << "switch true";
        QTest::newRow("switch written again") << "smstate" << "0" << "";
        QTest::newRow("switch as another number") << "smstate" << "-1" << "switch true";
        QTest::newRow("days ahead") << "jfahead" << "3" << "days 3";
        QTest::newRow("days written again") << "jfahead" << "0" << "";
        QTest::newRow("days that are no number") << "jfahead" << "x" << "";
        QTest::newRow("rows") << "rowcnt" << "20" << "";
        QTest::newRow("layout") << "receiptsample" << "1" << "";
    }
    void listenersToldOnlyOfChanges()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, told);
        TestDb t;
        QVERIFY(t.ok());
        LoadAccountSettings(t.db());
        AccountSettingsSource& source = AccountSettingsSource::instance();
        QSignalSpy caption(&source, &AccountSettingsSource::captionChanged);
        QSignalSpy sms(&source, &AccountSettingsSource::smsEnabledChanged);
        QSignalSpy days(&source, &AccountSettingsSource::reminderDaysAheadChanged);
        LoadAccountSettings(t.db());   // nothing changed
        TakeAccountSettings({{key, text}});
        QStringList heard;
        for (const QList<QVariant>& a : std::as_const(caption))
            heard << QStringLiteral("caption ") + a.at(0).toString();
        for (const QList<QVariant>& a : std::as_const(sms))
            heard << QStringLiteral("switch ") + a.at(0).toString();
        for (const QList<QVariant>& a : std::as_const(days))
            heard << QStringLiteral("days ") + a.at(0).toString();
        QCOMPARE(heard.join(QLatin1Char('/')), told);
        // The same text loaded from the table tells nothing more.
        setKey(t.db(), key, text);
        LoadAccountSettings(t.db());
        QCOMPARE(caption.size() + sms.size() + days.size(), told.isEmpty() ? 0 : 1);
    }

    void badYesNoValueLoadsAsZeroAndLoaderGoesOn()
    {
        TestDb t;
        QVERIFY(t.ok());
        AllowNegative = true;
        setKey(t.db(), QStringLiteral("editminus"), QStringLiteral("yes"));
        setKey(t.db(), QStringLiteral("printfixed"), QStringLiteral("1"));   // row 9, read before the others
        setKey(t.db(), QStringLiteral("rowcnt"), QStringLiteral("7"));       // row 2, read after editminus
        setKey(t.db(), QStringLiteral("editbillcode"), QStringLiteral("0"));
        LoadAccountSettings(t.db());
        QCOMPARE(AllowNegative, false);
        QCOMPARE(PrintCheckedInOneJob, true);
        QCOMPARE(EntryGridRowCount, 8);
        QCOMPARE(ReceiptNumberEditable, false);
    }

    void lowestRowOfARepeatedKeyWins()
    {
        TestDb t;
        QVERIFY(t.ok());
        t.db().exec(QStringLiteral("insert into xt_accountset(accountsetid,cfgkey,cfgvalues,name,remark,typeflag)"
                                   "values(50,'rowcnt','20','','',0)"));
        setKey(t.db(), QStringLiteral("rowcnt"), QStringLiteral("3"));
        t.db().exec(QStringLiteral("update xt_accountset set cfgvalues='20' where accountsetid=50"));
        LoadAccountSettings(t.db());
        QCOMPARE(EntryGridRowCount, 4);
    }

    void reminderCount_data()
    {
        QTest::addColumn<QString>("jfahead");
        QTest::addColumn<int>("count");
        // Students: due today, in 3 days, in 4 days, overdue, left, without a date.
        QTest::newRow("three days ahead") << "3" << 3;
        QTest::newRow("none ahead") << "0" << 2;
        QTest::newRow("not a number") << "x" << 2;
        QTest::newRow("four days ahead") << "4" << 4;
        QTest::newRow("negative") << "-2" << 1;
        QTest::newRow("far ahead") << "2147483647" << 4;
    }
    void reminderCount()
    {
        QFETCH(QString, jfahead);
        QFETCH(int, count);
        TestDb t;   // today is 2019-04-30 by the program's clock
        QVERIFY(t.ok());
        addStudent(t.db(), 1, QStringLiteral("2019-04-30"));
        addStudent(t.db(), 2, QStringLiteral("2019-05-03"));
        addStudent(t.db(), 3, QStringLiteral("2019-05-04"));
        addStudent(t.db(), 4, QStringLiteral("2019-04-01"));
        addStudent(t.db(), 5, QStringLiteral("2019-04-29"), -1);
        addStudent(t.db(), 6, QVariant(QMetaType::fromType<QString>()));
        setKey(t.db(), QStringLiteral("jfahead"), jfahead);
        LoadAccountSettings(t.db());
        const ReminderCountResult r = CountReminders(t.db());
        QCOMPARE(r.reminderCount, count);
        QVERIFY(r.reminderError.isEmpty());
        QCOMPARE(ReminderCaption(r.reminderCount), QStringLiteral("交费提醒(%1)").arg(count));
    }

    void reminderCountFollowsTheProgramClock()
    {
        TestDb t;
        QVERIFY(t.ok());
        addStudent(t.db(), 1, QStringLiteral("2019-05-02 00:00:00"));
        QCOMPARE(CountDueStudents(t.db(), 0, QDate(2019, 5, 1)), 0);
        QCOMPARE(CountDueStudents(t.db(), 0, QDate(2019, 5, 2)), 1);
        QCOMPARE(CountDueStudents(t.db(), 1, QDate(2019, 5, 1)), 1);
    }

    // The count searches the index on the next payment date: with thousands
    // of students not yet due it reads only the due ones.
    void reminderCountSearchesTheIndex()
    {
        TestDb t;
        QVERIFY(t.ok());
        {
            Transaction tr(t.db());
            for (int i = 1; i <= 3000; ++i)
                addStudent(t.db(), i, DateText(QDate(2019, 6, 1).addDays(i % 300)));
            addStudent(t.db(), 3001, QStringLiteral("2019-04-30 08:00:00"));
            addStudent(t.db(), 3002, QStringLiteral("不是日期"));
            addStudent(t.db(), 3003, QStringLiteral(""));
            tr.commit();
        }
        StatementWatch watch(t.db());
        QCOMPARE(CountDueStudents(t.db(), 3, QDate(2019, 4, 30)), 1);
        QVERIFY2(watch.maxScanSteps < 20, qPrintable(QString::number(watch.maxScanSteps)));
        QCOMPARE(CountDueStudents(t.db(), 32, QDate(2019, 4, 30)), 11);
        QCOMPARE(CountDueStudents(t.db(), 2147483647, QDate(2019, 4, 30)), 3001);
    }

    void failingCountIsReportedAndTheRestLoads()
    {
        TestDb t;
        QVERIFY(t.ok());
        t.db().exec(QStringLiteral("alter table aa_company rename to aa_company_old"));
        setKey(t.db(), QStringLiteral("smstate"), QStringLiteral("1"));
        LoadAccountSettings(t.db());
        const ReminderCountResult r = CountReminders(t.db());
        QCOMPARE(r.reminderCount, -1);
        QVERIFY(!r.reminderError.isEmpty());
        QCOMPARE(ShownSmsSwitch(AccountSettingsSource::instance().smsEnabled()).smsStateText, QStringLiteral("短信功能已开启"));
        QVERIFY(SmsEnabled);
    }

    // The switch and panel 1; the SMS settings and the sender's state are
    // loaded by their owner in sms/ (tests/sms).
    void smsState()
    {
        TestDb t;
        QVERIFY(t.ok());
        LoadAccountSettings(t.db());
        SmsSwitchPanels r = ShownSmsSwitch(AccountSettingsSource::instance().smsEnabled());
        QVERIFY(!SmsEnabled);
        QCOMPARE(r.smsStateText, QStringLiteral("短信功能未开启"));
        QCOMPARE(r.gatewayText, QStringLiteral("网关状态：未知"));
        QCOMPARE(r.balanceText, QStringLiteral("剩余条数：未知"));

        // On: the gateway's panels are left to the sender.
        setKey(t.db(), QStringLiteral("smstate"), QStringLiteral("1"));
        LoadAccountSettings(t.db());
        r = ShownSmsSwitch(AccountSettingsSource::instance().smsEnabled());
        QVERIFY(SmsEnabled);
        QCOMPARE(r.smsStateText, QStringLiteral("短信功能已开启"));
        QVERIFY(r.gatewayText.isEmpty());
        QVERIFY(r.balanceText.isEmpty());

        setKey(t.db(), QStringLiteral("smstate"), QStringLiteral("0"));
        LoadAccountSettings(t.db());
        QVERIFY(!SmsEnabled);
    }

    void companyPrompt_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("company");
        QTest::addColumn<bool>("prompt");
        QTest::newRow("administrator, default name") << "管理员" << "蓝澈软件（请填写您的学校名称）" << true;
        QTest::newRow("combined roles") << "会计/管理员" << "蓝澈软件" << true;
        QTest::newRow("not administrator") << "会计" << "蓝澈软件" << false;
        QTest::newRow("own name") << "管理员" << "育才学校" << false;
        QTest::newRow("no row") << "管理员" << "" << false;
    }
    void companyPrompt()
    {
        QFETCH(QString, type);
        QFETCH(QString, company);
        QFETCH(bool, prompt);
        TestDb t;
        QVERIFY(t.ok());
        if (company.isEmpty())
            t.db().exec(QStringLiteral("delete from xt_userinfo"));
        else
            t.db().exec(QStringLiteral("update xt_userinfo set username=?"), {company});
        QCOMPARE(NeedsCompanyPrompt(t.db(), type), prompt);
        QCOMPARE(LoadCompanyName(t.db()), company);
    }
};

QTEST_GUILESS_MAIN(TstSettings)
#include "tst_settings.moc"
