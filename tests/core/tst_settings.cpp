/*
 * Qt Test cases for the account settings. LoadAccountSettings reads xt_accountset rows into
 * process-wide globals and the AccountSettingsSource singleton, whose setters write a row back and
 * emit change signals. Each test builds a fresh TestDb and edits rows with the helpers in the
 * anonymous namespace. It then loads or calls setters and compares the globals, the stored rows
 * and what the QSignalSpy objects recorded. init clears the globals before every test, because the
 * loader and the setters both write them and a value left by one test would otherwise pass for a
 * loaded one in the next. Further cases cover text parsing, the payment reminder count and its use
 * of the index, the SMS switch panels and the company name prompt.
 */
#include "core/clock.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/settings.h"
#include "tests/support/statementwatch.h"
#include "tests/support/testdb.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Writes value to every row whose cfgkey is key, so a key stored on two rows gets it on both;
// lowestRowOfARepeatedKeyWins relies on that and puts the second row back afterwards.
void setKey(Database& db, const QString& key, const QString& value)
{
    db.exec(QStringLiteral("update xt_accountset set cfgvalues=? where cfgkey=?"), {value, key});
}

// A save of one setting through its setter, its value read from text as
// the loader reads it.
void save(Database& db, const QString& key, const QString& text)
{
    // The text goes through the same readings the loader uses: StoredSwitchOn for switches and
    // StoredNumberOr with a fallback for numbers. The listeners test can then compare a save with
    // a later load of the same text; rowcnt text x, for example, becomes the fallback 4.
    AccountSettingsSource& source = AccountSettingsSource::instance();
    if (key == QLatin1String("softname"))
        source.setCaption(db, text);
    else if (key == QLatin1String("smstate"))
        source.setSmsEnabled(db, StoredSwitchOn(text));
    else if (key == QLatin1String("jfahead"))
        source.setReminderDaysAhead(db, StoredNumberOr(text, 0));
    else if (key == QLatin1String("rowcnt"))
        source.setEntryGridRows(db, StoredNumberOr(text, 4));
    else if (key == QLatin1String("receiptsample"))
        source.setEntryLayout(db, StoredSwitchOn(text) ? EntryLayout::OneItem : EntryLayout::Grid);
    else
        QFAIL("no setter for this key in the test");
}

// Reads one row by its accountsetid rather than by key, so tests can tell apart two rows that
// share a key.
QString stored(Database& db, int id)
{
    return db.scalar(QStringLiteral("select cfgvalues from xt_accountset where accountsetid=?"), {id}).toString();
}

// nextdate is a QVariant so a test can pass date text with or without a time, text that is no
// date, or a null. useflag defaults to 0; -1 marks a student who left, whom the reminder tests
// expect never to be counted.
void addStudent(Database& db, int id, const QVariant& nextdate, int useflag = 0)
{
    db.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,useflag,nextdate)values(?,?,?,?,?)"),
            {id, QStringLiteral("XY%1").arg(id), QStringLiteral("学员%1").arg(id), useflag, nextdate});
}
}

