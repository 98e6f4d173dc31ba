// The SMS settings dialog's boxes take no more characters than their columns
// of sm_smsconfig hold (account, password, company short name, signature: 50).
#include "core/ui/columnlimits.h"
#include "sms/smssettings.h"
#include "sms/ui/smssettingsdialog.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"

#include <QLineEdit>
#include <QtTest>

class TstSmsSettingsLimits : public QObject {
    Q_OBJECT

private slots:
    void boxesTakeTheirColumnsLength_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("account") << "Edit3";
        QTest::newRow("password") << "MaskEdit2";
        QTest::newRow("company short name") << "Edit1";
        QTest::newRow("signature") << "Edit2";
    }
    // The limit is checked two ways: TypingLimit reports 50, and inserting 60 copies of one
    // non-ASCII character leaves 50, so the cut counts characters, not bytes.
    void boxesTakeTheirColumnsLength()
    {
        QFETCH(QString, box);
        TestDb t;
        QVERIFY2(t.ok(), qPrintable(t.error()));
        // The dialog is built while TestServices is in place and a test database is open, so its
        // load reads sm_smsconfig.
        TestServices ui;
        SmsSettingsDialog d;
        d.show();
        auto* edit = d.findChild<QLineEdit*>(box);
        QVERIFY(edit);
        QCOMPARE(TypingLimit(edit), 50);
        edit->clear();
        edit->insert(QString(60, QChar(0x77ED)));
        QCOMPARE(edit->text().size(), 50);
    }
};

QTEST_MAIN(TstSmsSettingsLimits)
#include "tst_smssettingslimits.moc"
