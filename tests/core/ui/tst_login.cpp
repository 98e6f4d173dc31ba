/*
 * Tests logging in against a test database: salted password hashes that carry their own cost,
 * PerformLogin's answers for each kind of stored password, how a login updates the current
 * operator and the remembered name and password, and LoginDialog in start-up and unlock modes.
 * TestDb gives a fresh database holding an admin operator, and TestServices records the messages
 * shown and answers questions from a prepared list. The current operator and
 * LoginDialog::QuitFromLock are globals, so init resets both before every test.
 */
#include "core/database.h"
#include "core/globals.h"
#include "core/login.h"
#include "core/operator.h"
#include "core/password.h"
#include "core/ui/logindialog.h"
#include "tests/support/builders.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Inserts a staff row with idle lock 5, print preview 0 and default print -1, storing the login
// flag as -1 or 0; read back, the operator shows printPreview false and defaultPrint true.
void addOperator(Database& db, int id, const QString& name, const QString& type, bool flag, const QVariant& pwd)
{
    db.exec(QStringLiteral("insert into aa_staff(staffid,tablecode,name,type,loginflag,loginpwd,idlemin,printpreview,defaultprint)"
                           "values(?,?,?,?,?,?,5,0,-1)"),
            {id, QStringLiteral("YG%1").arg(id), name, type, flag ? -1 : 0, pwd});
}

// Builds a start-up request by default, without remembering, and returns PerformLogin's answer.
LoginResult login(Database& db, const QString& name, const QString& pwd, bool remember = false, LoginMode mode = LoginMode::StartUp)
{
    LoginRequest r;
    r.mode = mode;
    r.name = name;
    r.password = pwd;
    r.remember = remember;
    return PerformLogin(db, r);
}

// Logs in with the remembered password in place of a typed one, asking to keep it remembered.
LoginResult loginRemembered(Database& db, const QString& name)
{
    LoginRequest r;
    r.name = name;
    r.useRemembered = true;
    r.remember = true;
    return PerformLogin(db, r);
}

// Reads the remembered password column; the table holds one row, so a scalar query reads it.
QString rememberedPwd(Database& db) { return db.scalar(QStringLiteral("select pwd from xt_userloginpwd")).toString(); }
}

