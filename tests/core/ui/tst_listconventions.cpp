/*
 * Checks the conventions that ListConventions::install attaches to a QTreeWidget: case-folded text
 * and tolerant number comparison, header clicks that sort with one direction flag shared by every
 * column, check boxes whose count is read from the rows, and the row, selection, status bar, menu
 * and tint helpers. Each test builds a fresh list through makeList, which sets three columns and
 * fills the rows once, so the first row is already selected before any test step. Sorting is
 * expected to move the same item objects, so tests keep item pointers across sorts and check them
 * afterwards.
 */
#include "core/ui/listconventions.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QtTest>

namespace {
// Collects the texts of column c from top to bottom, so a sort result can be compared as one list;
// an empty list gives an empty result.
QStringList column(QTreeWidget* list, int c)
{
    QStringList r;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        r << list->topLevelItem(i)->text(c);
    return r;
}

// Installs the conventions, sets three columns (name and unit at 100 and 60 wide, price at 80 and
// right-aligned) and fills the list once with one item per row; fill then makes the first row
// selected and current, as fillSelectsFirstRow checks.
ListConventions* makeList(QTreeWidget& list, const QList<QStringList>& rows, ListConventions::Options o = {})
{
    auto* lc = ListConventions::install(&list, o);
    lc->setColumns({{QStringLiteral("名称"), 100}, {QStringLiteral("单位"), 60}, {QStringLiteral("单价"), 80, Qt::AlignRight}});
    QList<QTreeWidgetItem*> items;
    for (const QStringList& r : rows)
        items << lc->makeItem(r);
    lc->fill(items);
    return lc;
}
}   // namespace

