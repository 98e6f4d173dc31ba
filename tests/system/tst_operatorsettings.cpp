#include "core/database.h"
#include "core/globals.h"
#include "core/login.h"
#include "core/password.h"
#include "system/operatorsettings.h"
#include "tests/support/builders.h"
#include "tests/support/testdb.h"

#include <QtTest>

namespace {
bool canLogin(Database& db, const QString& name, const QString& password)
{
    LoginRequest r;
    r.name = name;
    r.password = password;
    return PerformLogin(db, r) == LoginResult::Ok;
}

}

class TstOperatorSettings : public QObject {
    Q_OBJECT
private slots:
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
        IdleLockMinutes = 0;
        OperatorPrintPreview = true;
        OperatorDefaultPrint = false;
        QVERIFY(SaveOperatorSettings(t.db(), QStringLiteral("O'Neil"), 5, false, true));
        QCOMPARE(IdleLockMinutes, 5);
        QCOMPARE(OperatorPrintPreview, false);
        QCOMPARE(OperatorDefaultPrint, true);
        QSqlQuery q = t.db().select(QStringLiteral("select idlemin,printpreview,defaultprint from aa_staff where staffid=2"));
        QVERIFY(q.next());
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
        t.db().exec(QStringLiteral("create trigger refuse before update on aa_staff begin select raise(abort,'no'); end"));
        IdleLockMinutes = 3;
        QVERIFY(!SaveOperatorSettings(t.db(), QStringLiteral("admin"), 9, true, true));
        QCOMPARE(IdleLockMinutes, 3);
    }

    void passwordMessages_data()
    {
        QTest::addColumn<QVariant>("stored");   // the stored value before (a hash of this text, or NULL)
        QTest::addColumn<QString>("oldPwd");
        QTest::addColumn<QString>("newPwd");
        QTest::addColumn<QString>("repeated");
        QTest::addColumn<QString>("message");
        const QString fifty(50, QLatin1Char('x'));
        QTest::newRow("changed") << QVariant(QStringLiteral("alt")) << "alt" << "neu" << "neu" << "修改密码成功！";
        QTest::newRow("differ before old is looked at") << QVariant(QStringLiteral("alt")) << "wrong" << "a" << "b"
                                                        << "两次新密码不一致，请重新输入！";
        QTest::newRow("51 characters") << QVariant(QStringLiteral("alt")) << "alt" << fifty + "y" << fifty + "y"
                                       << "新密码内容太长，请重新输入！";
        QTest::newRow("50 characters") << QVariant(QStringLiteral("alt")) << "alt" << fifty << fifty << "修改密码成功！";
        QTest::newRow("old wrong") << QVariant(QStringLiteral("alt")) << "falsch" << "neu" << "neu" << "旧密码错误！";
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
        setPassword(t.db(), QStringLiteral("admin"), stored.isNull() ? QVariant() : QVariant(HashPassword(stored.toString())));
        const QVariant before = t.db().scalar(QStringLiteral("select loginpwd from aa_staff where name='admin'"));
        const PasswordChange r = ChangeOwnPassword(t.db(), QStringLiteral("admin"), oldPwd, newPwd, repeated);
        QCOMPARE(PasswordChangeMessage(r), message);
        const QVariant after = t.db().scalar(QStringLiteral("select loginpwd from aa_staff where name='admin'"));
        if (r != PasswordChange::Changed) {
            QCOMPARE(after, before);
            return;
        }
        // Stored as a hash (the empty password as empty text), and the next login takes it.
        QVERIFY(after.toString() != newPwd || newPwd.isEmpty());
        QCOMPARE(after.toString().isEmpty(), newPwd.isEmpty());
        QVERIFY(!after.isNull());
        QVERIFY(canLogin(t.db(), QStringLiteral("admin"), newPwd));
        QVERIFY(!canLogin(t.db(), QStringLiteral("admin"), newPwd + QStringLiteral("!")));
    }

    void failedUpdateSaysSo()
    {
        TestDb t;
        QVERIFY(t.ok());
        t.db().exec(QStringLiteral("create trigger refuse before update on aa_staff begin select raise(abort,'no'); end"));
        QCOMPARE(PasswordChangeMessage(ChangeOwnPassword(t.db(), QStringLiteral("admin"), QString(), QStringLiteral("a"),
                                                         QStringLiteral("a"))),
                 QStringLiteral("修改密码失败！"));
        QVERIFY(!ResetOwnPassword(t.db(), QStringLiteral("admin")));
    }

    void resetToEmpty()
    {
        TestDb t;
        QVERIFY(t.ok());
        setPassword(t.db(), QStringLiteral("admin"), HashPassword(QStringLiteral("geheim")));
        QVERIFY(ResetOwnPassword(t.db(), QStringLiteral("admin")));
        const QVariant after = t.db().scalar(QStringLiteral("select loginpwd from aa_staff where name='admin'"));
        QVERIFY(!after.isNull());
        QCOMPARE(after.toString(), QString());
        QVERIFY(canLogin(t.db(), QStringLiteral("admin"), QString()));
        QVERIFY(!canLogin(t.db(), QStringLiteral("admin"), QStringLiteral("geheim")));
    }
};

QTEST_GUILESS_MAIN(TstOperatorSettings)
#include "tst_operatorsettings.moc"
