/*
 * Checks the database that CreateDeliveredDatabase builds and the steps RunUpgradeSteps adds to
 * it. TestDb(false) gives the base form; TestDb() and TestDb(true) give a database already
 * upgraded. The tests look at the delivered rows and their rules, the full column set after
 * upgrade, and upgrade runs on older shapes of the data. They also cover a second run that must
 * change nothing, a step that fails halfway, and the uniqueness, case and index rules of the
 * tables. dumpTable and schemaText turn a table or the whole schema into text so that
 * before-and-after comparisons show any change.
 */
#include "core/database.h"
#include "core/numbering.h"
#include "core/schema.h"
#include "tests/support/statementwatch.h"
#include "tests/support/testdb.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every row of a table as text, in key order, for before/after comparisons.
QStringList dumpTable(Database& db, const QString& table)
{
    // Each row becomes its cells joined by '|', with SQL null written as "<null>" so that null and
    // empty text differ. The name is pasted in with arg(), so a parenthesised subquery works in
    // place of a table, and "order by 1" sorts by its first column.
    QStringList rows;
    Rows q = db.select(QStringLiteral("select * from %1 order by 1").arg(table));
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// One line per schema object, with type, name and SQL text; ifnull turns the missing SQL of
// automatic indexes into empty text so those compare too.
QStringList schemaText(Database& db)
{
    QStringList out;
    Rows q = db.select(QStringLiteral("select type,name,ifnull(sql,'') from sqlite_master order by type,name"));
    while (q.next())
        out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString();
    return out;
}

// One row of xt_accountset, holding the key, value, shown name, remark and type flag.
struct Setting {
    QString key, value, name, remark;
    int typeFlag;
};

// A missing row gives key "<missing>" and type flag -99, so a test can tell a deleted setting from
// one with empty values.
Setting setting(Database& db, int id)
{
    Rows q = db.select(QStringLiteral("select cfgkey,cfgvalues,name,remark,typeflag from xt_accountset where accountsetid=?"), {id});
    if (!q.next())
        return {QStringLiteral("<missing>"), {}, {}, {}, -99};
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(4).toInt()};
}

// Table and column pairs that only RunUpgradeSteps adds; the tests check them absent in the base
// form and present after any complete upgrade.
const char* const kUpgradeColumns[][2] = {
    {"aa_company", "cycledays"}, {"aa_company", "nextdate"}, {"aa_company", "indate"},   {"aa_company", "outdate"},
    {"aa_company", "useflag"},   {"aa_goods", "fixflag"},    {"ss_sale", "billtype"},    {"ss_sale", "smsqty"},
    {"aa_company", "jf_smsdate"}, {"aa_company", "jf_smsqty"}, {"aa_company", "sex"},    {"ss_sale", "sex"},
    {"aa_company", "newdate"},   {"aa_company", "chargetype"}, {"sm_sms", "sendstart"},
};

}  // namespace

