// A restore against what happened since its backup, through the real backup,
// sender, restore and receipt save: a message sent since the backup is not
// sent again, a message the clerk deleted since stays deleted in whatever
// state it was deleted, a backup after which no receipt could be saved is refused,
// or, where only its key counters are behind, put right, and a backup whose
// columns are declared in other words is taken when SQLite treats them alike.
#include "core/clock.h"
#include "core/database.h"
#include "core/schema.h"
#include "sms/smsgateway.h"
#include "sms/smsmessagelist.h"
#include "sms/smsqueue.h"
#include "sms/smssender.h"
#include "system/dbcopy.h"
#include "system/dbmaintenance.h"
#include "tests/receipts/tst_entry_fixture.h"
#include "tests/support/dbfiles.h"
#include "tests/support/fakesmsgateway.h"
#include "tests/support/files.h"

#include <QDir>
#include <QtTest>
#include <atomic>
#include <memory>

namespace {
const QString kRestored = QStringLiteral("恢复成功！系统将退出，请重新打开系统！");
const QString kRefused = QStringLiteral("恢复失败！所选文件不是有效的数据备份，现有数据没有任何改动。");
// Wide room for a loaded machine.
constexpr int kWaitMs = 30000;

QString keptLine(int n) { return QStringLiteral("\n备份之后已发出、已处理或已删除的%1条短信，恢复后不会再发送。").arg(n); }

struct RestoreFixture : EntryFixture {
    FakeSmsGateway gateway;
    SmsSettings sms;

    RestoreFixture()
    {
        sms.enabled = true;
        sms.accountName = QStringLiteral("school");
        sms.accountPassword = QStringLiteral("secret");
        sms.gatewayKind = SmsGatewayKind::Gateway2;
        sms.gateways[0] = sms.gateways[1] = {QStringLiteral("127.0.0.1"), gateway.port()};
        sms.operatorName = QStringLiteral("王老师");
        gateway.setReply(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Send), QByteArray("num=1&success=1&faile=&err=&errid=0"));
        gateway.setReply(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Balance), QByteArray("id=99"));
    }

    // A free message queued as the compose window queues it; its key.
    int queue(const QString& mobile, const QString& content)
    {
        Transaction t(db());
        SmsQueueRow row;
        row.operatorName = CurrentOperator().name;
        row.createDate = QStringLiteral("2019-04-30 09:00:00");
        row.content = content;
        row.mobile = mobile;
        row.source = SmsSource::FreeMessage;
        const int key = InsertQueuedSms(db(), row);
        t.commit();
        return key;
    }
    // A copy made by 备份数据库, or the daily copy made on exit; its file.
    QString backup(bool daily = false)
    {
        if (daily) {
            QDir().mkpath(tdb.dir() + QStringLiteral("/自动备份数据"));
            return DailyCopy(db(), tdb.dir(), Clock::today()) ? DailyCopyFile(tdb.dir(), Clock::today()) : QString();
        }
        const QString file = tdb.dir() + QStringLiteral("/2019-04-30_data.bak");
        return BackupDatabase(db(), file).ok ? file : QString();
    }
    // billstate/sendtimes/senddate/sendstart of a message.
    QString state(int smsid)
    {
        Rows q = db().select(QStringLiteral("select billstate,sendtimes,ifnull(senddate,''),ifnull(sendstart,'') from sm_sms "
                                                 "where smsid=?"),
                                  {smsid});
        if (!q.next())
            return QStringLiteral("<none>");
        return QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}.join(
            QLatin1Char('/'));
    }
    QString sendState(int smsid) { return state(smsid).section(QLatin1Char('/'), 0, 1); }
    // The gateway's send requests for one number.
    int arrivals(const QString& mobile) const
    {
        int n = 0;
        for (const auto& r : gateway.requests(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Send)))
            n += r.body.contains("dst=" + mobile.toLatin1()) ? 1 : 0;
        return n;
    }
    int sends() const { return int(gateway.requests(SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Send)).size()); }
};

// A monotonic clock moved by the test; reads counts the sender's looks at it.
struct SteppedClock {
    std::atomic<qint64> now{0};
    std::atomic<int> reads{0};
    qint64 read()
    {
        const qint64 v = now.load();
        ++reads;
        return v;
    }
};

// Short intervals; a request has all the time a busy machine needs.
SmsSenderTiming quickTiming()
{
    SmsSenderTiming t;
    t.turnWaitMs = 2;
    t.pollIntervalMs = 30;
    t.connectTimeoutMs = t.replyTimeoutMs = kWaitMs;
    return t;
}

QByteArray fileBytes(const QString& databaseFile) { return readAll(databaseFile) + readAll(databaseFile + QStringLiteral("-wal")); }
}   // namespace

