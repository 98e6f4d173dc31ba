// The date field: a date typed or pasted is read whole, in each of its forms,
// into a blank field and into one that holds a date; a text that is no date,
// or a day that does not exist, is refused and the field keeps what it held,
// what was typed still shown; the click or command key that ended such a
// typing is not carried out.
#include "core/clock.h"
#include "core/ui/blankdateedit.h"
#include "core/ui/datefield.h"
#include "tests/support/testservices.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

namespace {

// A window with a line edit before the field and a button after it.
struct Window {
    QWidget window;
    QLineEdit* before = new QLineEdit(&window);
    DateField* field;
    QLineEdit* after = new QLineEdit(&window);
    explicit Window(bool mayBeBlank)
        : field(mayBeBlank ? new BlankDateEdit(&window, QStringLiteral("结业日期"))
                           : new DateField(&window, QStringLiteral("开单日期")))
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(field);
        layout->addWidget(after);
        window.show();
        window.activateWindow();
    }
    // What a form stores of the field.
    QString stored() const
    {
        if (auto* blank = qobject_cast<BlankDateEdit*>(field))
            return blank->storedText();
        return DateText(field->date());
    }
};

}   // namespace

class TestDateField : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::setFixed(QDateTime(QDate(2019, 4, 30), QTime(10, 0))); }
    void cleanup() { Clock::setFixed(QDateTime()); }

    void typedOrPasted_data();
    void typedOrPasted();
    void refusedClickIsNotCarriedOut_data();
    void refusedClickIsNotCarriedOut();
    void refusedCommandKeyDoesNotRun();
    void escapeGivesTheTypingUp();
    void closingTheWindowEndsTheTyping();
    void contextMenuPasteReadsTheWholeText();
    void typingEditsLikeALineEdit();
};

void TestDateField::typedOrPasted_data()
{
    QTest::addColumn<bool>("blank");      // a field that may be blank, blank; else one holding 2019-04-30
    QTest::addColumn<QString>("entry");   // how the text goes in
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");  // empty: refused, the field keeps what it held
    const QStringList forms{QStringLiteral("2027-07-01"), QStringLiteral("2027/7/1"), QStringLiteral("2027.07.01"),
                            QStringLiteral("20270701")};
    for (const bool blank : {true, false})
        for (const char* entry : {"click, Home, type", "Tab, type", "Ctrl+V", "Shift+Insert"}) {
            for (const QString& form : forms)
                QTest::addRow("%s, %s, %s", blank ? "blank" : "holding a date", entry, qPrintable(form))
                    << blank << QString::fromLatin1(entry) << form << QStringLiteral("2027-07-01");
            for (const char* bad : {"2027-02-30", "20270230", "2027/13/1", "2027-07", "2027..7"})
                QTest::addRow("%s, %s, %s refused", blank ? "blank" : "holding a date", entry, bad)
                    << blank << QString::fromLatin1(entry) << QString::fromLatin1(bad) << QString();
        }
    // Digits typed into one part of the date shown replace that part.
    QTest::newRow("the year part") << false << "Tab, type" << "2027" << "2027-04-30";
    QTest::newRow("the day part of a blank field") << true << "day part" << "15" << "2019-04-15";
    QTest::newRow("the day part, no such day") << false << "day part" << "31" << "";
    QTest::newRow("the day part, three digits") << false << "day part" << "150" << "";
}

