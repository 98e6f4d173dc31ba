// What the stores tell of the records they write, and when: after the
// transaction that wrote them commits, once per commit and record, nothing
// of a rollback.
#include "core/database.h"
#include "core/feeitemstore.h"
#include "core/namedrows.h"
#include "core/receiptwriter.h"
#include "core/recordevents.h"
#include "core/staffstore.h"
#include "core/studentstore.h"
#include "tests/support/testdb.h"

#include <QtTest>

#include <functional>

namespace {

// Gives the label used in expected texts for each RecordKind; a value the switch does not list
// gives an empty QString.
QString kindName(RecordKind kind)
{
    switch (kind) {
    case RecordKind::Student: return QStringLiteral("学员");
    case RecordKind::StaffMember: return QStringLiteral("员工");
    case RecordKind::FeeItem: return QStringLiteral("项目");
    case RecordKind::Unit: return QStringLiteral("单位");
    case RecordKind::ReceiptRemark: return QStringLiteral("备注");
    case RecordKind::StudentClass: return QStringLiteral("班级");
    case RecordKind::PaymentMethod: return QStringLiteral("收款方式");
    case RecordKind::Receipt: return QStringLiteral("单据");
    }
    return QString();
}

// Every signal heard, each as "kind added|changed|deleted key" joined by ", ";
// a change with the members it set, as "(m1 m2)".
struct Heard {
    // Holds one entry per recordsWritten signal, so its size counts the signals, and each entry
    // lists that signal's events in the order they arrived.
    QStringList told;
    // Kept so that the destructor can cut exactly this connection.
    QMetaObject::Connection connection;
    Heard()
    {
        // With no context object the lambda is called directly during the emit, so told is already
        // filled when commit() or a write returns. The lambda captures this, which is why the
        // connection must end with the object.
        connection = QObject::connect(&RecordEvents::instance(), &RecordEvents::recordsWritten, [this](const QList<RecordEvent>& events) {
            QStringList text;
            for (const RecordEvent& e : events)
            {
                // Any action other than Added or Changed prints as deleted.
                const QString action = e.action == RecordAction::Added     ? QStringLiteral(" added ")
                                       : e.action == RecordAction::Changed ? QStringLiteral(" changed ")
                                                                           : QStringLiteral(" deleted ");
                QStringList members;
                for (int m : e.members)
                    members << QString::number(m);
                // For example, a change to student 7 that set only the phone gives "学员 changed 7
                // (n)", where n is int(StudentColumn::Phone).
                text << kindName(e.kind) + action + QString::number(e.key)
                        + (members.isEmpty() ? QString() : QStringLiteral(" (") + members.join(QLatin1Char(' ')) + QLatin1Char(')'));
            }
            told << text.join(QStringLiteral(", "));
        });
    }
    // Disconnecting stops the lambda from writing into a destroyed Heard. It also ends the
    // listening that nothingKeptUnheard shows the database depends on when it keeps events.
    ~Heard() { QObject::disconnect(connection); }
};

// Builds a StudentRow with only the name set; every other field keeps its default.
StudentRow student(const QString& name)
{
    StudentRow row;
    row.name = name;
    return row;
}

// Builds a FeeItemRow with only the code and name set; an empty code is passed where the store is
// to choose or skip one.
FeeItemRow feeItem(const QString& code, const QString& name)
{
    FeeItemRow row;
    row.code = code;
    row.name = name;
    return row;
}

}   // namespace