class TstRestore : public QObject {
    Q_OBJECT
private slots:
    void messagesSentSinceTheBackupAreNotSentAgain_data()
    {
        QTest::addColumn<bool>("daily");
        QTest::newRow("backup") << false;
        QTest::newRow("daily copy") << true;
    }
    void messagesSentSinceTheBackupAreNotSentAgain()
    {
        QFETCH(bool, daily);
        RestoreFixture f;
        QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
        QList<int> ids;
        for (int i = 1; i <= 5; ++i)
            ids << f.queue(QStringLiteral("1390000000%1").arg(i), QStringLiteral("第%1条通知").arg(i));
        const int onlyInBackup = ids.takeLast();
        const int neverSent = ids.takeLast();
        const QString bak = f.backup(daily);
        QVERIFY(!bak.isEmpty());
        f.exec(QStringLiteral("delete from sm_sms where smsid=?"), {onlyInBackup});

        // The sender takes one message per poll of a clock the test moves:
        // three go out, the fourth stays queued.
        auto clock = std::make_shared<SteppedClock>();
        SmsSenderTiming stepped = quickTiming();
        stepped.pollIntervalMs = 1000;
        stepped.monotonicMs = [clock] { return clock->read(); };
        {
            SmsSender sender(f.tdb.file(), stepped);
            sender.setSettings(f.sms);
            sender.start();
            // The sender's run has begun and counts its polls from now.
            QTRY_VERIFY_WITH_TIMEOUT(clock->reads > 0, kWaitMs);
            for (int id : ids) {
                clock->now += stepped.pollIntervalMs;
                QTRY_COMPARE_WITH_TIMEOUT(f.sendState(id), QStringLiteral("1/1"), kWaitMs);
            }
            sender.stop();
        }
        QCOMPARE(f.sends(), 3);
        QCOMPARE(f.sendState(neverSent), QStringLiteral("0/0"));

        const MaintenanceResult r = RestoreDatabase(f.db(), bak);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.message, kRestored + keptLine(3));
        for (int id : ids)
            QCOMPARE(f.state(id), QStringLiteral("1/1/2019-04-30 10:00:00/"));
        QCOMPARE(f.state(neverSent), QStringLiteral("0/0//"));
        QCOMPARE(f.state(onlyInBackup), QStringLiteral("0/0//"));