// Typed (ended by Tab) or pasted: the field holds the date, the form stores
// it, and what shows is the date in the program's form; a refused text leaves
// the field as it was, says why, and brings the keyboard back.
void TestDateField::typedOrPasted()
{
    QFETCH(bool, blank);
    QFETCH(QString, entry);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    TestServices ui;
    Window w(blank);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    if (!blank)
        w.field->setDate(QDate(2019, 4, 30));
    const QString held = w.stored();
    QCOMPARE(held, blank ? QString() : QStringLiteral("2019-04-30"));
    QLineEdit* line = w.field->findChild<QLineEdit*>();
    if (entry.startsWith(QLatin1String("click"))) {
        QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, QPoint(line->width() - 4, line->height() / 2));
        QTRY_VERIFY(w.field->hasFocus());
        QTest::keyClick(w.field, Qt::Key_Home);
        QTest::keyClicks(w.field, text);
    } else if (entry == QLatin1String("day part")) {
        w.before->setFocus();
        w.field->setFocus(Qt::TabFocusReason);
        w.field->setCurrentSection(QDateTimeEdit::DaySection);
        QTest::keyClicks(w.field, text);
    } else if (entry.startsWith(QLatin1String("Tab"))) {
        w.before->setFocus();
        QTest::keyClick(w.before, Qt::Key_Tab);
        QTRY_VERIFY(w.field->hasFocus());
        QTest::keyClicks(w.field, text);
    } else {
        w.field->setFocus();
        QTRY_VERIFY(w.field->hasFocus());
        QGuiApplication::clipboard()->setText(text);
        if (entry == QLatin1String("Ctrl+V"))
            QTest::keyClick(w.field, Qt::Key_V, Qt::ControlModifier);
        else
            QTest::keyClick(w.field, Qt::Key_Insert, Qt::ShiftModifier);
    }
    // Leaving the field ends any typing.
    if (w.field->hasFocus())
        w.after->setFocus(Qt::TabFocusReason);
    if (stored.isEmpty()) {
        QTRY_COMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.lastText(), DateField::RefusalText(w.field->caption(), text));
        QVERIFY(ui.lastText().startsWith(blank ? QStringLiteral("结业日期：") : QStringLiteral("开单日期：")));
        QCOMPARE(w.stored(), held);
        QTRY_VERIFY(w.field->hasFocus());   // the keyboard comes back to the field
    } else {
        QCOMPARE(w.stored(), stored);
        QVERIFY(ui.messages.isEmpty());
    }
    // A typed text refused stays in the field, the typing going on (Esc gives
    // it up); a pasted one leaves the field showing what it holds.
    const bool pasted = entry == QLatin1String("Ctrl+V") || entry == QLatin1String("Shift+Insert");
    const QString shown = blank && w.stored().isEmpty() ? QStringLiteral("    -  -") : w.stored();
    QCOMPARE(w.field->isTyping(), stored.isEmpty() && !pasted);
    QCOMPARE(w.field->text(), w.field->isTyping() ? text : shown);
    if (w.field->isTyping()) {
        QTest::keyClick(w.field, Qt::Key_Escape);
        QVERIFY(!w.field->isTyping());
        QCOMPARE(w.field->text(), shown);
        QCOMPARE(w.stored(), held);
    }
}

// A click on a button (保存退出) while a text that is no date stands typed:
// refused, the button is not pressed, and what was typed stays in the field
// with the keyboard back in it, whether the button takes the focus (the click
// moving it there before the button sees the click) or not, and whether the
// click comes as the window system delivers it or straight to the button;
// with a date it is pressed and finds the date held.
void TestDateField::refusedClickIsNotCarriedOut_data()
{
    QTest::addColumn<bool>("takesFocus");
    QTest::addColumn<bool>("throughWindow");
    for (const bool takesFocus : {false, true})
        for (const bool throughWindow : {false, true})
            QTest::addRow("%s, %s", takesFocus ? "a button taking the focus" : "a button taking no focus",
                          throughWindow ? "through the window" : "to the button")
                << takesFocus << throughWindow;
}

void TestDateField::refusedClickIsNotCarriedOut()
{
    QFETCH(bool, takesFocus);
    QFETCH(bool, throughWindow);
    TestServices ui;
    Window w(true);
    auto* save = new QPushButton(QStringLiteral("保存退出"), &w.window);
    save->setFocusPolicy(takesFocus ? Qt::StrongFocus : Qt::NoFocus);
    w.window.layout()->addWidget(save);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QStringList saved;
    connect(save, &QPushButton::clicked, [&] { saved << w.stored(); });
    auto click = [&] {
        if (throughWindow) {
            QWindow* window = w.window.windowHandle();
            QTest::mouseClick(window, Qt::LeftButton, {}, window->mapFromGlobal(save->mapToGlobal(save->rect().center())));
        } else {
            QTest::mouseClick(save, Qt::LeftButton);
        }
    };
    w.field->setFocus();
    QTest::keyClicks(w.field, QStringLiteral("2027-02-30"));
    QVERIFY(w.field->isTyping());
    click();
    QVERIFY(saved.isEmpty());
    QTRY_COMPARE(ui.messages.size(), 1);
    QCOMPARE(w.stored(), QString());
    QTRY_VERIFY(w.field->hasFocus());
    QCOMPARE(w.field->findChild<QLineEdit*>()->text(), QStringLiteral("2027-02-30"));
    QVERIFY(w.field->isTyping());
    // Clicked again: refused again, once more.
    click();
    QTRY_COMPARE(ui.messages.size(), 2);
    QVERIFY(saved.isEmpty());
    QTRY_VERIFY(w.field->hasFocus());
    QTest::keyClicks(w.field, QStringLiteral("2027/7/1"));   // replaces the text selected
    QVERIFY(w.field->isTyping());   // a one-digit day may go on
    click();
    QCOMPARE(saved, QStringList{QStringLiteral("2027-07-01")});
    QCoreApplication::processEvents();
    QCOMPARE(ui.messages.size(), 2);
}