class TstSettings : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test: every setting global is cleared, so a value seen afterwards comes
    // from the loader or a setter of that test.
    void init()
    {
        EntryGridRowCount = 0;
        AmountDecimals = 0;
        ReminderDaysAhead = 0;
        SoftName.clear();
        AllowNegative = ReceiptSampleMode = ReceiptNumberEditable = SmsEnabled = PrintCheckedInOneJob = false;
    }

    // Only optional leading blanks and one sign are accepted; a trailing blank, a decimal point or
    // a lone sign fail. tooLarge is set only on positive overflow of otherwise valid digits. A
    // trailing letter fails as bad text first, and overflow below the minimum is reported as a
    // plain failure.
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
        // Written as -2147483647 - 1 because 2147483648 alone does not fit an int, so negating
        // that literal would not give the int minimum.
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
        // past starts as the opposite of the expected flag, so the check proves ParseSettingInt
        // writes the flag both ways and not only when it overflows.
        bool past = !tooLarge;
        // A null value pointer is accepted; the result and the flag are still produced.
        QCOMPARE(ParseSettingInt(text, nullptr, &past), ok);
        QCOMPARE(past, tooLarge);
    }

    // The run's row count is the stored number plus one: 8 gives 9 and 0 gives 1. Text, a negative
    // number, or the int maximum (whose successor would overflow) all fall back to 5. Decimals
    // take a stored number of zero or more; empty text, words and -1 all give -1.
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
        // The amount formula is expected to be the same for every row of the table, whatever
        // rowcnt and amtpoint hold.
        QCOMPARE(AmountFormula, QStringLiteral("数量*单价"));
    }

    // An empty or all-blank softname shows kAppTitle. Any other text is kept exactly as stored,
    // leading blank included, so the caption is not trimmed.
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
        // After the first load the shown caption is already kAppTitle, so saving blanks changes
        // nothing shown.
        QTest::newRow("blank caption shows the title") << "softname" << "   " << "";
        QTest::newRow("switch on") << "smstate" << "1" << "switch true";
        QTest::newRow("switch written again") << "smstate" << "0" << "";
        // Any nonzero number turns the switch on, so -1 reports true.
        QTest::newRow("switch as another number") << "smstate" << "-1" << "switch true";
        QTest::newRow("days ahead") << "jfahead" << "3" << "days 3";
        QTest::newRow("days written again") << "jfahead" << "0" << "";
        // Text that is no number reads as 0, the value already held, so nothing is told.
        QTest::newRow("days that are no number") << "jfahead" << "x" << "";
        // Rows and layout have no spied signal, so nothing is heard for them.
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
        // The spies are connected only after a first load, so the defaults that load sets are not
        // counted.
        QSignalSpy caption(&source, &AccountSettingsSource::captionChanged);
        QSignalSpy sms(&source, &AccountSettingsSource::smsEnabledChanged);
        QSignalSpy days(&source, &AccountSettingsSource::reminderDaysAheadChanged);
        LoadAccountSettings(t.db());   // nothing changed
        save(t.db(), key, text);
        // Heard signals are joined in a fixed order (caption, switch, days), separated by slashes,
        // so an expected one-entry text also fails if a second signal arrives.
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
        // Loading the saved text again must add nothing, so the total stays at the one signal
        // heard from the save, or at zero.
        QCOMPARE(caption.size() + sms.size() + days.size(), told.isEmpty() ? 0 : 1);
    }

    // Each setter writes its own row and the settings of the run take the
    // value as the loader reads it back.
    void settersWriteTheirRowAndTheRunTakesIt_data()
    {
        QTest::addColumn<int>("setter");
        QTest::addColumn<int>("row");        // accountsetid
        QTest::addColumn<QString>("text");   // as stored
        QTest::addColumn<QString>("taken");  // the run's value afterwards
        QTest::newRow("caption") << 0 << 1 << "阳光学校" << "阳光学校";
        // The setter stores 12 as given, and the run takes it plus one, as the loader reads it.
        QTest::newRow("rows") << 1 << 2 << "12" << "13";
        // -3 is stored as given, but the run falls back to 5, as a load of that text would.
        QTest::newRow("rows below zero") << 2 << 2 << "-3" << "5";
        QTest::newRow("negative numbers") << 3 << 3 << "1" << "true";
        QTest::newRow("layout") << 4 << 4 << "1" << "OneItem";
        QTest::newRow("decimals") << 5 << 5 << "0" << "0";
        QTest::newRow("days ahead") << 6 << 6 << "7" << "7";
        QTest::newRow("receipt number") << 7 << 7 << "0" << "false";
        QTest::newRow("sms") << 8 << 8 << "1" << "true";
        QTest::newRow("print in one job") << 9 << 9 << "1" << "true";
    }
    void settersWriteTheirRowAndTheRunTakesIt()
    {
        QFETCH(int, setter);
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(QString, taken);
        TestDb t;
        QVERIFY(t.ok());
        LoadAccountSettings(t.db());
        AccountSettingsSource& s = AccountSettingsSource::instance();
        Database& db = t.db();
        // Joins every other row as id=value in id order; matching this text before and after the
        // setter proves no other row changed.
        const QString others = QStringLiteral("select group_concat(accountsetid||'='||cfgvalues,'|') from "
                                              "(select * from xt_accountset where accountsetid<>? order by accountsetid)");
        const QString othersBefore = db.scalar(others, {row}).toString();
        QString now;
        // setter picks one setter from the data row; the run's value afterwards is turned into
        // text for a single comparison, read from a global for some cases and from the singleton's
        // getter for others.
        switch (setter) {
        case 0: s.setCaption(db, QStringLiteral("阳光学校")); now = s.caption(); break;
        case 1: s.setEntryGridRows(db, 12); now = QString::number(EntryGridRowCount); break;
        case 2: s.setEntryGridRows(db, -3); now = QString::number(EntryGridRowCount); break;
        case 3: s.setAllowNegative(db, true); now = AllowNegative ? u"true"_s : u"false"_s; break;
        case 4: s.setEntryLayout(db, EntryLayout::OneItem); now = s.entryLayout() == EntryLayout::OneItem ? u"OneItem"_s : u"Grid"_s; break;
        case 5: s.setAmountDecimals(db, 0); now = QString::number(s.amountDecimals()); break;
        case 6: s.setReminderDaysAhead(db, 7); now = QString::number(s.reminderDaysAhead()); break;
        case 7: s.setReceiptNumberEditable(db, false); now = ReceiptNumberEditable ? u"true"_s : u"false"_s; break;
        case 8: s.setSmsEnabled(db, true); now = s.smsEnabled() ? u"true"_s : u"false"_s; break;
        case 9: s.setPrintCheckedInOneJob(db, true); now = s.printCheckedInOneJob() ? u"true"_s : u"false"_s; break;
        }
        QCOMPARE(stored(db, row), text);
        QCOMPARE(db.scalar(others, {row}).toString(), othersBefore);
        QCOMPARE(now, taken);
    }

    // A setter writes the row the loader reads the setting from (the lowest
    // accountsetid of its key), and no other.
    void setterWritesTheReadRowOfARepeatedKey()
    {
        TestDb t;
        QVERIFY(t.ok());
        // A second rowcnt row with a higher accountsetid, which the setter must leave at 20.
        t.db().exec(QStringLiteral("insert into xt_accountset(accountsetid,cfgkey,cfgvalues,name,remark,typeflag)"
                                   "values(50,'rowcnt','20','','',0)"));
        AccountSettingsSource::instance().setEntryGridRows(t.db(), 7);
        QCOMPARE(stored(t.db(), 2), QStringLiteral("7"));
        QCOMPARE(stored(t.db(), 50), QStringLiteral("20"));
        LoadAccountSettings(t.db());
        // 8 is the 7 just written plus one, so the loader read row 2 and not row 50.
        QCOMPARE(EntryGridRowCount, 8);
    }

    // Inside a transaction the run takes the values only once it commits,
    // and the listeners are told once, of the whole; a rollback takes and
    // tells nothing.
    void settersInATransactionTakeAtTheCommit_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::newRow("committed") << true;
        QTest::newRow("rolled back") << false;
    }
    void settersInATransactionTakeAtTheCommit()
    {
        QFETCH(bool, commit);
        TestDb t;
        QVERIFY(t.ok());
        LoadAccountSettings(t.db());
        AccountSettingsSource& source = AccountSettingsSource::instance();
        QSignalSpy caption(&source, &AccountSettingsSource::captionChanged);
        QSignalSpy sms(&source, &AccountSettingsSource::smsEnabledChanged);
        {
            // Leaving this block without commit rolls the transaction back.
            Transaction tr(t.db());
            source.setCaption(t.db(), QStringLiteral("甲"));
            source.setSmsEnabled(t.db(), true);
            // A second caption in the same transaction replaces the first; only the later value is
            // told at the commit.
            source.setCaption(t.db(), QStringLiteral("乙"));
            QCOMPARE(SoftName, QString());
            QVERIFY(!SmsEnabled);
            QCOMPARE(caption.size() + sms.size(), 0);
            if (commit)
                tr.commit();
        }
        QCOMPARE(SoftName, commit ? QStringLiteral("乙") : QString());
        QCOMPARE(SmsEnabled, commit);
        QCOMPARE(caption.size(), commit ? 1 : 0);
        QCOMPARE(sms.size(), commit ? 1 : 0);
        if (commit)
            QCOMPARE(caption.at(0).at(0).toString(), QStringLiteral("乙"));
        // The row follows the transaction: it holds the committed caption, or the value it had
        // before.
        QCOMPARE(stored(t.db(), 1), commit ? QStringLiteral("乙") : QString());
        // A later transaction starts afresh: nothing of the rolled back one comes back.
        {
            // Only days ahead changes here; the checks below show the rolled back caption and
            // switch were not held anywhere to be applied at this later commit.
            Transaction tr(t.db());
            source.setReminderDaysAhead(t.db(), 2);
            tr.commit();
        }
        QCOMPARE(SoftName, commit ? QStringLiteral("乙") : QString());
        QCOMPARE(SmsEnabled, commit);
        QCOMPARE(ReminderDaysAhead, 2);
    }

    // The entry page's layout is taken even when its write failed (the page
    // shows the choice made); another setting only once written.
    void failedWriteTakesOnlyTheLayout()
    {
        TestDb t;
        QVERIFY(t.ok());
        LoadAccountSettings(t.db());
        // The trigger aborts every update of xt_accountset, so each setter's write throws DbError.
        t.db().exec(QStringLiteral("create trigger refuse before update on xt_accountset begin select raise(abort,'no'); end"));
        AccountSettingsSource& source = AccountSettingsSource::instance();
        QVERIFY_THROWS_EXCEPTION(DbError, source.setEntryLayout(t.db(), EntryLayout::OneItem));
        QCOMPARE(source.entryLayout(), EntryLayout::OneItem);
        QVERIFY_THROWS_EXCEPTION(DbError, source.setAllowNegative(t.db(), true));
        QVERIFY(!AllowNegative);
        // Row 4 holds the layout and still reads 0, so the run's OneItem was taken without the
        // write.
        QCOMPARE(stored(t.db(), 4), QStringLiteral("0"));
    }

    // editminus holds text that is no number; the loader reads it as false, overriding the true
    // set just before, and still loads the rows after it.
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
        // setKey also wrote row 50, so it is put back to 20 to keep the two rows different.
        t.db().exec(QStringLiteral("update xt_accountset set cfgvalues='20' where accountsetid=50"));
        LoadAccountSettings(t.db());
        // 4 is row 2's 3 plus one.
        QCOMPARE(EntryGridRowCount, 4);
    }

    // The overdue student counts in every row, while the one who left and the one without a date
    // never count. 3 adds today and in 3 days; 0, or text read as 0, adds only today. -2 leaves
    // only the overdue one, and the int maximum counts all four without overflowing.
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
        // ReminderCaption puts the count in brackets after a fixed label.
        QCOMPARE(ReminderCaption(r.reminderCount), QStringLiteral("交费提醒(%1)").arg(count));
    }

    // CountDueStudents takes the window and today as arguments. A next date with a time part
    // counts on its day. Midnight of the day after today falls outside a zero window and inside a
    // window of one, and it counts with zero once that day is today.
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
            // A next date that is no date, and an empty one, are expected never to count, even
            // with the widest window.
            addStudent(t.db(), 3002, QStringLiteral("不是日期"));
            addStudent(t.db(), 3003, QStringLiteral(""));
            tr.commit();
        }
        StatementWatch watch(t.db());
        // Only student 3001, due today at a set time, falls in a 3-day window; maxScanSteps below
        // 20 shows the search did not walk the 3000 others.
        QCOMPARE(CountDueStudents(t.db(), 3, QDate(2019, 4, 30)), 1);
        QVERIFY2(watch.maxScanSteps < 20, qPrintable(QString::number(watch.maxScanSteps)));
        // A 32-day window reaches the earliest later date, which ten students get (i%300 is zero
        // for ten values of i); those ten plus the one due today make 11.
        QCOMPARE(CountDueStudents(t.db(), 32, QDate(2019, 4, 30)), 11);
        // The int maximum as window counts every student with a real date, 3000 plus student 3001,
        // without overflow.
        QCOMPARE(CountDueStudents(t.db(), 2147483647, QDate(2019, 4, 30)), 3001);
    }

    void failingCountIsReportedAndTheRestLoads()
    {
        TestDb t;
        QVERIFY(t.ok());
        // Renaming aa_company makes the count query fail while the settings table stays intact.
        t.db().exec(QStringLiteral("alter table aa_company rename to aa_company_old"));
        setKey(t.db(), QStringLiteral("smstate"), QStringLiteral("1"));
        LoadAccountSettings(t.db());
        const ReminderCountResult r = CountReminders(t.db());
        // A failed count gives -1 with error text instead of throwing, and the SMS switch loaded
        // just before is kept.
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
        // ShownSmsSwitch builds the panel texts from the switch alone: off gives the off text and
        // unknown gateway and balance texts.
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

        // Turning the switch off again is picked up by a later load.
        setKey(t.db(), QStringLiteral("smstate"), QStringLiteral("0"));
        LoadAccountSettings(t.db());
        QVERIFY(!SmsEnabled);
    }

    // The prompt is expected only for a user type holding the administrator role, alone or with
    // another, and a stored name that begins like the default one. A school's own name, or no
    // xt_userinfo row, gives no prompt; in the latter case LoadCompanyName returns an empty name.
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
        // An empty company in the data means the test deletes the user rows instead of storing a
        // name.
        if (company.isEmpty())
            t.db().exec(QStringLiteral("delete from xt_userinfo"));
        else
            t.db().exec(QStringLiteral("update xt_userinfo set username=?"), {company});
        QCOMPARE(NeedsCompanyPrompt(t.db(), type), prompt);
        QCOMPARE(LoadCompanyName(t.db()), company);
    }
};

// Runs the tests with a core application object and no GUI.
QTEST_GUILESS_MAIN(TstSettings)
#include "tst_settings.moc"