        // The next start's sender sends what is still to go, oldest first.
        SmsSender again(f.tdb.file(), quickTiming());
        again.setSettings(f.sms);
        again.start();
        QTRY_COMPARE_WITH_TIMEOUT(f.sendState(onlyInBackup), QStringLiteral("1/1"), kWaitMs);
        again.stop();
        QCOMPARE(f.sendState(neverSent), QStringLiteral("1/1"));
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(f.arrivals(QStringLiteral("1390000000%1").arg(i)), 1);
        QCOMPARE(f.sends(), 5);
    }

    // A message queued in the backup, and what became of it in the data the
    // restore replaces: the state the restored row ends with.
    void restoredMessageTakesOverWhatBecameOfIt_data()
    {
        QTest::addColumn<QString>("since");
        QTest::addColumn<bool>("deleted");   // then deleted in the message list
        QTest::addColumn<QString>("restored");
        QTest::addColumn<int>("kept");
        const QString sent = QStringLiteral("billstate=1,sendtimes=1,senddate='2019-04-30 10:05:00'");
        // Deleted in whatever state: the deletion stands, and the message is not sent.
        for (bool deleted : {false, true}) {
            const char* suffix = deleted ? ", then deleted" : "";
            const QString none = QStringLiteral("<none>");
            QTest::addRow("sent%s", suffix) << sent << deleted << (deleted ? none : QStringLiteral("1/1/2019-04-30 10:05:00/")) << 1;
            QTest::addRow("failed for good%s", suffix) << QStringLiteral("billstate=2,sendtimes=4") << deleted
                                                      << (deleted ? none : QStringLiteral("2/4//")) << 1;
            QTest::addRow("refused once, to be tried again%s", suffix)
                << QStringLiteral("billstate=2,sendtimes=1") << deleted << (deleted ? none : QStringLiteral("2/1//")) << (deleted ? 1 : 0);
            QTest::addRow("in flight%s", suffix) << QStringLiteral("sendstart='2019-04-30 10:05:00'") << deleted
                                                << (deleted ? none : QStringLiteral("0/0//2019-04-30 10:05:00")) << 1;
            QTest::addRow("still queued%s", suffix) << QStringLiteral("linkman=linkman") << deleted
                                                   << (deleted ? QStringLiteral("<none>") : QStringLiteral("0/0//")) << (deleted ? 1 : 0);
            QTest::addRow("another text sent under its key%s", suffix)
                << sent + QStringLiteral(",content='另一条'") << deleted << QStringLiteral("0/0//") << 0;
            QTest::addRow("sent to another number%s", suffix)
                << sent + QStringLiteral(",mobile='13900000009'") << deleted << QStringLiteral("0/0//") << 0;
        }
        QTest::newRow("deleted") << QString() << false << QStringLiteral("0/0//") << 0;
    }
    void restoredMessageTakesOverWhatBecameOfIt()
    {
        QFETCH(QString, since);
        QFETCH(bool, deleted);
        QFETCH(QString, restored);
        QFETCH(int, kept);
        RestoreFixture f;
        QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
        const int id = f.queue(QStringLiteral("13900000001"), QStringLiteral("通知"));
        const int other = f.queue(QStringLiteral("13900000002"), QStringLiteral("另一个通知"));
        const QString bak = f.backup();
        QVERIFY(!bak.isEmpty());
        if (since.isEmpty())
            f.exec(QStringLiteral("delete from sm_sms where smsid=?"), {id});
        else
            f.exec(QStringLiteral("update sm_sms set ") + since + QStringLiteral(" where smsid=?"), {id});
        if (deleted)
            QVERIFY(DeleteSms(f.db(), id));
        f.exec(QStringLiteral("insert into sm_sms(smsid,billstate,sendtimes,content,mobile)values(99,1,1,'备份之后的短信','13900000003')"));

        const MaintenanceResult r = RestoreDatabase(f.db(), bak);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.message, kept ? kRestored + keptLine(kept) : kRestored);
        QCOMPARE(f.state(id), restored);
        QCOMPARE(f.state(other), QStringLiteral("0/0//"));
        QCOMPARE(f.state(99), QStringLiteral("<none>"));
    }

    // The operator's case: ten messages queued, backed up, all delivered,
    // three deleted in the message list, the backup restored and the sender
    // started again: every message reaches the gateway once, and the three
    // deleted stay deleted.
    void messagesDeletedSinceTheBackupAreNotSentAgain()
    {
        RestoreFixture f;
        QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
        QList<int> ids;
        for (int i = 0; i < 10; ++i)
            ids << f.queue(QStringLiteral("1390000001%1").arg(i), QStringLiteral("第%1条通知").arg(i));
        const QString bak = f.backup();
        QVERIFY(!bak.isEmpty());
        {
            SmsSender sender(f.tdb.file(), quickTiming());
            sender.setSettings(f.sms);
            sender.start();
            for (int id : ids)
                QTRY_COMPARE_WITH_TIMEOUT(f.sendState(id), QStringLiteral("1/1"), kWaitMs);
            sender.stop();
        }
        QCOMPARE(f.sends(), 10);
        for (int id : {ids.at(1), ids.at(4), ids.at(8)})
            QVERIFY(DeleteSms(f.db(), id));

        const MaintenanceResult r = RestoreDatabase(f.db(), bak);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.message, kRestored + keptLine(10));
        for (int id : ids) {
            const bool deleted = id == ids.at(1) || id == ids.at(4) || id == ids.at(8);
            QCOMPARE(f.state(id), deleted ? QStringLiteral("<none>") : QStringLiteral("1/1/2019-04-30 10:00:00/"));
        }

        // The next start's sender has nothing of these to send: a message
        // queued now is the next to go out, and the only one.
        const int fresh = f.queue(QStringLiteral("13900000020"), QStringLiteral("恢复之后的通知"));
        QVERIFY(!ids.contains(fresh));
        SmsSender again(f.tdb.file(), quickTiming());
        again.setSettings(f.sms);
        again.start();
        QTRY_COMPARE_WITH_TIMEOUT(f.sendState(fresh), QStringLiteral("1/1"), kWaitMs);
        again.stop();
        for (int i = 0; i < 10; ++i)
            QCOMPARE(f.arrivals(QStringLiteral("1390000001%1").arg(i)), 1);
        QCOMPARE(f.arrivals(QStringLiteral("13900000020")), 1);
        QCOMPARE(f.sends(), 11);
    }

    // What the data knew of a message outlives a restore of a backup that
    // never held it: restoring a later backup that holds it unsent afterwards
    // does not send it (and leaves it out when the clerk had deleted it), and
    // its key is not handed out again meanwhile.
    void outcomeOutlivesARestoreWithoutTheMessage_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("kept in the list") << false;
        QTest::newRow("deleted in the list") << true;
    }
    void outcomeOutlivesARestoreWithoutTheMessage()
    {
        QFETCH(bool, deleted);
        RestoreFixture f;
        QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
        const QString before = f.tdb.dir() + QStringLiteral("/2019-04-29_data.bak");
        QVERIFY(BackupDatabase(f.db(), before).ok);
        const int id = f.queue(QStringLiteral("13900000001"), QStringLiteral("通知"));
        const QString with = f.tdb.dir() + QStringLiteral("/2019-04-30_data.bak");
        QVERIFY(BackupDatabase(f.db(), with).ok);
        f.exec(QStringLiteral("update sm_sms set billstate=1,sendtimes=1,senddate='2019-04-30 10:05:00' where smsid=?"), {id});
        if (deleted)
            QVERIFY(DeleteSms(f.db(), id));

        MaintenanceResult r = RestoreDatabase(f.db(), before);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(f.state(id), QStringLiteral("<none>"));
        const int next = f.queue(QStringLiteral("13900000002"), QStringLiteral("另一个通知"));
        QVERIFY2(next > id, qPrintable(QString::number(next)));

        r = RestoreDatabase(f.db(), with);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.message, kRestored + keptLine(1));
        QCOMPARE(f.state(id), deleted ? QStringLiteral("<none>") : QStringLiteral("1/1/2019-04-30 10:05:00/"));
    }

    // Files after which receipts could no longer be saved: refused with the
    // reason and nothing changed; a file whose key counters are missing,
    // behind or not whole numbers is restored with its counters raised to the
    // largest key in use. Either way the next receipt saves.
    void backupThatWouldStopSaving_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("reason");   // empty: restored
        QTest::newRow("one line per receipt, in part")
            << QStringList{QStringLiteral("create unique index ux_one_line on ss_saledetail(saleid) where saleid>0")}
            << QStringLiteral("数据表 ss_saledetail 含有本程序不建立的唯一索引 ux_one_line（saleid）。");
        QTest::newRow("receipts rebuilt without their key")
            << QStringList{QStringLiteral("create table ss_sale_rebuilt as select * from ss_sale"), QStringLiteral("drop table ss_sale"),
                           QStringLiteral("alter table ss_sale_rebuilt rename to ss_sale"),
                           QStringLiteral("create unique index ux_ss_sale_billcode on ss_sale(billcode collate nocase)")}
            << QStringLiteral("数据表 ss_sale 缺少主键 saleid。");
        QTest::newRow("log that refuses new rows")
            << QStringList{QStringLiteral("alter table xt_log rename to xt_log_old"),
                           QStringLiteral("create table xt_log(logid INTEGER PRIMARY KEY, opname TEXT COLLATE NOCASE, opdate TEXT, "
                                          "opcontent TEXT COLLATE NOCASE, billcode TEXT COLLATE NOCASE, billid INTEGER DEFAULT 0, "
                                          "logflag INTEGER DEFAULT 0, check (logid<=2))"),
                           QStringLiteral("insert into xt_log select * from xt_log_old"), QStringLiteral("drop table xt_log_old")}
            << QStringLiteral("数据表 xt_log 含有检查约束。");
        QTest::newRow("key counters removed") << QStringList{QStringLiteral("delete from xt_tablekey")} << QString();
        QTest::newRow("key counters behind") << QStringList{QStringLiteral("update xt_tablekey set maxkey=1")} << QString();
        QTest::newRow("key counters empty") << QStringList{QStringLiteral("update xt_tablekey set maxkey=null")} << QString();
        QTest::newRow("receipt counter not a number")
            << QStringList{QStringLiteral("update xt_tablekey set maxkey='abc' where tablename='ss_sale'")} << QString();
        QTest::newRow("key counters not numbers") << QStringList{QStringLiteral("update xt_tablekey set maxkey='abc'")} << QString();
        QTest::newRow("key counters not whole numbers")
            << QStringList{QStringLiteral("update xt_tablekey set maxkey=maxkey+0.5")} << QString();
        QTest::newRow("receipt counter below zero")
            << QStringList{QStringLiteral("update xt_tablekey set maxkey=-1 where tablename='ss_sale'")} << QString();
        QTest::newRow("receipt counter past the end, as a real number")
            << QStringList{QStringLiteral("update xt_tablekey set maxkey=1e19 where tablename='ss_sale'")} << QString();
        // A counter no key can grow past: every save into its table would fail.
        const QString atItsEnd = QStringLiteral("数据表 %1 的编号计数器（xt_tablekey）为 %2，已到本程序的最大编号 2147483647，无法再新增记录。");
        QTest::newRow("receipt counter at the largest integer")
            << QStringList{QStringLiteral("update xt_tablekey set maxkey=9223372036854775807 where tablename='ss_sale'")}
            << atItsEnd.arg(QStringLiteral("ss_sale"), QStringLiteral("9223372036854775807"));
        QTest::newRow("receipt counter at the largest key")
            << QStringList{QStringLiteral("update xt_tablekey set maxkey=2147483647 where tablename='ss_sale'")}
            << atItsEnd.arg(QStringLiteral("ss_sale"), QStringLiteral("2147483647"));
        QTest::newRow("receipt line counter past the largest key")
            << QStringList{QStringLiteral("update xt_tablekey set maxkey=4294967296 where tablename='ss_saledetail'")}
            << atItsEnd.arg(QStringLiteral("ss_saledetail"), QStringLiteral("4294967296"));
        QTest::newRow("message counter at the largest key")
            << QStringList{QStringLiteral("insert or replace into xt_tablekey(tablename,maxkey) values('sm_sms',2147483647)")}
            << atItsEnd.arg(QStringLiteral("sm_sms"), QStringLiteral("2147483647"));
        QTest::newRow("receipt with the largest key, counter behind")
            << QStringList{QStringLiteral("update ss_sale set saleid=2147483647 where saleid=2")}
            << atItsEnd.arg(QStringLiteral("ss_sale"), QStringLiteral("2147483647"));
    }
    void backupThatWouldStopSaving()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, reason);
        RestoreFixture f;
        QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
        for (const char* student : {"张三", "李四"})
            QVERIFY(SaveOneReceipt(f.db(), QString::fromUtf8(student)).ok);
        const QString bak = f.backup();
        QVERIFY(!bak.isEmpty());
        alterFile(bak, statements);
        QVERIFY(SaveOneReceipt(f.db(), QStringLiteral("王五")).ok);
        const QStringList before = dumpRows(f.db());
        const QByteArray bytes = fileBytes(f.tdb.file());

        const MaintenanceResult r = RestoreDatabase(f.db(), bak);
        QVERIFY(f.db().isOpen());
        if (reason.isEmpty()) {
            QVERIFY2(r.ok, qPrintable(r.message));
            QCOMPARE(r.message, kRestored);
            QCOMPARE(f.count(QStringLiteral("ss_sale")), 2);
            for (const QString& table : {QStringLiteral("ss_sale"), QStringLiteral("ss_saledetail"), QStringLiteral("aa_company"),
                                         QStringLiteral("xt_log")})
                QCOMPARE(f.key(table), 2);
            QCOMPARE(f.key(QStringLiteral("aa_staff")), 1);
            QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from xt_tablekey where typeof(maxkey) not in ('integer','null')")).toInt(), 0);
        } else {
            QVERIFY(!r.ok);
            QCOMPARE(r.message, kRefused + QLatin1Char('\n') + reason);
            QCOMPARE(dumpRows(f.db()), before);
            QCOMPARE(fileBytes(f.tdb.file()), bytes);
            QVERIFY(errorLogText(f.tdb.dir()).contains(reason));
        }
        const int receipts = f.count(QStringLiteral("ss_sale"));
        const SaveResult saved = SaveOneReceipt(f.db(), QStringLiteral("赵六"));
        QVERIFY2(saved.ok, qPrintable(saved.message));
        QCOMPARE(saved.message.section(QLatin1Char('|'), 0, 0).toInt(), receipts + 1);
        QCOMPARE(f.count(QStringLiteral("ss_sale")), receipts + 1);
        QCOMPARE(f.count(QStringLiteral("xt_log"), QStringLiteral("billid=") + QString::number(receipts + 1)), 1);
    }

    // A column of a backup declared otherwise, as another tool may have
    // written it: a declaration that SQLite treats as the program's (type
    // affinity, default value, collation) is restored, any other refused with
    // the reason. Either way the data afterwards is the data before (the
    // backup holds the same rows), and the next receipt saves.
    void columnDeclarations_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("reason");   // empty: restored
        const QString type = QStringLiteral("数据表 %1 的字段 %2 的类型为 %3，本程序为 %4。");
        const QString value = QStringLiteral("数据表 %1 的字段 %2 的默认值为 %3，本程序为 %4。");
        const QString collation = QStringLiteral("数据表 %1 的字段 %2 的排序规则为 %3，本程序为 %4。");
        struct Row {
            const char* name;
            const char* table;
            const char* from;
            const char* to;
            QString reason;
        };
        const char* const billstate = "billstate INTEGER DEFAULT 0,";
        const char* const qty = "qty           REAL DEFAULT 0,";
        const char* const printqty = "printqty      INTEGER DEFAULT 0,";
        const char* const cnamt = "cnamt         TEXT,";
        const char* const name = "name           TEXT COLLATE NOCASE,";
        const QList<Row> rows = {
            // Defaults by value, as the column stores them.
            {"default '0' of an integer", "sm_sms", billstate, "billstate INTEGER DEFAULT '0',", {}},
            {"default (0)", "sm_sms", billstate, "billstate INTEGER DEFAULT (0),", {}},
            {"default 0.0 of an integer", "sm_sms", billstate, "billstate INTEGER DEFAULT 0.0,", {}},
            {"default '00' of an integer", "sm_sms", billstate, "billstate INTEGER DEFAULT '00',", {}},
            {"default -0", "sm_sms", billstate, "billstate INTEGER DEFAULT -0,", {}},
            {"default (1-1)", "sm_sms", billstate, "billstate INTEGER DEFAULT (1-1),", {}},
            {"default FALSE", "sm_sms", billstate, "billstate INTEGER DEFAULT FALSE,", {}},
            {"default 0x0", "sm_sms", billstate, "billstate INTEGER DEFAULT 0x0,", {}},
            {"default 0.0 of a real", "ss_saledetail", qty, "qty           REAL DEFAULT 0.0,", {}},
            {"default '0' of a real", "ss_saledetail", qty, "qty           REAL DEFAULT '0',", {}},
            {"default NULL", "ss_sale", cnamt, "cnamt         TEXT DEFAULT NULL,", {}},
            {"default (NULL)", "ss_sale", cnamt, "cnamt         TEXT DEFAULT (NULL),", {}},
            {"default 1", "sm_sms", billstate, "billstate INTEGER DEFAULT 1,", value.arg("sm_sms", "billstate", "1", "0")},
            {"default 'x' of an integer", "sm_sms", billstate, "billstate INTEGER DEFAULT 'x',",
             value.arg("sm_sms", "billstate", "'x'", "0")},
            {"default 0.5", "sm_sms", billstate, "billstate INTEGER DEFAULT 0.5,", value.arg("sm_sms", "billstate", "0.5", "0")},
            {"default 0.01 of a real", "ss_saledetail", qty, "qty           REAL DEFAULT 0.01,",
             value.arg("ss_saledetail", "qty", "0.01", "0")},
            {"default NULL for 0", "sm_sms", billstate, "billstate INTEGER DEFAULT NULL,",
             QStringLiteral("数据表 sm_sms 的字段 billstate 没有默认值，本程序为 0。")},
            {"default '' of a text", "ss_sale", cnamt, "cnamt         TEXT DEFAULT '',",
             QStringLiteral("数据表 ss_sale 的字段 cnamt 有默认值 ''，本程序没有默认值。")},
            {"default too long to try", "ss_sale", cnamt, "cnamt         TEXT DEFAULT (zeroblob(1000000000)),",
             QStringLiteral("数据表 ss_sale 的字段 cnamt 有默认值 zeroblob(1000000000)，本程序没有默认值。")},
            // Types by their affinity; INTEGER and NUMERIC alike.
            {"NUMERIC for INTEGER", "ss_sale", printqty, "printqty      NUMERIC DEFAULT 0,", {}},
            {"INT for INTEGER", "ss_sale", printqty, "printqty      INT DEFAULT 0,", {}},
            {"DECIMAL(10,2) for INTEGER", "ss_sale", printqty, "printqty      DECIMAL(10,2) DEFAULT 0,", {}},
            {"BIGINT with default +0", "ss_sale", printqty, "printqty      BIGINT DEFAULT +0,", {}},
            {"DOUBLE PRECISION for REAL", "ss_saledetail", qty, "qty           DOUBLE PRECISION DEFAULT 0,", {}},
            {"FLOAT for REAL", "ss_saledetail", qty, "qty           FLOAT DEFAULT 0,", {}},
            {"VARCHAR(40) for TEXT", "aa_company", name, "name           VARCHAR(40) COLLATE NOCASE,", {}},
            {"REAL for INTEGER", "ss_sale", printqty, "printqty      REAL DEFAULT 0,", type.arg("ss_sale", "printqty", "REAL", "INTEGER")},
            {"TEXT for INTEGER", "ss_sale", printqty, "printqty      TEXT DEFAULT 0,", type.arg("ss_sale", "printqty", "TEXT", "INTEGER")},
            {"BLOB for INTEGER", "ss_sale", printqty, "printqty      BLOB DEFAULT 0,", type.arg("ss_sale", "printqty", "BLOB", "INTEGER")},
            {"no type for INTEGER", "ss_sale", printqty, "printqty      DEFAULT 0,",
             type.arg("ss_sale", "printqty", QStringLiteral("（未声明）"), "INTEGER")},
            {"NUMERIC for REAL", "ss_saledetail", qty, "qty           NUMERIC DEFAULT 0,", type.arg("ss_saledetail", "qty", "NUMERIC", "REAL")},
            {"FLOATING POINT for REAL", "ss_saledetail", qty, "qty           FLOATING POINT DEFAULT 0,",
             type.arg("ss_saledetail", "qty", "FLOATING POINT", "REAL")},
            {"INTEGER for TEXT", "aa_company", name, "name           INTEGER COLLATE NOCASE,", type.arg("aa_company", "name", "INTEGER", "TEXT")},
            // Collations by name, in any letter case.
            {"collate nocase", "aa_company", name, "name           TEXT COLLATE nocase,", {}},
            {"BINARY for NOCASE", "aa_company", name, "name           TEXT COLLATE BINARY,",
             collation.arg("aa_company", "name", "BINARY", "NOCASE")},
            {"RTRIM for NOCASE", "aa_company", name, "name           TEXT COLLATE RTRIM,",
             collation.arg("aa_company", "name", "RTRIM", "NOCASE")},
            {"no collation for NOCASE", "aa_company", name, "name           TEXT,", collation.arg("aa_company", "name", "BINARY", "NOCASE")},
            {"NOCASE for none", "ss_sale", cnamt, "cnamt         TEXT COLLATE NOCASE,", collation.arg("ss_sale", "cnamt", "NOCASE", "BINARY")},
        };
        for (const Row& r : rows)
            QTest::newRow(r.name) << QString::fromLatin1(r.table) << QString::fromLatin1(r.from) << QString::fromLatin1(r.to) << r.reason;
    }
    void columnDeclarations()
    {
        QFETCH(QString, table);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, reason);
        RestoreFixture f;
        QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
        for (const char* student : {"张三", "李四"})
            QVERIFY(SaveOneReceipt(f.db(), QString::fromUtf8(student)).ok);
        f.queue(QStringLiteral("13900000001"), QStringLiteral("通知"));
        const QString bak = f.backup();
        QVERIFY(!bak.isEmpty());
        redeclareInFile(bak, table, from, to);
        if (QTest::currentTestFailed())
            return;
        const QStringList before = dumpRows(f.db());
        const QByteArray bytes = fileBytes(f.tdb.file());

        const MaintenanceResult r = RestoreDatabase(f.db(), bak);
        QVERIFY(f.db().isOpen());
        QCOMPARE(dumpRows(f.db()), before);
        if (reason.isEmpty()) {
            QCOMPARE(r.message, kRestored);
            QCOMPARE(f.db().scalar(QStringLiteral("select instr(sql,?)>0 from sqlite_master where type='table' and name=?"), {to, table})
                         .toInt(),
                     1);
        } else {
            QVERIFY(!r.ok);
            QCOMPARE(r.message, kRefused + QLatin1Char('\n') + reason);
            QCOMPARE(fileBytes(f.tdb.file()), bytes);
            QVERIFY(errorLogText(f.tdb.dir()).contains(reason));
        }
        const SaveResult saved = SaveOneReceipt(f.db(), QStringLiteral("王五"));
        QVERIFY2(saved.ok, qPrintable(saved.message));
        QCOMPARE(f.count(QStringLiteral("ss_sale")), 3);
    }

    // The clerk's case: messages queued, backed up, two deleted in the
    // message list before they went out, the backup restored and the sender
    // started again: only the one left goes out, and the restore says that two
    // were kept back. A second restore of the same backup keeps them back too.
    void messagesDeletedBeforeTheyWentOutStayDeleted()
    {
        RestoreFixture f;
        QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
        QList<int> ids;
        for (int i = 1; i <= 3; ++i)
            ids << f.queue(QStringLiteral("1390000000%1").arg(i), QStringLiteral("第%1条通知").arg(i));
        const QString bak = f.backup();
        QVERIFY(!bak.isEmpty());
        for (int id : {ids.at(0), ids.at(2)})
            QVERIFY(DeleteSms(f.db(), id));

        for (int restore = 0; restore < 2; ++restore) {
            const MaintenanceResult r = RestoreDatabase(f.db(), bak);
            QVERIFY2(r.ok, qPrintable(r.message));
            QCOMPARE(r.message, kRestored + keptLine(2));
            QCOMPARE(f.state(ids.at(0)), QStringLiteral("<none>"));
            QCOMPARE(f.state(ids.at(1)), QStringLiteral("0/0//"));
            QCOMPARE(f.state(ids.at(2)), QStringLiteral("<none>"));
        }
        // A message queued now does not take a deleted message's key.
        const int fresh = f.queue(QStringLiteral("13900000009"), QStringLiteral("恢复之后的通知"));
        QVERIFY2(fresh > ids.last(), qPrintable(QString::number(fresh)));

        SmsSender sender(f.tdb.file(), quickTiming());
        sender.setSettings(f.sms);
        sender.start();
        QTRY_COMPARE_WITH_TIMEOUT(f.sendState(fresh), QStringLiteral("1/1"), kWaitMs);
        sender.stop();
        QCOMPARE(f.sendState(ids.at(1)), QStringLiteral("1/1"));
        QCOMPARE(f.arrivals(QStringLiteral("13900000001")), 0);
        QCOMPARE(f.arrivals(QStringLiteral("13900000003")), 0);
        QCOMPARE(f.sends(), 2);
    }

    // The clerk deletes a message in 短信查询 after the real sender sent it,
    // after it failed, or while its request was open at the gateway; a backup
    // made before, when it was still to be sent, is restored (twice): the
    // message is not in the list, and the sender started again never sends it.
    void deletedMessageStaysDeletedWhateverItsState_data()
    {
        QTest::addColumn<FakeSmsGateway::Reply>("reply");
        QTest::addColumn<QString>("deletedWhen");   // billstate/sendtimes, or "in flight"
        FakeSmsGateway::Reply r{QByteArray("num=1&success=1&faile=&err=&errid=0")};
        QTest::newRow("sent") << r << QStringLiteral("1/1");
        r.status = 500;
        QTest::newRow("failed for good") << r << QStringLiteral("2/4");
        r = FakeSmsGateway::Reply{};
        r.silent = true;
        QTest::newRow("request open at the gateway") << r << QStringLiteral("in flight");
    }
    void deletedMessageStaysDeletedWhateverItsState()
    {
        QFETCH(FakeSmsGateway::Reply, reply);
        QFETCH(QString, deletedWhen);
        RestoreFixture f;
        QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
        const QString mobile = QStringLiteral("13900000001");
        const int id = f.queue(mobile, QStringLiteral("通知"));
        const QString bak = f.backup();
        QVERIFY(!bak.isEmpty());
        const QString sendPath = SmsGatewayPath(SmsGatewayKind::Gateway2, SmsRequest::Send);
        f.gateway.setReply(sendPath, reply);
        {
            SmsSender sender(f.tdb.file(), quickTiming());
            sender.setSettings(f.sms);
            sender.start();
            if (deletedWhen == QLatin1String("in flight")) {
                // The gateway holds the request; the mark says it is under way.
                QTRY_COMPARE_WITH_TIMEOUT(f.arrivals(mobile), 1, kWaitMs);
                QTRY_VERIFY_WITH_TIMEOUT(!f.state(id).endsWith(QLatin1Char('/')), kWaitMs);
            } else {
                QTRY_COMPARE_WITH_TIMEOUT(f.sendState(id), deletedWhen, kWaitMs);
            }
            QVERIFY(DeleteSms(f.db(), id));
            sender.stop();
        }
        QCOMPARE(f.arrivals(mobile), 1);
        QCOMPARE(f.state(id), QStringLiteral("<none>"));

        const SmsListFilter all = SmsPeriodFilter(CurrentOperator().name, SmsPeriod::All, Clock::today());
        for (int restore = 0; restore < 2; ++restore) {
            const MaintenanceResult r = RestoreDatabase(f.db(), bak);
            QVERIFY2(r.ok, qPrintable(r.message));
            QCOMPARE(r.message, kRestored + keptLine(1));
            QCOMPARE(f.state(id), QStringLiteral("<none>"));
            QVERIFY(LoadSmsList(f.db(), all).isEmpty());
        }

        // The next start's sender: a message queued now goes out, the deleted one never again.
        f.gateway.setReply(sendPath, QByteArray("num=1&success=1&faile=&err=&errid=0"));
        const int fresh = f.queue(QStringLiteral("13900000002"), QStringLiteral("恢复之后的通知"));
        SmsSender again(f.tdb.file(), quickTiming());
        again.setSettings(f.sms);
        again.start();
        QTRY_COMPARE_WITH_TIMEOUT(f.sendState(fresh), QStringLiteral("1/1"), kWaitMs);
        again.stop();
        QCOMPARE(f.arrivals(mobile), 1);
        QCOMPARE(f.sends(), 2);
        QCOMPARE(LoadSmsList(f.db(), all).size(), 1);
    }

    // A backup of a version that recorded deleted messages without telling a
    // deletion from an outcome a restore carried over: its records of messages
    // not sent count as deletions, so the messages stay deleted.
    void recordsOfAnOlderVersionCountAsDeletions()
    {
        RestoreFixture f;
        QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
        const int deleted = f.queue(QStringLiteral("13900000001"), QStringLiteral("通知"));
        const int kept = f.queue(QStringLiteral("13900000002"), QStringLiteral("另一个通知"));
        f.exec(QStringLiteral("update sm_sms set billstate=2,sendtimes=4 where smsid=?"), {deleted});
        const QString withBoth = f.backup();
        QVERIFY(!withBoth.isEmpty());
        QVERIFY(DeleteSms(f.db(), deleted));
        // The data as the older version left it.
        f.exec(QStringLiteral("alter table sm_smsdeleted drop column delflag"));
        const QString older = f.tdb.dir() + QStringLiteral("/older.bak");
        QVERIFY(BackupDatabase(f.db(), older).ok);
        RunUpgradeSteps(f.db());
        QCOMPARE(f.db().scalar(QStringLiteral("select delflag from sm_smsdeleted where smsid=?"), {deleted}).toInt(), -1);

        MaintenanceResult r = RestoreDatabase(f.db(), older);
        QVERIFY2(r.ok, qPrintable(r.message));
        r = RestoreDatabase(f.db(), withBoth);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(f.state(deleted), QStringLiteral("<none>"));
        QCOMPARE(f.state(kept), QStringLiteral("0/0//"));
    }

    // An older version restored a backup without a message it had sent, and
    // recorded it without telling that from the clerk's deletion; the clerk
    // deleted another, unsent. After the upgrade a backup that holds both, the
    // sent one as sent or still waiting, is restored: the sent one is in
    // 短信查询 as sent (never to go out again), the deleted one is not.
    void sentMessageRecordedByAnOlderVersionKeepsItsOutcome_data()
    {
        QTest::addColumn<bool>("sentInBackup");
        QTest::newRow("the backup holds it sent") << true;
        QTest::newRow("the backup holds it waiting") << false;
    }
    void sentMessageRecordedByAnOlderVersionKeepsItsOutcome()
    {
        QFETCH(bool, sentInBackup);
        RestoreFixture f;
        QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
        const int deleted = f.queue(QStringLiteral("13900000001"), QStringLiteral("通知"));
        const QString without = f.tdb.dir() + QStringLiteral("/2019-04-29_data.bak");
        QVERIFY(BackupDatabase(f.db(), without).ok);
        const int sent = f.queue(QStringLiteral("13900000002"), QStringLiteral("另一个通知"));
        const QString sendSent = QStringLiteral("update sm_sms set billstate=1,sendtimes=1,senddate='2019-04-30 10:05:00' where smsid=?");
        if (sentInBackup)
            f.exec(sendSent, {sent});
        const QString with = f.tdb.dir() + QStringLiteral("/2019-04-30_data.bak");
        QVERIFY(BackupDatabase(f.db(), with).ok);
        f.exec(sendSent, {sent});
        QVERIFY(DeleteSms(f.db(), deleted));
        MaintenanceResult r = RestoreDatabase(f.db(), without);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(f.state(sent), QStringLiteral("<none>"));
        // The data as the older version left it, then brought up to date.
        f.exec(QStringLiteral("alter table sm_smsdeleted drop column delflag"));
        QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from sm_smsdeleted")).toInt(), 2);
        RunUpgradeSteps(f.db());

        r = RestoreDatabase(f.db(), with);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(f.state(sent), QStringLiteral("1/1/2019-04-30 10:05:00/"));
        QCOMPARE(f.state(deleted), QStringLiteral("<none>"));
        const QList<SmsListRow> listed = LoadSmsList(f.db(), SmsPeriodFilter(CurrentOperator().name, SmsPeriod::All, Clock::today()));
        QCOMPARE(listed.size(), 1);
    }

    // The keyed tables are keyed by their row id in the schema this version
    // creates: their counters can be read against their largest key.
    void keyedTablesHaveRowIdKeys()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        for (const QString& table : KeyedTables()) {
            QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from pragma_table_info(?) where pk=1 and upper(type)='INTEGER'"),
                                   {table}).toInt(),
                     1);
            QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from pragma_table_info(?) where pk>1"), {table}).toInt(), 0);
        }
    }
};

QTEST_GUILESS_MAIN(TstRestore)
#include "tst_restore.moc"
