// The date picker that may be blank.
#include "core/clock.h"
#include "core/ui/blankdateedit.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

class TestBlankDateEdit : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::setFixed(QDateTime(QDate(2019, 4, 30), QTime(10, 0))); }
    void cleanup() { Clock::setFixed(QDateTime()); }
    void startsBlank();
    void pickingTodayIsStored();
    void pickingAnotherDate();
    void clearingKeys_data();
    void clearingKeys();
    void codeIsNoEdit();
    void typingStartsFromToday();
};

void TestBlankDateEdit::startsBlank()
{
    BlankDateEdit e;
    QVERIFY(e.isBlank());
    QCOMPARE(e.storedText(), QString());
    QCOMPARE(e.date(), QDate(2019, 4, 30));
    QCOMPARE(e.text(), QStringLiteral("    -  -"));
}

void TestBlankDateEdit::pickingTodayIsStored()
{
    BlankDateEdit e;
    QSignalSpy edited(&e, &BlankDateEdit::edited);
    emit e.calendarWidget()->clicked(QDate(2019, 4, 30));
    QCOMPARE(e.storedText(), QStringLiteral("2019-04-30"));
    QCOMPARE(e.text(), QStringLiteral("2019-04-30"));
    QCOMPARE(edited.count(), 1);
}

void TestBlankDateEdit::pickingAnotherDate()
{
    BlankDateEdit e;
    QSignalSpy edited(&e, &BlankDateEdit::edited);
    emit e.calendarWidget()->clicked(QDate(2019, 5, 7));
    QCOMPARE(e.storedText(), QStringLiteral("2019-05-07"));
    QVERIFY(edited.count() >= 1);
}

void TestBlankDateEdit::clearingKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Backspace") << int(Qt::Key_Backspace);
    QTest::newRow("Delete") << int(Qt::Key_Delete);
}

void TestBlankDateEdit::clearingKeys()
{
    QFETCH(int, key);
    BlankDateEdit e;
    e.setStoredText(QStringLiteral("2019-01-02"));
    QSignalSpy edited(&e, &BlankDateEdit::edited);
    QTest::keyClick(&e, Qt::Key(key));
    QVERIFY(e.isBlank());
    QCOMPARE(e.storedText(), QString());
    QCOMPARE(e.date(), QDate(2019, 4, 30));
    QCOMPARE(e.text(), QStringLiteral("    -  -"));
    QCOMPARE(edited.count(), 1);
}

void TestBlankDateEdit::codeIsNoEdit()
{
    BlankDateEdit e;
    QSignalSpy edited(&e, &BlankDateEdit::edited);
    e.setStoredText(QStringLiteral("2019-01-02"));
    QCOMPARE(e.storedText(), QStringLiteral("2019-01-02"));
    e.setStoredText(QString());
    QVERIFY(e.isBlank());
    e.setStoredText(QStringLiteral("不是日期"));
    QVERIFY(e.isBlank());
    QCOMPARE(edited.count(), 0);
}

void TestBlankDateEdit::typingStartsFromToday()
{
    BlankDateEdit e;
    QSignalSpy edited(&e, &BlankDateEdit::edited);
    QTest::keyClick(&e, Qt::Key_Up);
    QVERIFY(!e.isBlank());
    QCOMPARE(e.storedText(), QStringLiteral("2019-04-30"));
    QVERIFY(edited.count() >= 1);
    QTest::keyClick(&e, Qt::Key_Up);   // then the keys step the date
    QVERIFY(e.storedText() != QString());
}

QTEST_MAIN(TestBlankDateEdit)
#include "tst_blankdateedit.moc"
