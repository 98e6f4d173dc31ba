/*
 * Tests the packed row store ListRows, the static compare and tint rules of ListModel, and the
 * ReportList widget built on them: sorting, selection with its status-bar panels, check marks,
 * pop-up menus and drawing. A test builds rows in a ListRows with append or beginRow plus <<, sets
 * marks on the row just begun, hands the rows to fill() and reads them back with text, hiddenText
 * and cells. Cells past the declared columns become hidden values. Sort tests compare the list's
 * order with ruleOrder, a stable sort built on ListModel::compareCells, so the widget's sort and
 * the static rule must agree. Drawing tests show the widget, grab its viewport and compare pixel
 * colours with rowTint.
 */
#include "core/ui/listmodel.h"
#include "core/numtext.h"
#include "core/ui/listwindow.h"
#include "core/ui/popups.h"
#include "core/ui/reportlist.h"
#include "tests/support/ui/listprobe.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QtTest>

#include <algorithm>

namespace {

// Three columns: a name (text), a unit (text), a price (number); a hidden key after them.
void setUp(ReportList& list, const QList<QStringList>& rows)
{
    // Widths are in pixels, as presentation() reads back columnWidth(0) == 100; only the price
    // column is right-aligned, and that alignment reaches both cells and header.
    list.setColumns({{QStringLiteral("名称"), 100}, {QStringLiteral("单位"), 60}, {QStringLiteral("单价"), 80, Qt::AlignRight}});
    ListRows r;
    for (const QStringList& cells : rows)
        r.append(cells);
    list.fill(std::move(r));
}

// Folded, "a" < "b" < "B2" ("b" is a prefix of "b2"); the price "-" is no number and sorts below 9
// and 10; the two 个 rows give a tie for stability checks.
const QList<QStringList> kRows = {{"b", "个", "10", "k1"}, {"B2", "件", "9", "k2"}, {"a", "个", "-", "k3"}};

// The order the compare rule gives (a stable sort with compareCells), as
// texts of one column: what the list's own sort must give.
QStringList ruleOrder(const QList<QStringList>& rows, int column, bool asText, int invert)
{
    QList<int> order;
    for (int i = 0; i < rows.size(); ++i)
        order << i;
    // stable_sort keeps equal cells in input order, which is the order the list must keep for
    // ties.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return ListModel::compareCells(rows.at(a).at(column), rows.at(b).at(column), column, asText, invert) < 0;
    });
    QStringList r;
    for (int i : order)
        r << rows.at(i).at(column) + QLatin1Char('#') + rows.at(i).last();
    return r;
}

// hiddenText(i, 0) is the first cell after the columns, which matches rows.at(i).last() only while
// rows have exactly one cell more than the list has columns.
QStringList listOrder(const ReportList& list, int column)
{
    QStringList r;
    for (int i = 0; i < list.rowCount(); ++i)
        r << list.text(i, column) + QLatin1Char('#') + list.hiddenText(i, 0);
    return r;
}

// Counts how often a widget is shown.
struct ShowCounter : QObject {
    int shown = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            ++shown;
        return false;
    }
};

// Asks the current style where it draws the check indicator inside the row's cell, so a click
// lands on the box whatever the platform style.
QRect checkBoxRect(const ReportList& list, int row)
{
    QStyleOptionViewItem opt;
    opt.initFrom(&list);
    opt.rect = list.visualRect(list.indexOfRow(row));
    opt.features = QStyleOptionViewItem::HasCheckIndicator;
    return list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &list);
}

}   // namespace