class TstSchema : public QObject {
    Q_OBJECT
private slots:
    void deliveredRows()
    {
        TestDb t(false);
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        // The five delivered settings in id order, so ids 1 to 5 map to softname, rowcnt,
        // editminus, receiptsample and amtpoint.
        QCOMPARE(db.scalar(QStringLiteral("select group_concat(cfgkey,',') from (select cfgkey from xt_accountset order by accountsetid)")).toString(),
                 QStringLiteral("softname,rowcnt,editminus,receiptsample,amtpoint"));
        // The numbering rules in id order: fee items, students, staff, receipts.
        // deliveredRowsKeepTheirRules relies on this order.
        QCOMPARE(db.scalar(QStringLiteral("select group_concat(tablename,',') from (select tablename from xt_billconfig order by billconfigid)")).toString(),
                 QStringLiteral("aa_goods,aa_company,aa_staff,ss_sale"));
        QCOMPARE(db.scalar(QStringLiteral("select group_concat(defaultcaption,',') from (select defaultcaption from g_config "
                                          "where gridname='单据录入明细' order by colno,recid)")).toString(),
                 QStringLiteral("序,编号,名称,规格,单位,数量,单价,金额,备注"));
        // Sorting defaultstyle ascending puts the style marked -1 first; the template test below
        // uses the same ordering.
        Rows style = db.select(QStringLiteral("select PrintFile,defaultstyle,DefaultName,curno from pr_printcfg order by defaultstyle asc,RecID asc"));
        QVERIFY(style.next());
        QCOMPARE(style.value(0).toString(), QStringLiteral("ss_sale1.fr3"));
        QCOMPARE(style.value(1).toInt(), -1);
        QCOMPARE(style.value(3).toInt(), 1);
        // Exactly one staff member may log in: the delivered operator, with loginflag -1 and a
        // null password.
        Rows staff = db.select(QStringLiteral("select name,type,loginflag,loginpwd from aa_staff where loginflag<>0"));
        QVERIFY(staff.next());
        QCOMPARE(staff.value(0).toString(), QStringLiteral("admin"));
        QVERIFY(staff.value(1).toString().contains(QStringLiteral("管理员")));
        QCOMPARE(staff.value(2).toInt(), -1);
        QVERIFY(staff.value(3).isNull());
        QVERIFY(!staff.next());
        // The staff key counter matches the delivered operator's key.
        QCOMPARE(db.scalar(QStringLiteral("select maxkey from xt_tablekey where tablename='aa_staff'")).toInt(), 1);
        QVERIFY(db.scalar(QStringLiteral("select username from xt_userinfo order by userinfoid desc")).toString().contains(QStringLiteral("蓝澈")));
        // The table holds one row with two empty, non-null values, which dumpTable writes as "|".
        QCOMPARE(dumpTable(db, QStringLiteral("xt_userloginpwd")), QStringList{QStringLiteral("|")});
        // Base form only: nothing that the upgrade adds.
        for (const auto& c : kUpgradeColumns)
            QVERIFY2(!db.columnExists(QString::fromLatin1(c[0]), QString::fromLatin1(c[1])), c[1]);
        // Tables that only the upgrade creates.
        QVERIFY(!db.tableExists(QStringLiteral("sm_sms")));
        QVERIFY(!db.tableExists(QStringLiteral("sm_smsconfig")));
        QVERIFY(!db.tableExists(QStringLiteral("aa_phrase")));
        QVERIFY(!db.tableExists(QStringLiteral("sm_smsdeleted")));
    }