class TstLogin : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Both are globals that tests change, so every test starts with an empty operator and the
        // quit flag lowered.
        SetCurrentOperator(Operator());
        LoginDialog::QuitFromLock = false;
    }

    void hashIsSaltedAndVerifies()
    {
        // Hashing at the test cost; hashCostTravelsWithTheHash shows that a hash verifies whatever
        // cost made it.
        SetPasswordHashCost(kTestPasswordHashCost);
        const QString a = HashPassword(QStringLiteral("秘密'1"));
        const QString b = HashPassword(QStringLiteral("秘密'1"));
        QVERIFY(IsPasswordHash(a));
        QVERIFY(a != b);   // salted
        // The hash must not contain the password's text.
        QVERIFY(!a.contains(QStringLiteral("秘密")));
        QVERIFY(VerifyPassword(a, QStringLiteral("秘密'1")));
        // A doubled apostrophe is a different password, so quoting the input would make it fail.
        QVERIFY(!VerifyPassword(a, QStringLiteral("秘密''1")));
        // An empty password hashes to an empty, non-null string rather than to a hash.
        QCOMPARE(HashPassword(QString()), QString(QLatin1String("")));
    }

    // A saved staff record reaches the operator logged in only when it is his
    // and he may still log in: his name and type take the values saved (his
    // other values stay), nothing is read, and the listeners are told once.
    void savedStaffRecordReachesTheOperator_data()
    {
        QTest::addColumn<qint64>("staffId");
        QTest::addColumn<bool>("mayLogIn");
        QTest::addColumn<bool>("followed");
        // Rows give the record's staff id, whether it may log in, and whether the current
        // operator, id 1, should take it.
        QTest::newRow("his record") << qint64(1) << true << true;
        QTest::newRow("his record, no longer logging in") << qint64(1) << false << false;
        QTest::newRow("another's record") << qint64(2) << true << false;
        QTest::newRow("a new record") << qint64(0) << true << false;
    }
    void savedStaffRecordReachesTheOperator()
    {
        QFETCH(qint64, staffId);
        QFETCH(bool, mayLogIn);
        QFETCH(bool, followed);
        Operator op;
        op.staffId = 1;
        op.name = QStringLiteral("admin");
        op.type = QStringLiteral("管理员");
        op.idleLockMinutes = 5;
        SetCurrentOperator(op);
        QSignalSpy told(&OperatorSource::instance(), &OperatorSource::changed);
        // Only his own record that may still log in replaces the name and type; the database is
        // not read.
        TakeSavedStaffRecord(staffId, QStringLiteral("张校长"), QStringLiteral("收款人"), mayLogIn);
        QCOMPARE(told.size(), followed ? 1 : 0);
        QCOMPARE(CurrentOperator().name, followed ? QStringLiteral("张校长") : QStringLiteral("admin"));
        // Type 收款人 in place of 管理员 ends administrator rights, so isAdministrator is the reverse of
        // followed.
        QCOMPARE(CurrentOperator().isAdministrator(), !followed);
        // Idle minutes and staff id are not part of the saved record, so they keep the values set
        // above.
        QCOMPARE(CurrentOperator().idleLockMinutes, 5);
        QCOMPARE(CurrentOperator().staffId, qint64(1));
    }

    // The program hashes at its full cost; a hash made at another cost still
    // verifies, as each hash carries its own count.
    void hashCostTravelsWithTheHash()
    {
        // A cost of 0 selects the default cost, which shows in the second $-separated field of the
        // hash.
        SetPasswordHashCost(0);
        QVERIFY(kDefaultPasswordHashCost >= 50000);
        const QString full = HashPassword(QStringLiteral("pw"));
        QCOMPARE(full.section(QLatin1Char('$'), 1, 1), QString::number(kDefaultPasswordHashCost));
        SetPasswordHashCost(kTestPasswordHashCost);
        const QString cheap = HashPassword(QStringLiteral("pw"));
        QCOMPARE(cheap.section(QLatin1Char('$'), 1, 1), QString::number(kTestPasswordHashCost));
        // Both verify after the cost was changed, since verification reads the count from each
        // hash.
        QVERIFY(VerifyPassword(full, QStringLiteral("pw")));
        QVERIFY(VerifyPassword(cheap, QStringLiteral("pw")));
        QVERIFY(!VerifyPassword(full, QStringLiteral("pW")));
    }

    void passwordRules_data()
    {
        QTest::addColumn<QVariant>("stored");   // "#hash:<pw>" stores the hash of <pw>
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // A null QString variant stores NULL, which accepts any password; an empty string accepts
        // only an empty one.
        const QVariant null{QMetaType::fromType<QString>()};
        QTest::newRow("NULL, any password") << null << "whatever" << true;
        QTest::newRow("NULL, empty password") << null << "" << true;
        QTest::newRow("empty, empty password") << QVariant(QString(QLatin1String(""))) << "" << true;
        QTest::newRow("empty, a password") << QVariant(QString(QLatin1String(""))) << "x" << false;
        QTest::newRow("hash, right") << QVariant("#hash:pa'ss") << "pa'ss" << true;
        QTest::newRow("hash, doubled apostrophe") << QVariant("#hash:pa'ss") << "pa''ss" << false;
        QTest::newRow("hash, quote trick") << QVariant("#hash:pa'ss") << "' or '1'='1" << false;
        QTest::newRow("hash, empty") << QVariant("#hash:pa'ss") << "" << false;
        QTest::newRow("hash, other case") << QVariant("#hash:Abc") << "abc" << false;
    }
    void passwordRules()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        QVariant value = stored;
        // The marker #hash: is 6 characters, so mid(6) hashes the rest, for example pa'ss.
        if (stored.toString().startsWith(QStringLiteral("#hash:")))
            value = HashPassword(stored.toString().mid(6));
        setPassword(t.db(), QStringLiteral("admin"), value);
        // Clearing the operator means only this login can make admin current.
        SetCurrentOperator(Operator());
        const LoginResult r = login(t.db(), QStringLiteral("admin"), typed);
        QCOMPARE(r == LoginResult::Ok, accepted);
        // Only a login that succeeded makes the operator current.
        QCOMPARE(CurrentOperator().name == QStringLiteral("admin"), accepted);
        QCOMPARE(CurrentOperator().staffId != 0, accepted);
    }

    void emptyNameAndUnknownName()
    {
        TestDb t;
        QVERIFY(t.ok());
        // An empty name is told apart from a refusal; an unknown name is refused even with an
        // empty password.
        QCOMPARE(login(t.db(), QString(), QStringLiteral("x")), LoginResult::EmptyName);
        QCOMPARE(login(t.db(), QStringLiteral("nobody"), QString()), LoginResult::Refused);
        QCOMPARE(CurrentOperator().name, QStringLiteral("admin"));   // as the fixture left him
    }

    void operatorValuesFromStoredRow()
    {
        TestDb t;
        QVERIFY(t.ok());
        // Zhang's login flag is off, yet the login succeeds: the flag only limits who is listed,
        // as LoginOperatorNames shows below.
        addOperator(t.db(), 2, QStringLiteral("Zhang"), QStringLiteral("会计/收款人"), false, HashPassword(QStringLiteral("1")));
        // Names compare without regard to case; the stored name becomes the operator's.
        QCOMPARE(login(t.db(), QStringLiteral("zhang"), QStringLiteral("1")), LoginResult::Ok);
        QCOMPARE(CurrentOperator().name, QStringLiteral("Zhang"));
        QCOMPARE(CurrentOperator().type, QStringLiteral("会计/收款人"));
        QCOMPARE(CurrentOperator().idleLockMinutes, 5);
        QCOMPARE(CurrentOperator().printPreview, false);
        QCOMPARE(CurrentOperator().defaultPrint, true);
        // Only operators with the login flag are listed, an empty entry first.
        const QStringList names = LoginOperatorNames(t.db());
        QCOMPARE(names, QStringList({QString(), QStringLiteral("admin")}));
    }

    void clearPasswordOfOlderVersionIsReplacedByHash()
    {
        TestDb t;
        QVERIFY(t.ok());
        // A stored password that is no hash is compared as plain text, apostrophe included, so its
        // without the apostrophe is refused.
        setPassword(t.db(), QStringLiteral("admin"), QStringLiteral("it's"));
        QCOMPARE(login(t.db(), QStringLiteral("admin"), QStringLiteral("its")), LoginResult::Refused);
        QCOMPARE(login(t.db(), QStringLiteral("admin"), QStringLiteral("it's")), LoginResult::Ok);
        // After the first matching login the stored value is a hash, and the next login verifies
        // against it.
        const QString stored = t.db().scalar(QStringLiteral("select loginpwd from aa_staff where name='admin'")).toString();
        QVERIFY(IsPasswordHash(stored));
        QCOMPARE(login(t.db(), QStringLiteral("admin"), QStringLiteral("it's")), LoginResult::Ok);
    }

    void rememberAndForget()
    {
        TestDb t;
        QVERIFY(t.ok());
        const QString hash = HashPassword(QStringLiteral("pw"));
        setPassword(t.db(), QStringLiteral("admin"), hash);
        // Logging in with remember stores the name and the operator's stored hash.
        QCOMPARE(login(t.db(), QStringLiteral("admin"), QStringLiteral("pw"), true), LoginResult::Ok);
        RememberedLogin r = ReadRememberedLogin(t.db());
        QCOMPARE(r.name, QStringLiteral("admin"));
        QCOMPARE(r.pwd, hash);   // the stored hash, never the password
        QVERIFY(rememberedPwd(t.db()) != QStringLiteral("pw"));

        // The remembered hash logs in without any typed password.
        QCOMPARE(loginRemembered(t.db(), QStringLiteral("admin")), LoginResult::Ok);

        // A remembered mask is good for the remembered name only...
        QCOMPARE(loginRemembered(t.db(), QStringLiteral("other")), LoginResult::Refused);
        // ...and only while the operator's password is unchanged.
        setPassword(t.db(), QStringLiteral("admin"), HashPassword(QStringLiteral("new")));
        QCOMPARE(loginRemembered(t.db(), QStringLiteral("admin")), LoginResult::Refused);

        // Logging in once without 记住 clears the pair.
        QCOMPARE(login(t.db(), QStringLiteral("admin"), QStringLiteral("new"), false), LoginResult::Ok);
        QVERIFY(ReadRememberedLogin(t.db()).name.isEmpty());
        // The remembered row stays, emptied, so the table still holds one row.
        QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from xt_userloginpwd")).toInt(), 1);
    }

    void lockModeLeavesRememberedLoginAlone()
    {
        TestDb t;
        QVERIFY(t.ok());
        setPassword(t.db(), QStringLiteral("admin"), HashPassword(QStringLiteral("pw")));
        QCOMPARE(login(t.db(), QStringLiteral("admin"), QStringLiteral("pw"), true), LoginResult::Ok);
        const QString before = rememberedPwd(t.db());
        // Unlock logins, failed or not, leave the remembered pair as it was even without remember.
        QCOMPARE(login(t.db(), QStringLiteral("admin"), QStringLiteral("bad"), false, LoginMode::Unlock), LoginResult::Refused);
        QCOMPARE(login(t.db(), QStringLiteral("admin"), QStringLiteral("pw"), false, LoginMode::Unlock), LoginResult::Ok);
        QCOMPARE(rememberedPwd(t.db()), before);
        QCOMPARE(ReadRememberedLogin(t.db()).name, QStringLiteral("admin"));
    }

    void loginRunsUpgradeSteps()
    {
        TestDb t(false);
        QVERIFY(t.ok());
        // This database starts without sm_sms; a successful login runs the upgrade steps that
        // create it.
        QVERIFY(!t.db().tableExists(QStringLiteral("sm_sms")));
        // admin's password is NULL here, so an empty one is accepted.
        QCOMPARE(login(t.db(), QStringLiteral("admin"), QString()), LoginResult::Ok);
        QVERIFY(t.db().tableExists(QStringLiteral("sm_sms")));
    }

    void dialogShowsOperatorsAndRememberedMask()
    {
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        {
            LoginDialog dlg;
            dlg.Mode = LoginMode::StartUp;
            dlg.FormShow();
            // Two entries: the empty first entry and admin, the only operator with the login flag.
            QCOMPARE(dlg.operatorBox->count(), 2);
            QCOMPARE(dlg.operatorBox->itemText(0), QString());
            QCOMPARE(dlg.operatorBox->currentText(), QString());
            QVERIFY(!dlg.rememberCheck->isChecked());
            // The empty first entry is refused with its message.
            dlg.onOkClicked();
            QCOMPARE(ui.lastText(), QStringLiteral("姓名不能为空，请重新选择！"));
            QVERIFY(dlg.result() != int(QDialog::Accepted));
            // The password is still NULL, so any text logs in, and remembering stores that state.
            dlg.operatorBox->setEditText(QStringLiteral("admin"));
            dlg.passwordEdit->setText(QStringLiteral("anything"));
            dlg.rememberCheck->setChecked(true);
            dlg.onOkClicked();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        setPassword(t.db(), QStringLiteral("admin"), HashPassword(QStringLiteral("pw")));
        // The pair was remembered while the password was NULL; a password set since makes it stale.
        LoginDialog dlg;
        dlg.FormShow();
        QCOMPARE(dlg.operatorBox->currentText(), QStringLiteral("admin"));
        QVERIFY(dlg.rememberCheck->isChecked());
        // The password box holds a mask standing for the remembered pair, not a typed password.
        QVERIFY(!dlg.passwordEdit->text().isEmpty());
        dlg.onOkClicked();
        // The mask is stale once admin's password changed, so the login is refused with the
        // name-or-password message.
        QCOMPARE(ui.lastText(), QStringLiteral("姓名或密码有误，请重新输入！"));
        QVERIFY(dlg.result() != int(QDialog::Accepted));
    }

    void dialogUntouchedMaskLogsIn()
    {
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        setPassword(t.db(), QStringLiteral("admin"), HashPassword(QStringLiteral("pw")));
        QCOMPARE(login(t.db(), QStringLiteral("admin"), QStringLiteral("pw"), true), LoginResult::Ok);
        {
            LoginDialog dlg;
            dlg.FormShow();
            // An untouched mask logs in with the remembered hash and shows no message.
            dlg.onOkClicked();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(ui.messages.isEmpty());
        }
        {
            // The focus waits on 确定, and Enter there logs in.
            LoginDialog dlg;
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            dlg.activateWindow();
            QCOMPARE(QApplication::focusWidget(), dlg.okButton);
            QTest::keyClick(dlg.okButton, Qt::Key_Return);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(!dlg.isVisible());
            QVERIFY(ui.messages.isEmpty());
        }
        {
            // Typing into the box drops the mask: the typed text is the password.
            LoginDialog dlg;
            dlg.FormShow();
            // Clearing and typing replace the mask, so the typed text is checked as the password
            // and fails.
            dlg.passwordEdit->clear();
            QTest::keyClicks(dlg.passwordEdit, QStringLiteral("wrong"));
            dlg.onOkClicked();
            QVERIFY(dlg.result() != int(QDialog::Accepted));
            QCOMPARE(ui.lastText(), QStringLiteral("姓名或密码有误，请重新输入！"));
        }
    }

    void lockDialog()
    {
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        setPassword(t.db(), QStringLiteral("admin"), HashPassword(QStringLiteral("pw")));
        // Unlock mode offers only the current operator's name, so it is set first.
        SetOperatorName(QStringLiteral("admin"));
        LoginDialog dlg;
        dlg.Mode = LoginMode::Unlock;
        dlg.FormShow();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("离开锁定"));
        QCOMPARE(dlg.operatorBox->count(), 1);
        QCOMPARE(dlg.operatorBox->currentText(), QStringLiteral("admin"));
        // In unlock mode the name cannot be changed and remembering is not offered.
        QVERIFY(!dlg.operatorBox->isEnabled());
        QVERIFY(dlg.rememberCheck->isHidden());

        // Esc and the close command never unlock; Esc asks like 取消, and No stays.
        dlg.show();
        // The No answer is queued before Escape brings up the quit question.
        ui.answers = {MsgNo};
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QCOMPARE(ui.lastText(), QStringLiteral("是否确定退出？"));
        QVERIFY(dlg.isVisible());
        QVERIFY(!LoginDialog::QuitFromLock);
        // close() is refused while locked, so the dialog stays visible.
        QVERIFY(!dlg.close());
        QVERIFY(dlg.isVisible());

        dlg.passwordEdit->setText(QStringLiteral("bad"));
        // A wrong password keeps the dialog open.
        dlg.onOkClicked();
        QVERIFY(dlg.isVisible());
        // The wrong password is selected, so typing replaces it.
        QVERIFY(dlg.passwordEdit->hasSelectedText());
        QTest::keyClicks(dlg.passwordEdit, QStringLiteral("pw"));
        QCOMPARE(dlg.passwordEdit->text(), QStringLiteral("pw"));
        dlg.onOkClicked();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The right password accepts the dialog and leaves admin as the current operator.
        QCOMPARE(CurrentOperator().name, QStringLiteral("admin"));
    }

    void quitFromLock()
    {
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        SetOperatorName(QStringLiteral("admin"));
        LoginDialog dlg;
        dlg.Mode = LoginMode::Unlock;
        dlg.FormShow();
        // Yes to the quit question raises QuitFromLock and ends the dialog without accepting it.
        ui.answers = {MsgYes};
        dlg.onCancelClicked();
        QVERIFY(LoginDialog::QuitFromLock);
        QVERIFY(dlg.result() != int(QDialog::Accepted));
        // The global flag is lowered again so later code starts from false.
        LoginDialog::QuitFromLock = false;
    }

    void enterMovesThroughTheDialog()
    {
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        LoginDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.activateWindow();
        dlg.operatorBox->setEditText(QStringLiteral("admin"));
        dlg.operatorBox->setFocus();
        // Return in the name box moves focus to the password box instead of accepting.
        QTest::keyClick(dlg.operatorBox->lineEdit(), Qt::Key_Return);
        QCOMPARE(dlg.passwordEdit->hasFocus() || QApplication::focusWidget() == dlg.passwordEdit, true);
        // Return in the password box logs in, as admin's NULL password accepts the empty text.
        QTest::keyClick(dlg.passwordEdit, Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(!dlg.isVisible());
    }
};

QTEST_MAIN(TstLogin)
#include "tst_login.moc"