class TstReportList : public QObject {
    Q_OBJECT
private slots:
    // ---------------------------------------------------------------- the shared rules
    void compareText_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        // Each row is checked both ways, so a 0 row means the pair compares equal under folding
        // and a nonzero row fixes the order in both directions.
        QTest::newRow("case folded") << "KG" << "kg" << 0;
        QTest::newRow("prefix smaller") << "ab" << "abc" << -1;
        QTest::newRow("digits before letters") << "9" << "a" << -1;
        QTest::newRow("underscore after upper letters") << "_" << "z" << 1;   // only a-z fold: 'Z' < '_'
        // By code point 一 (U+4E00) comes just before 丁 (U+4E01).
        QTest::newRow("chinese by code") << "一" << "丁" << -1;
        QTest::newRow("empty smallest") << "" << "a" << -1;
        // é (U+00E9) lies above É (U+00C9), and only a-z are folded, so the pair stays unequal.
        QTest::newRow("non-ascii letters not folded") << "é" << "É" << 1;
    }
    void compareText()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        // compareText may return any magnitude; s reduces it to -1, 0 or 1 before comparing.
        const auto s = [](int r) { return r < 0 ? -1 : (r > 0 ? 1 : 0); };
        QCOMPARE(s(ListModel::compareText(a, b)), sign);
        QCOMPARE(s(ListModel::compareText(b, a)), -sign);
    }

    void compareNumbers_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("9 before 10") << "9" << "10" << -1;
        // The two values differ by 0.00001 and still compare equal, so compareNumbers allows a
        // small tolerance.
        QTest::newRow("close values equal") << "1.00001" << "1.00002" << 0;
        QTest::newRow("far apart") << "900000" << "100" << 1;
        // "-" alone is no number, and any non-number sorts below every number, however negative.
        QTest::newRow("no number below number") << "-" << "-5" << -1;
        QTest::newRow("empty below number") << "" << "0" << -1;
        QTest::newRow("empty below negative") << "" << "-1000000" << -1;
        QTest::newRow("date is no number") << "2019-04-30" << "-3" << -1;
        QTest::newRow("two non-numbers equal") << "abc" << "" << 0;
        QTest::newRow("inf is no number") << "inf" << "1" << -1;
        // Surrounding blanks are ignored, so " 12 " reads as 12 and is above 3.
        QTest::newRow("blanks around a number") << " 12 " << "3" << 1;
    }
    void compareNumbers()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        // Compared directly with sign, unlike compareText, so compareNumbers must return exactly
        // -1, 0 or 1.
        QCOMPARE(ListModel::compareNumbers(a, b), sign);
        QCOMPARE(ListModel::compareNumbers(b, a), -sign);
    }

    // The one compare under a sort state: text columns reversed, numbers not; invert 1 reverses again.
    void compareCells_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("asText");
        QTest::addColumn<int>("invert");
        QTest::addColumn<int>("sign");
        // a vs b as text is -1; under invert 0 text is reversed, giving 1.
        QTest::newRow("text, invert 0: descending") << "a" << "b" << 1 << true << 0 << 1;
        QTest::newRow("text, invert 1: ascending") << "a" << "b" << 1 << true << 1 << -1;
        QTest::newRow("number, invert 0: ascending") << "9" << "10" << 2 << false << 0 << -1;
        QTest::newRow("number, invert 1: descending") << "9" << "10" << 2 << false << 1 << 1;
        // As text "9" comes after "10" because '9' > '1', so column 0 ignores asText false.
        QTest::newRow("column 0 always text") << "9" << "10" << 0 << false << 0 << -1;   // -T("9","10") = -1
        // Empty is no number, so it sorts below 1 ascending under invert 0.
        QTest::newRow("no number first ascending") << "" << "1" << 2 << false << 0 << -1;
    }
    void compareCells()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, column);
        QFETCH(bool, asText);
        QFETCH(int, invert);
        QFETCH(int, sign);
        QCOMPARE(ListModel::compareCells(a, b, column, asText, invert), sign);
    }

    void rowTint_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("totals");
        QTest::addColumn<QColor>("oddColour");
        QTest::addColumn<QColor>("tint");
        const QColor odd = ListModel::oddRowColour();
        const QColor pink(255, 240, 244);
        // An invalid QColor means no tint; drawnTints then expects the palette's Base colour.
        QTest::newRow("even row plain") << 0 << false << false << false << QColor() << QColor();
        QTest::newRow("odd row tool-tip base") << 1 << false << false << false << QColor() << odd;
        QTest::newRow("selected aqua") << 2 << true << false << false << QColor() << ListModel::aqua();
        QTest::newRow("checked odd aqua") << 3 << false << true << false << QColor() << ListModel::aqua();
        // Totals wins over both selection and check mark, whatever the row position.
        QTest::newRow("totals beats selection") << 3 << true << true << true << QColor() << ListModel::moneyGreen();
        QTest::newRow("totals even") << 4 << false << false << true << QColor() << ListModel::moneyGreen();
        QTest::newRow("odd row of its own colour") << 1 << false << false << false << pink << pink;
        // A list's own odd colour is used only at odd positions, like the built-in one.
        QTest::newRow("its own colour, even row") << 2 << false << false << false << pink << QColor();
        // Selection wins over the odd colour of the list's own.
        QTest::newRow("its own colour, selected") << 1 << true << false << false << pink << ListModel::aqua();
    }
    void rowTint()
    {
        QFETCH(int, position);
        QFETCH(bool, selected);
        QFETCH(bool, checked);
        QFETCH(bool, totals);
        QFETCH(QColor, oddColour);
        QFETCH(QColor, tint);
        QCOMPARE(ListModel::rowTint(position, selected, checked, totals, oddColour), tint);
        // With an invalid odd colour the four-argument call must give the same tint, so omitting
        // the colour means the built-in oddRowColour.
        if (!oddColour.isValid())
            QCOMPARE(ListModel::rowTint(position, selected, checked, totals), tint);
    }

    // ---------------------------------------------------------------- stored rows
    void cellsRoundTrip_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("plain") << QStringList{"学费", "", "1200.50", "17"};
        QTest::newRow("empty row") << QStringList{};
        QTest::newRow("empty cells") << QStringList{"", "", ""};
        // 70000 units is more than 0xffff, so cell lengths must not be held in 16 bits.
        QTest::newRow("wide row") << QStringList{QString(70000, QChar(u'长')), "x", "42"};
        QTest::newRow("many cells") << [] {
            QStringList l;
            for (int i = 0; i < 300; ++i)
                l << QString::number(i);
            return l;
        }();
    }
    void cellsRoundTrip()
    {
        QFETCH(QStringList, cells);
        ListModel m;
        // Only two columns, so cell 2 onward is hidden: hiddenText(r, 0) is cells.value(2).
        m.setColumns({{"a"}, {"b"}});
        ListRows rows;
        // The same cells go in twice, once by append and once by beginRow and <<, and both forms
        // must store the same row.
        rows.append(cells);
        rows.beginRow();
        for (const QString& c : cells)
            rows << c;
        m.fill(std::move(rows));
        QCOMPARE(m.rowCount(), 2);
        for (int r = 0; r < 2; ++r) {
            QCOMPARE(m.cells(r), cells);
            // QStringList::value gives an empty string past the end, so the empty rows expect ""
            // here.
            QCOMPARE(m.text(r, 1), cells.value(1));
            QCOMPARE(m.hiddenText(r, 0), cells.value(2));
            // A hidden index beyond every cell gives a null QString.
            QCOMPARE(m.hiddenText(r, 1000), QString());
        }
    }

    // Rows fill many text blocks; each keeps its cells and marks through
    // rewrites, removals, reordering and moves.
    void rowsAcrossTextBlocks()
    {
        ListRows rows;
        const auto cellsOf = [](int i) {
            // The second cell has 0 to 49 units, so rows differ in size and fill blocks unevenly.
            return QStringList{QString::number(i), QString(i % 50, QChar(u'长')), QStringLiteral("r%1").arg(i * 7)};
        };
        for (int i = 0; i < 60000; ++i) {
            rows.beginRow();
            for (const QString& c : cellsOf(i))
                rows << c;
            // A qint64 streamed as a cell is stored as its text, as the check against
            // QString::number(i * -3) shows.
            rows << qint64(i) * -3;
            // Every third of rows 0 to 59999 is ticked: 20000 rows.
            if (i % 3 == 0)
                rows.setChecked();
            rows.setIcon(i % 5);
        }
        // The wide row becomes row 60000, after the 60000 built in the loop.
        rows.append(QStringList{QString(70000, QChar(u'x')), QStringLiteral("wide")});
        rows.finishRow();
        QCOMPARE(rows.size(), 60001);
        QVERIFY(rows.bytes() > 2 * 1024 * 1024);   // more than one block
        QCOMPARE(rows.checkedCount(), 20000);
        QCOMPARE(rows.cell(60000, 1), QStringLiteral("wide"));
        QCOMPARE(rows.cell(60000, 0).size(), 70000);
        // Squeezing gives back the unused end of the last block; the rows stay.
        rows.append({QStringLiteral("tail"), QStringLiteral("cell")});
        const qsizetype before = rows.bytes();
        rows.squeeze();
        QVERIFY(rows.bytes() < before);
        QCOMPARE(rows.cells(60001), (QStringList{"tail", "cell"}));
        rows.removeRow(60001);
        // Row 5 becomes {"new"}; removing row 6 then shifts original rows 7 onward down by one,
        // leaving 60000 rows.
        rows.replaceRow(5, {QStringLiteral("new")});
        rows.removeRow(6);
        std::vector<int> reversed;
        for (int i = int(rows.size()) - 1; i >= 0; --i)
            reversed.push_back(i);
        // Reordering by the reversed positions puts the old last row first, so old row j ends at
        // size - 1 - j.
        rows.reorder(reversed);
        // Moving out leaves the source with no rows.
        ListRows moved(std::move(rows));
        QCOMPARE(rows.size(), 0);
        QCOMPARE(moved.size(), 60000);
        // Position 0 holds the wide row and is not covered by this loop.
        for (int k = 1; k < 60000; ++k) {   // k: position from the end before reversing
            // Old position k - 1 holds original k - 1 below 5, the "new" row at 5, and original k
            // after that, e.g. k = 7: at = 59993, old row 6, original row 7.
            const int i = k - 1 < 5 ? k - 1 : (k - 1 == 5 ? -1 : k);   // original row at that place
            const int at = int(moved.size()) - k;
            if (i < 0) {
                QCOMPARE(moved.cells(at), QStringList{QStringLiteral("new")});
                QVERIFY(!moved.isChecked(at));   // row 5 was not ticked, and keeps that
                continue;
            }
            QStringList expected = cellsOf(i);
            expected << QString::number(qint64(i) * -3);
            QCOMPARE(moved.cells(at), expected);
            QCOMPARE(moved.isChecked(at), i % 3 == 0);
            QCOMPARE(moved.icon(at), i % 5);
        }
    }

    // A list following its records rewrites rows for a whole session (a
    // receipt edited, printed): the rows hold at most about twice their texts
    // however many rewrites and removals there were, and every row keeps its
    // cells and marks throughout, a row grown past its place, shrunk, wide or
    // empty alike.
    void rewritesStayWithinTwiceTheTexts()
    {
        ListRows rows;
        QList<QStringList> expected;
        QList<int> original;   // the row each place holds
        for (int i = 0; i < 2000; ++i) {
            expected << QStringList{QString::number(i), QStringLiteral("学员%1").arg(i), QString(i % 40, QChar(u'x'))};
            original << i;
            rows.append(expected.last());
            // setChecked and setIcon act on the row just appended; marks are keyed to the original
            // index through i % 4 and i % 3.
            rows.setChecked(i % 4 == 0);
            rows.setIcon(i % 3);
        }
        // Squeezing first makes the bound below start from a tight store.
        rows.squeeze();
        // Units per row: 1 + 2 per cell + text length, at 2 bytes each plus 16 bytes per row,
        // doubled, plus 64 KiB. Example: {"0", "学员0", ""} is 1 + 6 + 4 = 11 units, 22 + 16 = 38
        // bytes.
        const auto heldAtMost = [&] {
            qsizetype units = 0;
            for (const QStringList& cells : std::as_const(expected))
                units += 1 + 2 * cells.size() + cells.join(QString()).size();
            return 2 * (units * 2 + expected.size() * 16) + 64 * 1024;
        };
        for (int n = 0; n < 60000; ++n) {
            // Multiplying by 7919 and taking the remainder spreads the rewrites over all rows
            // instead of walking them in order.
            const int at = int((qint64(n) * 7919) % expected.size());
            // Every 997th rewrite writes n times 1000000, a much longer text, so the row grows
            // past the room it had.
            QStringList cells{QString::number(n % 997 == 0 ? qint64(n) * 1000000 : n),   // a count or an amount that grows
                              QStringLiteral("学员%1").arg(original[at]),
                              QString((n * 31) % 60, QChar(u'y'))};                        // or shrinks
            // n = 1, 20001 and 40001 write a 70000-unit row; n = 2, 20002 and 40002 write an empty
            // row.
            if (n % 20000 == 1)
                cells << QString(70000, QChar(u'w'));   // a row wider than 0xffff units
            else if (n % 20000 == 2)
                cells.clear();
            rows.replaceRow(at, cells);
            expected[at] = cells;
            // n = 3, 15003, 30003 and 45003 remove the row just rewritten: four removals, 1996
            // rows at the end.
            if (n % 15000 == 3) {
                rows.removeRow(at);
                expected.removeAt(at);
                original.removeAt(at);
            }
            // The bound is checked every 1000 rewrites, starting at n = 0.
            if (n % 1000 == 0)
                QVERIFY2(rows.bytes() <= heldAtMost(), qPrintable(QStringLiteral("%1 bytes after %2 rewrites").arg(rows.bytes()).arg(n)));
        }
        QCOMPARE(rows.size(), expected.size());
        for (int r = 0; r < expected.size(); ++r) {
            QCOMPARE(rows.cells(r), expected[r]);
            // Marks follow the original row through replaceRow and removals, so they are checked
            // through original[r].
            QCOMPARE(rows.isChecked(r), original[r] % 4 == 0);
            QCOMPARE(rows.icon(r), original[r] % 3);
        }
    }

    // Hidden values are item roles of every cell of the row, never columns.
    void hiddenValuesInRoles()
    {
        ReportList list;
        // Cells 3, 4 and 5 are hidden values 0, 1 and 2.
        setUp(list, {{"x", "y", "1", "42", "SK-0001", "0"}});
        QCOMPARE(list.columnCount(), 3);
        QCOMPARE(list.rows()->columnCount(), 3);
        QCOMPARE(list.hiddenText(0, 0), QStringLiteral("42"));
        QCOMPARE(list.hiddenInt(0, 0), 42);
        QCOMPARE(list.hiddenText(0, 1), QStringLiteral("SK-0001"));
        // Hidden value k is role HiddenRole + k on any cell of the row, here on column 2.
        QCOMPARE(list.indexOfRow(0, 2).data(ListModel::HiddenRole + 1).toString(), QStringLiteral("SK-0001"));
        QCOMPARE(list.indexOfRow(0, 0).data(ListModel::HiddenRole + 2).toString(), QStringLiteral("0"));
        QCOMPARE(list.hiddenText(5, 0), QString());   // no such row
        // setCell takes the raw cell index: 4 is hidden value 1.
        list.rows()->setCell(0, 4, QStringLiteral("SK-0002"));
        QCOMPARE(list.hiddenText(0, 1), QStringLiteral("SK-0002"));
        QCOMPARE(list.text(0, 0), QStringLiteral("x"));
    }

    // Rewriting a row's cells (a record dialog saving) keeps its marks.
    void rewriteKeepsMarks()
    {
        ReportList list(ReportList::CheckBoxes);
        setUp(list, kRows);
        list.setChecked(1, true);
        list.rows()->setTotals(1);
        list.rows()->setIcon(1, 0);
        // setRowCells replaces every cell, the hidden key too, yet the check, totals and icon
        // marks stay.
        list.rows()->setRowCells(1, {"c", "套", "7", "k9"});
        QCOMPARE(list.rows()->cells(1), (QStringList{"c", "套", "7", "k9"}));
        QVERIFY(list.isChecked(1));
        QVERIFY(list.rows()->isTotals(1));
        QCOMPARE(list.rows()->icon(1), 0);
        QCOMPARE(list.CheckedCount(), 1);
    }

    // ---------------------------------------------------------------- sorting
    // Header clicks in a row, each with the first column's order after it. The
    // flag is shared: first click on text sorts descending, the next ascending,
    // a number column clicked third sorts ascending (9 before 10, no number first).
    void headerClicks_data()
    {
        // SortInvert before the first click; each click flips it, as the last check shows.
        QTest::addColumn<int>("firstInvert");
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("shownColumn");
        QTest::addColumn<QStringList>("expected");
        // One click from 1 leaves invert 0, and under invert 0 text sorts descending: B2, b, a.
        QTest::newRow("text descending") << 1 << QList<int>{0} << 0 << QStringList{"B2", "b", "a"};
        QTest::newRow("text twice ascending") << 1 << QList<int>{0, 0} << 0 << QStringList{"a", "b", "B2"};
        // Three clicks leave invert 0, under which numbers sort ascending: "-" first as no number,
        // then 9, 10.
        QTest::newRow("number third ascending") << 1 << QList<int>{0, 0, 2} << 2 << QStringList{"-", "9", "10"};
        QTest::newRow("number fourth descending") << 1 << QList<int>{0, 0, 2, 2} << 2 << QStringList{"10", "9", "-"};
        QTest::newRow("number first ascending") << 1 << QList<int>{2} << 2 << QStringList{"-", "9", "10"};
        // Two clicks leave invert 1: the unit column ascending, 个 (U+4E2A) before 件 (U+4EF6), the
        // two 个 rows in their prior order.
        QTest::newRow("second click anywhere: text ascending") << 1 << QList<int>{2, 1} << 1 << QStringList{"个", "个", "件"};
        QTest::newRow("window starting clear: text ascending") << 0 << QList<int>{0} << 0 << QStringList{"a", "b", "B2"};
        QTest::newRow("window starting clear: numbers descending") << 0 << QList<int>{2} << 2 << QStringList{"10", "9", "-"};
    }
    void headerClicks()
    {
        QFETCH(int, firstInvert);
        QFETCH(QList<int>, clicks);
        QFETCH(int, shownColumn);
        QFETCH(QStringList, expected);
        ReportList list;
        setUp(list, kRows);
        list.SortInvert = firstInvert;
        for (int c : clicks)
            list.columnClicked(c);
        // expected holds that column's texts top to bottom after the clicks.
        QCOMPARE(column(list, shownColumn), expected);
        QCOMPARE(list.SortColumn, clicks.last());
        // Column 2 is the only number column, so SortAsText is false only when the last click was
        // on it.
        QCOMPARE(list.SortAsText, clicks.last() != 2);
        QCOMPARE(list.SortInvert, (firstInvert + int(clicks.size())) % 2);
    }

    // A click on the heading itself sorts.
    void headerSectionClickSorts()
    {
        ReportList list;
        setUp(list, kRows);
        list.resize(400, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QHeaderView* h = list.header();
        // Clicks 10 px inside section 0 at the header's mid-height; the result matches the "text
        // descending" row.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(0) + 10, h->height() / 2));
        QCOMPARE(column(list, 0), (QStringList{"B2", "b", "a"}));
    }

    // The list sorts by keys made once per row; whatever the cells, the order
    // is the one the compare rule gives, ties in their previous order.
    void sortFollowsTheCompareRule_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("invert");
        for (const char* kind : {"codes", "long texts", "names", "numbers"})
            for (int invert : {0, 1})
                QTest::addRow("%s, invert %d", kind, invert) << QString::fromLatin1(kind) << invert;
    }
    void sortFollowsTheCompareRule()
    {
        QFETCH(QString, kind);
        QFETCH(int, invert);
        // A fixed seed gives the same 3000 rows on every run.
        QRandomGenerator rnd(11);
        const QString letters = QStringLiteral("aAbBzZ_09-");
        const QStringList names{"张三", "李四", "王五", "张三丰", "", "zhang", "ZHANG", "Zhang3"};
        const QStringList numbers{"-", "", "abc", "12", "12.00001", "11.99999", "-3", "-3.5", " 7 ", "+7", "1e3",
                                  "1000", "0", "-0", "0.00005", "12,5", "inf", "007", "5.", ".5"};
        QList<QStringList> rows;
        for (int i = 0; i < 3000; ++i) {
            QString cell;
            if (kind == "codes") {   // a long shared prefix, then codes of any length and case
                cell = QStringLiteral("SK-2019-");
                for (int n = int(rnd.bounded(16)); n > 0; --n)
                    cell += letters.at(int(rnd.bounded(letters.size())));
            } else if (kind == "long texts") {   // beyond the packed units, with NULs and blanks
                const int n = int(rnd.bounded(40));
                for (int k = 0; k < n; ++k)
                    cell += rnd.bounded(10) == 0 ? QChar(0) : letters.at(int(rnd.bounded(3)));
            } else if (kind == "names") {
                cell = names.at(int(rnd.bounded(names.size())));
            } else {
                // A third of cells come from the edge-case list; the rest are values from -50 to
                // 149.99 with 0 to 3 decimals.
                cell = rnd.bounded(3) == 0 ? numbers.at(int(rnd.bounded(numbers.size())))
                                           : QString::number(rnd.bounded(20000) / 100.0 - 50, 'f', int(rnd.bounded(4)));
            }
            // The cell is put in column 1 (text) and column 2 (number); column 0 holds i % 13,
            // about 231 rows per value, for the tie check; i is the hidden key.
            rows << QStringList{QString::number(i % 13), cell, cell, QString::number(i)};
        }
        ReportList list;
        list.setColumns({{"a"}, {"b"}, {"c", 80, Qt::AlignRight}});
        ListRows r;
        for (const QStringList& cells : rows)
            r.append(cells);
        list.fill(std::move(r));
        // The numbers kind sorts column 2 as numbers; the other kinds sort column 1 as text.
        const int column = kind == "numbers" ? 2 : 1;
        // sortRows is called directly, so no header click and no SortInvert flip is involved.
        list.rows()->sortRows(column, column != 2, invert);
        QCOMPARE(listOrder(list, column), ruleOrder(rows, column, column != 2, invert));
        // Sorting again by the first column keeps the order of equal cells.
        QList<QStringList> now;
        for (int i = 0; i < list.rowCount(); ++i)
            now << list.rows()->cells(i);
        list.rows()->sortRows(0, true, invert);
        // Ties within each i % 13 value must keep the order the first sort left.
        QCOMPARE(listOrder(list, 0), ruleOrder(now, 0, true, invert));
    }

    // A cell is read as a number exactly as the program's number reader reads it.
    void numberKeyIsTheNumberReader()
    {
        QStringList texts{"0", "-0", "12", "-12", "12.5", "-12.50", "0.1", ".5", "5.", "-.5", "+5", "1e3", "1E-6", " 7",
                          "7 ", "12,5", "1,200", "abc", "", "-", ".", "--1", "1.2.3", "00012.3400", "inf", "nan",
                          "123456789012345678901234567890", "0.30000000000000004", "１２"};
        QRandomGenerator rnd(5);
        // generate() minus 2^31 gives a signed value, divided by 1 to 100000 and printed with 0 to
        // 8 decimals.
        for (int i = 0; i < 2000; ++i)
            texts << QString::number((double(rnd.generate()) - 2147483648.0) / double(1 + rnd.bounded(100000)), 'f',
                                     int(rnd.bounded(9)));
        for (const QString& t : texts) {
            bool ok = false;
            const double v = ParseNumber(t, &ok);
            const std::optional<double> key = ListModel::numberKey(t);
            // numberKey must give a value exactly when ParseNumber reports ok, and the same value
            // bit for bit.
            QVERIFY2(key.has_value() == ok, qPrintable(t));
            if (ok)
                QVERIFY2(*key == v, qPrintable(t));
        }
    }

    // A header sort of many rows runs under the wait popup, one of a few rows does not.
    void sortOfManyRowsShowsTheWaitPopup()
    {
        // AppWaitPopup is used only between CreateSharedPopups and DestroySharedPopups.
        CreateSharedPopups();
        ShowCounter counter;
        AppWaitPopup->installEventFilter(&counter);
        ReportList list;
        list.setColumns({{"a"}});
        ListRows few;
        few.append({"b"});
        few.append({"a"});
        list.fill(std::move(few));
        list.columnClicked(0);
        // Two rows sort without the wait popup ever being shown.
        QCOMPARE(counter.shown, 0);
        ListRows many;
        for (int i = 0; i < 300000; ++i)
            many.beginRow() << QString::number(i % 977);
        list.fill(std::move(many));
        list.columnClicked(0);
        // Shown once for the large sort and hidden again by the time columnClicked returns.
        QCOMPARE(counter.shown, 1);
        QVERIFY(!AppWaitPopup->isVisible());
        // The second click on this list flips to ascending, so the smallest text "0" comes first.
        QCOMPARE(list.text(0, 0), QStringLiteral("0"));
        DestroySharedPopups();
    }

    // Sorting is stable: equal cells keep their order (the two 个 rows above).
    void sortIsStable()
    {
        ReportList list;
        // The list has three columns, so the fourth cell is the hidden key; prices 5, 5.00001, 5
        // and 4.
        setUp(list, {{"x", "1", "5", "1"}, {"y", "1", "5.00001", "2"}, {"z", "1", "5", "3"}, {"w", "1", "4", "4"}});
        list.columnClicked(2);   // ascending; 5, 5.00001 and 5 are equal
        QCOMPARE(column(list, 0), (QStringList{"w", "x", "y", "z"}));
        list.columnClicked(2);   // descending keeps the equal ones in their present order
        QCOMPARE(column(list, 0), (QStringList{"x", "y", "z", "w"}));
    }

    // Sorting moves rows: selection, check marks, hidden values and persistent indexes follow them.
    void sortKeepsRowState()
    {
        ReportList list(ReportList::CheckBoxes);
        setUp(list, kRows);
        // Row 1 is B2, price 9, key k2.
        QCOMPARE(list.text(1, 2), QStringLiteral("9"));
        list.setChecked(1, true);
        list.selectRow(1);
        const QPersistentModelIndex nine = list.persistentRow(1);
        // CurrentRow is 1-based: selected row 1 gives 2.
        QCOMPARE(list.CurrentRow, 2);
        // "-" (a), 9 (B2), 10 (b): B2 stays at row 1.
        list.columnClicked(2);   // -, 9, 10
        QCOMPARE(nine.row(), 1);
        // a, b, B2: B2 moves to row 2, and the selection, tick, key and persistent index go with
        // it.
        list.columnClicked(0);   // a, b, B2
        QCOMPARE(nine.row(), 2);
        QCOMPARE(list.selectedRow(), 2);
        QVERIFY(list.isChecked(2));
        QCOMPARE(list.hiddenText(2, 0), QStringLiteral("k2"));
        QCOMPARE(list.CurrentRow, 3);
        QCOMPARE(list.CheckedCount(), 1);
        // batchRows gives the ticked row, now 2.
        QCOMPARE(list.batchRows(), QList<int>{2});
    }

    void sortSignalsOnce()
    {
        ReportList list;
        setUp(list, kRows);
        QSignalSpy spy(&list, &ReportList::sorted);
        list.columnClicked(1);
        // One click emits sorted exactly once.
        QCOMPARE(spy.count(), 1);
    }

    // ---------------------------------------------------------------- fill, selection, panels
    void fillSelectsFirstRow()
    {
        ReportList list(ReportList::CheckBoxes);
        QStatusBar bar;
        // With check boxes there are three panels: total, current row, ticked; without them two.
        const QList<QLabel*> labels = list.attachStatusBar(&bar);
        QCOMPARE(labels.size(), 3);
        ListRows checked;
        checked.append({"a", "b", "1", "k"});
        checked.setChecked();
        list.setColumns({{"名称"}, {"单位"}, {"单价", 80, Qt::AlignRight}});
        list.fill(std::move(checked));
        // fill takes the marks the rows carry.
        QCOMPARE(list.CheckedCount(), 1);   // marks as the rows carry them
        // Refilling with kRows, which carries no marks, drops the ticked count to 0.
        setUp(list, kRows);
        QCOMPARE(list.CurrentRow, 1);
        // selectedRow is 0-based, so the first row is 0 while CurrentRow says 1.
        QCOMPARE(list.selectedRow(), 0);
        QCOMPARE(labels.at(0)->text(), QStringLiteral("总记录：3"));
        QCOMPARE(labels.at(1)->text(), QStringLiteral("当前行：1"));
        QCOMPARE(labels.at(2)->text(), QStringLiteral("已勾选：0"));
        list.clearRows();
        // With no rows CurrentRow is 0 and selectedRow -1.
        QCOMPARE(list.CurrentRow, 0);
        QCOMPARE(list.selectedRow(), -1);
        QCOMPARE(labels.at(0)->text(), QStringLiteral("总记录：0"));
        QCOMPARE(labels.at(1)->text(), QStringLiteral("当前行：0"));
    }

    void panelsWithoutCheckBoxes()
    {
        ReportList list;
        QStatusBar bar;
        QCOMPARE(list.attachStatusBar(&bar).size(), 2);
    }

    // Selecting by hand moves CurrentRow and its panel.
    void clickMovesCurrentRow()
    {
        ReportList list;
        QStatusBar bar;
        const QList<QLabel*> labels = list.attachStatusBar(&bar);
        setUp(list, kRows);
        list.resize(400, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QSignalSpy spy(&list, &ReportList::currentRowChanged);
        // Clicking the centre of row 2's unit cell selects it: CurrentRow 3 and one signal.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.indexOfRow(2, 1)).center());
        QCOMPARE(list.CurrentRow, 3);
        QCOMPARE(labels.at(1)->text(), QStringLiteral("当前行：3"));
        QCOMPARE(spy.count(), 1);
        // Up moves the selection to row 1, CurrentRow 2.
        QTest::keyClick(list.viewport(), Qt::Key_Up);
        QCOMPARE(list.CurrentRow, 2);
    }

    void appendAndRemove()
    {
        ReportList list;
        setUp(list, kRows);
        list.columnClicked(0);
        const int row = list.appendRow({"0", "个", "1", "k4"});
        QCOMPARE(row, 3);   // at the end, outside the sort order
        // The appended row becomes selected: row 3, CurrentRow 4.
        QCOMPARE(list.selectedRow(), 3);
        QCOMPARE(list.CurrentRow, 4);
        QCOMPARE(list.totalText(), QStringLiteral("总记录：4"));   // 总记录 counts the rows held
        list.removeRow(0);
        QCOMPARE(list.rowCount(), 3);
        QCOMPARE(list.totalText(), QStringLiteral("总记录：3"));
    }

    // After a removal the list selects the row that took the removed row's
    // place, or the new last, and 当前行 says so; nothing when no row remains.
    void removalSelectsTheNextOrTheNewLast_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("selected");   // before; -1 none
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("nowSelected");   // the key of the row selected after; empty none
        // Rows 行1 to 行4 with keys k1 to k4: removing row 0 lets k2 take its place.
        QTest::newRow("first") << 4 << 0 << 0 << "k2";
        QTest::newRow("middle") << 4 << 1 << 1 << "k3";
        // Removing the last row selects the new last, k3.
        QTest::newRow("last") << 4 << 3 << 3 << "k3";
        QTest::newRow("only") << 1 << 0 << 0 << "";
        // The selected k4 is not kept: the row that takes the removed place, k3, is selected.
        QTest::newRow("another than the selected") << 4 << 3 << 1 << "k3";
        // With nothing selected, removing the last row still selects the new last.
        QTest::newRow("none selected") << 4 << -1 << 3 << "k3";
    }
    void removalSelectsTheNextOrTheNewLast()
    {
        QFETCH(int, rows);
        QFETCH(int, selected);
        QFETCH(int, removed);
        QFETCH(QString, nowSelected);
        QStatusBar bar;
        ReportList list;
        const QList<QLabel*> labels = list.attachStatusBar(&bar);
        QList<QStringList> cells;
        for (int i = 1; i <= rows; ++i)
            cells.append({QStringLiteral("行%1").arg(i), "个", "1", QStringLiteral("k%1").arg(i)});
        setUp(list, cells);
        if (selected >= 0)
            list.selectRow(selected);
        else
            list.selectionModel()->clearSelection();
        QSignalSpy moved(&list, &ReportList::currentRowChanged);
        list.removeRow(removed);
        const int now = list.selectedRow();
        // An empty key stands for no selection.
        QCOMPARE(now >= 0 ? list.hiddenText(now, 0) : QString(), nowSelected);
        // CurrentRow is the selected row plus 1, or 0 when nothing is selected.
        QCOMPARE(list.CurrentRow, now + 1);
        QCOMPARE(labels.at(1)->text(), QStringLiteral("当前行：%1").arg(now + 1));
        QCOMPARE(labels.at(0)->text(), QStringLiteral("总记录：%1").arg(rows - 1));
        QCOMPARE(list.selectedRows(), now >= 0 ? QList<int>{now} : QList<int>());
        QVERIFY(moved.count() >= 1);   // what shows the selected record follows
        QCOMPARE(moved.last().at(0).toInt(), now + 1);
    }

    // Rows removed one by one within a batch select once, when it ends: the row
    // after the last one removed.
    void removalBatchSelectsOnceAtItsEnd()
    {
        ReportList list;
        QList<QStringList> cells;
        for (int i = 1; i <= 6; ++i)
            cells.append({QStringLiteral("行%1").arg(i), "个", "1", QStringLiteral("k%1").arg(i)});
        setUp(list, cells);
        // Row 5 holds k6.
        list.selectRow(5);
        QSignalSpy moved(&list, &ReportList::currentRowChanged);
        {
            // While the batch lives, removals emit nothing and leave nothing selected; its
            // destructor selects.
            const ReportList::RemovalBatch batch(&list);
            list.removeRow(4);
            // After removing rows 4 (k5) and 1 (k2), the rows are k1, k3, k4, k6; the row at index
            // 1 is k3, so CurrentRow 2.
            list.removeRow(1);
            QCOMPARE(moved.count(), 0);
            QVERIFY(list.selectedRows().isEmpty());
        }
        QCOMPARE(moved.count(), 1);
        QCOMPARE(list.hiddenText(list.selectedRow(), 0), QStringLiteral("k3"));
        QCOMPARE(list.CurrentRow, 2);
        {
            const ReportList::RemovalBatch nothingRemoved(&list);
        }
        QCOMPARE(moved.count(), 1);   // a batch that removed nothing leaves the selection
        QCOMPARE(list.CurrentRow, 2);
    }

    // ---------------------------------------------------------------- check boxes
    // CheckedCount always equals the rows' check marks, whatever changed them,
    // and every row keeps the mark last given to it or to every row (全选,
    // 全清 and 反选 among single ticks, rewrites, moves, sorts and removals).
    void checkedCountFollowsMarks()
    {
        ReportList list(ReportList::CheckBoxes | ReportList::MultiSelect);
        ListRows rows;
        // First cells are unique (numbers and "n" names), so they key each row's expected mark.
        QHash<QString, bool> marks;   // each row's mark, by its first cell
        for (int i = 0; i < 200; ++i) {
            // The third cell holds i % 7, giving ties for the number-column sorts.
            rows.append({QString::number(i), "x", QString::number(i % 7)});
            rows.setChecked(i % 5 == 0);
            marks.insert(QString::number(i), i % 5 == 0);
        }
        list.setColumns({{"a"}, {"b"}, {"c", 50, Qt::AlignRight}});
        list.fill(std::move(rows));
        QRandomGenerator rnd(7);
        // Reads CheckStateRole row by row, independent of CheckedCount.
        const auto counted = [&] {
            int n = 0;
            for (int i = 0; i < list.rowCount(); ++i)
                n += list.indexOfRow(i).data(Qt::CheckStateRole).toInt() == Qt::Checked ? 1 : 0;
            return n;
        };
        const auto tickAll = [&](bool on) {
            for (auto m = marks.begin(); m != marks.end(); ++m)
                m.value() = on;
        };
        int added = 0;
        for (int step = 0; step < 1000; ++step) {
            const int row = int(rnd.bounded(list.rowCount()));
            const QString key = list.text(row, 0);
            // Steps: 0 flips one row, 1 ticks through setData as a view would, 2 removes, 3
            // inverts all, 4 sorts, 5 flips the selected row, 6 ticks two rows, 7 ticks all, 8
            // clears all, 9 rewrites, 10 moves, 11 inserts, 12 appends.
            switch (rnd.bounded(13)) {
            case 0: marks[key] = !list.isChecked(row); list.setChecked(row, marks[key]); break;
            case 1: marks[key] = true; list.rows()->setData(list.indexOfRow(row), Qt::Checked, Qt::CheckStateRole); break;
            case 2: marks.remove(key); list.removeRow(row); break;
            case 3:
                for (auto m = marks.begin(); m != marks.end(); ++m)
                    m.value() = !m.value();
                list.invertAll();
                break;
            case 4: list.columnClicked(int(rnd.bounded(3))); break;
            case 5:
                list.selectRow(row);
                marks[key] = !list.isChecked(row);
                list.toggleSelected();
                break;
            case 6: {
                const int other = (row + 3) % list.rowCount();
                marks[key] = true;
                marks[list.text(other, 0)] = true;
                list.rows()->setCheckedRows({row, other}, true);
                break;
            }
            case 7: tickAll(true); list.checkAll(); break;
            case 8: tickAll(false); list.clearAll(); break;
            // The first cell is written back unchanged, so the marks map still finds the row.
            case 9: list.rows()->setRowCells(row, {key, "z", QString::number(step)}); break;
            case 10: list.rows()->moveRow(row, int(rnd.bounded(list.rowCount()))); break;
            case 11: {
                const QString n = QStringLiteral("n%1").arg(added++);
                marks.insert(n, false);
                // Insertion may land at rowCount, that is at the end.
                list.rows()->insertRow(int(rnd.bounded(list.rowCount() + 1)), {n, "y", "1"});
                break;
            }
            default: {
                const QString n = QStringLiteral("n%1").arg(added++);
                marks.insert(n, false);
                list.appendRow({n, "y", "1"}, false);
                break;
            }
            }
            // After every step the count, the row count and each row's mark must match the
            // expected state.
            QCOMPARE(list.CheckedCount(), counted());
            QCOMPARE(list.rowCount(), marks.size());
            for (int i = 0; i < list.rowCount(); ++i)
                QCOMPARE(list.isChecked(i), marks.value(list.text(i, 0)));
        }
        list.checkAll();
        QCOMPARE(list.CheckedCount(), list.rowCount());
        list.clearAll();
        QCOMPARE(list.CheckedCount(), 0);
        QCOMPARE(list.checkedText(), QStringLiteral("已勾选：0"));
    }

    // 全选 / 全清 / 反选 tell the view once for every row, and the rows shown are repainted tinted.
    void tickEveryRowSignalsOnceAndRepaints()
    {
        ReportList list(ReportList::CheckBoxes);
        ListRows rows;
        for (int i = 0; i < 5000; ++i)
            rows.append({QString::number(i), "x", "1"});
        list.setColumns({{"a"}, {"b"}, {"c", 50, Qt::AlignRight}});
        list.fill(std::move(rows));
        // No focus and no selection, so the aqua seen later comes from ticks alone.
        list.setFocusPolicy(Qt::NoFocus);
        list.selectionModel()->clear();
        list.resize(400, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.scrollTo(list.indexOfRow(2500));
        // Scrolled until the top row shown is past 2000, so the repaint of rows far from the start
        // is checked.
        QTRY_VERIFY(list.indexAt(QPoint(5, 25)).row() > 2000);
        QSignalSpy changed(list.rows(), &QAbstractItemModel::dataChanged);
        list.checkAll();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
        // One dataChanged covers rows 0 to 4999.
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 4999);
        QCOMPARE(list.CheckedCount(), 5000);
        const int shown = list.indexAt(QPoint(5, 25)).row();
        QVERIFY(shown > 2000);
        QTRY_COMPARE(QColor(list.viewport()->grab().toImage().pixel(list.visualRect(list.indexOfRow(shown, 1)).center())).rgb(),
                     ListModel::aqua().rgb());
        list.clearAll();
        QCOMPARE(changed.count(), 2);
        QTRY_VERIFY(QColor(list.viewport()->grab().toImage().pixel(list.visualRect(list.indexOfRow(shown, 1)).center())).rgb()
                    != ListModel::aqua().rgb());
        // Ticking several selected rows at once is one signal too.
        list.rows()->setCheckedRows({3, 7, 5}, true);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(changed.at(2).at(0).toModelIndex().row(), 3);
        QCOMPARE(changed.at(2).at(1).toModelIndex().row(), 7);
        QCOMPARE(list.CheckedCount(), 3);
        // One row shown ticked repaints tinted across its width; its neighbour stays as it was.
        const auto tint = [&list](int row, int column) {
            return QColor(list.viewport()->grab().toImage().pixel(list.visualRect(list.indexOfRow(row, column)).center())).rgb();
        };
        // The row shown at the top is not ticked; its colour must stay as it was after the row
        // below is ticked.
        const QRgb neighbour = tint(shown, 2);
        list.setChecked(shown + 1, true);
        QTRY_COMPARE(tint(shown + 1, 2), ListModel::aqua().rgb());
        QCOMPARE(tint(shown + 1, 1), ListModel::aqua().rgb());
        QCOMPARE(tint(shown, 2), neighbour);
    }

    void checkPanelFollows()
    {
        ReportList list(ReportList::CheckBoxes);
        QStatusBar bar;
        const QList<QLabel*> labels = list.attachStatusBar(&bar);
        setUp(list, kRows);
        QSignalSpy spy(&list, &ReportList::checkStateChanged);
        list.setChecked(2, true);
        // Ticking row 2 shows 1; inverting ticks rows 0 and 1 and unticks row 2, so 2, with one
        // signal for each change.
        QCOMPARE(labels.at(2)->text(), QStringLiteral("已勾选：1"));
        list.invertAll();
        QCOMPARE(labels.at(2)->text(), QStringLiteral("已勾选：2"));
        QCOMPARE(spy.count(), 2);
    }

    void listWithoutCheckBoxes()
    {
        ReportList list;
        setUp(list, kRows);
        // Without CheckBoxes the list ignores ticking, and batchRows falls back to the selected
        // row 0.
        list.setChecked(0, true);
        list.checkAll();
        QCOMPARE(list.CheckedCount(), 0);
        QVERIFY(!list.indexOfRow(0).data(Qt::CheckStateRole).isValid());
        QVERIFY(!(list.rows()->flags(list.indexOfRow(0)) & Qt::ItemIsUserCheckable));
        QCOMPARE(list.batchRows(), QList<int>{0});
    }

    void popupActions()
    {
        ReportList list(ReportList::CheckBoxes);
        setUp(list, kRows);
        QMenu menu;
        // The three actions come in this order, each taking the object name at its position.
        const QList<QAction*> acts = list.addCheckActions(&menu, {"N2", "N3", "N13"});
        QCOMPARE(acts.at(0)->text(), QStringLiteral("全选"));
        QCOMPARE(acts.at(1)->text(), QStringLiteral("全清"));
        QCOMPARE(acts.at(2)->text(), QStringLiteral("反选"));
        QCOMPARE(acts.at(2)->objectName(), QStringLiteral("N13"));
        acts.at(0)->trigger();
        QCOMPARE(list.CheckedCount(), 3);
        list.setChecked(0, false);
        // After row 0 is unticked, inverting leaves only row 0 ticked: a count of 1.
        acts.at(2)->trigger();
        QCOMPARE(list.CheckedCount(), 1);
        QVERIFY(list.isChecked(0));
        acts.at(1)->trigger();
        QCOMPARE(list.CheckedCount(), 0);
    }

    // A window's list pop-up: named, 刷新 first (F5 anywhere in the window), then
    // the check commands under the window's names, and a right click pops it up.
    void listPopup()
    {
        QWidget window;
        auto* list = new ReportList(ReportList::CheckBoxes, &window);
        setUp(*list, kRows);
        QAction* refresh = nullptr;
        QAction* all = nullptr;
        QAction* none = nullptr;
        QAction* invert = nullptr;
        // The out-pointers receive the refresh action and the three check actions.
        QMenu* menu = NewListPopup(&window, list, "PopupMenu1", "MenuItem1", &refresh, {"N2", "N3", "N13"},
                                   {&all, &none, &invert});
        QCOMPARE(menu->objectName(), QStringLiteral("PopupMenu1"));
        QCOMPARE(menu->parent(), static_cast<QObject*>(&window));
        const QList<QAction*> acts = menu->actions();
        QCOMPARE(acts.size(), 4);
        QCOMPARE(acts.at(0), refresh);
        QCOMPARE(refresh->objectName(), QStringLiteral("MenuItem1"));
        QCOMPARE(refresh->text(), QStringLiteral("刷新"));
        QCOMPARE(refresh->shortcut(), QKeySequence(Qt::Key_F5));
        QVERIFY(window.actions().contains(refresh));
        QCOMPARE((QList<QAction*>{acts.at(1), acts.at(2), acts.at(3)}), (QList<QAction*>{all, none, invert}));
        QCOMPARE(invert->objectName(), QStringLiteral("N13"));
        all->trigger();
        QCOMPARE(list->CheckedCount(), 3);
        QCOMPARE(list->contextMenuPolicy(), Qt::CustomContextMenu);

        // Without check names: 刷新 alone.
        ReportList plain;
        // A null refresh pointer and no check names give a menu holding 刷新 alone.
        QMenu* only = NewListPopup(&window, &plain, "PopupMenu2", "Refresh1", nullptr);
        QCOMPARE(only->actions().size(), 1);
        QCOMPARE(only->actions().at(0)->objectName(), QStringLiteral("Refresh1"));
    }

    void spaceTogglesSelectedRows()
    {
        ReportList list(ReportList::CheckBoxes | ReportList::MultiSelect);
        setUp(list, kRows);
        // Rows 0 and 2 are selected, row 2 is ticked, and row 0 is made current without changing
        // the selection.
        list.selectionModel()->select(list.indexOfRow(0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        list.selectionModel()->select(list.indexOfRow(2), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        list.setChecked(2, true);
        list.selectionModel()->setCurrentIndex(list.indexOfRow(0), QItemSelectionModel::NoUpdate);
        // Row 0 goes from unticked to ticked and every selected row takes that state, so row 2
        // stays ticked instead of flipping.
        QTest::keyClick(&list, Qt::Key_Space);
        QVERIFY(list.isChecked(0));
        QVERIFY(list.isChecked(2));
        QVERIFY(!list.isChecked(1));
        QTest::keyClick(&list, Qt::Key_Space);
        QCOMPARE(list.CheckedCount(), 0);
        // Other keys change no check box.
        QTest::keyClick(&list, Qt::Key_A);
        // Ctrl+Space is not a plain Space, so it changes nothing.
        QTest::keyClick(&list, Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(list.CheckedCount(), 0);
    }

    // A click on the box of one of several selected rows gives them all its new state.
    void clickOnBoxOfSelectedRows()
    {
        ReportList list(ReportList::CheckBoxes | ReportList::MultiSelect);
        setUp(list, kRows);
        list.resize(400, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.selectionModel()->select(list.indexOfRow(0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        list.selectionModel()->select(list.indexOfRow(1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Row 1 becomes ticked and selected row 0 takes the same state; unselected row 2 stays as
        // it was.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, checkBoxRect(list, 1).center());
        QVERIFY(list.isChecked(1));
        QVERIFY(list.isChecked(0));
        QVERIFY(!list.isChecked(2));
        QCOMPARE(list.CheckedCount(), 2);
        // A click beside the box changes no check box.
        const QRect r = list.visualRect(list.indexOfRow(1, 1));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QCOMPARE(list.CheckedCount(), 2);
        // The box of an unselected row toggles that row alone.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, checkBoxRect(list, 2).center());
        QCOMPARE(list.CheckedCount(), 3);
    }

    void batchRows()
    {
        ReportList list(ReportList::CheckBoxes);
        setUp(list, kRows);
        // Nothing ticked: fill selected row 0, so that row is returned.
        QCOMPARE(list.batchRows(), QList<int>{0});   // the selected row
        list.setChecked(2, true);
        list.setChecked(1, true);
        // Ticked in the order 2 then 1, returned as 1, 2.
        QCOMPARE(list.batchRows(), (QList<int>{1, 2}));   // ticked rows in list order
        QCOMPARE(list.hiddenText(list.batchRows().first(), 0), QStringLiteral("k2"));
        list.clearAll();
        list.selectionModel()->clearSelection();
        QVERIFY(list.batchRows().isEmpty());   // nothing ticked, nothing selected
    }

    // A list filled or sorted while its window still holds back painting (a tab
    // being opened maximised does) paints again once the window does.
    void fillWhileParentHoldsPaintingPaintsLater()
    {
        QWidget window;
        auto* list = new ReportList(ReportList::None, &window);
        window.show();
        // Qt re-enables a child's updates with its parent only if the child was not disabled
        // explicitly, so these checks pass only when filling and sorting leave no explicit disable
        // on the list or its viewport.
        window.setUpdatesEnabled(false);
        setUp(*list, kRows);
        list->columnClicked(2);
        QVERIFY(!list->updatesEnabled());
        window.setUpdatesEnabled(true);
        QVERIFY(list->updatesEnabled());
        QVERIFY(list->viewport()->updatesEnabled());
    }

    // ---------------------------------------------------------------- drawing
    // Ticking a row repaints the whole row, since a ticked row is tinted from end to end.
    void tickRepaintsWholeRow()
    {
        ReportList list(ReportList::CheckBoxes);
        setUp(list, kRows);
        list.resize(400, 200);
        list.show();
        struct PaintSpy : QObject {
            // Collects every region painted on the viewport; returning false lets the paint
            // proceed.
            QRegion painted;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    painted += static_cast<QPaintEvent*>(e)->region();
                return false;
            }
        } spy;
        list.viewport()->installEventFilter(&spy);
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // The first showing has painted; what is still posted is delivered before the spy starts counting.
        QTRY_VERIFY(!spy.painted.isEmpty());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        spy.painted = QRegion();
        // The price cell is far from the check box in column 0, so only a full-row repaint covers
        // it.
        const QRect priceCell = list.visualRect(list.indexOfRow(1, 2));
        QVERIFY(!priceCell.isEmpty());
        list.setChecked(1, true);
        QTRY_VERIFY(spy.painted.contains(priceCell));
    }

    // What is drawn is what rowTint says: the tint of each row appears in its last cell.
    void drawnTints()
    {
        ReportList list(ReportList::CheckBoxes);
        // Three cells for three columns: no hidden values. Row 2 is ticked, row 3 selected, row 4
        // the totals row.
        setUp(list, {{"a", "", "1"}, {"b", "", "2"}, {"c", "", "3"}, {"d", "", "4"}, {"e", "", "5"}});
        list.setChecked(2, true);
        list.rows()->setTotals(4);
        list.selectRow(3);
        // The tint of a row as the list's state says it should be.
        auto rowBackground = [&list](int row) {
            return ListModel::rowTint(row, list.selectionModel()->isRowSelected(row, {}), list.isChecked(row), list.rows()->isTotals(row),
                                      list.oddRowColour());
        };
        // The current row carries the style's focus frame; keep it off the rows compared.
        list.setFocusPolicy(Qt::NoFocus);
        list.selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        list.resize(400, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const QImage shot = list.viewport()->grab().toImage();
        for (int row = 0; row < 5; ++row) {
            const QRect cell = list.visualRect(list.indexOfRow(row, 1));
            QColor expected = rowBackground(row);
            // No tint means the row is drawn in the palette's Base colour.
            if (!expected.isValid())
                expected = list.palette().color(QPalette::Base);
            QVERIFY2(QColor(shot.pixel(cell.center())).rgb() == expected.rgb(), qPrintable(QString::number(row)));
        }
        QCOMPARE(rowBackground(3), ListModel::aqua());
        QCOMPARE(rowBackground(4), ListModel::moneyGreen());
        QCOMPARE(rowBackground(1), ListModel::oddRowColour());
        // A list with an odd-row colour of its own draws it.
        const QColor pink(255, 240, 244);
        list.setOddRowColour(pink);
        QCOMPARE(rowBackground(1), pink);
        const QPoint oddCell = list.visualRect(list.indexOfRow(1, 1)).center();
        // QTRY waits for the repaint that the new colour posts.
        QTRY_COMPARE(QColor(list.viewport()->grab().toImage().pixel(oddCell)).rgb(), pink.rgb());
    }

    // Rows are 20 px high, captions are not edited in place, alignment follows the column.
    void presentation()
    {
        ReportList list;
        setUp(list, kRows);
        list.resize(400, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(list.visualRect(list.indexOfRow(1)).height(), 20);
        QCOMPARE(list.editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(list.indexOfRow(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
                 Qt::AlignRight);
        QCOMPARE(list.rows()->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>()
                     & Qt::AlignHorizontal_Mask,
                 Qt::AlignRight);
        QCOMPARE(list.rows()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("单位"));
        QCOMPARE(list.columnWidth(0), 100);
        // Row 1 holds key k2 and is red; an invalid colour from the callback leaves ForegroundRole
        // unset.
        list.setRowTextColour([](const ListModel& m, int row) { return m.hiddenText(row, 0) == "k2" ? QColor(Qt::red) : QColor(); });
        QCOMPARE(list.indexOfRow(1, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        QVERIFY(!list.indexOfRow(0, 1).data(Qt::ForegroundRole).isValid());
    }

    // Marks given before any row mark nothing; each row starts with beginRow.
    void rowMarksNeedARow()
    {
        ListRows rows;
        // These marks come before any row exists, and none of them reaches row 0.
        rows.setChecked();
        rows.setTotals();
        rows.setIcon(1);
        rows.beginRow() << u"a" << u"b";
        // A mark applies to the row begun last, here row 0.
        rows.setChecked();
        rows.beginRow() << u"c" << u"d";
        ListModel m;
        // Made checkable before fill, so the marks carried are counted.
        m.setCheckable(true);
        m.setColumns({{"x"}, {"y"}});
        m.fill(std::move(rows));
        QCOMPARE(m.rowCount(), 2);
        QCOMPARE(m.cells(1), (QStringList{"c", "d"}));
        QVERIFY(m.isChecked(0));
        QVERIFY(!m.isChecked(1));
        QVERIFY(!m.isTotals(0));
        // -1 is the icon of a row that was never given one.
        QCOMPARE(m.icon(0), -1);
        QCOMPARE(m.checkedCount(), 1);
    }

    void icons()
    {
        ReportList list;
        QPixmap px(16, 16);
        px.fill(Qt::red);
        // Icon index 0 is a null icon, index 1 a red square; only row 1 is given an icon.
        list.rows()->setIcons({QIcon(), QIcon(px)});
        list.setColumns({{"a"}, {"b"}});
        ListRows rows;
        rows.append({"x", "y"});
        rows.append({"z", "w"});
        rows.setIcon(1);
        list.fill(std::move(rows));
        QVERIFY(!list.indexOfRow(0).data(Qt::DecorationRole).isValid());
        QVERIFY(list.indexOfRow(1).data(Qt::DecorationRole).value<QIcon>().isNull() == false);
        // The icon appears on column 0 only.
        QVERIFY(!list.indexOfRow(1, 1).data(Qt::DecorationRole).isValid());
    }
};

// QTEST_MAIN creates the QApplication these widgets need.
QTEST_MAIN(TstReportList)
#include "tst_reportlist.moc"
