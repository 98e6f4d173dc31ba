/*
 * Exercises the small UI helpers through their visible effects on real widgets. CheckAllBoxes is
 * expected to set only plain QCheckBox widgets placed directly on the panel, and to accept a null
 * panel. FlatButton must click without taking focus. PlainButton must answer Enter once and ignore
 * key repeat. PopupUnder must open a menu at the button's bottom-left corner. The focus and key
 * tests show and activate a window first, so that focus and key events reach the widgets.
 */
#include "core/ui/smallui.h"
#include "tests/support/testservices.h"

#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {
// A derived check box, used to show that only boxes of the exact QCheckBox class are set.
class OwnCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;
};
}

class TstSmallUi : public QObject {
    Q_OBJECT
private slots:
    void checkAllBoxes_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::newRow("all") << true;
        QTest::newRow("none") << false;
    }
    void checkAllBoxes()
    {
        QFETCH(bool, checked);
        QWidget panel;
        auto* a = new QCheckBox(&panel);
        auto* b = new QCheckBox(&panel);
        auto* group = new QGroupBox(&panel);
        auto* nested = new QCheckBox(group);
        auto* radio = new QRadioButton(&panel);
        auto* own = new OwnCheckBox(&panel);
        // Each box starts in the opposite state so that any change is visible; for the "all" row
        // they all start unchecked.
        for (QAbstractButton* w : {static_cast<QAbstractButton*>(a), static_cast<QAbstractButton*>(b),
                                   static_cast<QAbstractButton*>(nested), static_cast<QAbstractButton*>(own)})
            w->setChecked(!checked);
        radio->setChecked(false);
        CheckAllBoxes(&panel, checked);
        QCOMPARE(a->isChecked(), checked);
        QCOMPARE(b->isChecked(), checked);
        // The box inside the group box is not a direct child of the panel, so it keeps its
        // starting state, as does the derived box.
        QCOMPARE(nested->isChecked(), !checked);
        QCOMPARE(own->isChecked(), !checked);
        QVERIFY(!radio->isChecked());
        CheckAllBoxes(nullptr, checked);   // no panel: nothing happens
    }

    // A click on a speed button leaves the focus where it was (the query
    // text, the list), so typing after its command goes on there.
    void flatButtonTakesNoFocus()
    {
        QWidget window;
        auto* edit = new QLineEdit(&window);
        edit->setGeometry(10, 10, 100, 25);
        QPushButton* button = FlatButton(&window, "SpBtAdd", QStringLiteral("新增"));
        button->setGeometry(120, 10, 65, 24);
        bool pressed = false;
        connect(button, &QPushButton::clicked, &window, [&] { pressed = true; });
        window.show();
        window.activateWindow();
        // Focus and key clicks only reach widgets once the window is really active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(pressed);
        // The click must not move focus, so the typed text below must land in the line edit.
        QCOMPARE(QApplication::focusWidget(), edit);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("S001"));
        QCOMPARE(edit->text(), QStringLiteral("S001"));
    }

    // Enter on a focused plain button presses it once (an Enter chain ends on
    // a button); a held key does not press it again.
    void enterPressesAPlainButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("keypad enter") << int(Qt::Key_Enter);
    }
    void enterPressesAPlainButton()
    {
        QFETCH(int, key);
        QDialog dialog;
        auto* edit = new QLineEdit(&dialog);
        // The two buttons sit side by side under the line edit, so Enter in the edit must not fall
        // through to either of them.
        QPushButton* ok = PlainButton(&dialog, "BitBtn2", QStringLiteral("确定(&O)"));
        QPushButton* cancel = PlainButton(&dialog, "BitBtn3", QStringLiteral("取消(&C)"));
        edit->move(0, 0);
        ok->move(0, 30);
        cancel->move(100, 30);
        int oks = 0, cancels = 0;
        connect(ok, &QPushButton::clicked, &dialog, [&] { ++oks; });
        connect(cancel, &QPushButton::clicked, &dialog, [&] { ++cancels; });
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key(key));   // no default button: Enter in the box presses nothing
        QCOMPARE(oks + cancels, 0);
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key(key));
        QCOMPARE(oks, 1);
        QCOMPARE(cancels, 0);
        // The last constructor argument marks this press as auto-repeat, as when a key is held
        // down. The count must stay at 1.
        QKeyEvent held(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(ok, &held);
        QCOMPARE(oks, 1);
    }

    void popupUnder()
    {
        QWidget window;
        window.resize(400, 300);
        auto* button = new QPushButton(QStringLiteral("其它操作"), &window);
        button->setGeometry(30, 40, 100, 25);
        window.show();
        // The window must be exposed so that mapToGlobal gives the button's real screen position.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QMenu menu;
        menu.addAction(QStringLiteral("操作日志"));
        PopupUnder(button, &menu);
        // QTRY_VERIFY polls until the menu shows or a timeout ends the test.
        QTRY_VERIFY(menu.isVisible());
        // The menu's top-left corner must equal the button's bottom-left corner in global
        // coordinates. With a height of 25, that is the local point (0, 25) mapped to the screen.
        QCOMPARE(menu.pos(), button->mapToGlobal(QPoint(0, button->height())));
        menu.close();
    }
};

QTEST_MAIN(TstSmallUi)
#include "tst_smallui.moc"
