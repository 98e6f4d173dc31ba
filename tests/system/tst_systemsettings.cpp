/*
 * Exercises the logic behind the system settings page: correcting typed setting values, flipping
 * switches, correcting numbering rules and building their example codes, and checking and saving
 * grid columns. Pure functions are driven by data tables, and the rest run against a TestDb in
 * which a trigger raising abort forces a database failure. Failure cases check that nothing is
 * stored, that no transaction stays open, and that the run's globals and the AccountSettingsSource
 * signals stay untouched. Success cases check the stored text, the globals, the signal counts, and
 * that NextNumber follows a saved rule at once.
 */
#include "core/database.h"
#include "core/globals.h"
#include "core/numbering.h"
#include "core/settings.h"
#include "system/gridconfig.h"
#include "system/systemsettings.h"
#include "tests/support/testdb.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

namespace {
// Remark that makes an account setting a 0/1 switch. The match depends on the exact text, three
// blanks included: the same words with one blank are not treated as a switch.
const QString kSwitch = QStringLiteral("1---是   0---否");

// Finds a column by its default caption, which editing the caption leaves alone. Returns a pointer
// into the list, or null, usable only while the list is not resized.
GridColumnSetting* column(QList<GridColumnSetting>& rows, const QString& caption)
{
    for (GridColumnSetting& r : rows)
        if (r.defaultCaption == caption)
            return &r;
    return nullptr;
}
}

