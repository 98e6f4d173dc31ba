// Escape in a list window: a drop-down list, menu or calendar that is open
// takes the key and closes alone; the window closes on Escape when nothing
// inside takes it.
#include "core/ui/listwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A list window in miniature: a drop-down list, a date picker with its
// calendar, a text box, the list with its pop-up menu, Escape closing it.
struct Window {
    QWidget widget;
    QComboBox* combo = nullptr;
    QDateEdit* date = nullptr;
    QLineEdit* edit = nullptr;
    ReportList* list = nullptr;
    QMenu* menu = nullptr;
    int closes = 0;

    Window()
    {
        auto* v = new QVBoxLayout(&widget);
        combo = new QComboBox(&widget);
        combo->addItems({QStringLiteral("今日业务"), QStringLiteral("本月业务"), QStringLiteral("全部业务")});
        date = new QDateEdit(&widget);
        date->setCalendarPopup(true);
        edit = new QLineEdit(&widget);
        list = NewListView(&widget, ReportList::None);
        QAction* refresh = nullptr;
        menu = NewListPopup(&widget, list, "PopupMenu1", "Refresh1", &refresh);
        v->addWidget(combo);
        v->addWidget(date);
        v->addWidget(edit);
        v->addWidget(list);
        OnEscape(&widget, [this] {
            ++closes;
            widget.close();
        });
        widget.resize(500, 400);
        widget.show();
        widget.activateWindow();
    }
};

}   // namespace

class TstListWindow : public QObject {
    Q_OBJECT
private slots:
    void escapeClosesAnOpenPopupOnly_data();
    void escapeClosesAnOpenPopupOnly();
    void escapeClosesTheWindow_data();
    void escapeClosesTheWindow();
};

void TstListWindow::escapeClosesAnOpenPopupOnly_data()
{
    QTest::addColumn<QString>("popup");
    QTest::newRow("drop-down list") << "combo";
    QTest::newRow("calendar") << "date";
    QTest::newRow("pop-up menu") << "menu";
}

void TstListWindow::escapeClosesAnOpenPopupOnly()
{
    QFETCH(QString, popup);
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.widget));
    if (popup == "combo") {
        w.combo->setFocus();
        w.combo->setCurrentIndex(1);
        w.combo->showPopup();
    } else if (popup == "date") {
        w.date->setFocus();
        // A click on the arrow drops the calendar down.
        QTest::mouseClick(w.date, Qt::LeftButton, {}, QPoint(w.date->width() - 6, w.date->height() / 2));
    } else {
        w.list->setFocus();
        w.menu->popup(w.list->mapToGlobal(QPoint(20, 20)));
    }
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    // Keys go to the open popup (its focus widget), as the application routes them.
    QWidget* open = QApplication::activePopupWidget();
    QWidget* target = open->focusWidget() ? open->focusWidget() : open;
    QTest::keyClick(target, Qt::Key_Escape);
    QTRY_VERIFY(!open->isVisible());
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    QCOMPARE(w.closes, 0);
    QVERIFY(w.widget.isVisible());
    if (popup == "combo")
        QCOMPARE(w.combo->currentIndex(), 1);   // the choice stays
    // Then Escape closes the window.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w.widget, Qt::Key_Escape);
    QCOMPARE(w.closes, 1);
    QVERIFY(!w.widget.isVisible());
}

void TstListWindow::escapeClosesTheWindow_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("drop-down list") << "combo";
    QTest::newRow("text box") << "edit";
    QTest::newRow("list") << "list";
    QTest::newRow("window") << "window";
}

void TstListWindow::escapeClosesTheWindow()
{
    QFETCH(QString, focus);
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.widget));
    QWidget* target = focus == "combo" ? static_cast<QWidget*>(w.combo)
        : focus == "edit"              ? static_cast<QWidget*>(w.edit)
        : focus == "list"              ? static_cast<QWidget*>(w.list)
                                       : &w.widget;
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Escape);
    QCOMPARE(w.closes, 1);
    QVERIFY(!w.widget.isVisible());
}

QTEST_MAIN(TstListWindow)
#include "tst_listwindow.moc"
