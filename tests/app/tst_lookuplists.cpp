// Every lookup list of the program (the list that hangs under a field while
// it is typed in or dropped down) at the screen sizes the program runs on:
// each shows at least eight rows and every column without scrolling sideways,
// lies within its window and leaves its field in view; each takes the keys of
// its field alike (Down and Up move in it, Enter picks, Esc closes it and goes
// no further). And Tab from 备注, the receipt header's last field, goes into
// the receipt's lines in both layouts.
#include "core/database.h"
#include "core/globals.h"
#include "core/settings.h"
#include "masterdata/categorytree.h"
#include "masterdata/ui/categorytreewindow.h"
#include "masterdata/ui/feeitemdialog.h"
#include "receipts/ui/oneitemreceiptframe.h"
#include "receipts/ui/receiptgridframe.h"
#include "tests/support/builders.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

struct Fixture {
    TestDb tdb;
    TestServices ui;
    Fixture()
    {
        if (!tdb.ok())
            return;
        LoadAccountSettings(tdb.db());
        EntryGridRowCount = 5;
        Transaction t(tdb.db());
        // Twelve of each, all found by "X": more than the eight rows a list shows.
        for (int i = 1; i <= 12; ++i) {
            const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
            Student(i).code(QStringLiteral("X") + n).name(QStringLiteral("学员") + n).className(QStringLiteral("一班")).add(tdb.db());
            FeeItem(i).code(QStringLiteral("X") + n).name(QStringLiteral("项目") + n).price(i).add(tdb.db());
        }
        t.commit();
    }
};

// The widget that has the keyboard, as the operator sees it: the editable box
// rather than its inner line edit.
QWidget* focused()
{
    QWidget* w = QApplication::focusWidget();
    if (w && (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget())))
        return w->parentWidget();
    return w;
}

// A receipt frame of the layout with a new receipt, active, at the room the
// entry page has on the screen.
std::unique_ptr<ReceiptEntryFrame> newReceiptFrame(bool grid, const QSize& room)
{
    std::unique_ptr<ReceiptEntryFrame> frame;
    if (grid)
        frame = std::make_unique<ReceiptGridFrame>(nullptr);
    else
        frame = std::make_unique<OneItemReceiptFrame>(nullptr);
    frame->resize(room);
    frame->setEditMode(EditMode::New);
    frame->FillCombos();
    frame->ResetOrLoadReceipt();
    frame->show();
    frame->activateWindow();
    if (!QTest::qWaitForWindowActive(frame.get()))
        return nullptr;
    return frame;
}

// A new fee item dialog, active; null when it did not become active.
std::unique_ptr<FeeItemDialog> newFeeItemDialog()
{
    auto dlg = std::make_unique<FeeItemDialog>();
    dlg->editMode = EditMode::New;
    dlg->show();
    dlg->activateWindow();
    if (!QTest::qWaitForWindowActive(dlg.get()))
        return nullptr;
    return dlg;
}

int columnsWidth(const QAbstractItemView* view)
{
    if (const auto* table = qobject_cast<const QTableView*>(view))
        return table->horizontalHeader()->length();
    const auto* tree = static_cast<const QTreeView*>(view);
    return tree->header()->isHidden() ? view->sizeHintForColumn(0) : tree->header()->length();
}

}   // namespace

class TestLookupLists : public QObject {
    Q_OBJECT
private slots:
    void everyLookupShowsEightRowsAndEveryColumn_data();
    void everyLookupShowsEightRowsAndEveryColumn();
    void everyLookupTakesTheKeys_data();
    void everyLookupTakesTheKeys();
    void tabFromTheRemarkEntersTheLines_data();
    void tabFromTheRemarkEntersTheLines();
};

void TestLookupLists::everyLookupShowsEightRowsAndEveryColumn_data()
{
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<QSize>("room");   // the window's room at the screen size
    const QList<QPair<const char*, QSize>> screens{{"1024x768", QSize(1000, 560)}, {"1920x1080", QSize(1896, 872)}};
    for (const char* lookup : {"student, grid", "student, one item", "fee item, grid row 1", "fee item, grid last row",
                               "fee item, one item", "category, fee item"})
        for (const auto& [screen, room] : screens)
            QTest::newRow(qPrintable(QStringLiteral("%1 at %2").arg(QLatin1String(lookup), QLatin1String(screen))))
                << QString::fromLatin1(lookup) << room;
}