class TstRecordEvents : public QObject {
    Q_OBJECT
private slots:
    // Each store tells the records it adds, the changes of the values a list
    // shows (with the members set) and the records it deletes; counts,
    // passwords and the operator's own settings are not told.
    void storesTellTheirWrites_data()
    {
        // The write column names a key of the writes hash below; the told column is the text of
        // the one expected signal, or empty when no signal may come.
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("told");
        // The fixture starts the aa_company and aa_goods key counters at 0, so the first added
        // student or fee item is told as key 1.
        QTest::newRow("student added") << "StudentStore::Insert" << "学员 added 1";
        QTest::newRow("student on a receipt") << "StudentStore::EnsureAttending" << "学员 added 1";
        // The "again" rows use a name that already exists (student 甲 as key 7, fee item 学费 as key
        // 3), so nothing is added and nothing is told.
        QTest::newRow("student attending already") << "StudentStore::EnsureAttending again" << "";
        QTest::newRow("student changed") << "StudentStore::Update" << QString("学员 changed 7 (%1)").arg(int(StudentColumn::Phone));
        // Two members set in one call are listed in the order set, paid date before next date.
        QTest::newRow("student paid") << "StudentStore::SetPayDates" << QString("学员 changed 7 (%1 %2)").arg(int(StudentColumn::PaidDate)).arg(int(StudentColumn::NextDate));
        QTest::newRow("student paid, no cycle") << "StudentStore::SetPaidDate" << QString("学员 changed 7 (%1)").arg(int(StudentColumn::PaidDate));
        // Counting a reminder writes to the student but is not told.
        QTest::newRow("reminder counted") << "StudentStore::CountReminderSms" << "";
        QTest::newRow("student deleted") << "StudentStore::Delete" << "学员 deleted 7";
        // StaffStore::Insert takes its key, 5, from the caller and not from a counter.
        QTest::newRow("staff added") << "StaffStore::Insert" << "员工 added 5";
        QTest::newRow("staff changed") << "StaffStore::Update" << QString("员工 changed 1 (%1)").arg(int(StaffColumn::Type));
        QTest::newRow("staff deleted") << "StaffStore::Delete" << "员工 deleted 1";
        QTest::newRow("staff password") << "StaffStore::SetPassword" << "";
        QTest::newRow("operator's settings") << "StaffStore::SetOwnSettings" << "";
        QTest::newRow("fee item added") << "FeeItemStore::Insert" << "项目 added 1";
        QTest::newRow("fee item on a receipt") << "FeeItemStore::EnsureByName" << "项目 added 1";
        QTest::newRow("fee item named already") << "FeeItemStore::EnsureByName again" << "";
        // An unknown code, XM09, makes EnsureByCode add the item.
        QTest::newRow("fee item of a line") << "FeeItemStore::EnsureByCode" << "项目 added 1";
        QTest::newRow("fee item fixed") << "FeeItemStore::SetFixed" << QString("项目 changed 3 (%1)").arg(int(FeeItemColumn::Fixed));
        QTest::newRow("fee item category") << "FeeItemStore::SetCategory" << QString("项目 changed 3 (%1)").arg(int(FeeItemColumn::Category));
        QTest::newRow("fee item deleted") << "FeeItemStore::Delete" << "项目 deleted 3";
        QTest::newRow("unit added") << "NamedRows::Insert unit" << "单位 added 1";
        QTest::newRow("class on a receipt") << "NamedRows::Ensure class" << "班级 added 1";
        QTest::newRow("payment method changed") << "NamedRows::Update payment method" << QString("收款方式 changed 2 (%1)").arg(int(NamedRowColumn::Name));
        QTest::newRow("remark deleted") << "NamedRows::Delete remark" << "备注 deleted 2";
        // DeleteAll tells each row it deletes; the fixture holds only remark 2, so one event
        // comes.
        QTest::newRow("every remark deleted") << "NamedRows::DeleteAll remark" << "备注 deleted 2";
        QTest::newRow("receipt deleted") << "ReceiptWriter::DeleteReceipt" << "单据 deleted 4";
    }
    void storesTellTheirWrites()
    {
        QFETCH(QString, write);
        QFETCH(QString, told);
        // Each data row gets its own fresh test database, so keys and counters start the same
        // every time.
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        // The fixture holds student 7, fee item 3, payment method 2 and remark 2, and sets the key
        // counters of students and fee items to 0.
        db.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,sex,stuclass_name,useflag)values(7,'S7','甲','','',0)"));
        db.exec(QStringLiteral("insert into aa_goods(goodsid,tablecode,name)values(3,'XM03','学费')"));
        db.exec(QStringLiteral("insert into aa_chargetype(chargetypeid,name,namecode)values(2,'现金','XJ')"));
        db.exec(QStringLiteral("insert into aa_remark(remarkid,name,namecode)values(2,'备','B')"));
        db.exec(QStringLiteral("insert into xt_tablekey(tablename,maxkey)values('aa_company',0),('aa_goods',0)"));
        // Maps each write name to one store call on the same db; the lambdas capture db by
        // reference and run only inside the transaction below.
        const QHash<QString, std::function<void()>> writes{
            {QStringLiteral("StudentStore::Insert"), [&] { StudentStore::Insert(db, student(QStringLiteral("乙"))); }},
            {QStringLiteral("StudentStore::EnsureAttending"), [&] { StudentStore::EnsureAttending(db, student(QStringLiteral("乙"))); }},
            {QStringLiteral("StudentStore::EnsureAttending again"), [&] { StudentStore::EnsureAttending(db, student(QStringLiteral("甲"))); }},
            {QStringLiteral("StudentStore::Update"), [&] {
                 StudentChanges set;
                 set.value(StudentColumn::Phone, QStringLiteral("139"));
                 StudentStore::Update(db, 7, set);
             }},
            {QStringLiteral("StudentStore::SetPayDates"), [&] { StudentStore::SetPayDates(db, 7, QStringLiteral("2019-04-30"), QStringLiteral("2019-05-30")); }},
            {QStringLiteral("StudentStore::SetPaidDate"), [&] { StudentStore::SetPaidDate(db, 7, QStringLiteral("2019-04-30")); }},
            {QStringLiteral("StudentStore::CountReminderSms"), [&] { StudentStore::CountReminderSms(db, 7, QStringLiteral("2019-04-30")); }},
            {QStringLiteral("StudentStore::Delete"), [&] { StudentStore::Delete(db, 7); }},
            {QStringLiteral("StaffStore::Insert"), [&] { StaffStore::Insert(db, 5, StaffRow{QStringLiteral("YG5"), QStringLiteral("钱"), QString(), QStringLiteral("会计"), true}); }},
            {QStringLiteral("StaffStore::Update"), [&] {
                 StaffChanges set;
                 set.value(StaffColumn::Type, QStringLiteral("主管/管理员"));
                 StaffStore::Update(db, 1, set);
             }},
            {QStringLiteral("StaffStore::SetPassword"), [&] { StaffStore::SetPassword(db, 1, QString()); }},
            {QStringLiteral("StaffStore::SetOwnSettings"), [&] { StaffStore::SetOwnSettings(db, QStringLiteral("admin"), 5, false, false); }},
            {QStringLiteral("FeeItemStore::Insert"), [&] { FeeItemStore::Insert(db, feeItem(QString(), QStringLiteral("书费"))); }},
            {QStringLiteral("FeeItemStore::EnsureByName"), [&] { FeeItemStore::EnsureByName(db, feeItem(QString(), QStringLiteral("书费"))); }},
            {QStringLiteral("FeeItemStore::EnsureByName again"), [&] { FeeItemStore::EnsureByName(db, feeItem(QString(), QStringLiteral("学费"))); }},
            {QStringLiteral("FeeItemStore::EnsureByCode"), [&] { FeeItemStore::EnsureByCode(db, feeItem(QStringLiteral("XM09"), QStringLiteral("书费"))); }},
            {QStringLiteral("FeeItemStore::SetFixed"), [&] { FeeItemStore::SetFixed(db, 3, true); }},
            {QStringLiteral("FeeItemStore::SetCategory"), [&] { FeeItemStore::SetCategory(db, 3, 0); }},
            {QStringLiteral("NamedRows::Insert unit"), [&] { NamedRows::Insert(db, SimpleKind::Unit, QStringLiteral("本"), QString()); }},
            {QStringLiteral("NamedRows::Ensure class"), [&] { NamedRows::Ensure(db, SimpleKind::StuClass, QStringLiteral("一班")); }},
            {QStringLiteral("NamedRows::Update payment method"), [&] {
                 NamedRowChanges set;
                 set.value(NamedRowColumn::Name, QStringLiteral("刷卡"));
                 NamedRows::Update(db, SimpleKind::Chargetype, 2, set);
             }},
            {QStringLiteral("NamedRows::Delete remark"), [&] { NamedRows::Delete(db, SimpleKind::Remark, 2); }},
            {QStringLiteral("NamedRows::DeleteAll remark"), [&] { NamedRows::DeleteAll(db, SimpleKind::Remark); }},
            {QStringLiteral("StaffStore::Delete"), [&] { StaffStore::Delete(db, 1); }},
            {QStringLiteral("FeeItemStore::Delete"), [&] { FeeItemStore::Delete(db, 3); }},
            {QStringLiteral("ReceiptWriter::DeleteReceipt"), [&] { ReceiptWriter::DeleteReceipt(db, 4); }},
        };
        // A misspelled name would make value() return an empty std::function, whose call throws
        // std::bad_function_call, so the name is checked first.
        QVERIFY2(writes.contains(write), qPrintable(write));
        // The listener is made before the transaction, since writes made with no listener are not
        // kept for the commit.
        Heard heard;
        {
            Transaction tr(db);
            writes.value(write)();
            QVERIFY(heard.told.isEmpty());   // nothing before the commit
            tr.commit();
        }
        // Either exactly one signal with the expected text, or none at all.
        QCOMPARE(heard.told, told.isEmpty() ? QStringList() : QStringList{told});
    }

    // A commit tells what its transaction wrote in one signal, each record
    // once in the order first written, as added when it was added; a write
    // outside a transaction is told at once.
    void oneSignalPerCommit()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        Heard heard;
        StudentChanges set;
        set.value(StudentColumn::Phone, QStringLiteral("139"));
        {
            Transaction tr(db);
            // The two students get keys 1 and 2 in this fresh database.
            const int first = StudentStore::Insert(db, student(QStringLiteral("甲")));
            const int second = StudentStore::Insert(db, student(QStringLiteral("乙")));
            // A record added in this commit is told once as added, even after later updates, and
            // the added event lists no members.
            StudentStore::Update(db, first, set);
            StudentStore::Update(db, 1, set);   // no such student: still told
            StudentStore::Update(db, second, set);
            NamedRows::Insert(db, SimpleKind::Unit, QStringLiteral("本"), QString());
            tr.commit();
        }
        // One string means one signal, with events in the order each record was first written:
        // students 1 and 2, then unit 1.
        QCOMPARE(heard.told, QStringList{QStringLiteral("学员 added 1, 学员 added 2, 单位 added 1")});
        // Outside a transaction the write is told at once, as a second signal of its own.
        StudentStore::Update(db, 2, set);
        QCOMPARE(heard.told.size(), 2);
        QCOMPARE(heard.told.last(), QStringLiteral("学员 changed 2 (%1)").arg(int(StudentColumn::Phone)));
    }

    // A record once per commit: a change with every member the commit's
    // changes set, a record deleted as deleted (also one the commit added).
    void aRecordOnceWithAllItsChanges()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        // Student 7 exists before the transaction, so its updates are told as a change.
        db.exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,useflag)values(7,'S7','甲',0)"));
        Heard heard;
        StudentChanges phone;
        phone.value(StudentColumn::Phone, QStringLiteral("139"));
        StudentChanges name;
        name.value(StudentColumn::Name, QStringLiteral("乙"));
        {
            Transaction tr(db);
            // Three updates of student 7 fold into one change event whose members are Phone then
            // Name, in the order first set; the repeated Phone is not listed twice.
            StudentStore::Update(db, 7, phone);
            StudentStore::Update(db, 7, name);
            StudentStore::Update(db, 7, phone);
            // In this database the new student gets key 1.
            const int added = StudentStore::Insert(db, student(QStringLiteral("丙")));
            StudentStore::Update(db, added, name);
            // A record added, changed and then deleted within one commit is told only as deleted.
            StudentStore::Delete(db, added);
            tr.commit();
        }
        QCOMPARE(heard.told, QStringList{QStringLiteral("学员 changed 7 (%1 %2), 学员 deleted 1")
                                             .arg(int(StudentColumn::Phone))
                                             .arg(int(StudentColumn::Name))});
    }

    // Nothing is told of a transaction that rolls back: by its guard, by
    // SQLite itself, or of the part a savepoint undoes; the next commit tells
    // only its own writes.
    void nothingOfARollback()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        Heard heard;
        {
            // The guard is destroyed without commit(), so it rolls back and the insert of 甲 is
            // neither kept nor told.
            Transaction tr(db);
            StudentStore::Insert(db, student(QStringLiteral("甲")));
        }
        // As SQLite ends a transaction after some failures, where the writer
        // finds no transaction left to roll back (an import's record unit).
        db.begin();
        StaffStore::Insert(db, 9, StaffRow{QStringLiteral("YG9"), QStringLiteral("乙"), QString(), QStringLiteral("会计"), true});
        db.exec(QStringLiteral("ROLLBACK"));
        // After the raw ROLLBACK the database reports no transaction, so a later guard starts
        // afresh.
        QVERIFY(!db.inTransaction());
        {
            Transaction tr(db);
            StudentStore::Insert(db, student(QStringLiteral("丙")));
            db.exec(QStringLiteral("SAVEPOINT one"));
            // With the listener in place, one event (the insert of 丙) is waiting at this point.
            const int kept = db.waitingAnnouncements();
            StudentStore::Insert(db, student(QStringLiteral("丁")));
            db.exec(QStringLiteral("ROLLBACK TO one"));
            db.exec(QStringLiteral("RELEASE one"));
            // ROLLBACK TO undoes only the database writes; the caller must drop the events queued
            // after the savepoint by passing the count taken before it.
            db.forgetAnnouncementsAfter(kept);
            tr.commit();
        }
        // Only 丙 is told, as key 1: the insert of 甲 was rolled back by the guard and 丁 by the
        // savepoint.
        QCOMPARE(heard.told, QStringList{QStringLiteral("学员 added 1")});
        QCOMPARE(count(QStringLiteral("select count(*) from aa_company")), 1);
        // The staff row of the raw rollback is not in the table either.
        QCOMPARE(count(QStringLiteral("select count(*) from aa_staff where staffid=9")), 0);
    }

    // Nobody listening: nothing is kept for a commit.
    void nothingKeptUnheard()
    {
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        Database& db = t.db();
        // The transaction stays open while a listener is added, so one commit holds writes from
        // before and after.
        Transaction tr(db);
        StudentStore::Insert(db, student(QStringLiteral("甲")));
        // With nobody connected, the insert of 甲 queues no event.
        QCOMPARE(db.waitingAnnouncements(), 0);
        Heard heard;
        StudentStore::Insert(db, student(QStringLiteral("乙")));
        QCOMPARE(db.waitingAnnouncements(), 1);
        tr.commit();
        // Only 乙, key 2, is told; 甲 was written and committed but never queued.
        QCOMPARE(heard.told, QStringList{QStringLiteral("学员 added 2")});
    }
};

QTEST_GUILESS_MAIN(TstRecordEvents)
#include "tst_recordevents.moc"
