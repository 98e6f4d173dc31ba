// A restore against what happened since its backup, through the real backup,
// sender, restore and receipt save: a message sent since the backup is not
// sent again, also when it was deleted since, and a backup after which no receipt could be saved is refused,
// or, where only its key counters are behind, put right.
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

QString keptLine(int n) { return QStringLiteral("\n备份之后已发出或已处理的%1条短信，恢复后不会再次发送。").arg(n); }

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
        QSqlQuery q = db().select(QStringLiteral("select billstate,sendtimes,ifnull(senddate,''),ifnull(sendstart,'') from sm_sms "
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

SmsSenderTiming quickTiming()
{
    SmsSenderTiming t;
    t.turnWaitMs = 2;
    t.pollIntervalMs = 30;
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
        for (bool deleted : {false, true}) {
            const char* suffix = deleted ? ", then deleted" : "";
            QTest::addRow("sent%s", suffix) << sent << deleted << QStringLiteral("1/1/2019-04-30 10:05:00/") << 1;
            QTest::addRow("failed for good%s", suffix) << QStringLiteral("billstate=2,sendtimes=4") << deleted << QStringLiteral("2/4//")
                                                      << 1;
            QTest::addRow("refused once, to be tried again%s", suffix)
                << QStringLiteral("billstate=2,sendtimes=1") << deleted << QStringLiteral("2/1//") << 0;
            QTest::addRow("in flight%s", suffix) << QStringLiteral("sendstart='2019-04-30 10:05:00'") << deleted
                                                << QStringLiteral("0/0//2019-04-30 10:05:00") << 1;
            QTest::addRow("still queued%s", suffix) << QStringLiteral("linkman=linkman") << deleted << QStringLiteral("0/0//") << 0;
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
    // started again: every message reaches the gateway once.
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
        for (int id : ids)
            QCOMPARE(f.state(id), QStringLiteral("1/1/2019-04-30 10:00:00/"));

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
    // does not send it, and its key is not handed out again meanwhile.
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
        QCOMPARE(f.state(id), QStringLiteral("1/1/2019-04-30 10:05:00/"));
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
