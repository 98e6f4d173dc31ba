// The staff rules: the administrator who must remain, codes, and the writes
// of the staff dialog.
#include "core/database.h"
#include "core/login.h"
#include "core/password.h"
#include "masterdata/staff.h"
#include "tests/support/builders.h"
#include "tests/support/files.h"
#include "tests/support/testdb.h"

#include <QtTest>

using namespace Staff;

namespace {
// Reads one value through the global AppDb, which the tests below use while a TestDb is alive.
QVariant value(const QString& sql) { return AppDb->scalar(sql); }

// The delivered database holds admin (staffid 1, YG001, 管理员); add more.
void addStaff(int id, const QString& code, const QString& name, const QString& type)
{
    // loginflag -1 is read back as login allowed, and 0 as not allowed (see rows); namecode is
    // stored empty.
    AppDb->exec(QStringLiteral("insert into aa_staff(staffid,tablecode,name,namecode,type,loginflag)values(?,?,?,'',?,-1)"),
                   {id, code, name, type});
}

// login defaults to true, the same as a fresh Member.
Member member(const QString& code, const QString& name, const QString& type, bool login = true)
{
    Member m;
    m.code = code;
    m.name = name;
    m.type = type;
    m.login = login;
    return m;
}

// The loaded snapshot of the delivered administrator, staffid 1.
Member admin() { return member(QStringLiteral("YG001"), QStringLiteral("admin"), QStringLiteral("管理员")); }
}   // namespace

class TestStaff : public QObject {
    Q_OBJECT
private slots:
    void rows();
    void deleteRule_data();
    void deleteRule();
    void demoteRule_data();
    void demoteRule();
    void adminCheckComesBeforeNoChange();
    void insertDefaultsAndNumbering();
    void duplicateCodes();
    void loginFlagAlone();
    void deleteInOwnTransaction();
    void deletingForgetsTheRememberedLogin();
    void renamingCarriesTheRememberedLogin();
};

void TestStaff::rows()
{
    TestDb t;
    QVERIFY(t.ok());
    addStaff(2, QStringLiteral("A01"), QStringLiteral("李"), QStringLiteral("会计"));
    AppDb->exec(QStringLiteral("update aa_staff set loginflag=0 where staffid=2"));
    QList<QStringList> r;
    QVERIFY(LoadRows(*AppDb, &r));
    QCOMPARE(r.size(), 2);
    // The layout is code, name, name code, type, staff id, login flag; the empty namecode stays an
    // empty string, and A01 comes before YG001.
    QCOMPARE(r.at(0), (QStringList{"A01", "李", "", "会计", "2", "0"}));
    QCOMPARE(r.at(1), (QStringList{"YG001", "admin", "ADMIN", "管理员", "1", "-1"}));
    // The dialog's snapshot of a row, and the row read again after a save.
    const Member m = FromRow(r.at(1));
    QCOMPARE(m.code, QStringLiteral("YG001"));
    QCOMPARE(m.nameCode, QStringLiteral("ADMIN"));
    QCOMPARE(m.type, QStringLiteral("管理员"));
    QVERIFY(m.login);
    QVERIFY(!FromRow(r.at(0)).login);
    QStringList again;
    QVERIFY(ReadRow(*AppDb, 1, &again));
    QCOMPARE(again, r.at(1));
    // An unknown id (99) answers false.
    QVERIFY(!ReadRow(*AppDb, 99, &again));
}

void TestStaff::deleteRule_data()
{
    QTest::addColumn<QString>("otherType");
    QTest::addColumn<bool>("allowed");
    // A type holding 管理员, alone or among '/'-joined roles, counts as an administrator; 主管 does
    // not.
    QTest::newRow("only administrator") << "主管" << false;
    QTest::newRow("another administrator") << "管理员" << true;
    QTest::newRow("another with several roles") << "会计/管理员" << true;
}