void TestLookupLists::everyLookupShowsEightRowsAndEveryColumn()
{
    QFETCH(QString, lookup);
    QFETCH(QSize, room);
    Fixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    std::unique_ptr<QWidget> window;
    QAbstractItemView* list = nullptr;
    QWidget* popup = nullptr;   // what hangs under the field: the list, or a frame around it
    QWidget* field = nullptr;
    if (lookup.startsWith(QLatin1String("category"))) {
        std::unique_ptr<FeeItemDialog> opened = newFeeItemDialog();
        QVERIFY(opened);
        FeeItemDialog* dlg = opened.get();
        window = std::move(opened);
        dlg->categoryEdit->setFocus();
        QTest::keyClicks(dlg->categoryEdit, QStringLiteral("x"));
        popup = dlg->categoryPicker;
        list = dlg->categoryPicker->tree;
        field = dlg->categoryEdit->parentWidget();
    } else {
        const bool grid = lookup.contains(QLatin1String("grid"));
        std::unique_ptr<ReceiptEntryFrame> frame = newReceiptFrame(grid, room);
        QVERIFY(frame);
        auto* box = frame->findChild<QComboBox*>(lookup.startsWith(QLatin1String("student")) ? QStringLiteral("BoxCompany")
                                                                                             : QStringLiteral("BoxGoods"));
        QVERIFY(box);
        if (grid && lookup.startsWith(QLatin1String("fee item"))) {
            auto* gridFrame = static_cast<ReceiptGridFrame*>(frame.get());
            const int row = lookup.endsWith(QLatin1String("last row")) ? gridFrame->model().grid.lastRow() : 1;
            gridFrame->ClickCell(gridFrame->model().grid.columnByCaption("编号"), row);
        } else {
            box->setFocus();
        }
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("X"));
        list = frame->findChild<QTableView*>(lookup.startsWith(QLatin1String("student")) ? QStringLiteral("CompanyDB")
                                                                                        : QStringLiteral("GoodsDB"));
        popup = list;
        field = box;
        window = std::move(frame);
    }
    QVERIFY(list && popup && field);
    QTRY_VERIFY(popup->isVisible());
    QCoreApplication::processEvents();
    QVERIFY(list->model()->rowCount() > 0);
    const int rowHeight = list->visualRect(list->model()->index(0, 0)).height();
    QVERIFY(rowHeight > 0);
    QVERIFY2(list->viewport()->height() >= 8 * rowHeight,
             qPrintable(QStringLiteral("%1 px for rows of %2 px").arg(list->viewport()->height()).arg(rowHeight)));
    QVERIFY(!list->horizontalScrollBar()->isVisible());
    QVERIFY2(list->viewport()->width() >= columnsWidth(list),
             qPrintable(QStringLiteral("%1 px for columns of %2 px").arg(list->viewport()->width()).arg(columnsWidth(list))));
    QWidget* host = popup->parentWidget();
    QVERIFY(host->rect().contains(popup->geometry()));
    // The field typed in stays in view: the list lies wholly below or wholly above it.
    const QRect at(field->mapTo(host, QPoint(0, 0)), field->size());
    QVERIFY(popup->geometry().top() >= at.bottom() || popup->geometry().bottom() <= at.top());
}

void TestLookupLists::everyLookupTakesTheKeys_data()
{
    QTest::addColumn<QString>("lookup");
    for (const char* lookup : {"student, grid", "student, one item", "fee item, grid", "fee item, one item", "category, fee item"})
        QTest::newRow(lookup) << QString::fromLatin1(lookup);
}

