// A master-data save that fails says why beside "保存失败！", as a receipt save
// does, and the error is in the error log: here another program holds the
// database's write lock.
#include "core/database.h"
#include "core/errorlog.h"
#include "masterdata/categorytree.h"
#include "masterdata/feeitems.h"
#include "masterdata/simplemaster.h"
#include "masterdata/staff.h"
#include "masterdata/students.h"
#include "tests/support/files.h"
#include "tests/support/testdb.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <functional>

namespace {
const QString kBusy = QStringLiteral("数据库正被其他程序占用，等待超时，请稍后再试。");

using Save = std::function<QString(Database&)>;   // the message a dialog shows for the save

// The message of a save that says whether it wrote and, when not, why.
QString saveMessage(bool saved, const QString& cause)
{
    return saved ? QString() : WithDbFailureCause(QStringLiteral("保存失败！"), cause);
}
}
Q_DECLARE_METATYPE(Save)

class TstSaveFailures : public QObject {
    Q_OBJECT
private slots:
    void saveUnderAnotherProgramsLockNamesTheCause_data()
    {
        QTest::addColumn<Save>("save");
        QTest::newRow("new category") << Save([](Database& db) {
            return AddCategory(db, QStringLiteral("学费类"), QStringLiteral("XFL"), QStringLiteral("C01"), -1);
        });
        QTest::newRow("changed category") << Save([](Database& db) {
            const QString name = QStringLiteral("杂费类");
            return ChangeCategory(db, 1, &name, nullptr, nullptr);
        });
        QTest::newRow("new fee item") << Save([](Database& db) {
            FeeItems::Item item;
            item.code = QStringLiteral("XM9001");
            item.name = QStringLiteral("书本费");
            QString written, cause;
            return saveMessage(FeeItems::Insert(db, item, &written, &cause), cause);
        });
        QTest::newRow("changed fee item") << Save([](Database& db) {
            FeeItems::Item loaded;
            loaded.code = QStringLiteral("XM0001");
            loaded.name = QStringLiteral("学费");
            FeeItems::Item now = loaded;
            now.name = QStringLiteral("学费（秋季）");
            QString cause;
            return saveMessage(FeeItems::Update(db, 1, loaded, now, &cause), cause);
        });
        QTest::newRow("new class") << Save([](Database& db) {
            QString cause;
            return saveMessage(SimpleMaster::Insert(db, SimpleTableOf(SimpleKind::StuClass), QStringLiteral("一年级"),
                                                    QStringLiteral("YNJ"), &cause),
                               cause);
        });
        QTest::newRow("changed unit") << Save([](Database& db) {
            const QString name = QStringLiteral("本");
            QString cause;
            return saveMessage(SimpleMaster::Update(db, SimpleTableOf(SimpleKind::Unit), 1, &name, nullptr, &cause), cause);
        });
        QTest::newRow("new staff member") << Save([](Database& db) {
            Staff::Member m;
            m.code = QStringLiteral("Y9001");
            m.name = QStringLiteral("刘会计");
            m.type = QStringLiteral("收款人");
            return Staff::Save(db, EditMode::New, Staff::Member(), m, 0).message;
        });
        QTest::newRow("new student") << Save([](Database& db) {
            Students::Student s;
            s.code = QStringLiteral("S9001");
            s.name = QStringLiteral("王小明");
            return Students::Save(db, EditMode::New, Students::Student(), s, 0).message;
        });
        QTest::newRow("changed student") << Save([](Database& db) {
            Students::Student loaded;
            loaded.code = QStringLiteral("S0001");
            loaded.name = QStringLiteral("张三");
            Students::Student now = loaded;
            now.phone = QStringLiteral("13800000000");
            return Students::Save(db, EditMode::Change, loaded, now, 1).message;
        });
    }
    void saveUnderAnotherProgramsLockNamesTheCause()
    {
        QFETCH(Save, save);
        TestDb t;
        QVERIFY(t.ok());
        // A record of each kind to change.
        t.db().exec(QStringLiteral("insert into aa_goodstype(goodstypeid,tablecode,name,parentid,levelcode)values(1,'C00','旧类',-1,'01')"));
        t.db().exec(QStringLiteral("insert into aa_goods(goodsid,tablecode,name)values(1,'XM0001','学费')"));
        t.db().exec(QStringLiteral("insert or replace into aa_unit(unitid,name)values(1,'册')"));
        t.db().exec(QStringLiteral("insert into aa_company(companyid,tablecode,name)values(1,'S0001','张三')"));
        for (const char* table : {"aa_goodstype", "aa_goods", "aa_unit", "aa_company"})
            t.db().exec(QStringLiteral("insert or replace into xt_tablekey(tablename,maxkey)values(?,100)"), {QLatin1String(table)});
        // The wait for the lock is shortened; the program waits 10 s.
        t.db().scalar(QStringLiteral("PRAGMA busy_timeout=200"));
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(t.file());
            QVERIFY(other.open());
            QSqlQuery lock(other);
            QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));

            const QString message = save(t.db());
            QCOMPARE(message, QStringLiteral("保存失败！\r\n") + kBusy);

            QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        const QString log = errorLogText(t.dir());
        QVERIFY2(log.contains(QStringLiteral("错误代码：10003")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("database is locked")), qPrintable(log));
        // Without the lock the same save goes through.
        const QString again = save(t.db());
        QVERIFY2(again.isEmpty(), qPrintable(errorLogText(t.dir())));
    }
};

QTEST_GUILESS_MAIN(TstSaveFailures)
#include "tst_savefailures.moc"