    // The delivered rows hold values the screens accept: the settings
    // dialog's rules, the column settings' rules, numbering examples that the
    // rules really give, and a print style whose template ships.
    void deliveredRowsKeepTheirRules()
    {
        TestDb t(false);
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        const QString sw = QStringLiteral("1---是   0---否");
        // Every delivered setting has type flag 0 and a shown name; a failure names the key.
        for (int id = 1; id <= 5; ++id) {
            const Setting s = setting(db, id);
            QCOMPARE(s.typeFlag, 0);
            QVERIFY2(!s.name.isEmpty(), qPrintable(s.key));
        }
        bool ok = false;
        // The rowcnt setting must be a whole number from 1 to 2000.
        const int rows = setting(db, 2).value.toInt(&ok);
        QVERIFY(ok && rows >= 1 && rows <= 2000);
        // editminus and receiptsample are switches: the remark lists 1 and 0, and the value is one
        // of them.
        for (int id : {3, 4}) {
            QCOMPARE(setting(db, id).remark, sw);
            QVERIFY(setting(db, id).value == QStringLiteral("0") || setting(db, id).value == QStringLiteral("1"));
        }
        // The amtpoint setting is a number of decimals from -1 to 5.
        const int decimals = setting(db, 5).value.toInt(&ok);
        QVERIFY(ok && decimals >= -1 && decimals <= 5);

        // Each grid column's user caption, width and position equal its defaults. Caption 序 sits
        // at column 0, caption 编号 at column 1 with a width of at least 1, and all others at column
        // 1 or above.
        Rows g = db.select(QStringLiteral("select defaultcaption,colcaption,colwidth,colno,defaultwidth,defaultcolno "
                                               "from g_config where gridname='单据录入明细' order by recid"));
        int count = 0;
        while (g.next()) {
            ++count;
            const QString caption = g.value(0).toString();
            QCOMPARE(g.value(1).toString(), caption);
            QCOMPARE(g.value(2).toInt(), g.value(4).toInt());
            QCOMPARE(g.value(3).toInt(), g.value(5).toInt());
            if (caption == QStringLiteral("序")) {
                QCOMPARE(g.value(3).toInt(), 0);
            } else if (caption == QStringLiteral("编号")) {
                QCOMPARE(g.value(3).toInt(), 1);
                QVERIFY(g.value(2).toInt() >= 1);
            } else {
                QVERIFY2(g.value(3).toInt() >= 1, qPrintable(caption));
            }
        }
        QCOMPARE(count, 9);

        // Allowed code types, starting numbers padded to 2 to 8 digits, and separators (none, "-"
        // or ".").
        const QStringList types{"年", "年月", "月年", "年月日", "月日年", "自定义"};
        const QStringList starts{"01", "001", "0001", "00001", "000001", "0000001", "00000001"};
        Rows r = db.select(QStringLiteral("select billconfigid,codetype,startno,separator,example from xt_billconfig order by billconfigid"));
        QStringList examples;
        while (r.next()) {
            QVERIFY(types.contains(r.value(1).toString()));
            QVERIFY(starts.contains(r.value(2).toString()));
            QVERIFY(QStringList({"", "-", "."}).contains(r.value(3).toString()));
            examples << r.value(4).toString();
        }
        QCOMPARE(examples.size(), 4);
        // On an empty table (30 April 2019) a rule's first code is its example;
        // the staff rule's example is the delivered operator's own code.
        QCOMPARE(NextNumber(db, NumberingRule::FeeItems), examples[0]);
        QCOMPARE(NextNumber(db, NumberingRule::Students), examples[1]);
        QCOMPARE(db.scalar(QStringLiteral("select tablecode from aa_staff where staffid=1")).toString(), examples[2]);
        QCOMPARE(NextNumber(db, NumberingRule::Receipts), examples[3]);

        // The same ordering as in deliveredRows picks the default style's file, which must exist
        // under the source tree's Print folder that FEE_SOURCE_DIR points to.
        const QString style = db.scalar(QStringLiteral("select PrintFile from pr_printcfg order by defaultstyle asc,RecID asc")).toString();
        QVERIFY(QFileInfo::exists(QStringLiteral(FEE_SOURCE_DIR "/resources/Print/") + style));
        QVERIFY(QFileInfo::exists(QStringLiteral(FEE_SOURCE_DIR "/resources/Print_bak/Sample.fr3")));
    }