void TestStaff::deleteRule()
{
    QFETCH(QString, otherType);
    QFETCH(bool, allowed);
    TestDb t;
    QVERIFY(t.ok());
    addStaff(2, QStringLiteral("YG002"), QStringLiteral("李"), otherType);
    // Deleting admin is refused only when no other administrator remains.
    QCOMPARE(DeleteRefusal(*AppDb, 1, QStringLiteral("管理员")), allowed ? QString() : LastAdminDeleteText());
    // A staff member who is no administrator may always go.
    QCOMPARE(DeleteRefusal(*AppDb, 2, otherType).isEmpty(), true);
}

void TestStaff::demoteRule_data()
{
    QTest::addColumn<QString>("newType");
    QTest::addColumn<bool>("secondAdmin");
    QTest::addColumn<bool>("saved");
    QTest::newRow("last administrator to 主管") << "主管" << false << false;
    // The new type still holds 管理员, so the last administrator may take it.
    QTest::newRow("last administrator to 管理员/主管") << "管理员/主管" << false << true;
    QTest::newRow("one of two to 主管") << "主管" << true << true;
}

void TestStaff::demoteRule()
{
    QFETCH(QString, newType);
    QFETCH(bool, secondAdmin);
    QFETCH(bool, saved);
    TestDb t;
    QVERIFY(t.ok());
    if (secondAdmin)
        addStaff(2, QStringLiteral("YG002"), QStringLiteral("李"), QStringLiteral("管理员"));
    Member now = admin();
    now.type = newType;
    const SaveResult r = Save(*AppDb, EditMode::Change, admin(), now, 1);
    QCOMPARE(r.ok, saved);
    QCOMPARE(r.message, saved ? QString() : LastAdminSaveText());
    QCOMPARE(r.focus, saved ? FieldNone : FieldType);
    // The stored type stays 管理员 after a refusal, so nothing was written.
    QCOMPARE(value(QStringLiteral("select type from aa_staff where staffid=1")).toString(),
             saved ? newType : QStringLiteral("管理员"));
    if (secondAdmin) {   // the other one is now protected
        // After the demotion, staff 2 is the last administrator, and deleting them is refused.
        QCOMPARE(DeleteRefusal(*AppDb, 2, QStringLiteral("管理员")), LastAdminDeleteText());
    }
}

void TestStaff::adminCheckComesBeforeNoChange()
{
    TestDb t;
    QVERIFY(t.ok());
    // Every staff row becomes 主管, leaving no administrator at all.
    AppDb->exec(QStringLiteral("update aa_staff set type='主管'"));
    addStaff(2, QStringLiteral("YG002"), QStringLiteral("李"), QStringLiteral("会计"));
    const Member loaded = member(QStringLiteral("YG002"), QStringLiteral("李"), QStringLiteral("会计"));
    // The loaded and saved records are identical, yet the save is refused: the administrator rule
    // is checked before any "nothing changed" answer.
    const SaveResult r = Save(*AppDb, EditMode::Change, loaded, loaded, 2);
    QVERIFY(!r.ok);
    QCOMPARE(r.message, LastAdminSaveText());
}

void TestStaff::insertDefaultsAndNumbering()
{
    TestDb t;
    QVERIFY(t.ok());
    const Member fresh;   // the defaults of a new staff member
    QCOMPARE(fresh.type, QStringLiteral("管理员"));
    QVERIFY(fresh.login);
    // Two defaults do not differ, so an untouched new record counts as unchanged.
    QVERIFY(!Differs(Member(), fresh));
    Member m = fresh;
    m.name = QStringLiteral("王");
    m.type = QStringLiteral("收款人");
    const SaveResult r = Save(*AppDb, EditMode::New, Member(), m, 0);   // no administrator rule for a new one
    QVERIFY2(r.ok, qPrintable(r.message));
    // The code and id follow the delivered admin: YG001 and 1 lead to YG002 and 2.
    QCOMPARE(r.code, QStringLiteral("YG002"));
    QCOMPARE(r.staffId, 2);
    // A new member has no password until one is set, and login true is stored as -1.
    QVERIFY(value(QStringLiteral("select loginpwd from aa_staff where staffid=2")).isNull());
    QCOMPARE(value(QStringLiteral("select loginflag from aa_staff where staffid=2")).toInt(), -1);
}