// Typed into, the list opens on its first row; Down moves to the second, Up
// back and Down again, Enter picks it into the field and closes the list. Typed
// again, Esc closes the list and nothing else: the window stays, the field
// keeps what was picked.
void TestLookupLists::everyLookupTakesTheKeys()
{
    QFETCH(QString, lookup);
    Fixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    for (const char* name : {"甲类", "乙类", "丙类"})
        QCOMPARE(AddCategory(f.tdb.db(), QString::fromUtf8(name), QString(), QString(), 0), QString());
    std::unique_ptr<QWidget> window;
    QWidget* keys = nullptr;   // what has the keyboard
    QWidget* popup = nullptr;
    std::function<void()> enter;        // puts the keyboard into the field
    std::function<QString()> current;   // the text of the list's current row that a pick takes
    std::function<QString()> picked;    // what the field holds
    if (lookup.startsWith(QLatin1String("category"))) {
        std::unique_ptr<FeeItemDialog> opened = newFeeItemDialog();
        QVERIFY(opened);
        FeeItemDialog* dlg = opened.get();
        window = std::move(opened);
        enter = [dlg] { dlg->categoryEdit->setFocus(); };
        keys = dlg->categoryEdit;
        popup = dlg->categoryPicker;
        QTreeWidget* tree = dlg->categoryPicker->tree;
        current = [tree] { return tree->currentItem() ? tree->currentItem()->text(0) : QString(); };
        picked = [dlg] { return dlg->categoryEdit->text(); };
    } else {
        const bool grid = lookup.contains(QLatin1String("grid"));
        const bool student = lookup.startsWith(QLatin1String("student"));
        std::unique_ptr<ReceiptEntryFrame> frame = newReceiptFrame(grid, QSize(1000, 560));
        QVERIFY(frame);
        auto* box = frame->findChild<QComboBox*>(student ? QStringLiteral("BoxCompany") : QStringLiteral("BoxGoods"));
        auto* list = frame->findChild<QTableView*>(student ? QStringLiteral("CompanyDB") : QStringLiteral("GoodsDB"));
        QVERIFY(box && list);
        auto* gridFrame = dynamic_cast<ReceiptGridFrame*>(frame.get());
        enter = [gridFrame, student, box] {
            if (gridFrame && !student)
                gridFrame->ClickCell(gridFrame->model().grid.columnByCaption("编号"), 1);
            else
                box->setFocus();
        };
        keys = box->lineEdit();
        popup = list;
        // A student is picked by name; a fee item into the grid by its code, into 收费项目 by its name.
        const int column = gridFrame && !student ? 0 : 1;
        current = [list, column] { return list->model()->index(list->currentIndex().row(), column).data().toString(); };
        if (gridFrame && !student)
            picked = [gridFrame] { return gridFrame->model().grid.cellBy("编号", 1); };
        else
            picked = [box] { return box->currentText(); };
        window = std::move(frame);
    }
    enter();
    QTRY_VERIFY(keys->hasFocus());
    QTest::keyClicks(keys, QStringLiteral("X"));
    QTRY_VERIFY(popup->isVisible());
    const QString first = current();
    QVERIFY(!first.isEmpty());
    QTest::keyClick(keys, Qt::Key_Down);
    const QString second = current();
    QVERIFY(!second.isEmpty() && second != first);
    QTest::keyClick(keys, Qt::Key_Up);
    QCOMPARE(current(), first);
    QTest::keyClick(keys, Qt::Key_Down);
    QCOMPARE(current(), second);
    QTest::keyClick(keys, Qt::Key_Return);
    QVERIFY(!popup->isVisible());
    QCOMPARE(picked(), second);

    enter();
    QTRY_VERIFY(keys->hasFocus());
    QTest::keyClicks(keys, QStringLiteral("X"));
    QTRY_VERIFY(popup->isVisible());
    const QString typed = picked();
    QTest::keyClick(keys, Qt::Key_Escape);
    QVERIFY(!popup->isVisible());
    QVERIFY(window->isVisible());
    QCOMPARE(picked(), typed);
    QVERIFY2(f.ui.messages.isEmpty(), qPrintable(f.ui.lastText()));
}

void TestLookupLists::tabFromTheRemarkEntersTheLines_data()
{
    QTest::addColumn<bool>("grid");
    QTest::newRow("grid") << true;
    QTest::newRow("one item") << false;
}

void TestLookupLists::tabFromTheRemarkEntersTheLines()
{
    QFETCH(bool, grid);
    Fixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    std::unique_ptr<ReceiptEntryFrame> frame = newReceiptFrame(grid, QSize(1000, 560));
    QVERIFY(frame);
    auto* remark = frame->findChild<QComboBox*>(QStringLiteral("Edit9"));
    remark->setFocus();
    QTRY_COMPARE(focused(), static_cast<QWidget*>(remark));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    // The grid's item editor on its first cell, or 收费项目.
    QVERIFY(focused());
    QCOMPARE(focused()->objectName(), QStringLiteral("BoxGoods"));
    if (grid) {
        QCOMPARE(frame->model().CurrentRow, 1);
        QCOMPARE(frame->model().CurrentCol, frame->model().grid.columnByCaption("编号"));
    }
}

QTEST_MAIN(TestLookupLists)
#include "tst_lookuplists.moc"