class TstListConventions : public QObject {
    Q_OBJECT
private slots:
    void compareText_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("case folded") << "KG" << "kg" << 0;
        QTest::newRow("prefix smaller") << "ab" << "abc" << -1;
        QTest::newRow("digits before letters") << "9" << "a" << -1;
        QTest::newRow("underscore after upper letters") << "_" << "z" << 1;   // only a-z fold: 'Z' < '_'
        QTest::newRow("chinese by code") << "一" << "丁" << -1;
    }
    void compareText()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int r = ListConventions::compareText(a, b);
        // compareText may answer any negative or positive number, so only its sign is compared
        // with the row's expectation.
        QCOMPARE(r < 0 ? -1 : (r > 0 ? 1 : 0), sign);
    }

    void compareNumbers_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        // Numbers compare by value, so 9 comes before 10 where a text comparison would put 10
        // first.
        QTest::newRow("9 before 10") << "9" << "10" << -1;
        // Values this close count as equal; only this pair is checked, not the width of the
        // margin.
        QTest::newRow("close values equal") << "1.00001" << "1.00002" << 0;
        QTest::newRow("far apart") << "900000" << "100" << 1;
        // A text that is no number, such as a lone minus sign, empty text or inf, ranks below
        // every number, and two such texts are equal.
        QTest::newRow("no number below number") << "-" << "-5" << -1;
        QTest::newRow("empty below number") << "" << "0" << -1;
        QTest::newRow("two non-numbers equal") << "abc" << "" << 0;
        QTest::newRow("inf is no number") << "inf" << "1" << -1;
    }
    void compareNumbers()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        QCOMPARE(ListConventions::compareNumbers(a, b), sign);
        // Swapping the arguments must flip the sign, so every row also checks the reverse
        // comparison.
        QCOMPARE(ListConventions::compareNumbers(b, a), -sign);
    }

    // First click on a text column sorts descending, the next ascending; the
    // flag is shared, so a number column clicked third sorts ascending again.
    void headerClicks()
    {
        QTreeWidget list;
        auto* lc = makList(list);
        // A new list starts with SortInvert at 1; with 1 before a click a text column sorts
        // descending and a number column ascending, and every click then flips the flag.
        QCOMPARE(lc->SortInvert, 1);
        lc->columnClicked(0);
        // Descending with case folded: B2 ranks above b because b is its prefix, and a comes last.
        QCOMPARE(column(&list, 0), (QStringList{"B2", "b", "a"}));
        QCOMPARE(lc->SortInvert, 0);
        QVERIFY(lc->SortAsText);
        lc->columnClicked(0);
        QCOMPARE(column(&list, 0), (QStringList{"a", "b", "B2"}));
        lc->columnClicked(2);   // SortInvert back to 0: numbers ascending, 9 before 10
        QVERIFY(!lc->SortAsText);
        // The minus sign is no number, so it comes first when ascending and last when descending.
        QCOMPARE(column(&list, 2), (QStringList{"-", "9", "10"}));
        lc->columnClicked(2);
        QCOMPARE(column(&list, 2), (QStringList{"10", "9", "-"}));
    }
    void firstClickOnNumberColumn()
    {
        QTreeWidget list;
        auto* lc = makList(list);
        lc->columnClicked(2);
        // With SortInvert still 1, a first click on the price column sorts ascending, unlike a
        // first click on a text column.
        QCOMPARE(column(&list, 2), (QStringList{"-", "9", "10"}));
        lc->columnClicked(1);   // second click anywhere: text ascending
        // The flag is now 0, so the unit column sorts ascending, both 个 rows ahead of 件.
        QCOMPARE(column(&list, 1), (QStringList{"个", "个", "件"}));
    }
    void firstDirectionPerWindow()
    {
        QTreeWidget list;
        auto* lc = makList(list);
        // Setting the flag to 0 before the first click makes that click sort text ascending, so
        // each window can choose its first direction.
        lc->SortInvert = 0;
        lc->columnClicked(0);
        QCOMPARE(column(&list, 0), (QStringList{"a", "b", "B2"}));
    }

    // Sorting moves the items: pointers stay valid, selection and check marks follow.
    void sortKeepsItems()
    {
        QTreeWidget list;
        auto* lc = makList(list, ListConventions::CheckBoxes);
        // Row 1 holds B2 with price 9; after the ascending and then the descending price sort (-,
        // 9, 10 and then 10, 9, -) it stays at index 1, which shows the same item object was
        // moved.
        QTreeWidgetItem* nine = list.topLevelItem(1);
        QCOMPARE(nine->text(2), QStringLiteral("9"));
        lc->setChecked(nine, true);
        lc->selectItem(nine);
        // CurrentRow counts from 1, so the second row gives 2.
        QCOMPARE(lc->CurrentRow, 2);
        lc->columnClicked(2);
        QCOMPARE(list.topLevelItem(1), nine);
        lc->columnClicked(2);
        QCOMPARE(list.topLevelItem(1), nine);
        lc->columnClicked(0);   // descending... after two flips SortInvert is 1 -> flip to 0
        // With SortInvert at 1 the name sort is descending (B2, b, a) and the item moves to the
        // top; its selection, tick and CurrentRow must come with it.
        QVERIFY(nine->isSelected());
        QVERIFY(lc->isChecked(nine));
        QCOMPARE(lc->CurrentRow, lc->rowOf(nine));
        QCOMPARE(lc->CheckedCount(), 1);
    }

    void fillSelectsFirstRow()
    {
        QTreeWidget list;
        QStatusBar bar;
        auto* lc = makList(list, ListConventions::CheckBoxes);
        // The three labels come in order: record total, current row and ticked count, each kept up
        // to date as the list changes.
        const QList<QLabel*> labels = lc->attachStatusBar(&bar);
        QCOMPARE(labels.size(), 3);
        // fill selected the first row, so CurrentRow is 1 and no box is ticked yet.
        QCOMPARE(lc->CurrentRow, 1);
        QVERIFY(list.topLevelItem(0)->isSelected());
        QCOMPARE(labels.at(0)->text(), QStringLiteral("总记录：3"));
        QCOMPARE(labels.at(1)->text(), QStringLiteral("当前行：1"));
        QCOMPARE(labels.at(2)->text(), QStringLiteral("已勾选：0"));
        // Filling with no items leaves no row, so CurrentRow drops to 0 and the labels follow.
        lc->fill({});
        QCOMPARE(lc->CurrentRow, 0);
        QCOMPARE(labels.at(0)->text(), QStringLiteral("总记录：0"));
        QCOMPARE(labels.at(1)->text(), QStringLiteral("当前行：0"));
    }

    // A list filled or sorted while its window still holds back painting (a tab being opened
    // maximised does) paints again once the window does.
    void fillWhileParentHoldsPaintingPaintsLater()
    {
        QWidget window;
        auto* list = new QTreeWidget(&window);
        window.show();
        // Qt keeps a child's painting off while its parent's is off, and turns it back on with the
        // parent only if the child was not switched off on its own; the checks below show that
        // fill and sort leave the list in that inherited state.
        window.setUpdatesEnabled(false);
        auto* lc = makeList(*list, {{QStringLiteral("学费"), QStringLiteral("学期"), QStringLiteral("9")},
                                    {QStringLiteral("书费"), QStringLiteral("本"), QStringLiteral("10")}});
        lc->columnClicked(2);
        QVERIFY(!list->updatesEnabled());
        window.setUpdatesEnabled(true);
        QVERIFY(list->updatesEnabled());
        QVERIFY(list->viewport()->updatesEnabled());
    }

    // Ticking a row repaints the whole row, since a ticked row is tinted from end to end.
    void tickRepaintsWholeRow()
    {
        QTreeWidget list;
        auto* lc = makeList(list, {{QStringLiteral("学费"), QStringLiteral("学期"), QStringLiteral("9")},
                                   {QStringLiteral("书费"), QStringLiteral("本"), QStringLiteral("10")}},
                            ListConventions::CheckBoxes);
        list.resize(400, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Letting the first paints finish means the spy, installed afterwards, records only what
        // the tick causes.
        QTest::qWait(20);
        // Adds up the region of every paint event the viewport receives and passes each event on
        // unchanged.
        struct PaintSpy : QObject {
            QRegion painted;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    painted += static_cast<QPaintEvent*>(e)->region();
                return false;
            }
        } spy;
        list.viewport()->installEventFilter(&spy);
        QTreeWidgetItem* second = list.topLevelItem(1);
        lc->setChecked(second, true);
        QTest::qWait(50);
        // The price cell is in column 2, far from the box in column 0, so finding it repainted
        // shows the whole row was updated.
        const QRect priceCell = list.visualRect(list.indexFromItem(second, 2));
        QVERIFY(!priceCell.isEmpty());
        QVERIFY(spy.painted.contains(priceCell));
    }

    // CheckedCount is always what the rows say, whatever changed them.
    void checkedCountDerived()
    {
        QTreeWidget list;
        auto* lc = makList(list, ListConventions::CheckBoxes);
        lc->checkAll();
        QCOMPARE(lc->CheckedCount(), 3);
        list.topLevelItem(0)->setCheckState(0, Qt::Unchecked);   // from outside the conventions
        QCOMPARE(lc->CheckedCount(), 2);
        // Rows 1 and 2 were ticked, so inverting leaves only row 0 ticked; deleting that item must
        // drop the count at once.
        lc->invertAll();
        QCOMPARE(lc->CheckedCount(), 1);
        delete list.topLevelItem(0);   // the checked one
        QCOMPARE(lc->CheckedCount(), 0);
        lc->checkAll();
        // clearAll after checkAll leaves nothing ticked, and checkedText reports the same count
        // the status label shows.
        lc->clearAll();
        QCOMPARE(lc->CheckedCount(), 0);
        QCOMPARE(lc->checkedText(), QStringLiteral("已勾选：0"));
    }

    void popupActions()
    {
        QTreeWidget list;
        auto* lc = makList(list, ListConventions::CheckBoxes);
        QMenu menu;
        // Each action takes the given object name in order; the first is labelled 全选 and ticks
        // every row.
        const QList<QAction*> acts = lc->addCheckActions(&menu, {"N2", "N3", "N13"});
        QCOMPARE(acts.at(0)->text(), QStringLiteral("全选"));
        QCOMPARE(acts.at(2)->objectName(), QStringLiteral("N13"));
        acts.at(0)->trigger();
        QCOMPARE(lc->CheckedCount(), 3);
        // With all three rows ticked, the third action leaves none ticked.
        acts.at(2)->trigger();
        QCOMPARE(lc->CheckedCount(), 0);
    }

    void spaceTogglesSelectedRows()
    {
        QTreeWidget list;
        auto* lc = makList(list, ListConventions::CheckBoxes | ListConventions::MultiSelect);
        list.topLevelItem(0)->setSelected(true);
        list.topLevelItem(2)->setSelected(true);
        lc->setChecked(list.topLevelItem(2), true);
        // Row 0 becomes current without touching the selection, so rows 0 and 2 stay selected with
        // only row 2 ticked.
        list.setCurrentItem(list.topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
        // Space turns the current row's box on and gives every selected row that state, so row 2
        // stays ticked and unselected row 1 is left alone; a second Space turns both off.
        QTest::keyClick(&list, Qt::Key_Space);
        QVERIFY(lc->isChecked(list.topLevelItem(0)));
        QVERIFY(lc->isChecked(list.topLevelItem(2)));
        QVERIFY(!lc->isChecked(list.topLevelItem(1)));
        QTest::keyClick(&list, Qt::Key_Space);
        QCOMPARE(lc->CheckedCount(), 0);
    }

    // A click on the box of one of several selected rows gives them all its new state.
    void clickOnBoxOfSelectedRows()
    {
        QTreeWidget list;
        auto* lc = makList(list, ListConventions::CheckBoxes | ListConventions::MultiSelect);
        list.resize(400, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.topLevelItem(0)->setSelected(true);
        list.topLevelItem(1)->setSelected(true);
        const QRect r = list.visualItemRect(list.topLevelItem(1));
        QStyleOptionViewItem opt;
        opt.initFrom(&list);
        opt.rect = r;
        opt.features = QStyleOptionViewItem::HasCheckIndicator;
        // The check indicator's place is taken from the style for the row's rectangle, as the view
        // draws it, so the click lands on the box whatever the style.
        const QRect box = list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &list);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
        QVERIFY(lc->isChecked(list.topLevelItem(1)));
        QVERIFY(lc->isChecked(list.topLevelItem(0)));
        QVERIFY(!lc->isChecked(list.topLevelItem(2)));
        QCOMPARE(lc->CheckedCount(), 2);
        // A click beside the box changes no check box.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(r.center().x() + 40, r.center().y()));
        QCOMPARE(lc->CheckedCount(), 2);
    }

    void batchItems()
    {
        QTreeWidget list;
        auto* lc = makList(list, ListConventions::CheckBoxes);
        // With nothing ticked, batchItems answers the selected row alone.
        QCOMPARE(lc->batchItems(), QList<QTreeWidgetItem*>{list.topLevelItem(0)});   // the selected row
        lc->setChecked(list.topLevelItem(2), true);
        lc->setChecked(list.topLevelItem(1), true);
        // Ticked rows win over the selection and come in list order, not in the order they were
        // ticked.
        QCOMPARE(lc->batchItems(), (QList<QTreeWidgetItem*>{list.topLevelItem(1), list.topLevelItem(2)}));
        lc->clearAll();
        // Removing the selected row leaves no selection, so with no ticks the batch is empty.
        lc->removeItem(list.topLevelItem(0));
        QVERIFY(lc->batchItems().isEmpty());   // nothing ticked, nothing selected
    }

    void hiddenCellsAndTints()
    {
        QTreeWidget list;
        auto* lc = makList(list, ListConventions::CheckBoxes);
        // Five values for three columns: the last two are kept as hidden texts 0 and 1, and no
        // column is added.
        QTreeWidgetItem* it = lc->appendItem({"x", "y", "1", "42", "key2"}, false);
        QCOMPARE(lc->hiddenText(it, 0), QStringLiteral("42"));
        QCOMPARE(lc->hiddenText(it, 1), QStringLiteral("key2"));
        QCOMPARE(list.columnCount(), 3);
        // The second argument picks the stripe: 1 gives the odd-row colour and 2 gives none.
        QCOMPARE(lc->rowBackground(list.topLevelItem(1), 1), lc->oddRowColour());
        QCOMPARE(lc->rowBackground(list.topLevelItem(2), 2), QColor());
        lc->setChecked(list.topLevelItem(2), true);
        // A ticked row is tinted aqua in place of its stripe.
        QCOMPARE(lc->rowBackground(list.topLevelItem(2), 2), ListConventions::aqua());
        lc->setTotalsRow(it);
        it->setSelected(true);
        // A totals row keeps its money-green tint even while selected.
        QCOMPARE(lc->rowBackground(it, 3), ListConventions::moneyGreen());
    }

    void removeSelectsNone()
    {
        QTreeWidget list;
        auto* lc = makList(list);
        // Removing the selected first row selects no other row, and selectedItem then answers
        // null.
        lc->removeItem(list.topLevelItem(0));
        QCOMPARE(list.topLevelItemCount(), 2);
        QVERIFY(list.selectedItems().isEmpty());
        QCOMPARE(lc->selectedItem(), nullptr);
    }

private:
    static ListConventions* makList(QTreeWidget& list, ListConventions::Options o = {})
    {
        // The rows make text and number orders differ: B2 against b tests case folding and
        // prefixes, 9 against 10 tests value order, and - is no number.
        return makeList(list, {{"b", "个", "10"}, {"B2", "件", "9"}, {"a", "个", "-"}}, o);
    }
};

QTEST_MAIN(TstListConventions)
#include "tst_listconventions.moc"
