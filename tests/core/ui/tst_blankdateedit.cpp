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
    // Each test runs with the clock fixed at 2019-04-30 10:00, so "today" is known: a blank
    // picker's date() and the start of any typing both come out as 2019-04-30.
    void init() { Clock::setFixed(QDateTime(QDate(2019, 4, 30), QTime(10, 0))); }
    // An invalid QDateTime ends the fixing, so the next test does not inherit this test's clock.
    void cleanup() { Clock::setFixed(QDateTime()); }
    void startsBlank();
    void pickingTodayIsStored();
    void pickingAnotherDate();
    void clearingKeys_data();
    void clearingKeys();
    void codeIsNoEdit();
    void typingStartsFromToday();
    void typedDigitsMakeTheDate_data();
    void typedDigitsMakeTheDate();
};

void TestBlankDateEdit::startsBlank()
{
    BlankDateEdit e;
    QVERIFY(e.isBlank());
    QCOMPARE(e.storedText(), QString());
    QCOMPARE(e.date(), QDate(2019, 4, 30));
    // A blank picker shows only the separators, with four blanks for the year and two each for the
    // month and the day.
    QCOMPARE(e.text(), QStringLiteral("    -  -"));
}

void TestBlankDateEdit::pickingTodayIsStored()
{
    BlankDateEdit e;
    QSignalSpy edited(&e, &BlankDateEdit::edited);
    // The picker already holds today internally while blank, but a click on that date still counts
    // as picking: the stored text becomes the date and edited fires exactly once.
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
    // At least one edited signal is required here rather than exactly one, since moving to a
    // different date may report more than once.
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
    // The date is set before the spy is made, so the count covers only the key's own edit.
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
    // A text that is no date leaves the picker blank; it does not keep the date set just before.
    e.setStoredText(QStringLiteral("不是日期"));
    QVERIFY(e.isBlank());
    // Setting the stored text from code never emits edited, whatever the text.
    QCOMPARE(edited.count(), 0);
}

void TestBlankDateEdit::typingStartsFromToday()
{
    BlankDateEdit e;
    QSignalSpy edited(&e, &BlankDateEdit::edited);
    // The first Up on a blank picker does not step a section: it fills in today, 2019-04-30.
    QTest::keyClick(&e, Qt::Key_Up);
    QVERIFY(!e.isBlank());
    QCOMPARE(e.storedText(), QStringLiteral("2019-04-30"));
    QVERIFY(edited.count() >= 1);
    QTest::keyClick(&e, Qt::Key_Up);   // then the keys step the date
    // This Up steps some section; the test checks only that the picker stays filled, not which
    // date results.
    QVERIFY(e.storedText() != QString());
}

void TestBlankDateEdit::typedDigitsMakeTheDate_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("afterDelete");   // typed after Delete blanked it again; empty: no Delete
    QTest::addColumn<QString>("stored");
    // Entered by Tab (or the Enter chain of a dialog): the year stands selected.
    QTest::newRow("year") << int(QDateTimeEdit::NoSection) << QStringLiteral("2027") << QString()
                          << QStringLiteral("2027-04-30");
    // "06" replaces only the month of today, giving 2019-06-30; June has a 30th, so the day stays
    // as it was.
    QTest::newRow("month") << int(QDateTimeEdit::MonthSection) << QStringLiteral("06") << QString()
                           << QStringLiteral("2019-06-30");
    QTest::newRow("day") << int(QDateTimeEdit::DaySection) << QStringLiteral("15") << QString()
                         << QStringLiteral("2019-04-15");
    // Eight digits typed from the year run on through the month and the day, each section taking
    // its digits in turn: 2027, 03, 05.
    QTest::newRow("whole date") << int(QDateTimeEdit::NoSection) << QStringLiteral("20270305") << QString()
                                << QStringLiteral("2027-03-05");
    // Typing starts over with the year.
    QTest::newRow("again after delete") << int(QDateTimeEdit::NoSection) << QStringLiteral("20270305")
                                        << QStringLiteral("20280102") << QStringLiteral("2028-01-02");
}

// Digits typed into a blank picker start from today's date and go into the
// section the caret stands in, replacing it: none of them is lost.
void TestBlankDateEdit::typedDigitsMakeTheDate()
{
    QFETCH(int, section);
    QFETCH(QString, typed);
    QFETCH(QString, afterDelete);
    QFETCH(QString, stored);
    QWidget window;
    // The line edit gives the focus a place to come from, so the picker receives it with the Tab
    // reason, as it would in a dialog.
    auto* before = new QLineEdit(&window);
    auto* e = new BlankDateEdit(&window);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    e->setFocus(Qt::TabFocusReason);
    QVERIFY(e->hasFocus());
    if (section != QDateTimeEdit::NoSection)
        e->setCurrentSection(QDateTimeEdit::Section(section));
    QSignalSpy edited(e, &BlankDateEdit::edited);
    QTest::keyClicks(e, typed);
    if (!afterDelete.isEmpty()) {
        // Delete must blank the picker before the second typing, and that typing must then start
        // over at the year.
        QTest::keyClick(e, Qt::Key_Delete);
        QVERIFY(e->isBlank());
        QTest::keyClicks(e, afterDelete);
    }
    QVERIFY(!e->isBlank());
    QCOMPARE(e->storedText(), stored);
    QVERIFY(edited.count() >= 1);
}

QTEST_MAIN(TestBlankDateEdit)
#include "tst_blankdateedit.moc"
