// An operator whose name an earlier version stored with an invisible
// character logs in, unlocks, changes his password and finds his messages
// by a name as it shows; a look-alike typed in beside him is never taken for him.
#include "core/database.h"
#include "core/login.h"
#include "core/operator.h"
#include "core/password.h"
#include "sms/smsmessagelist.h"
#include "system/operatorsettings.h"
#include "tests/support/testdb.h"

#include <QtTest>

namespace {
int addOperator(Database& db, const QString& name, const QString& password)
{
    const int id = db.scalar(QStringLiteral("select ifnull(max(staffid),0)+1 from aa_staff")).toInt();
    db.exec(QStringLiteral("insert into aa_staff(staffid,tablecode,name,type,loginflag,loginpwd) values(?,?,?,?,-1,?)"),
            {id, QStringLiteral("Y%1").arg(id), name, QStringLiteral("收款人"), HashPassword(password)});
    return id;
}

LoginResult login(LoginMode mode, const QString& name, const QString& password)
{
    LoginRequest r;
    r.mode = mode;
    r.name = name;
    r.password = password;
    return PerformLogin(*AppDb, r);
}
}  // namespace

class TstVisibleLogin : public QObject {
    Q_OBJECT
private slots:
    void storedNames_data();
    void storedNames();
};

void TstVisibleLogin::storedNames_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("U+200B inside") << QStringLiteral("王\u200B老师");
    QTest::newRow("U+FEFF leading") << QStringLiteral("\uFEFF王老师");
    QTest::newRow("U+2028 trailing") << QStringLiteral("王老师\u2028");
    QTest::newRow("a tab") << QStringLiteral("王\t老师");
}

void TstVisibleLogin::storedNames()
{
    QFETCH(QString, stored);
    const QString visible = QStringLiteral("王老师");
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    Database& db = t.db();
    const int legacy = addOperator(db, stored, QStringLiteral("pw1"));
    QVERIFY(LoginOperatorNames(db).contains(stored));

    // Picked from the box, and typed as it shows.
    QCOMPARE(login(LoginMode::ChangeOperator, stored, QStringLiteral("pw1")), LoginResult::Ok);
    QCOMPARE(CurrentOperator().staffId, legacy);
    QCOMPARE(CurrentOperator().name, stored);
    QCOMPARE(login(LoginMode::ChangeOperator, visible, QStringLiteral("pw1")), LoginResult::Ok);
    QCOMPARE(CurrentOperator().staffId, legacy);
    QCOMPARE(login(LoginMode::ChangeOperator, stored, QStringLiteral("wrong")), LoginResult::Refused);

    // 锁定 and 修改密码 as that operator.
    QCOMPARE(login(LoginMode::Unlock, CurrentOperator().name, QStringLiteral("pw1")), LoginResult::Ok);
    QCOMPARE(ChangeOwnPassword(db, CurrentOperator().name, QStringLiteral("pw1"), QStringLiteral("pw3"), QStringLiteral("pw3")),
             PasswordChange::Changed);
    QCOMPARE(login(LoginMode::Unlock, CurrentOperator().name, QStringLiteral("pw3")), LoginResult::Ok);
    QCOMPARE(CurrentOperator().staffId, legacy);

    // A staff member of the plain name stored beside him (as an earlier
    // version could): each name logs in as its own record only.
    const int plain = addOperator(db, visible, QStringLiteral("pw2"));
    QCOMPARE(login(LoginMode::ChangeOperator, stored, QStringLiteral("pw2")), LoginResult::Refused);
    QCOMPARE(login(LoginMode::ChangeOperator, stored, QStringLiteral("pw3")), LoginResult::Ok);
    QCOMPARE(CurrentOperator().staffId, legacy);
    QCOMPARE(login(LoginMode::ChangeOperator, visible, QStringLiteral("pw3")), LoginResult::Refused);
    QCOMPARE(login(LoginMode::ChangeOperator, visible, QStringLiteral("pw2")), LoginResult::Ok);
    QCOMPARE(CurrentOperator().staffId, plain);

    // 短信查询 by operator and by a keyword as it shows.
    db.exec(QStringLiteral("insert into sm_sms(smsid,opname,createdate,billstate,content,mobile,linkman,billcode) "
                           "values(1,?,'2019-04-30 09:00:00',1,?,'13800000000',?,'SK1')"),
            {stored, QStringLiteral("您好") + stored, stored});
    QCOMPARE(LoadSmsList(db, SmsPeriodFilter(stored, SmsPeriod::All, QDate(2019, 4, 30))).size(), 1);
    QCOMPARE(LoadSmsList(db, SmsKeywordFilter(db, stored, visible, SmsPeriod::All, QDate(2019, 4, 30))).size(), 1);
}

QTEST_MAIN(TstVisibleLogin)
#include "tst_visiblelogin.moc"
