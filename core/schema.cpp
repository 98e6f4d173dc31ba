/*
 * Creates a new database from the delivered SQL script and brings older databases up to date
 * through a fixed run of upgrade steps. CreateDeliveredDatabase reads the script from a Qt
 * resource, runs it as one transaction in a private temporary place and renames the finished file
 * onto the target name. Each upgrade step reads the schema (a column, table, index or settings
 * row), adds what is missing inside a Transaction and commits; most steps repeat their check once
 * the Transaction is open. RunUpgradeSteps calls the steps in one order, and later steps look for
 * tables that earlier ones create, such as sm_sms from UpgradeSms and sm_smsdeleted from
 * AddDeletedSmsOutcomes. The condition builders at the end return SQL fragments on an aliased row
 * for callers to splice into their own queries.
 */
#include "core/schema.h"

#include "core/visibletext.h"

#include "core/database.h"
#include "core/tempfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

// The script is compiled into this static library as a Qt resource; a static
// library's resources are registered only when asked for.
static void initSchemaResource() { Q_INIT_RESOURCE(schema); }

// Answers an empty array when the resource cannot be opened; CreateDeliveredDatabase takes an
// empty script as a missing one and creates nothing.
QByteArray DeliveredScript()
{
    // Must run before the QFile below opens the resource path, or the open fails and the script
    // comes back empty.
    initSchemaResource();
    QFile f(QStringLiteral(":/db/delivered.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Built once, on the first call, as a function-local static; the reference stays valid for the
// rest of the run.
const QStringList& KeyedTables()
{
    static const QStringList tables{QStringLiteral("aa_company"), QStringLiteral("aa_goods"),     QStringLiteral("aa_goodstype"),
                                    QStringLiteral("aa_unit"),    QStringLiteral("aa_chargetype"), QStringLiteral("aa_remark"),
                                    QStringLiteral("aa_stuclass"), QStringLiteral("aa_staff"),     QStringLiteral("ss_sale"),
                                    QStringLiteral("ss_saledetail"), QStringLiteral("sm_sms"),     QStringLiteral("xt_log")};
    return tables;
}

bool CreateDeliveredDatabase(const QString& path, QString* error)
{
    auto fail = [&](const QString& msg) {
        if (error)
            *error = msg;
        return false;
    };
    // Made absolute once, so the existence check, the rename and every message all use the same
    // full name whatever the current folder is.
    const QString target = QFileInfo(path).absoluteFilePath();
    // An early refusal with a clear message; the rename at the end refuses an existing target as
    // well.
    if (QFileInfo::exists(target))
        return fail(QStringLiteral("数据库文件已存在，不会覆盖：%1").arg(QDir::toNativeSeparators(target)));
    const QByteArray script = DeliveredScript();
    if (script.isEmpty())
        return fail(QStringLiteral("缺少数据库创建脚本"));

    // Built in a private folder of its own (core/tempfiles.h) and renamed into
    // place, so that a failure never leaves a half-made database under the
    // real name and nothing is written through a link planted beside it.
    const QString tmp = MakeTemporaryPlace(target, QStringLiteral("creating"));
    // An empty name means no private place could be made; nothing has been created at that point.
    if (tmp.isEmpty())
        return fail(QStringLiteral("无法创建数据库文件：%1").arg(QDir::toNativeSeparators(target)));
    sqlite3* h = nullptr;
    // SQLITE_OPEN_CREATE makes the file at tmp if it is not there yet; the handle is filled in
    // even when the open fails.
    int rc = sqlite3_open_v2(QFile::encodeName(tmp).constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString msg;
    if (rc == SQLITE_OK) {
        // Wrapping the script in BEGIN and COMMIT runs its statements as one transaction instead
        // of each one committing by itself.
        const QByteArray all = QByteArrayLiteral("BEGIN;\n") + script + QByteArrayLiteral("\nCOMMIT;\n");
        char* err = nullptr;
        rc = sqlite3_exec(h, all.constData(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            // sqlite3_exec fills err on failure; when it gives none, the handle's own message is
            // used.
            msg = QString::fromUtf8(err ? err : sqlite3_errmsg(h));
            sqlite3_free(err);
        }
    } else {
        // On a failed open, h stays null only when SQLite could not allocate a handle at all;
        // otherwise the handle carries the reason.
        msg = QString::fromUtf8(h ? sqlite3_errmsg(h) : "out of memory");
    }
    // Called on both paths, because a failed open still returns a handle that must be closed;
    // closing a null handle does nothing.
    sqlite3_close(h);
    if (rc != SQLITE_OK) {
        RemoveTemporaryPlace(tmp);
        return fail(QStringLiteral("无法创建数据库文件：%1\n%2").arg(QDir::toNativeSeparators(target), msg));
    }
    // The school's data is its owner's alone, whatever the umask of the shell
    // that lays it down; rename() refuses an existing target: a file that
    // appeared meanwhile is kept.
    const bool ok = QFile::setPermissions(tmp, QFileDevice::ReadOwner | QFileDevice::WriteOwner) && QFile::rename(tmp, target);
    // Runs whether or not the rename succeeded, so the private place is cleared in both cases.
    RemoveTemporaryPlace(tmp);
    if (!ok)
        return fail(QStringLiteral("无法创建数据库文件：%1").arg(QDir::toNativeSeparators(target)));
    return true;
}

namespace {

// Does nothing when the column is already there, so a step can list all of its columns without
// checking each one first. The names are spliced into the statement as given.
void addColumn(Database& db, const char* table, const char* column, const char* decl)
{
    const QString t = QString::fromLatin1(table);
    const QString c = QString::fromLatin1(column);
    if (db.columnExists(t, c))
        return;
    db.exec(QStringLiteral("alter table %1 add column %2 %3").arg(t, c, QString::fromLatin1(decl)));
}

// Looks up xt_accountset by accountsetid alone; a row holding a different cfgkey under that id
// still counts as present.
bool rowExists(Database& db, int accountSetId)
{
    return db.scalar(QStringLiteral("select count(*) from xt_accountset where accountsetid=?"), {accountSetId}).toInt() > 0;
}

// Skips the insert when the id is already taken, so running it twice leaves one row; typeflag is
// always written as 0.
void insertSetting(Database& db, int id, const QString& key, const QString& value, const QString& name, const QString& remark)
{
    if (rowExists(db, id))
        return;
    db.exec(QStringLiteral("insert into xt_accountset(accountsetid,cfgkey,cfgvalues,name,remark,typeflag)values(?,?,?,?,?,0)"),
            {id, key, value, name, remark});
}

// The remark shared by the on/off switch rows 7, 8 and 9.
const QString kSwitchRemark = QStringLiteral("1---是   0---否");

}  // namespace

// A column step is recognised by its first column. The check is repeated
// once the write lock is held, so two programs starting together do the step
// once; the whole step commits or nothing of it does.
void UpgradeStudentCycle(Database& db)
{
    // A cheap check outside any transaction, so an upgraded database returns without taking the
    // write lock.
    if (db.columnExists(QStringLiteral("aa_company"), QStringLiteral("cycledays")))
        return;
    Transaction t(db);
    if (db.columnExists(QStringLiteral("aa_company"), QStringLiteral("cycledays")))
        return;
    addColumn(db, "aa_company", "cycledays", "REAL DEFAULT 0");
    addColumn(db, "aa_company", "nextdate", "TEXT");
    addColumn(db, "aa_company", "indate", "TEXT");
    addColumn(db, "aa_company", "outdate", "TEXT");
    addColumn(db, "aa_company", "useflag", "INTEGER NOT NULL DEFAULT 0");
    addColumn(db, "aa_goods", "fixflag", "INTEGER NOT NULL DEFAULT 0");
    // Writes the starting values into every existing student and item: no cycle and useflag 0 for
    // students, fixflag 0 for items.
    db.exec(QStringLiteral("update aa_company set cycledays=0,useflag=0"));
    db.exec(QStringLiteral("update aa_goods set fixflag=0"));
    db.exec(QStringLiteral("create index if not exists ix_aa_company_nextdate on aa_company(nextdate)"));
    // Row 6, jfahead, starts at "0" days ahead.
    insertSetting(db, 6, QStringLiteral("jfahead"), QStringLiteral("0"), QStringLiteral("交费提醒"), QStringLiteral("提前提醒天数"));
    t.commit();
}

void UpgradeReceiptType(Database& db)
{
    if (db.columnExists(QStringLiteral("ss_sale"), QStringLiteral("billtype")))
        return;
    Transaction t(db);
    if (db.columnExists(QStringLiteral("ss_sale"), QStringLiteral("billtype")))
        return;
    addColumn(db, "ss_sale", "billtype", "INTEGER DEFAULT 0");
    // Every existing receipt first gets type 0; the update below then moves the one-item receipts
    // to 1.
    db.exec(QStringLiteral("update ss_sale set billtype=0"));
    // A receipt with a line remarked "模式2" was entered in the one-item layout.
    db.exec(QStringLiteral("update ss_sale set billtype=1 where saleid in "
                           "(select saleid from ss_saledetail where remark='模式2')"));
    t.commit();
}

void AddEditReceiptNumberSetting(Database& db)
{
    // No second check after the Transaction opens, because insertSetting repeats rowExists inside
    // it.
    if (rowExists(db, 7))
        return;
    Transaction t(db);
    insertSetting(db, 7, QStringLiteral("editbillcode"), QStringLiteral("1"), QStringLiteral("允许手工输入单据编号"), kSwitchRemark);
    t.commit();
}

void UpgradeSms(Database& db)
{
    if (db.columnExists(QStringLiteral("sm_smsconfig"), QStringLiteral("smsconfigid")))
        return;
    Transaction t(db);
    if (db.columnExists(QStringLiteral("sm_smsconfig"), QStringLiteral("smsconfigid")))
        return;
    db.exec(QStringLiteral(
        "create table if not exists sm_smsconfig ("
        "smsconfigid INTEGER NOT NULL DEFAULT 0 PRIMARY KEY,"
        "sendtype INTEGER DEFAULT 0,"
        "defaulttemplet INTEGER DEFAULT 0,"
        "webname TEXT COLLATE NOCASE,"
        "webpwd TEXT,"
        "templet1 TEXT, templet2 TEXT, templet3 TEXT, templet4 TEXT, templet5 TEXT, templet6 TEXT,"
        "companyname TEXT COLLATE NOCASE,"
        "signature TEXT COLLATE NOCASE)"));
    // Seeds row 1 only into an empty table: templates 1 and 5 and the company name are filled, the
    // other texts stay empty.
    if (db.scalar(QStringLiteral("select count(*) from sm_smsconfig")).toInt() == 0)
        db.exec(QStringLiteral("insert into sm_smsconfig(smsconfigid,sendtype,defaulttemplet,webname,webpwd,templet1,templet2,"
                               "templet3,templet4,templet5,templet6,companyname,signature)values(1,0,0,'','',?,'','','',?,'',?,'')"),
                {QStringLiteral("<联系人>您好，<学员班级><学员姓名>本次应收：[<收费明细>]，合计费用<总金额>，请及时缴费。【公司简称】"),
                 QStringLiteral("<联系人>您好，<班级><姓名>的费用请在<下次交费>前缴费。【公司简称】"),
                 QStringLiteral("蓝澈软件")});
    db.exec(QStringLiteral(
        "create table if not exists aa_phrase ("
        "phraseid INTEGER NOT NULL DEFAULT 0 PRIMARY KEY,"
        "name TEXT COLLATE NOCASE,"
        "namecode TEXT COLLATE NOCASE)"));
    // Existing receipts start with an SMS count of 0, as existing students do with jf_smsqty
    // below.
    addColumn(db, "ss_sale", "smsqty", "INTEGER DEFAULT 0");
    db.exec(QStringLiteral("update ss_sale set smsqty=0"));
    db.exec(QStringLiteral(
        "create table if not exists sm_sms ("
        "smsid INTEGER NOT NULL DEFAULT 0 PRIMARY KEY,"
        "opname TEXT COLLATE NOCASE,"
        "createdate TEXT,"
        "senddate TEXT,"
        "billstate INTEGER DEFAULT 0,"
        "sendtimes INTEGER DEFAULT 0,"
        "content TEXT,"
        "recdate TEXT,"
        "mobile TEXT COLLATE NOCASE,"
        "billtype INTEGER DEFAULT 0,"
        "linkman TEXT COLLATE NOCASE,"
        "remark TEXT COLLATE NOCASE,"
        "billcode TEXT COLLATE NOCASE,"
        "referbilltype INTEGER DEFAULT 0,"
        "referbillid INTEGER DEFAULT 0)"));
    db.exec(QStringLiteral("create index if not exists ix_sm_sms_billstate on sm_sms(billstate,smsid)"));
    db.exec(QStringLiteral("create index if not exists ix_sm_sms_createdate on sm_sms(createdate)"));
    addColumn(db, "aa_company", "jf_smsdate", "TEXT");
    addColumn(db, "aa_company", "jf_smsqty", "INTEGER DEFAULT 0");
    db.exec(QStringLiteral("update aa_company set jf_smsqty=0"));
    // Row 8, smstate, starts with SMS switched off ("0").
    insertSetting(db, 8, QStringLiteral("smstate"), QStringLiteral("0"), QStringLiteral("开启短信功能"), kSwitchRemark);
    t.commit();
}

void UpgradeSex(Database& db)
{
    if (db.columnExists(QStringLiteral("aa_company"), QStringLiteral("sex")))
        return;
    Transaction t(db);
    if (db.columnExists(QStringLiteral("aa_company"), QStringLiteral("sex")))
        return;
    addColumn(db, "aa_company", "sex", "TEXT COLLATE NOCASE");
    addColumn(db, "ss_sale", "sex", "TEXT COLLATE NOCASE");
    t.commit();
}

void UpgradeChargeType(Database& db)
{
    if (db.columnExists(QStringLiteral("aa_company"), QStringLiteral("newdate")))
        return;
    Transaction t(db);
    if (db.columnExists(QStringLiteral("aa_company"), QStringLiteral("newdate")))
        return;
    addColumn(db, "aa_company", "newdate", "TEXT");
    addColumn(db, "aa_company", "chargetype", "INTEGER DEFAULT 0");
    db.exec(QStringLiteral("update aa_company set chargetype=0"));
    t.commit();
}

void AddPrintFixedSetting(Database& db)
{
    if (rowExists(db, 9))
        return;
    Transaction t(db);
    insertSetting(db, 9, QStringLiteral("printfixed"), QStringLiteral("0"), QStringLiteral("A4纸张连续打印"), kSwitchRemark);
    t.commit();
}

void AddReceiptSearchIndexes(Database& db)
{
    // Looks for the index by name alone; there is no second check inside the Transaction, since
    // "if not exists" makes a repeat harmless.
    const bool present = db.scalar(QStringLiteral("select count(*) from sqlite_master where type='index' and name='ix_ss_sale_totalamt'"))
                             .toInt() > 0;
    if (present)
        return;
    Transaction t(db);
    db.exec(QStringLiteral("create index if not exists ix_ss_sale_totalamt on ss_sale(totalamt)"));
    t.commit();
}

// Indexes that keep the save and the lists flat as receipts pile up; an
// older database gets them here (a million receipts take a few seconds, once).
void AddScaleIndexes(Database& db)
{
    // Shared by both checks, so the second one sees an index that another program created while
    // this one waited for the lock.
    auto hasIndex = [&] {
        return db.scalar(QStringLiteral("select count(*) from sqlite_master where type='index' and name='ix_ss_sale_company_billdate'"))
                   .toInt() > 0;
    };
    if (hasIndex())
        return;
    Transaction t(db);
    if (hasIndex())
        return;
    // Has no "if not exists", so only the second check above keeps a program that starts at the
    // same time from failing on this line.
    db.exec(QStringLiteral("create index ix_ss_sale_company_billdate on ss_sale(companyname, billdate)"));
    // The new index serves every lookup by student name as well.
    db.exec(QStringLiteral("drop index if exists ix_ss_sale_companyname"));
    t.commit();
}

// The sender marks a message before its request goes out and clears the mark
// when it books the outcome, so a message whose request may have reached the
// gateway is never sent again by itself (a mark left by a killed run is booked
// as failed at the next start).
void AddSmsSendStart(Database& db)
{
    // Skipped while sm_sms does not exist, since there is no table yet to add the column to.
    if (!db.tableExists(QStringLiteral("sm_sms")) || db.columnExists(QStringLiteral("sm_sms"), QStringLiteral("sendstart")))
        return;
    Transaction t(db);
    if (db.columnExists(QStringLiteral("sm_sms"), QStringLiteral("sendstart")))
        return;
    addColumn(db, "sm_sms", "sendstart", "TEXT");
    t.commit();
}

void AddDeletedSmsOutcomes(Database& db)
{
    if (db.tableExists(QStringLiteral("sm_smsdeleted")))
        return;
    Transaction t(db);
    if (db.tableExists(QStringLiteral("sm_smsdeleted")))
        return;
    db.exec(QStringLiteral(
        "create table sm_smsdeleted ("
        "smsid INTEGER NOT NULL DEFAULT 0 PRIMARY KEY,"
        "mobile TEXT COLLATE NOCASE,"
        "content TEXT,"
        "billstate INTEGER DEFAULT 0,"
        "sendtimes INTEGER DEFAULT 0,"
        "senddate TEXT,"
        "sendstart TEXT)"));
    t.commit();
}

void AddSmsDeletionFlag(Database& db)
{
    // Skipped until AddDeletedSmsOutcomes has made sm_smsdeleted.
    if (!db.tableExists(QStringLiteral("sm_smsdeleted")) || db.columnExists(QStringLiteral("sm_smsdeleted"), QStringLiteral("delflag")))
        return;
    Transaction t(db);
    if (db.columnExists(QStringLiteral("sm_smsdeleted"), QStringLiteral("delflag")))
        return;
    addColumn(db, "sm_smsdeleted", "delflag", "INTEGER NOT NULL DEFAULT 0");
    // The records written before cannot tell a deletion from an outcome a
    // restore carried over.
    db.exec(QStringLiteral("update sm_smsdeleted as d set delflag=") + UnflaggedDeletionFlag("d"));
    t.commit();
}

// The alias is inserted as given, so it must be the name the surrounding query gives the
// sm_smsdeleted row.
QString UnflaggedDeletionFlag(const char* alias)
{
    return QStringLiteral("(case when %1.billstate=1 then 0 else -1 end)").arg(QLatin1String(alias));
}

// Each step checks the schema for itself, so running the whole list against an up-to-date database
// changes nothing; the order matters because later steps depend on tables made by earlier ones.
void RunUpgradeSteps(Database& db)
{
    UpgradeStudentCycle(db);
    UpgradeReceiptType(db);
    AddEditReceiptNumberSetting(db);
    UpgradeSms(db);
    UpgradeSex(db);
    UpgradeChargeType(db);
    AddPrintFixedSetting(db);
    AddReceiptSearchIndexes(db);
    AddScaleIndexes(db);
    AddSmsSendStart(db);
    AddDeletedSmsOutcomes(db);
    AddSmsDeletionFlag(db);
    AddUnseenTextIndexes(db);
    AddStoredTextIndexes(db);
}

void AddStoredTextIndexes(Database& db)
{
    // The master-table columns a text is looked up in when a save checks
    // whether the database holds it already (core/storedtext.h).
    static const char* const kIndexes[][2] = {
        {"aa_company", "sex"},        {"aa_company", "linkman"},     {"aa_company", "phone"},
        {"aa_company", "adr"},        {"aa_company", "remark"},      {"aa_goods", "namecode"},
        {"aa_goods", "goodsmodal"},   {"aa_goods", "unit_name"},     {"aa_staff", "namecode"},
        {"aa_staff", "type"},         {"aa_goodstype", "name"},      {"aa_goodstype", "namecode"},
        {"xt_userinfo", "username"},  {"xt_userinfo", "linkman"},    {"xt_userinfo", "phone"},
        {"xt_userinfo", "fax"},       {"xt_userinfo", "zip"},        {"xt_userinfo", "adr"},
        {"xt_userinfo", "remark"},    {"g_config", "colcaption"},    {"aa_chargetype", "namecode"},
        {"aa_remark", "namecode"},    {"aa_stuclass", "namecode"},   {"aa_unit", "namecode"},
        {"pr_printcfg", "stylename"}, {"pr_printcfg", "MydefineName"}, {"sm_sms", "opname"},
        {"sm_sms", "mobile"},         {"sm_sms", "linkman"},         {"sm_sms", "billcode"},
        {"sm_smsconfig", "companyname"}, {"sm_smsconfig", "signature"}, {"sm_smsconfig", "webname"},
        {"sm_smsconfig", "webpwd"},   {"sm_smsconfig", "templet1"},  {"sm_smsconfig", "templet2"},
        {"sm_smsconfig", "templet3"}, {"sm_smsconfig", "templet4"},  {"sm_smsconfig", "templet5"},
        {"sm_smsconfig", "templet6"}, {"xt_accountset", "cfgvalues"}, {"xt_billconfig", "billmark"},
        {"xt_billconfig", "codetype"}, {"xt_billconfig", "separator"}, {"xt_billconfig", "startno"},
        {"xt_billconfig", "example"},
    };
    // No check comes before this Transaction, so the step runs on every call. "if not exists"
    // turns an existing index into a no-op, and a table or column that is missing is passed over,
    // so the other indexes are still made. The index names follow ix_table_column, for example
    // ix_aa_company_sex.
    Transaction t(db);
    for (const auto& [table, column] : kIndexes)
        if (db.columnExists(QLatin1String(table), QLatin1String(column)))
            db.exec(QStringLiteral("create index if not exists ix_%1_%2 on %1(%2)").arg(QLatin1String(table), QLatin1String(column)));
    t.commit();
}

// With alias "s": a row with billstate 0 or 2, sendtimes from 0 to 3 and no sendstart. A row with
// sendtimes 4 is no longer picked.
QString QueuedSmsCondition(const char* alias)
{
    return QStringLiteral("(%1.billstate in (0,2) and %1.sendtimes<4 and %1.sendstart is null)").arg(QLatin1String(alias));
}

// Nearly the opposite of QueuedSmsCondition: a row with billstate 0 and a sendstart set matches
// here, while the queue condition excludes it.
QString SmsOutcomeCondition(const char* alias)
{
    return QStringLiteral("(%1.billstate in (1,2) or %1.sendstart is not null)").arg(QLatin1String(alias));
}