    // Every table of the schema with every column, once fully upgraded.
    void everyColumnOnceUpgraded_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        QTest::newRow("aa_company") << "aa_company"
            << "companyid,tablecode,name,namecode,sex,stuclass_name,linkman,phone,adr,indate,outdate,useflag,cycledays,"
               "nextdate,newdate,chargetype,jf_smsqty,jf_smsdate,remark";
        QTest::newRow("aa_stuclass") << "aa_stuclass" << "stuclassid,name,namecode";
        QTest::newRow("aa_unit") << "aa_unit" << "unitid,name,namecode";
        QTest::newRow("aa_chargetype") << "aa_chargetype" << "chargetypeid,name,namecode";
        QTest::newRow("aa_remark") << "aa_remark" << "remarkid,name,namecode";
        QTest::newRow("aa_goods") << "aa_goods" << "goodsid,tablecode,name,namecode,goodstypeid,goodsmodal,unit_name,price,barcode,fixflag";
        QTest::newRow("aa_goodstype") << "aa_goodstype" << "goodstypeid,parentid,name,namecode,tablecode,levelcode";
        QTest::newRow("aa_staff") << "aa_staff" << "staffid,tablecode,name,namecode,type,loginflag,loginpwd,idlemin,printpreview,defaultprint";
        QTest::newRow("aa_phrase") << "aa_phrase" << "phraseid,name,namecode";
        QTest::newRow("ss_sale") << "ss_sale"
            << "saleid,billtype,billdate,billcode,opname,companyname,sex,stuclassname,linkman,phone,adr,zgname,kjname,skrname,"
               "skfsname,remark,totalamt,cnamt,f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1,printqty,smsqty,content";
        QTest::newRow("ss_saledetail") << "ss_saledetail"
            << "saleid,saledetailid,tablecode,name,goodsmodal,unit_name,qty,price,amt,remark,f1,j1,y1,s1,b1,q1,w1,sw1,bw1,qw1";
        QTest::newRow("sm_smsconfig") << "sm_smsconfig"
            << "smsconfigid,sendtype,defaulttemplet,webname,webpwd,templet1,templet2,templet3,templet4,templet5,templet6,"
               "companyname,signature";
        QTest::newRow("sm_sms") << "sm_sms"
            << "smsid,opname,createdate,senddate,billstate,sendtimes,content,recdate,mobile,billtype,linkman,remark,billcode,"
               "referbilltype,referbillid,sendstart";
        QTest::newRow("sm_smsdeleted") << "sm_smsdeleted" << "smsid,mobile,content,billstate,sendtimes,senddate,sendstart,delflag";
        QTest::newRow("xt_tablekey") << "xt_tablekey" << "tablename,maxkey";
        QTest::newRow("xt_log") << "xt_log" << "logid,opname,opdate,opcontent,billcode,billid,logflag";
        QTest::newRow("xt_accountset") << "xt_accountset" << "accountsetid,cfgkey,cfgvalues,name,remark,typeflag";
        QTest::newRow("xt_billconfig") << "xt_billconfig"
            << "billconfigid,billtype,billmark,codetype,separator,startno,example,tablename,dateseparator,notype";
        QTest::newRow("xt_userinfo") << "xt_userinfo" << "userinfoid,username,linkman,phone,fax,zip,adr,userqty,remark";
        QTest::newRow("xt_userloginpwd") << "xt_userloginpwd" << "name,pwd";
        QTest::newRow("g_config") << "g_config" << "recid,gridname,defaultcaption,colcaption,colwidth,colno,defaultwidth,defaultcolno";
        QTest::newRow("pr_printcfg") << "pr_printcfg" << "RecID,stylename,MydefineName,PrintFile,defaultstyle,DefaultName,curno";
    }
    void everyColumnOnceUpgraded()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        TestDb t(false);
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        // The base database is upgraded first, so the expected lists are the columns after every
        // step has run.
        RunUpgradeSteps(db);
        QStringList have;
        Rows q = db.select(QStringLiteral("select name from pragma_table_info(?)"), {table});
        while (q.next())
            have << q.value(0).toString();
        QStringList want = columns.split(QLatin1Char(','));
        have.sort();
        want.sort();
        QCOMPARE(have, want);
    }

    // CreateDeliveredDatabase must refuse a path that already exists: it returns false, reports an
    // error containing 已存在, leaves the bytes as they were and leaves no other file in the folder.
    void existingFileIsNeverOverwritten()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/qivdata18.0.mdb");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }
        QString error;
        QVERIFY(!CreateDeliveredDatabase(file, &error));
        QVERIFY(error.contains(QStringLiteral("已存在")));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep me"));
        // Only the original file remains, so no side file or partial database was left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("qivdata18.0.mdb")});
    }

    // A queue made before messages were marked in flight gets the mark's
    // column, its rows kept and not in flight.
    void olderQueueGetsSendStart()
    {
        TestDb t(true);
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        // Dropping the column makes an upgraded database look like one made before messages were
        // marked in flight.
        db.exec(QStringLiteral("alter table sm_sms drop column sendstart"));
        db.exec(QStringLiteral("insert into sm_sms(smsid,billstate,sendtimes,content,mobile)values(1,0,0,'x','13900000001')"));
        RunUpgradeSteps(db);
        QVERIFY(db.columnExists(QStringLiteral("sm_sms"), QStringLiteral("sendstart")));
        // The queued row survives the upgrade with its content, and its new sendstart is null.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from sm_sms where smsid=1 and sendstart is null and content='x'")).toInt(), 1);
        // A second run finds the column already there and must neither fail nor add it again.
        RunUpgradeSteps(db);   // once only
        QVERIFY(db.columnExists(QStringLiteral("sm_sms"), QStringLiteral("sendstart")));
    }

    // Records of deleted messages written before the deletion flag: a message
    // that was sent keeps its outcome (0); any other - waiting, failed, in
    // flight - counts as the clerk's deletion (-1).
    void olderDeletionRecordsGetTheirFlag_data()
    {
        // Each row gives an older deletion record's state, with an empty sendstart meaning null,
        // and the delflag the upgrade must give it.
        QTest::addColumn<int>("billstate");
        QTest::addColumn<int>("sendtimes");
        QTest::addColumn<QString>("sendstart");
        QTest::addColumn<int>("delflag");
        QTest::newRow("sent") << 1 << 1 << QString() << 0;
        QTest::newRow("waiting") << 0 << 0 << QString() << -1;
        QTest::newRow("failed, to be tried again") << 2 << 1 << QString() << -1;
        QTest::newRow("failed for good") << 2 << 4 << QString() << -1;
        QTest::newRow("in flight") << 0 << 0 << QStringLiteral("2019-04-30 10:00:00") << -1;
    }
    void olderDeletionRecordsGetTheirFlag()
    {
        QFETCH(int, billstate);
        QFETCH(int, sendtimes);
        QFETCH(QString, sendstart);
        QFETCH(int, delflag);
        TestDb t(true);
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        // Removing delflag gives an upgraded database the older shape of the deletion records.
        db.exec(QStringLiteral("alter table sm_smsdeleted drop column delflag"));
        db.exec(QStringLiteral("insert into sm_smsdeleted(smsid,mobile,content,billstate,sendtimes,sendstart) values(7,'13900000001','x',?,?,?)"),
                {billstate, sendtimes, sendstart.isEmpty() ? QVariant() : QVariant(sendstart)});
        RunUpgradeSteps(db);
        QCOMPARE(db.scalar(QStringLiteral("select delflag from sm_smsdeleted where smsid=7")).toInt(), delflag);
        RunUpgradeSteps(db);   // once only
        // The second run must leave the flag set by the first.
        QCOMPARE(db.scalar(QStringLiteral("select delflag from sm_smsdeleted where smsid=7")).toInt(), delflag);
    }

    void upgradeFromBase()
    {
        TestDb t(false);
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        RunUpgradeSteps(db);
        for (const auto& c : kUpgradeColumns)
            QVERIFY2(db.columnExists(QString::fromLatin1(c[0]), QString::fromLatin1(c[1])), c[1]);
        QVERIFY(db.tableExists(QStringLiteral("aa_phrase")));
        QVERIFY(db.tableExists(QStringLiteral("sm_sms")));
        const QString sw = QStringLiteral("1---是   0---否");
        // Settings 6 to 9 are those the upgrade adds, each with its key, default value, shown name
        // and remark.
        const Setting s6 = setting(db, 6), s7 = setting(db, 7), s8 = setting(db, 8), s9 = setting(db, 9);
        QCOMPARE(QStringList({s6.key, s6.value, s6.name, s6.remark}), QStringList({"jfahead", "0", "交费提醒", "提前提醒天数"}));
        QCOMPARE(QStringList({s7.key, s7.value, s7.name, s7.remark}), QStringList({"editbillcode", "1", "允许手工输入单据编号", sw}));
        QCOMPARE(QStringList({s8.key, s8.value, s8.name, s8.remark}), QStringList({"smstate", "0", "开启短信功能", sw}));
        QCOMPARE(QStringList({s9.key, s9.value, s9.name, s9.remark}), QStringList({"printfixed", "0", "A4纸张连续打印", sw}));
        for (const Setting& s : {s6, s7, s8, s9})
            QCOMPARE(s.typeFlag, 0);
        // Five delivered settings plus four added ones make nine rows.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from xt_accountset")).toInt(), 9);
        // The single SMS configuration row: id 1, send type 0 and default template 0.
        Rows c = db.select(QStringLiteral("select smsconfigid,sendtype,defaulttemplet,webname,webpwd,templet1,templet2,templet3,"
                                               "templet4,templet5,templet6,companyname,signature from sm_smsconfig"));
        QVERIFY(c.next());
        QCOMPARE(c.value(0).toInt(), 1);
        QCOMPARE(c.value(1).toInt(), 0);
        QCOMPARE(c.value(2).toInt(), 0);
        // Only templates 1 and 5 have text, at indexes 5 and 9; the fields at indexes 3, 4, 6, 7,
        // 8, 10 and 12 are empty.
        QCOMPARE(c.value(5).toString(), QStringLiteral("<联系人>您好，<学员班级><学员姓名>本次应收：[<收费明细>]，合计费用<总金额>，请及时缴费。【公司简称】"));
        QCOMPARE(c.value(9).toString(), QStringLiteral("<联系人>您好，<班级><姓名>的费用请在<下次交费>前缴费。【公司简称】"));
        for (int i : {3, 4, 6, 7, 8, 10, 12})
            QCOMPARE(c.value(i).toString(), QString());
        QCOMPARE(c.value(11).toString(), QStringLiteral("蓝澈软件"));
        QVERIFY(!c.next());
        // New columns start with their defaults on new rows.
        db.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name) values(5,'X1','甲')"));
        Rows r = db.select(QStringLiteral("select useflag,cycledays,chargetype,jf_smsqty from aa_company where companyid=5"));
        QVERIFY(r.next());
        QCOMPARE(r.value(0).toInt(), 0);
        // cycledays is read as a double and defaults to 0.
        QCOMPARE(r.value(1).toDouble(), 0.0);
        QCOMPARE(r.value(2).toInt(), 0);
        QCOMPARE(r.value(3).toInt(), 0);
    }

    void upgradedDatabaseIsLeftUnchanged()
    {
        // An upgraded database has nothing left for the steps to do, so two more runs must change
        // neither the schema nor the two snapshot tables.
        TestDb t;   // upgraded once already
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        const QStringList schema = schemaText(db);
        const QStringList settings = dumpTable(db, QStringLiteral("xt_accountset"));
        const QStringList sms = dumpTable(db, QStringLiteral("sm_smsconfig"));
        // SQLite raises schema_version on every schema change, so an equal value shows that no
        // step dropped and recreated an object, even with the same text.
        const int version = db.scalar(QStringLiteral("PRAGMA schema_version")).toInt();
        RunUpgradeSteps(db);
        RunUpgradeSteps(db);
        QCOMPARE(schemaText(db), schema);
        QCOMPARE(dumpTable(db, QStringLiteral("xt_accountset")), settings);
        QCOMPARE(dumpTable(db, QStringLiteral("sm_smsconfig")), sms);
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA schema_version")).toInt(), version);
    }

    void searchIndexReachesAnOlderDatabase()
    {
        TestDb t(false);
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        const QString count = QStringLiteral("select count(*) from sqlite_master where type='index' and name='ix_ss_sale_totalamt'");
        QCOMPARE(db.scalar(count).toInt(), 1);   // delivered
        // Dropping the index gives a delivered database the shape of one made without it.
        db.exec(QStringLiteral("drop index ix_ss_sale_totalamt"));
        RunUpgradeSteps(db);
        QCOMPARE(db.scalar(count).toInt(), 1);
        // In explain query plan output, column 3 holds the detail text, which must name the index
        // for an equality lookup on totalamt.
        Rows plan = db.select(QStringLiteral("explain query plan select saleid from ss_sale a where a.totalamt=? and a.saleid>0"), {12.5});
        QVERIFY(plan.next());
        QVERIFY2(plan.value(3).toString().contains(QStringLiteral("ix_ss_sale_totalamt")), qPrintable(plan.value(3).toString()));
    }

    // Deleting settings 7 or 9 brings them back with their defaults (1 and 0) on the next upgrade;
    // deleted settings 6 and 8 stay gone.
    void deletedSettingRows_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("comesBack");
        QTest::addColumn<QString>("value");
        QTest::newRow("6 jfahead") << 6 << false << QString();
        QTest::newRow("7 editbillcode") << 7 << true << QStringLiteral("1");
        QTest::newRow("8 smstate") << 8 << false << QString();
        QTest::newRow("9 printfixed") << 9 << true << QStringLiteral("0");
    }
    void deletedSettingRows()
    {
        QFETCH(int, id);
        QFETCH(bool, comesBack);
        QFETCH(QString, value);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        // The value is changed before the delete, so a restored row shows the default and not the
        // old value.
        db.exec(QStringLiteral("update xt_accountset set cfgvalues='changed' where accountsetid=?"), {id});
        db.exec(QStringLiteral("delete from xt_accountset where accountsetid=?"), {id});
        RunUpgradeSteps(db);
        Rows q = db.select(QStringLiteral("select cfgvalues from xt_accountset where accountsetid=?"), {id});
        // A row must be found exactly when the setting comes back.
        QCOMPARE(q.next(), comesBack);
        if (comesBack)
            QCOMPARE(q.value(0).toString(), value);
    }

    // Receipts from before billtype: in these rows only receipt 1, with its single line remarked
    // 模式2, gets billtype 1. Receipt 2 has two lines and receipt 3's one line has another remark,
    // so both get 0, and every receipt starts with smsqty and printqty 0.
    void oldOneItemReceiptsGetTheirType()
    {
        TestDb t(false);
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        db.exec(QStringLiteral("insert into ss_sale(saleid,billcode,billdate) values(1,'A1','2019-01-01'),(2,'A2','2019-01-02'),(3,'A3','2019-01-03')"));
        db.exec(QStringLiteral("insert into ss_saledetail(saleid,saledetailid,tablecode,remark) values"
                               "(1,1,'X','模式2'),(2,2,'X',''),(2,3,'Y',null),(3,4,'X','模式1')"));
        RunUpgradeSteps(db);
        // dumpTable accepts the subquery in parentheses because the text is pasted in as the table
        // name.
        QCOMPARE(dumpTable(db, QStringLiteral("(select saleid,billtype,smsqty,printqty from ss_sale)")),
                 QStringList({"1|1|0|0", "2|0|0|0", "3|0|0|0"}));
    }

    void brokenStepIsRedoneWhole()
    {
        TestDb t(false);
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        // An object in the way makes the SMS step fail halfway through.
        db.exec(QStringLiteral("create view sm_sms as select 1 as x"));
        // The failure comes out as DbError, and no transaction is left open.
        QVERIFY_THROWS_EXCEPTION(DbError, RunUpgradeSteps(db));
        QVERIFY(!db.inTransaction());
        // The steps before it are done, nothing of the broken one is, and the later ones did not run.
        QVERIFY(db.columnExists(QStringLiteral("aa_company"), QStringLiteral("cycledays")));
        QVERIFY(db.columnExists(QStringLiteral("ss_sale"), QStringLiteral("billtype")));
        QCOMPARE(setting(db, 7).value, QStringLiteral("1"));
        // Nothing of the SMS step stays: no configuration table, no smsqty column and no setting
        // 8. The step after it, which adds sex, did not run.
        QVERIFY(!db.tableExists(QStringLiteral("sm_smsconfig")));
        QVERIFY(!db.columnExists(QStringLiteral("ss_sale"), QStringLiteral("smsqty")));
        QCOMPARE(setting(db, 8).key, QStringLiteral("<missing>"));
        QVERIFY(!db.columnExists(QStringLiteral("aa_company"), QStringLiteral("sex")));
        // With the view gone, a new run finishes the broken step whole and the steps after it.
        db.exec(QStringLiteral("drop view sm_sms"));
        RunUpgradeSteps(db);
        for (const auto& c : kUpgradeColumns)
            QVERIFY2(db.columnExists(QString::fromLatin1(c[0]), QString::fromLatin1(c[1])), c[1]);
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from sm_smsconfig")).toInt(), 1);
        QCOMPARE(setting(db, 8).value, QStringLiteral("0"));
        QCOMPARE(setting(db, 9).value, QStringLiteral("0"));
    }

    // The second insert must break a uniqueness rule. Receipt numbers, student numbers and class
    // names differ from the first only in case, while item and category codes are exact repeats.
    void uniqueCodes_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("receipt number") << "insert into ss_sale(saleid,billcode) values(1,'SK-0001')"
                                        << "insert into ss_sale(saleid,billcode) values(2,'sk-0001')";
        QTest::newRow("student number") << "insert into aa_company(companyid,tablecode,name) values(1,'XY001','a')"
                                         << "insert into aa_company(companyid,tablecode,name) values(2,'xy001','b')";
        QTest::newRow("item code") << "insert into aa_goods(goodsid,tablecode,name) values(1,'XM01','a')"
                                   << "insert into aa_goods(goodsid,tablecode,name) values(2,'XM01','b')";
        QTest::newRow("category code") << "insert into aa_goodstype(goodstypeid,tablecode,name,parentid) values(1,'01','a',-1)"
                                       << "insert into aa_goodstype(goodstypeid,tablecode,name,parentid) values(2,'01','b',-1)";
        QTest::newRow("class name") << "insert into aa_stuclass(stuclassid,name) values(1,'Class A')"
                                    << "insert into aa_stuclass(stuclassid,name) values(2,'CLASS a')";
    }
    void uniqueCodes()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        t.db().exec(first);
        // The duplicate must fail as DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, t.db().exec(second));
    }

    void textComparesWithoutCase()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        // Searching for 'ADMIN' finds the stored 'admin', so the name comparison ignores case.
        QCOMPARE(t.db().scalar(QStringLiteral("select name from aa_staff where name='ADMIN'")).toString(), QStringLiteral("admin"));
    }

    // A database made before the index on a student's receipts by date gets it
    // at the next login, in place of the one on the name alone.
    void olderDatabaseGetsTheScaleIndexes()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        // The combined index is dropped and the older index on the name alone is made in its
        // place.
        db.exec(QStringLiteral("drop index ix_ss_sale_company_billdate"));
        db.exec(QStringLiteral("create index ix_ss_sale_companyname on ss_sale(companyname)"));
        RunUpgradeSteps(db);
        auto indexes = [&] {
            QStringList names;
            Rows q = db.select(QStringLiteral("select name from sqlite_master where type='index' and tbl_name='ss_sale' "
                                                   "and name like 'ix_ss_sale_compan%' order by name"));
            while (q.next())
                names << q.value(0).toString();
            return names;
        };
        // After the upgrade only the combined index is left; the name-only index is gone.
        QCOMPARE(indexes(), QStringList{QStringLiteral("ix_ss_sale_company_billdate")});
        const QString plan = QueryPlan(db, QStringLiteral("select count(1) from ss_sale where companyname=? and billdate>=?"));
        // The plan must use both columns of the combined index: equality on the name and a range
        // on the date.
        QVERIFY2(plan.contains(QStringLiteral("ix_ss_sale_company_billdate (companyname=? AND billdate>?)")), qPrintable(plan));
    }

    void receiptLookupsUseIndexes_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("by number") << "select * from ss_sale where billcode='x'";
        QTest::newRow("by student") << "select * from ss_sale where companyname='x'";
        QTest::newRow("by date") << "select * from ss_sale where billdate between '2019-01-01' and '2019-01-31'";
        QTest::newRow("lines") << "select * from ss_saledetail where saleid=5";
        QTest::newRow("student") << "select * from aa_company where name='x'";
        QTest::newRow("item") << "select * from aa_goods where tablecode='x'";
        // sm_sms exists here because TestDb() is already upgraded.
        QTest::newRow("queue") << "select * from sm_sms where billstate=0 order by smsid limit 1";
    }
    void receiptLookupsUseIndexes()
    {
        QFETCH(QString, sql);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Rows q = t.db().select(QStringLiteral("explain query plan ") + sql);
        QStringList plan;
        while (q.next())
            plan << q.value(3).toString();
        // Any plan step containing "INDEX" passes, whether it names a plain or a covering index.
        QVERIFY2(plan.join(QLatin1Char(';')).contains(QStringLiteral("INDEX")), qPrintable(plan.join(QLatin1Char(';'))));
    }
};

QTEST_GUILESS_MAIN(TstSchema)
#include "tst_schema.moc"