void TestStaff::duplicateCodes()
{
    TestDb t;
    QVERIFY(t.ok());
    addStaff(2, QStringLiteral("YG002"), QStringLiteral("李"), QStringLiteral("会计"));
    // " yg001 " clashes with YG001, so codes are compared trimmed and without regard to case; in
    // New mode the refusal focuses the name field.
    SaveResult r = Save(*AppDb, EditMode::New, Member(), member(QStringLiteral(" yg001 "), QStringLiteral("王"), QStringLiteral("会计")), 0);
    QCOMPARE(r.message, QStringLiteral("编号重复！"));
    QCOMPARE(r.focus, FieldName);
    r = Save(*AppDb, EditMode::Change, member(QStringLiteral("YG002"), QStringLiteral("李"), QStringLiteral("会计")),
             member(QStringLiteral("YG001"), QStringLiteral("李"), QStringLiteral("会计")), 2);
    QCOMPARE(r.message, QStringLiteral("编号重复！"));
    QCOMPARE(r.focus, FieldCode);
    r = Save(*AppDb, EditMode::Change, admin(), member(QString(), QStringLiteral("admin"), QStringLiteral("管理员")), 1);
    QCOMPARE(r.message, QStringLiteral("编号不能为空！"));
    // An empty code is accepted for a new member (it is numbered), so the empty name is what is
    // refused.
    r = Save(*AppDb, EditMode::New, Member(), member(QString(), QString(), QStringLiteral("管理员")), 0);
    QCOMPARE(r.message, QStringLiteral("姓名不能为空！"));
    QCOMPARE(r.focus, FieldName);
}

void TestStaff::loginFlagAlone()
{
    const Member loaded = admin();
    Member now = loaded;
    now.login = false;
    // Only the changed columns are listed, each with its value; login false is stored as 0.
    QCOMPARE(ChangedSet(loaded, now).members(), QList<int>{int(StaffColumn::Login)});
    QCOMPARE(ChangedSet(loaded, now).values(), QVariantList{0});
    now.name = QStringLiteral("O'Neil");
    // Name comes before Login, and the apostrophe is carried as a plain value.
    QCOMPARE(ChangedSet(loaded, now).members(), (QList<int>{int(StaffColumn::Name), int(StaffColumn::Login)}));
    QCOMPARE(ChangedSet(loaded, now).values(), (QVariantList{QStringLiteral("O'Neil"), 0}));
}

void TestStaff::deleteInOwnTransaction()
{
    TestDb t;
    QVERIFY(t.ok());
    addStaff(2, QStringLiteral("YG002"), QStringLiteral("李"), QStringLiteral("会计"));
    addStaff(3, QStringLiteral("YG003"), QStringLiteral("张"), QStringLiteral("会计"));
    // The trigger aborts any delete of staff 3, forcing one delete to fail.
    AppDb->exec(QStringLiteral("create trigger keep3 before delete on aa_staff when old.staffid=3 begin select raise(abort,'no'); end"));
    QVERIFY(Delete(*AppDb, 2));
    QVERIFY(!Delete(*AppDb, 3));
    // The failed delete leaves no transaction open, and of the three rows only staff 2 is gone.
    QVERIFY(!AppDb->inTransaction());
    QCOMPARE(count(QStringLiteral("select count(*) from aa_staff")), 2);
}

