/*
 * Tests the operator settings and own-password functions against a fresh test database that has an
 * admin row. A settings save must change the in-memory current operator only when the database
 * write succeeds. Password changes are checked for their messages, for a stored value that is a
 * hash the login accepts, and for old clear and hashed passwords vanishing from both the database
 * file and its -wal log. The remembered login must follow its own operator's password. A trigger
 * that aborts every update on aa_staff simulates a failing write.
 */
#include "core/database.h"
#include "core/globals.h"
#include "core/login.h"
#include "core/password.h"
#include "system/operatorsettings.h"
#include "tests/support/builders.h"
#include "tests/support/files.h"
#include "tests/support/testdb.h"

#include <QtTest>

namespace {
// True only when PerformLogin, called with this name and password and without remember, returns
// Ok.
bool canLogin(Database& db, const QString& name, const QString& password)
{
    LoginRequest r;
    r.name = name;
    r.password = password;
    return PerformLogin(db, r) == LoginResult::Ok;
}

// Gives the whole file, or an empty array if it can't be opened, so a missing -wal file is
// searched as empty.
QByteArray fileBytes(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

class TstOperatorSettings : public QObject {
    Q_OBJECT
private slots:
    // Text that isn't a non-negative number reads as 0 minutes, and leading zeros are allowed.
    void idleMinutes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minutes");
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("negative") << "-5" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("five") << "5" << 5;
        QTest::newRow("leading zero") << "05" << 5;
    }
    void idleMinutes()
    {
        QFETCH(QString, text);
        QFETCH(int, minutes);
        QCOMPARE(IdleMinutesFromText(text), minutes);
    }

    void savingSetsTheValuesAtOnce()
    {
        TestDb t;
        QVERIFY(t.ok());
        // A name with an apostrophe is found all the same.
        t.db().exec(QStringLiteral("insert into aa_staff(staffid,name,type,loginflag)values(2,'O''Neil','收款人',-1)"));
        // The current operator starts with the opposite of each value about to be saved, so each
        // comparison below proves the save changed it.
        SetOperatorIdleLockMinutes(0);
        SetOperatorPrintPreview(true);
        SetOperatorDefaultPrint(false);
        // The arguments after the name are idle minutes, print preview and default print.
        QVERIFY(SaveOperatorSettings(t.db(), QStringLiteral("O'Neil"), 5, false, true));
        QCOMPARE(CurrentOperator().idleLockMinutes, 5);
        QCOMPARE(CurrentOperator().printPreview, false);
        QCOMPARE(CurrentOperator().defaultPrint, true);
        Rows q = t.db().select(QStringLiteral("select idlemin,printpreview,defaultprint from aa_staff where staffid=2"));
        QVERIFY(q.next());
        // The database stores true as -1 and false as 0.
        QCOMPARE(q.value(0).toInt(), 5);
        QCOMPARE(q.value(1).toInt(), 0);
        QCOMPARE(q.value(2).toInt(), -1);
        // The administrator's row is untouched.
        QCOMPARE(t.db().scalar(QStringLiteral("select printpreview from aa_staff where staffid=1")).toInt(), -1);
    }

    void failedSaveKeepsTheValues()
    {
        TestDb t;
        QVERIFY(t.ok());
        // The trigger aborts any update of aa_staff, so the save fails.
        t.db().exec(QStringLiteral("create trigger refuse before update on aa_staff begin select raise(abort,'no'); end"));
        SetOperatorIdleLockMinutes(3);
        QVERIFY(!SaveOperatorSettings(t.db(), QStringLiteral("admin"), 9, true, true));
        // After the failed save, the in-memory value stays 3 and not 9.
        QCOMPARE(CurrentOperator().idleLockMinutes, 3);
    }

    void passwordMessages_data()
    {
        QTest::addColumn<QVariant>("stored");   // the stored value before (a hash of this text, or NULL)
        QTest::addColumn<QString>("oldPwd");
        QTest::addColumn<QString>("newPwd");
        QTest::addColumn<QString>("repeated");
        QTest::addColumn<QString>("message");
        // fifty sets the length boundary: 50 characters are accepted and 51 refused.
        const QString fifty(50, QLatin1Char('x'));
        QTest::newRow("changed") << QVariant(QStringLiteral("alt")) << "alt" << "neu" << "neu" << "修改密码成功！";
        // Differing new passwords are reported even though the old one is also wrong, so that
        // check comes first.
        QTest::newRow("differ before old is looked at") << QVariant(QStringLiteral("alt")) << "wrong" << "a" << "b"
                                                        << "两次新密码不一致，请重新输入！";
        QTest::newRow("51 characters") << QVariant(QStringLiteral("alt")) << "alt" << fifty + "y" << fifty + "y"
                                       << "新密码内容太长，请重新输入！";
        QTest::newRow("50 characters") << QVariant(QStringLiteral("alt")) << "alt" << fifty << fifty << "修改密码成功！";
        QTest::newRow("old wrong") << QVariant(QStringLiteral("alt")) << "falsch" << "neu" << "neu" << "旧密码错误！";
        // With no password stored, any old text passes.
        QTest::newRow("none set: any old one") << QVariant() << "whatever" << "neu" << "neu" << "修改密码成功！";
        QTest::newRow("to empty") << QVariant(QStringLiteral("alt")) << "alt" << "" << "" << "修改密码成功！";
        QTest::newRow("apostrophes") << QVariant(QStringLiteral("it's")) << "it's" << "o'neil" << "o'neil" << "修改密码成功！";
    }
    void passwordMessages()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, oldPwd);
        QFETCH(QString, newPwd);
        QFETCH(QString, repeated);
        QFETCH(QString, message);
        TestDb t;
        QVERIFY(t.ok());
        // The stored value is the hash of the row's text, or NULL when stored is null.
        setPassword(t.db(), QStringLiteral("admin"), stored.isNull() ? QVariant() : QVariant(HashPassword(stored.toString())));
        const QVariant before = t.db().scalar(QStringLiteral("select loginpwd from aa_staff where name='admin'"));
        const PasswordChange r = ChangeOwnPassword(t.db(), QStringLiteral("admin"), oldPwd, newPwd, repeated);
        QCOMPARE(PasswordChangeMessage(r), message);
        const QVariant after = t.db().scalar(QStringLiteral("select loginpwd from aa_staff where name='admin'"));
        // Any refusal leaves the stored value exactly as it was.
        if (r != PasswordChange::Changed) {
            QCOMPARE(after, before);
            return;
        }
        // Stored as a hash (the empty password as empty text), and the next login takes it.
        QVERIFY(after.toString() != newPwd || newPwd.isEmpty());
        QCOMPARE(after.toString().isEmpty(), newPwd.isEmpty());
        QVERIFY(!after.isNull());
        QVERIFY(canLogin(t.db(), QStringLiteral("admin"), newPwd));
        // The new password with one character added must not log in.
        QVERIFY(!canLogin(t.db(), QStringLiteral("admin"), newPwd + QStringLiteral("!")));
    }

    void failedUpdateSaysSo()
    {
        TestDb t;
        QVERIFY(t.ok());
        t.db().exec(QStringLiteral("create trigger refuse before update on aa_staff begin select raise(abort,'no'); end"));
        // Here the change passes its checks and only the write fails, which gives the failure
        // message.
        QCOMPARE(PasswordChangeMessage(ChangeOwnPassword(t.db(), QStringLiteral("admin"), QString(), QStringLiteral("a"),
                                                         QStringLiteral("a"))),
                 QStringLiteral("修改密码失败！"));
        QVERIFY(!ResetOwnPassword(t.db(), QStringLiteral("admin")));
    }

    // A clear password of an older version, rewritten as a hash at the login and
    // then changed: its text is in neither the database file nor its log.
    void noOldPasswordLeftInTheFile_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("changed") << false;
        QTest::newRow("reset to empty") << true;
    }
    void noOldPasswordLeftInTheFile()
    {
        QFETCH(bool, reset);
        TestDb t;
        QVERIFY(t.ok());
        // A recognizable clear password is stored the way an older version did, then checkpointed
        // so its text sits in the main file.
        const QByteArray old = "Old-Clear-Secret-4711";
        setPassword(t.db(), QStringLiteral("admin"), QString::fromLatin1(old));
        // A TRUNCATE checkpoint copies the log into the database file and empties the log.
        t.db().scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        QVERIFY(fileBytes(t.file()).contains(old));   // the older version's file, as it was

        LoginRequest r;
        r.name = QStringLiteral("admin");
        r.password = QString::fromLatin1(old);
        r.remember = true;
        // A login with remember set rewrites the clear password as a hash, after which neither the
        // file nor the log may hold its text.
        QCOMPARE(PerformLogin(t.db(), r), LoginResult::Ok);
        QVERIFY(IsPasswordHash(t.db().scalar(QStringLiteral("select loginpwd from aa_staff where name='admin'")).toString()));
        QVERIFY(!fileBytes(t.file()).contains(old));
        QVERIFY(!fileBytes(t.file() + QStringLiteral("-wal")).contains(old));

        const QByteArray next = "Next-Secret-0815";
        QCOMPARE(ChangeOwnPassword(t.db(), QStringLiteral("admin"), QString::fromLatin1(old), QString::fromLatin1(next),
                                   QString::fromLatin1(next)),
                 PasswordChange::Changed);
        if (reset)
            QVERIFY(ResetOwnPassword(t.db(), QStringLiteral("admin")));
        // Both the old text and the new one are looked for in the file and its -wal log after the
        // change or reset.
        for (const QString& f : {t.file(), t.file() + QStringLiteral("-wal")}) {
            const QByteArray bytes = fileBytes(f);
            QVERIFY2(!bytes.contains(old), qPrintable(f));
            QVERIFY2(!bytes.contains(next), qPrintable(f));
        }
        QVERIFY(canLogin(t.db(), QStringLiteral("admin"), reset ? QString() : QString::fromLatin1(next)));
    }

    // The remembered login (the operator's name and stored hash) follows a
    // change or reset of that operator's own password in the same write: the
    // next login through it goes in, and the old hash is in neither the
    // database file nor its log. A remembered login of someone else stays.
    void rememberedLoginFollowsThePassword_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QString>("remembered");
        QTest::newRow("changed") << false << "admin";
        QTest::newRow("reset to empty") << true << "admin";
        QTest::newRow("changed, another operator remembered") << false << "刘会计";
        QTest::newRow("reset, another operator remembered") << true << "刘会计";
    }
    void rememberedLoginFollowsThePassword()
    {
        QFETCH(bool, reset);
        QFETCH(QString, remembered);
        TestDb t;
        QVERIFY(t.ok());
        t.db().exec(QStringLiteral("insert into aa_staff(staffid,name,type,loginflag)values(2,'刘会计','会计',-1)"));
        const QString old = QStringLiteral("Old-Secret-4711");
        // Both operators start with the same password, each hashed separately.
        for (const QString& name : {QStringLiteral("admin"), QStringLiteral("刘会计")})
            setPassword(t.db(), name, HashPassword(old));
        auto storedOf = [&t](const QString& name) {
            return t.db().scalar(QStringLiteral("select loginpwd from aa_staff where name=?"), {name}).toString();
        };
        LoginRequest login;
        login.name = remembered;
        login.password = old;
        login.remember = true;
        // Logging in with remember stores that operator's name and stored hash as the remembered
        // login.
        QCOMPARE(PerformLogin(t.db(), login), LoginResult::Ok);
        const QString oldHash = storedOf(QStringLiteral("admin"));
        QCOMPARE(ReadRememberedLogin(t.db()).pwd, storedOf(remembered));
        // The part of admin's hash after its third '$' is searched for in the file; it must be
        // there beforehand so that its absence afterwards means something.
        const QByteArray oldKey = oldHash.section(QLatin1Char('$'), 3).toLatin1();
        QVERIFY(!oldKey.isEmpty());
        QVERIFY(readAll(t.file()).contains(oldKey));   // there to be removed

        if (reset)
            QVERIFY(ResetOwnPassword(t.db(), QStringLiteral("admin")));
        else
            QCOMPARE(ChangeOwnPassword(t.db(), QStringLiteral("admin"), old, QStringLiteral("New-Secret-0815"),
                                       QStringLiteral("New-Secret-0815")),
                     PasswordChange::Changed);
        const RememberedLogin now = ReadRememberedLogin(t.db());
        QCOMPARE(now.name, remembered);
        QCOMPARE(now.pwd, storedOf(remembered));
        // Only when admin is remembered does the remembered value change, to empty on a reset and
        // to the new hash otherwise; another operator's remembered login stays as it was.
        if (remembered == QLatin1String("admin")) {
            QCOMPARE(now.pwd, reset ? QString() : storedOf(QStringLiteral("admin")));
            for (const QString& f : {t.file(), t.file() + QStringLiteral("-wal")})
                QVERIFY2(!readAll(f).contains(oldKey), qPrintable(f));
        }
        // Exactly one remembered login row exists afterwards.
        QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from xt_userloginpwd")).toInt(), 1);
        // The next login fills the remembered login in, and it goes in.
        LoginRequest next;
        next.name = now.name;
        next.useRemembered = true;
        next.remember = true;
        QCOMPARE(PerformLogin(t.db(), next), LoginResult::Ok);
    }

    void resetToEmpty()
    {
        TestDb t;
        QVERIFY(t.ok());
        setPassword(t.db(), QStringLiteral("admin"), HashPassword(QStringLiteral("geheim")));
        QVERIFY(ResetOwnPassword(t.db(), QStringLiteral("admin")));
        const QVariant after = t.db().scalar(QStringLiteral("select loginpwd from aa_staff where name='admin'"));
        // A reset stores empty text and not NULL; the empty password then logs in and the old one
        // no longer does.
        QVERIFY(!after.isNull());
        QCOMPARE(after.toString(), QString());
        QVERIFY(canLogin(t.db(), QStringLiteral("admin"), QString()));
        QVERIFY(!canLogin(t.db(), QStringLiteral("admin"), QStringLiteral("geheim")));
    }
};

QTEST_GUILESS_MAIN(TstOperatorSettings)
#include "tst_operatorsettings.moc"