class TstSystemSettings : public QObject {
    Q_OBJECT
private slots:
    // The row count keeps whole numbers from 1 to 2000 inclusive and turns anything else into 4,
    // including empty, zero, negative, decimal and 2001. Leading zeros are dropped, so "012" is
    // stored as "12".
    void rowCountCorrection_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("letters") << "abc" << "4";
        QTest::newRow("zero") << "0" << "4";
        QTest::newRow("too many") << "2001" << "4";
        QTest::newRow("negative") << "-3" << "4";
        QTest::newRow("empty") << "" << "4";
        QTest::newRow("decimal") << "1.5" << "4";
        QTest::newRow("highest") << "2000" << "2000";
        QTest::newRow("lowest") << "1" << "1";
        QTest::newRow("leading zero") << "012" << "12";
        QTest::newRow("two leading zeros") << "007" << "7";
    }
    void rowCountCorrection()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        AccountSetting rowcnt{2, QStringLiteral("rowcnt"), QString(), QStringLiteral("单据明细行数"), QStringLiteral("收据录入表格的明细行数(1-2000)")};
        QCOMPARE(CorrectedSettingValue(rowcnt, typed), stored);
    }

    // For a row whose remark is kSwitch, only "0" stays "0" and any other text, empty included,
    // becomes "1". Other rows keep what was typed.
    void switchCorrection_data()
    {
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("two") << kSwitch << "2" << "1";
        QTest::newRow("words") << kSwitch << "yes" << "1";
        QTest::newRow("empty") << kSwitch << "" << "1";
        QTest::newRow("one") << kSwitch << "1" << "1";
        QTest::newRow("zero") << kSwitch << "0" << "0";
        QTest::newRow("other rows keep any text") << QStringLiteral("提前提醒天数") << "abc" << "abc";
        QTest::newRow("remark with other blanks is no switch") << QStringLiteral("1---是 0---否") << "2" << "2";
    }
    void switchCorrection()
    {
        QFETCH(QString, remark);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(CorrectedSettingValue(AccountSetting{7, QStringLiteral("editbillcode"), QString(), QString(), remark}, typed), stored);
    }

    // Only "0" flips to "1"; "1", empty and any other text give "0".
    void switchFlip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("flipped");
        QTest::newRow("one") << "1" << "0";
        QTest::newRow("zero") << "0" << "1";
        QTest::newRow("empty") << "" << "0";
        QTest::newRow("other") << "x" << "0";
    }
    void switchFlip()
    {
        QFETCH(QString, value);
        QFETCH(QString, flipped);
        QCOMPARE(FlippedSwitchValue(value), flipped);
    }

    // An example is the mark, the date parts in the order the code type lists them, then the start
    // number, all joined by the separator. dateSeparator puts the separator between the date parts
    // too: 年月 with "-" gives SK-2019-04-0001, and without it SK-201904-0001. A custom or unknown
    // type has no date part. Start numbers outside the choices, such as "1" and "1000", become
    // "0001", while "00001" is kept.
    void ruleExample_data()
    {
        QTest::addColumn<QString>("codeType");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<bool>("dateSeparator");
        QTest::addColumn<QString>("startNo");
        QTest::addColumn<QString>("example");
        QTest::newRow("year month, date separator") << "年月" << "-" << true << "0001" << "SK-2019-04-0001";
        QTest::newRow("year month") << "年月" << "-" << false << "0001" << "SK-201904-0001";
        QTest::newRow("custom") << "自定义" << "-" << true << "0001" << "SK-0001";
        QTest::newRow("unknown type") << "年月份" << "-" << false << "0001" << "SK-0001";
        QTest::newRow("year") << "年" << "." << true << "001" << "SK.2019.001";
        QTest::newRow("month year") << "月年" << "." << true << "01" << "SK.04.2019.01";
        QTest::newRow("day without separator") << "年月日" << "" << true << "0001" << "SK201904300001";
        QTest::newRow("month day year") << "月日年" << "-" << true << "0001" << "SK-04-30-2019-0001";
        QTest::newRow("five digits kept") << "自定义" << "" << false << "00001" << "SK00001";
        QTest::newRow("start 1") << "自定义" << "" << false << "1" << "SK0001";
        QTest::newRow("start 1000") << "自定义" << "" << false << "1000" << "SK0001";
    }
    void ruleExample()
    {
        QFETCH(QString, codeType);
        QFETCH(QString, separator);
        QFETCH(bool, dateSeparator);
        QFETCH(QString, startNo);
        QFETCH(QString, example);
        NumberingRuleSettings r;
        r.mark = QStringLiteral("SK");
        r.codeType = codeType;
        r.separator = separator;
        r.dateSeparator = dateSeparator;
        r.startNo = startNo;
        CorrectNumberingRule(r, QDate(2019, 4, 30));
        QCOMPARE(r.example, example);
        // Correction leaves the code type and the start number on values the page offers, so an
        // unknown type such as 年月份 is replaced rather than kept.
        QVERIFY(CodeTypeChoices().contains(r.codeType));
        QVERIFY(StartNoChoices().contains(r.startNo));
    }

    void settingsSaveInOneGo()
    {
        TestDb t;
        QVERIFY(t.ok());
        QList<AccountSetting> rows = LoadAccountSettingRows(t.db());
        QVERIFY(rows.size() >= 8);
        // Grouped by their explanation.
        for (int i = 1; i < rows.size(); ++i)
            QVERIFY(rows.at(i - 1).remark.compare(rows.at(i).remark, Qt::CaseInsensitive) <= 0);
        QList<NumberingRuleSettings> rules = LoadNumberingRules(t.db());
        // rules[3] is the receipt rule, stored as billconfigid 4, as the NextNumber results before
        // and after the save show.
        QCOMPARE(rules.size(), 4);
        QCOMPARE(NextNumber(t.db(), NumberingRule::Receipts), QStringLiteral("SK-20190430-0001"));
        // The value is corrected before saving, so "012" reaches the database as "12".
        for (AccountSetting& s : rows)
            if (s.key == QLatin1String("rowcnt"))
                s.value = CorrectedSettingValue(s, QStringLiteral("012"));
        rules[3].mark = QStringLiteral("O'K");
        rules[3].restartPerPrefix = false;
        rules[3].dateSeparator = true;
        // Correcting again rebuilds the example from the new mark and date separator, giving
        // O'K-2019-04-30-0001.
        CorrectNumberingRule(rules[3], QDate(2019, 4, 30));
        SaveSystemSettings(t.db(), rows, rules);
        QCOMPARE(t.db().scalar(QStringLiteral("select cfgvalues from xt_accountset where cfgkey='rowcnt'")).toString(), QStringLiteral("12"));
        Rows q = t.db().select(QStringLiteral("select billmark,example,notype,dateseparator from xt_billconfig where billconfigid=4"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("O'K"));
        // The apostrophe in the mark is kept as typed. restartPerPrefix false is stored as notype
        // 0 and dateSeparator true as dateseparator -1.
        QCOMPARE(q.value(1).toString(), QStringLiteral("O'K-2019-04-30-0001"));
        QCOMPARE(q.value(2).toInt(), 0);
        QCOMPARE(q.value(3).toInt(), -1);
        QVERIFY(!t.db().inTransaction());
        // The next code follows the saved rule at once.
        QCOMPARE(NextNumber(t.db(), NumberingRule::Receipts), QStringLiteral("O'K-2019-04-30-0001"));
    }

    // Every row is set to "1", so a save would change the run's settings. The trigger aborts the
    // numbering rule update and the save throws DbError, and no account setting is stored either:
    // rowcnt still reads 10.
    void failedSaveWritesNothing()
    {
        TestDb t;
        QVERIFY(t.ok());
        QList<AccountSetting> rows = LoadAccountSettingRows(t.db());
        for (AccountSetting& s : rows)
            s.value = QStringLiteral("1");
        t.db().exec(QStringLiteral("create trigger refuse before update on xt_billconfig begin select raise(abort,'no'); end"));
        // The run's settings are loaded before the spies attach, so the spies count only signals
        // raised by the save.
        LoadAccountSettings(t.db());
        QSignalSpy caption(&AccountSettingsSource::instance(), &AccountSettingsSource::captionChanged);
        QSignalSpy sms(&AccountSettingsSource::instance(), &AccountSettingsSource::smsEnabledChanged);
        QVERIFY_THROWS_EXCEPTION(DbError, SaveSystemSettings(t.db(), rows, LoadNumberingRules(t.db())));
        QCOMPARE(t.db().scalar(QStringLiteral("select cfgvalues from xt_accountset where cfgkey='rowcnt'")).toString(), QStringLiteral("10"));
        QVERIFY(!t.db().inTransaction());
        // The settings of the run kept their values and nobody was told.
        QVERIFY(!SmsEnabled);
        QVERIFY(!AllowNegative);
        // A stored rowcnt of 10 goes with EntryGridRowCount 11, and the "1" the save would have
        // written leaves it alone.
        QCOMPARE(EntryGridRowCount, 11);
        QCOMPARE(caption.size() + sms.size(), 0);
    }

    // Every row shown is written: a setting through its setter (the run
    // takes it, its listeners told once), a row the program does not read
    // (another key, a second row of a key) as its text.
    void saveWritesEveryRowAndTheRunTakesTheSettings()
    {
        TestDb t;
        QVERIFY(t.ok());
        Database& db = t.db();
        // Adds a second rowcnt row (id 50) and a key no setting reads (id 51). The save must still
        // write both as text.
        db.exec(QStringLiteral("insert into xt_accountset(accountsetid,cfgkey,cfgvalues,name,remark,typeflag)values"
                               "(50,'rowcnt','20','第二行','',0),(51,'other','x','其他','',0)"));
        LoadAccountSettings(db);
        QList<AccountSetting> rows = LoadAccountSettingRows(db);
        QStringList read;
        for (AccountSetting& s : rows) {
            if (s.id == 1)
                s.value = QStringLiteral("阳光学校");
            else if (s.id == 8)
                s.value = QStringLiteral("1");
            else if (s.id == 2)
                s.value = QStringLiteral("15");
            else if (s.id == 50)
                s.value = QStringLiteral("30");
            else if (s.id == 51)
                s.value = QStringLiteral("y");
            // Only ids 1 to 9 map to a setting. For rowcnt, row 2 is the one read and row 50 gets
            // None.
            if (s.setting != AccountSettingKey::None)
                read << QString::number(s.id);
        }
        read.sort();
        QCOMPARE(read.join(QLatin1Char(',')), QStringLiteral("1,2,3,4,5,6,7,8,9"));
        QSignalSpy caption(&AccountSettingsSource::instance(), &AccountSettingsSource::captionChanged);
        QSignalSpy sms(&AccountSettingsSource::instance(), &AccountSettingsSource::smsEnabledChanged);
        QSignalSpy days(&AccountSettingsSource::instance(), &AccountSettingsSource::reminderDaysAheadChanged);
        SaveSystemSettings(db, rows, LoadNumberingRules(db));
        // group_concat over ids 1, 2, 8, 50 and 51, in that order, shows each edited row stored
        // with its new text.
        QCOMPARE(db.scalar(QStringLiteral("select group_concat(cfgvalues,'|') from (select cfgvalues from xt_accountset "
                                          "where accountsetid in (1,2,8,50,51) order by accountsetid)")).toString(),
                 QStringLiteral("阳光学校|15|1|30|y"));
        QCOMPARE(AccountSettingsSource::instance().caption(), QStringLiteral("阳光学校"));
        // rowcnt saved as 15 shows up as 16, just as 10 went with 11 above.
        QCOMPARE(EntryGridRowCount, 16);
        QVERIFY(SmsEnabled);
        // The caption and SMS values changed, so each of those signals fires once. The reminder
        // days kept their value and emit nothing.
        QCOMPARE(caption.size(), 1);
        QCOMPARE(sms.size(), 1);
        QCOMPARE(days.size(), 0);
    }

    // An empty message means the save goes through. A width must be a whole number above 0, except
    // that 名称 may be -1 and 编号 may not. Widths up to 2000 pass. Any larger whole number names the
    // 2000 limit, even beyond int range or with a leading blank and sign, while a too-small number
    // or a trailing letter gets the positive-number message. 序 needs order 0 and 编号 order 1. Two
    // columns may share an order. A caption may hold an apostrophe but may not be empty.
    void gridColumnMessages_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("field");   // caption, width or order
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        const QString w = QStringLiteral("的列宽必须为大于0的整数！");
        const QString o = QStringLiteral("的顺序必须为大于0的整数！");
        QTest::newRow("hide name") << "名称" << "width" << "-1" << "";
        QTest::newRow("hide code") << "编号" << "width" << "-1" << "保存失败！列名(编号)" + w;
        QTest::newRow("code width 0") << "编号" << "width" << "0" << "保存失败！列名(编号)" + w;
        QTest::newRow("width letters") << "单价" << "width" << "abc" << "保存失败！列名(单价)" + w;
        QTest::newRow("width decimal") << "单价" << "width" << "1.5" << "保存失败！列名(单价)" + w;
        // A width typed wider than a screen shows is refused with the widest
        // one named; a whole number too large alike.
        const QString widest = QStringLiteral("的自定义列宽不能大于2000！");
        QTest::newRow("width the widest") << "单价" << "width" << "2000" << "";
        QTest::newRow("width one past the widest") << "单价" << "width" << "2001" << "保存失败！列名(单价)" + widest;
        QTest::newRow("width the largest number") << "单价" << "width" << "2147483647" << "保存失败！列名(单价)" + widest;
        QTest::newRow("width past the largest") << "单价" << "width" << "99999999999" << "保存失败！列名(单价)" + widest;
        QTest::newRow("width one past, signed") << "编号" << "width" << " +2147483648" << "保存失败！列名(编号)" + widest;
        QTest::newRow("width too small") << "编号" << "width" << "-99999999999" << "保存失败！列名(编号)" + w;
        QTest::newRow("width past, then a letter") << "单价" << "width" << "99999999999x" << "保存失败！列名(单价)" + w;
        QTest::newRow("order past the largest") << "单价" << "order" << "99999999999" << "保存失败！列名(单价)的顺序不能大于2147483647！";
        QTest::newRow("order letters") << "单价" << "order" << "abc" << "保存失败！列名(单价)" + o;
        QTest::newRow("order decimal") << "单价" << "order" << "1.5" << "保存失败！列名(单价)" + o;
        QTest::newRow("order 0") << "单价" << "order" << "0" << "保存失败！列名(单价)" + o;
        QTest::newRow("seq order 1") << "序" << "order" << "1" << "保存失败！列名(序)的顺序必须为“0”！";
        QTest::newRow("seq order -1") << "序" << "order" << "-1" << "保存失败！列名(序)的顺序必须为“0”！";
        QTest::newRow("code order 2") << "编号" << "order" << "2" << "保存失败！列名(编号)的顺序必须为“1”！";
        QTest::newRow("code order 0") << "编号" << "order" << "0" << "保存失败！列名(编号)" + o;
        QTest::newRow("empty caption") << "备注" << "caption" << "" << "保存失败！列名(备注)不能为空！";
        QTest::newRow("same order twice") << "备注" << "order" << "2" << "";
        QTest::newRow("apostrophe") << "备注" << "caption" << "学员's 备注" << "";
    }
    void gridColumnMessages()
    {
        QFETCH(QString, caption);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        TestDb t;
        QVERIFY(t.ok());
        QList<GridColumnSetting> rows = LoadGridColumns(t.db());
        QCOMPARE(rows.size(), 9);
        QCOMPARE(rows.first().defaultCaption, QStringLiteral("序"));
        GridColumnSetting* c = column(rows, caption);
        // All three members are QString, so the conditional below is an lvalue and picks which one
        // receives the row's value.
        QVERIFY(c);
        (field == QLatin1String("width") ? c->width : field == QLatin1String("order") ? c->order : c->caption) = value;
        // Snapshot of every column's caption, width and order, so a refused save can be shown to
        // have written nothing.
        const QString before = t.db().scalar(QStringLiteral("select group_concat(colcaption||colwidth||'/'||colno) from g_config")).toString();
        QCOMPARE(SaveGridColumns(t.db(), rows), message);
        const QString after = t.db().scalar(QStringLiteral("select group_concat(colcaption||colwidth||'/'||colno) from g_config")).toString();
        if (!message.isEmpty()) {
            QCOMPARE(after, before);
            return;
        }
        // Reloading shows that an accepted value comes back exactly as typed.
        const QList<GridColumnSetting> saved = LoadGridColumns(t.db());
        bool found = false;
        for (const GridColumnSetting& s : saved) {
            if (s.defaultCaption != caption)
                continue;
            found = true;
            QCOMPARE(field == QLatin1String("width") ? s.width : field == QLatin1String("order") ? s.order : s.caption, value);
        }
        QVERIFY(found);
    }

    // A width stored wider than a clerk may type (an earlier version's) is
    // saved again as it is; changed to another such width it is refused.
    void gridStoredWideWidthPasses()
    {
        TestDb t;
        QVERIFY(t.ok());
        // Set past the 2000 limit directly in the database, outside the page's checks.
        t.db().exec(QStringLiteral("update g_config set colwidth=5000 where defaultcaption='名称'"));
        QList<GridColumnSetting> rows = LoadGridColumns(t.db());
        QCOMPARE(column(rows, QStringLiteral("名称"))->width, QStringLiteral("5000"));
        // Another column is edited so the save actually writes, and the untouched stored 5000
        // passes.
        column(rows, QStringLiteral("备注"))->caption = QStringLiteral("说明");
        QCOMPARE(SaveGridColumns(t.db(), rows), QString());
        QCOMPARE(t.db().scalar(QStringLiteral("select colwidth from g_config where defaultcaption='名称'")).toInt(), 5000);
        column(rows, QStringLiteral("名称"))->width = QStringLiteral("4000");
        // Changing the width to 4000, also over the limit, is refused, and the stored 5000 stays.
        QCOMPARE(SaveGridColumns(t.db(), rows), QStringLiteral("保存失败！列名(名称)的自定义列宽不能大于2000！"));
        QCOMPARE(t.db().scalar(QStringLiteral("select colwidth from g_config where defaultcaption='名称'")).toInt(), 5000);
    }

    void gridNumbersStoredPlain()
    {
        TestDb t;
        QVERIFY(t.ok());
        QList<GridColumnSetting> rows = LoadGridColumns(t.db());
        // A width with a leading zero is accepted and stored as the number 80.
        column(rows, QStringLiteral("名称"))->width = QStringLiteral("080");
        QCOMPARE(SaveGridColumns(t.db(), rows), QString());
        QCOMPARE(t.db().scalar(QStringLiteral("select colwidth from g_config where defaultcaption='名称'")).toInt(), 80);
        // Restoring the defaults writes at once.
        RestoreGridDefaults(t.db());
        QCOMPARE(t.db().scalar(QStringLiteral("select colwidth from g_config where defaultcaption='名称'")).toInt(), 160);
    }

    void gridDatabaseErrorSavesNothing()
    {
        TestDb t;
        QVERIFY(t.ok());
        QList<GridColumnSetting> rows = LoadGridColumns(t.db());
        column(rows, QStringLiteral("序"))->caption = QStringLiteral("行");
        column(rows, QStringLiteral("备注"))->caption = QStringLiteral("说明");
        // The trigger aborts only the 备注 update, yet the 序 change is not stored either. All column
        // updates share one transaction, and the page gets only the bare failure message.
        t.db().exec(QStringLiteral("create trigger refuse before update on g_config when new.defaultcaption='备注' "
                                   "begin select raise(abort,'no'); end"));
        QCOMPARE(SaveGridColumns(t.db(), rows), QStringLiteral("保存失败！"));
        QCOMPARE(t.db().scalar(QStringLiteral("select colcaption from g_config where defaultcaption='序'")).toString(), QStringLiteral("序"));
        QVERIFY(!t.db().inTransaction());
    }

    // A mark longer than its column and a separator of two characters are cut
    // to the column (8 and 1) before they are saved or used in numbers.
    void markAndSeparatorHoldTheirColumns()
    {
        TestDb t;
        QVERIFY(t.ok());
        QList<NumberingRuleSettings> rules = LoadNumberingRules(t.db());
        // Eleven characters and a two-character separator, more than the 8 and 1 the columns hold.
        rules[3].mark = QStringLiteral("ABCDEFGHIJK");
        rules[3].separator = QStringLiteral("--");
        rules[3].codeType = QStringLiteral("自定义");
        CorrectNumberingRule(rules[3], QDate(2019, 4, 30));
        QCOMPARE(rules[3].mark, QStringLiteral("ABCDEFGH"));
        QCOMPARE(rules[3].separator, QStringLiteral("-"));
        QCOMPARE(rules[3].example, QStringLiteral("ABCDEFGH-0001"));
        // Saving stores the cut values, and NextNumber builds the next code from them.
        SaveSystemSettings(t.db(), LoadAccountSettingRows(t.db()), rules);
        QCOMPARE(t.db().scalar(QStringLiteral("select billmark||'|'||separator from xt_billconfig where billconfigid=4")).toString(),
                 QStringLiteral("ABCDEFGH|-"));
        QCOMPARE(NextNumber(t.db(), NumberingRule::Receipts), QStringLiteral("ABCDEFGH-0001"));
    }
};

QTEST_GUILESS_MAIN(TstSystemSettings)
#include "tst_systemsettings.moc"