// A command key (a window shortcut: Alt+S) ends the typing first: on a
// refused text it does not run.
void TestDateField::refusedCommandKeyDoesNotRun()
{
    TestServices ui;
    Window w(false);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.field->setDate(QDate(2019, 4, 30));
    QStringList saved;
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_S), &w.window);
    connect(shortcut, &QShortcut::activated, [&] { saved << w.stored(); });
    w.field->setFocus();
    QTRY_VERIFY(w.field->hasFocus());
    QTest::keyClicks(w.field, QStringLiteral("2027.2.30"));
    QTest::keyClick(w.field, Qt::Key_S, Qt::AltModifier);
    QVERIFY(saved.isEmpty());
    QTRY_COMPARE(ui.messages.size(), 1);
    QCOMPARE(w.stored(), QStringLiteral("2019-04-30"));
    QTest::keyClicks(w.field, QStringLiteral("2027.7.1"));
    QTest::keyClick(w.field, Qt::Key_S, Qt::AltModifier);
    QCOMPARE(saved, QStringList{QStringLiteral("2027-07-01")});
}

// Esc gives the typing up: the field holds what it held, and the key goes no
// further (the window does not see it).
void TestDateField::escapeGivesTheTypingUp()
{
    TestServices ui;
    Window w(false);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.field->setDate(QDate(2019, 4, 30));
    int escapes = 0;
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), &w.window);
    connect(shortcut, &QShortcut::activated, [&] { ++escapes; });
    w.field->setFocus();
    QTRY_VERIFY(w.field->hasFocus());
    QTest::keyClicks(w.field, QStringLiteral("2027/7/1"));
    QCOMPARE(w.stored(), QStringLiteral("2027-07-01"));   // held while typed
    QTest::keyClick(w.field, Qt::Key_Escape);
    QVERIFY(!w.field->isTyping());
    QCOMPARE(w.stored(), QStringLiteral("2019-04-30"));
    QCOMPARE(w.field->text(), QStringLiteral("2019-04-30"));
    QCOMPARE(escapes, 0);
    QVERIFY(ui.messages.isEmpty());
    QTest::keyClick(w.field, Qt::Key_Escape);   // not typing: the window's
    QCOMPARE(escapes, 1);
}

// A window closed while a text that is no date stands typed: the field keeps
// what it held, and a click in another window later asks nothing about it.
void TestDateField::closingTheWindowEndsTheTyping()
{
    TestServices ui;
    Window w(true);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.field->setFocus();
    QTRY_VERIFY(w.field->hasFocus());
    QTest::keyClicks(w.field, QStringLiteral("2027-02"));
    QVERIFY(w.field->isTyping());
    w.window.close();
    QVERIFY(!w.field->isTyping());
    QCOMPARE(w.stored(), QString());
    QPushButton other(QStringLiteral("其他"));
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QTest::mouseClick(&other, Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(ui.messages.isEmpty());
}

// The context menu's paste reads the clipboard whole, as Ctrl+V does.
void TestDateField::contextMenuPasteReadsTheWholeText()
{
    TestServices ui;
    Window w(true);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QGuiApplication::clipboard()->setText(QStringLiteral("2027/7/1"));
    QLineEdit* line = w.field->findChild<QLineEdit*>();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(4, 4), line->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(w.field, &menuEvent);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
    QAction* paste = DateField::PasteAction(menu);
    QVERIFY(paste);
    QVERIFY(paste->isEnabled());
    paste->trigger();
    menu->close();
    QCOMPARE(w.stored(), QStringLiteral("2027-07-01"));
    QVERIFY(ui.messages.isEmpty());
}

// While typed, the text is edited as in a line edit: Backspace takes the last
// character back, letters do not go in; the text shows as typed.
void TestDateField::typingEditsLikeALineEdit()
{
    TestServices ui;
    Window w(true);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.field->setFocus();
    QTRY_VERIFY(w.field->hasFocus());
    QTest::keyClicks(w.field, QStringLiteral("2027/7/3"));
    QCOMPARE(w.field->findChild<QLineEdit*>()->text(), QStringLiteral("2027/7/3"));
    QTest::keyClick(w.field, Qt::Key_Backspace);
    QTest::keyClicks(w.field, QStringLiteral("x1"));
    QCOMPARE(w.field->findChild<QLineEdit*>()->text(), QStringLiteral("2027/7/1"));
    QCOMPARE(w.stored(), QStringLiteral("2027-07-01"));
    QVERIFY(w.field->finishTyping());
    QCOMPARE(w.field->text(), QStringLiteral("2027-07-01"));
    QVERIFY(ui.messages.isEmpty());
}

QTEST_MAIN(TestDateField)
#include "tst_datefield.moc"