// Deleting an operator empties the remembered login that names them in the
// same write, and neither their hash nor the remembered copy of it stays in
// the database file or its log. Deleting someone else leaves it alone.
void TestStaff::deletingForgetsTheRememberedLogin()
{
    TestDb t;
    QVERIFY(t.ok());
    addStaff(2, QStringLiteral("YG002"), QStringLiteral("刘会计"), QStringLiteral("会计"));
    addStaff(3, QStringLiteral("YG003"), QStringLiteral("张"), QStringLiteral("会计"));
    setPassword(*AppDb, QStringLiteral("刘会计"), HashPassword(QStringLiteral("Her-Secret-4711")));
    LoginRequest login;
    login.name = QStringLiteral("刘会计");
    login.password = QStringLiteral("Her-Secret-4711");
    login.remember = true;
    QCOMPARE(PerformLogin(*AppDb, login), LoginResult::Ok);
    const QString hash = value(QStringLiteral("select loginpwd from aa_staff where staffid=2")).toString();
    QCOMPARE(ReadRememberedLogin(*AppDb).pwd, hash);
    // The hash from its fourth '$'-separated field on is searched for as raw bytes in the files.
    const QByteArray key = hash.section(QLatin1Char('$'), 3).toLatin1();
    QVERIFY(!key.isEmpty());
    // Before the delete the key is present, so its absence later shows removal and not that it was
    // never written.
    QVERIFY(readAll(t.file()).contains(key));   // there to be removed

    // Deleting another operator keeps the remembered login.
    QVERIFY(Delete(*AppDb, 3));
    QCOMPARE(ReadRememberedLogin(*AppDb).name, QStringLiteral("刘会计"));
    QVERIFY(Delete(*AppDb, 2));
    QCOMPARE(ReadRememberedLogin(*AppDb).name, QString());
    // The remembered row stays, emptied, rather than being deleted.
    QCOMPARE(count(QStringLiteral("select count(*) from xt_userloginpwd where name='' and pwd=''")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from xt_userloginpwd")), 1);
    QVERIFY(!AppDb->inTransaction());
    // Neither the database file nor its -wal log may still hold the key.
    for (const QString& f : {t.file(), t.file() + QStringLiteral("-wal")})
        QVERIFY2(!readAll(f).contains(key), qPrintable(f));
}

// Renaming an operator renames the remembered login of that name in the same
// write, so the next login still finds it; renaming someone else leaves it.
void TestStaff::renamingCarriesTheRememberedLogin()
{
    TestDb t;
    QVERIFY(t.ok());
    addStaff(2, QStringLiteral("YG002"), QStringLiteral("刘会计"), QStringLiteral("会计"));
    addStaff(3, QStringLiteral("YG003"), QStringLiteral("张"), QStringLiteral("会计"));
    LoginRequest login;
    login.name = QStringLiteral("刘会计");
    login.remember = true;
    // No password has been set for 刘会计, so this login succeeds without one.
    QCOMPARE(PerformLogin(*AppDb, login), LoginResult::Ok);
    const QString remembered = ReadRememberedLogin(*AppDb).pwd;

    const Member other = member(QStringLiteral("YG003"), QStringLiteral("张"), QStringLiteral("会计"));
    Member otherRenamed = other;
    otherRenamed.name = QStringLiteral("张老师");
    QVERIFY(Save(*AppDb, EditMode::Change, other, otherRenamed, 3).ok);
    // Renaming someone else leaves the remembered name alone.
    QCOMPARE(ReadRememberedLogin(*AppDb).name, QStringLiteral("刘会计"));

    const Member loaded = member(QStringLiteral("YG002"), QStringLiteral("刘会计"), QStringLiteral("会计"));
    Member renamed = loaded;
    renamed.name = QStringLiteral("刘老师");
    QVERIFY(Save(*AppDb, EditMode::Change, loaded, renamed, 2).ok);
    QCOMPARE(ReadRememberedLogin(*AppDb).name, QStringLiteral("刘老师"));
    // The remembered password copy moves unchanged with the new name.
    QCOMPARE(ReadRememberedLogin(*AppDb).pwd, remembered);
    QVERIFY(!AppDb->inTransaction());

    login.name = QStringLiteral("刘老师");
    login.useRemembered = true;
    // The remembered login is now found under the new name.
    QCOMPARE(PerformLogin(*AppDb, login), LoginResult::Ok);
}

QTEST_GUILESS_MAIN(TestStaff)
#include "tst_staff.moc"
