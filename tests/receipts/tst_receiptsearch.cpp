// The receipt search logic without windows: the query window's range and
// keyword conditions, the advanced condition, the lines list with its totals
// row, the six totals, the pick lists and deleting receipts.
#include "core/clock.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/operator.h"
#include "core/settings.h"
#include "receipts/groupcondition.h"
#include "receipts/querycolumns.h"
#include "receipts/receiptlines.h"
#include "receipts/receiptquery.h"
#include "tests/receipts/tst_query_fixture.h"

#include <QtTest>

using namespace ReceiptQuery;

namespace {
// Collects column c of each row as text, so a test can compare one column with an expected list in
// row order.
QStringList column(const ListRows& rows, int c)
{
    QStringList r;
    for (qsizetype i = 0; i < rows.size(); ++i)
        r << rows.cell(i, c).toString();
    return r;
}

// The hidden receipt numbers of the rows found.
QStringList receiptsFound(Database& db, const SqlCondition& c)
{
    ListRows rows;
    // A failed load yields a single error marker that matches no expected list; column 18 is the
    // first hidden cell, the receipt number, right after the 18 visible columns.
    if (!LoadReceipts(db, c, &rows))
        return {QStringLiteral("<error>")};
    return column(rows, 18);
}

// The day the fixture's clock is set to; tests pass it wherever the code asks for today.
const QDate kToday(2019, 4, 30);
}  // namespace

// Each test runs on its own freshly seeded fixture, made in init and dropped in cleanup, so no
// test sees another's writes.
class TestReceiptSearch : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        f = std::make_unique<QueryFixture>();
        QVERIFY2(f->tdb.ok(), qPrintable(f->tdb.error()));
        f->seed();
    }
    void cleanup() { f.reset(); }

    void ranges_data();
    void ranges();
    void rowsCarryTheirHiddenValuesAndCells();
    void failedQueryLeavesTheRows();
    void keyword_data();
    void keyword();
    void amountKeywordThatIsNoNumberBuildsNothing();
    void showAllWithKeywordDoesNothing();
    void linesOfOneReceiptInLineOrder();
    void rereadOneReceipt();
    void administrators_data();
    void administrators();

    void groupConditionRows_data();
    void groupConditionRows();
    void groupConditionFinds_data();
    void groupConditionFinds();

    void linesListWithTotalsRow();
    void linesTotalsAddAsGeneralNumberText();
    void linesListWithoutResultHasNoTotals();
    void linesConditionPieces_data();
    void linesConditionPieces();

    void itemTotalsInCodeOrderWithAnItemGone();
    void nameTotals_data();
    void nameTotals();

    void pickLists_data();
    void pickLists();

    void deleteKeepsLogAndMessagesAndRollsBackAFailure_data();
    void deleteKeepsLogAndMessagesAndRollsBackAFailure();

private:
    std::unique_ptr<QueryFixture> f;
};

// Rows give a range, the day the clock is moved to, and the receipt numbers expected, to show that
// Today and ThisMonth follow the clock.
void TestReceiptSearch::ranges_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<QString>("today");
    QTest::addColumn<QStringList>("codes");
    // Newest first; the clock decides what today and this month are.
    QTest::newRow("today") << int(Today) << "2019-04-30" << QStringList{"SK'002", "SK-001"};
    QTest::newRow("this month") << int(ThisMonth) << "2019-04-30" << QStringList{"SK-003", "SK'002", "SK-001"};
    QTest::newRow("all") << int(AllReceipts) << "2019-04-30" << QStringList{"SK-004", "SK-003", "SK'002", "SK-001"};
    QTest::newRow("today without receipts") << int(Today) << "2019-05-01" << QStringList{};
    // With the clock on the first of March, this month holds only the March receipt.
    QTest::newRow("March") << int(ThisMonth) << "2019-03-01" << QStringList{"SK-004"};
}

void TestReceiptSearch::ranges()
{
    QFETCH(int, range);
    QFETCH(QString, today);
    QFETCH(QStringList, codes);
    // The clock is fixed late on the row's day; RangeCondition is handed only Clock::today().
    Clock::setFixed(QDateTime(QDate::fromString(today, Qt::ISODate), QTime(23, 59, 0)));
    QCOMPARE(receiptsFound(f->db(), RangeCondition(f->db(), Range(range), Clock::today())), codes);
}

// The start callback runs once, before any row is added, and each row holds the 18 visible cells
// plus the hidden ones: receipt number, id and kind at 18, 19 and 20.
void TestReceiptSearch::rowsCarryTheirHiddenValuesAndCells()
{
    ListRows rows;
    int started = 0;
    QVERIFY(LoadReceipts(f->db(), RangeCondition(f->db(), Today, kToday), &rows, [&] {
        QCOMPARE(rows.size(), 0);   // before the first row
        ++started;
    }));
    QCOMPARE(started, 1);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(ReceiptColumns().size(), 18);
    QCOMPARE(rows.cellCount(0), 18 + kHiddenCells);
    QCOMPARE(rows.cell(0, 18), QStringLiteral("SK'002"));   // receipt number, id, kind
    QCOMPARE(rows.cell(0, 19), QStringLiteral("2"));
    QCOMPARE(rows.cell(0, 20), QStringLiteral("1"));
    // Receipt 2 was printed twice, so it gets the printed icon and column 17 shows the count 2;
    // receipt 1 was not printed.
    QCOMPARE(rows.icon(0), kPrintedIcon);
    QCOMPARE(rows.icon(1), kNotPrintedIcon);
    QCOMPARE(rows.cell(0, 0), QStringLiteral("SK'002"));
    QCOMPARE(rows.cell(0, 3), QStringLiteral("李四"));
    // Amounts show without trailing zeros, as 30 and 12.5.
    QCOMPARE(rows.cell(0, kAmountColumn), QStringLiteral("30"));
    QCOMPARE(rows.cell(1, kAmountColumn), QStringLiteral("12.5"));
    QCOMPARE(rows.cell(0, 9), QString());   // no supervisor (NULL)
    QCOMPARE(rows.cell(0, 17), QStringLiteral("2"));
}

// A condition the database rejects makes LoadReceipts return false before the start callback,
// leaving the rows it was given as they were.
void TestReceiptSearch::failedQueryLeavesTheRows()
{
    ListRows rows;
    rows.append({QStringLiteral("old")});
    SqlCondition broken;
    broken.add(QStringLiteral("a.nosuchcolumn=1"));
    bool started = false;
    QVERIFY(!LoadReceipts(f->db(), broken, &rows, [&] { started = true; }));
    QVERIFY(!started);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.cell(0, 0), QStringLiteral("old"));
}

// Field numbers index FieldNames(); the rows cover apostrophes, a quoted injection, amounts,
// dates, item code and name, wildcards and an embedded NUL.
void TestReceiptSearch::keyword_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("range");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("apostrophe in a receipt number") << 0 << "K'0" << int(AllReceipts) << QStringList{"SK'002"};
    QTest::newRow("apostrophe alone") << 0 << "'" << int(AllReceipts) << QStringList{"SK'002"};
    // The whole text is bound as one value, so it matches no student and finds nothing.
    QTest::newRow("injection stays text") << 3 << "' or 1=1 --" << int(AllReceipts) << QStringList{};
    QTest::newRow("empty keyword is the range") << 3 << "" << int(Today) << QStringList{"SK'002", "SK-001"};
    QTest::newRow("amount 12.5") << kAmountField << "12.5" << int(AllReceipts) << QStringList{"SK-004", "SK-001"};
    // Blanks around an amount are ignored.
    QTest::newRow("amount with blanks") << kAmountField << " 30 " << int(AllReceipts) << QStringList{"SK'002"};
    QTest::newRow("amount in today") << kAmountField << "12.5" << int(Today) << QStringList{"SK-001"};
    QTest::newRow("student name") << 3 << "张三" << int(AllReceipts) << QStringList{"SK-004", "SK-001"};
    QTest::newRow("student this month") << 3 << "张三" << int(ThisMonth) << QStringList{"SK-001"};
    // A partial date text matches as part of the stored date.
    QTest::newRow("date") << 1 << "04-15" << int(AllReceipts) << QStringList{"SK-003"};
    QTest::newRow("item name") << 15 << "学费" << int(AllReceipts) << QStringList{"SK-004", "SK-003", "SK-001"};
    // The item code matches regardless of case, so xm03 finds XM03.
    QTest::newRow("item code") << 14 << "xm03" << int(AllReceipts) << QStringList{"SK-003"};
    QTest::newRow("supervisor") << 8 << "王" << int(ThisMonth) << QStringList{"SK-003", "SK-001"};
    // % and _ keep their wildcard meaning; other characters stand for themselves.
    QTest::newRow("percent matches every value") << 3 << "%" << int(AllReceipts) << QStringList{"SK-004", "SK-003", "SK'002", "SK-001"};
    QTest::newRow("underscore matches one character") << 0 << "SK_00" << int(AllReceipts) << QStringList{"SK-004", "SK-003", "SK'002", "SK-001"};
    QTest::newRow("item code with underscore") << 14 << "xm_3" << int(AllReceipts) << QStringList{"SK-003"};
    QTest::newRow("NUL is itself") << 3 << QString(QStringLiteral("张") + QChar(0)) << int(AllReceipts) << QStringList{};
}

// Besides the receipts found, checks that the keyword stays out of the SQL text and that the
// all-receipts range ends with a.saleid>0.
void TestReceiptSearch::keyword()
{
    QFETCH(int, field);
    QFETCH(QString, keyword);
    QFETCH(int, range);
    QFETCH(QStringList, codes);
    SqlCondition c;
    QCOMPARE(KeywordCondition(f->db(), field, keyword, Range(range), kToday, &c), Keyword::Query);
    // A keyword found in the condition text would mean it was spliced in; an empty keyword and a
    // lone apostrophe are exempt because they can occur in the text anyway.
    QVERIFY2(!c.text.contains(keyword) || keyword.isEmpty() || keyword == "'", qPrintable(c.text));   // bound, not spliced
    QCOMPARE(receiptsFound(f->db(), c), codes);
    if (range == AllReceipts)
        QVERIFY(c.text.endsWith(QStringLiteral(" and a.saleid>0")));
}

// Texts that are not a plain number (a comma decimal, inf, a bare exponent) return NotNumber and
// leave the condition as it was.
void TestReceiptSearch::amountKeywordThatIsNoNumberBuildsNothing()
{
    SqlCondition c;
    c.add(QStringLiteral("untouched"));
    for (const QString& k : {QStringLiteral("abc"), QStringLiteral("12,5"), QStringLiteral("inf"), QStringLiteral("1e")})
        QCOMPARE(KeywordCondition(f->db(), kAmountField, k, AllReceipts, kToday, &c), Keyword::NotNumber);
    QCOMPARE(c.text, QStringLiteral("untouched"));
    QCOMPARE(AmountNotNumberMessage(), QStringLiteral("总金额应为数字，请重新输入！"));
    QCOMPARE(FieldNames().at(kAmountField), QStringLiteral("按总金额查询"));
}

// The show-all field queries only with an empty keyword and returns Nothing for any text; with
// Today its condition is 1=1 plus one bound date.
void TestReceiptSearch::showAllWithKeywordDoesNothing()
{
    QCOMPARE(FieldNames().size(), kFieldCount);
    QCOMPARE(FieldNames().at(kShowAllField), QStringLiteral("显示全部"));
    SqlCondition c;
    QCOMPARE(KeywordCondition(f->db(), kShowAllField, QStringLiteral("x"), Today, kToday, &c), Keyword::Nothing);
    QCOMPARE(KeywordCondition(f->db(), kShowAllField, QString(), Today, kToday, &c), Keyword::Query);
    QCOMPARE(c.text, QStringLiteral(" 1=1 and a.billdate=?"));
}

void TestReceiptSearch::linesOfOneReceiptInLineOrder()
{
    QList<LineRow> lines;
    QVERIFY(LoadLines(f->db(), 3, &lines));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).receiptLineId, 4);
    QCOMPARE(lines.at(0).cells.at(0), QStringLiteral("XM03"));
    QCOMPARE(lines.at(1).cells.at(1), QStringLiteral("学费"));
    QCOMPARE(lines.at(1).cells.at(6), QStringLiteral("25"));
    QCOMPARE(lines.at(1).receiptId, 3);
    QCOMPARE(lines.at(0).cells.size(), ReceiptQuery::LineColumns().size());
    // An unknown receipt id still succeeds, with the list emptied of the previous lines.
    QVERIFY(LoadLines(f->db(), 999, &lines));
    QVERIFY(lines.isEmpty());
}

// ReadReceipt reads the current row, so the update made here shows; PrintCount returns printqty,
// and an unknown id makes ReadReceipt return false.
void TestReceiptSearch::rereadOneReceipt()
{
    f->db().exec(QStringLiteral("update ss_sale set companyname='赵六',printqty=1 where saleid=1"));
    ReceiptRow r;
    QVERIFY(ReadReceipt(f->db(), 1, &r));
    QCOMPARE(r.cells.at(3), QStringLiteral("赵六"));
    QVERIFY(r.printed);
    QCOMPARE(PrintCount(f->db(), 2), 2);
    QVERIFY(!ReadReceipt(f->db(), 77, &r));
}

// The staff type can list several roles separated by commas; the administrator role need not come
// first, as the second row shows.
void TestReceiptSearch::administrators_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("admin");
    QTest::newRow("administrator") << "管理员" << true;
    QTest::newRow("several roles") << "收款人,管理员" << true;
    QTest::newRow("receiver") << "收款人" << false;
    QTest::newRow("none") << "" << false;
}

void TestReceiptSearch::administrators()
{
    QFETCH(QString, type);
    QFETCH(bool, admin);
    QCOMPARE(IsAdministrator(type), admin);
}

// Student and item name are ticked only when their text is filled; the date tick uses the
// defaults' range.
void TestReceiptSearch::groupConditionRows_data()
{
    QTest::addColumn<bool>("dateTicked");
    QTest::addColumn<QString>("student");
    QTest::addColumn<QString>("itemName");
    QTest::addColumn<QStringList>("codes");
    // Nothing ticked: every receipt, March's too.
    QTest::newRow("nothing ticked") << false << "" << "" << QStringList{"SK-004", "SK-003", "SK'002", "SK-001"};
    // The dialog's start: this month up to today, both ends included.
    QTest::newRow("default tick") << true << "" << "" << QStringList{"SK-003", "SK'002", "SK-001"};
    QTest::newRow("student in the month") << true << "张三" << "" << QStringList{"SK-001"};
    QTest::newRow("student of any month") << false << "张三" << "" << QStringList{"SK-004", "SK-001"};
    QTest::newRow("student and item") << true << "王" << "学费" << QStringList{"SK-003"};
    QTest::newRow("student without that item") << true << "李" << "学费" << QStringList{};
}

void TestReceiptSearch::groupConditionRows()
{
    QFETCH(bool, dateTicked);
    QFETCH(QString, student);
    QFETCH(QString, itemName);
    QFETCH(QStringList, codes);
    // The defaults span the first of today's month up to today.
    GroupCondition::Input in = GroupCondition::Defaults(kToday);
    QCOMPARE(in.from, QDate(2019, 4, 1));
    QCOMPARE(in.to, kToday);
    in.dateTicked = dateTicked;
    in.student = {!student.isEmpty(), student};
    in.itemName = {!itemName.isEmpty(), itemName};
    SqlCondition c;
    c.add(GroupCondition::Build(f->db(), in));
    QCOMPARE(receiptsFound(f->db(), c), codes);
}

// All three filters are ticked here even when empty; an empty ticked field narrows nothing, while
// a blank or an apostrophe matches nobody.
void TestReceiptSearch::groupConditionFinds_data()
{
    QTest::addColumn<QString>("itemCode");
    QTest::addColumn<QString>("itemName");
    QTest::addColumn<QString>("student");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("code and name on one line") << "XM01" << "学费" << "" << "2019-04-01" << QStringList{"SK-001"};
    // The code and the name sit on different lines of receipt 3, so they must meet on one line and
    // the receipt is not found.
    QTest::newRow("code and name on two lines") << "XM03" << "学费" << "" << "2019-04-01" << QStringList{};
    QTest::newRow("code alone") << "XM03" << "" << "" << "2019-04-01" << QStringList{"SK-003"};
    QTest::newRow("apostrophe in a name") << "" << "" << "'" << "2019-04-01" << QStringList{};
    QTest::newRow("blanks are a filled field") << "" << "" << " " << "2019-04-01" << QStringList{};
    // A start date after today leaves an empty range.
    QTest::newRow("from after to") << "" << "" << "" << "2019-05-01" << QStringList{};
    QTest::newRow("whole range") << "" << "" << "张三" << "2019-01-01" << QStringList{"SK-004", "SK-001"};
    // XM_3 matches XM03 through _, and % matches any name on that same line.
    QTest::newRow("wildcards keep their meaning") << "XM_3" << "%" << "" << "2019-01-01" << QStringList{"SK-003"};
}

void TestReceiptSearch::groupConditionFinds()
{
    QFETCH(QString, itemCode);
    QFETCH(QString, itemName);
    QFETCH(QString, student);
    QFETCH(QString, from);
    QFETCH(QStringList, codes);
    GroupCondition::Input in = GroupCondition::Defaults(kToday);
    in.from = QDate::fromString(from, Qt::ISODate);
    in.itemCode = {true, itemCode};
    in.itemName = {true, itemName};
    in.student = {true, student};
    SqlCondition c;
    c.add(GroupCondition::Build(f->db(), in));
    QCOMPARE(receiptsFound(f->db(), c), codes);
}

void TestReceiptSearch::linesListWithTotalsRow()
{
    using namespace ReceiptLines;
    // This month's five lines; SK'002 sorts before SK-001 because the apostrophe sorts before the
    // hyphen.
    const Result r = LoadLines(f->db(), DateCondition(f->db(), QDate(2019, 4, 1), kToday));
    QVERIFY(r.ok);
    // Receipt number, then item code.
    QCOMPARE(column(r.rows, 0), (QStringList{"SK'002", "SK-001", "SK-001", "SK-003", "SK-003"}));
    QCOMPARE(column(r.rows, 14), (QStringList{"XM02", "XM01", "XM02", "XM03", "XM09"}));
    QCOMPARE(r.rows.cellCount(0), ReceiptLines::LineColumns().size());
    QVERIFY(r.hasTotals());
    QCOMPARE(r.totals.size(), 22);
    for (int i = 0; i < 22; ++i)
        if (i != kQtyColumn && i != kAmtColumn)
            QCOMPARE(r.totals.at(i), QStringLiteral("-"));
    // Each of the five lines has quantity 1, giving 5; the amounts 30 + 10 + 2.5 + 15 + 25 give
    // 82.5.
    QCOMPARE(r.totals.at(kQtyColumn), QStringLiteral("5"));
    QCOMPARE(r.totals.at(kAmtColumn), QStringLiteral("82.5"));
}

// Sums of 0.1 and 0.2 must show as 0.3 rather than a long binary fraction, and a line with NULL
// quantity and amount adds nothing and shows an empty amount cell.
void TestReceiptSearch::linesTotalsAddAsGeneralNumberText()
{
    using namespace ReceiptLines;
    f->addReceipt({9, QStringLiteral("SK-009"), QStringLiteral("2019-02-01"), QStringLiteral("钱七"), 0.3});
    f->addLine(9, 90, QStringLiteral("A"), QStringLiteral("甲"), 0.1, 1, 0.1);
    f->addLine(9, 91, QStringLiteral("B"), QStringLiteral("乙"), 0.2, 1, 0.2);
    f->db().exec(QStringLiteral("insert into ss_saledetail(saleid,saledetailid,tablecode,name,qty,amt)values(9,92,'C','丙',null,null)"));   // no qty, no amount
    const Result r = LoadLines(f->db(), DateCondition(f->db(), QDate(2019, 2, 1), QDate(2019, 2, 1)));
    QCOMPARE(r.rows.size(), 3);
    QCOMPARE(r.totals.at(kQtyColumn), QStringLiteral("0.3"));
    QCOMPARE(r.totals.at(kAmtColumn), QStringLiteral("0.3"));
    QCOMPARE(r.rows.cell(2, kAmtColumn), QString());
}

void TestReceiptSearch::linesListWithoutResultHasNoTotals()
{
    using namespace ReceiptLines;
    // An empty result carries no totals row at all.
    const Result r = LoadLines(f->db(), DateCondition(f->db(), QDate(2020, 1, 1), QDate(2020, 1, 2)));
    QVERIFY(r.ok);
    QVERIFY(r.rows.isEmpty());
    QVERIFY(!r.hasTotals());
    QVERIFY(r.totals.isEmpty());
    // Every line of every receipt when nothing is ticked.
    Filters none;
    none.dateTicked = false;
    QVERIFY(BuildCondition(f->db(), none).isEmpty());
    QCOMPARE(LoadLines(f->db(), BuildCondition(f->db(), none)).rows.size(), 6);
}

// Each row ticks one filter; with withContact false the contact filter is left out, so it no
// longer narrows the six lines.
void TestReceiptSearch::linesConditionPieces_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withContact");
    QTest::addColumn<int>("rows");
    // Only SK'002 has the apostrophe, and it has one line.
    QTest::newRow("receipt number with apostrophe") << "billcode" << "'0" << true << 1;
    QTest::newRow("item code") << "itemcode" << "xm0" << true << 6;
    QTest::newRow("item name") << "itemname" << "学" << true << 3;
    QTest::newRow("linkman") << "linkman" << "无" << true << 0;
    QTest::newRow("no linkman in the totals") << "linkman" << "无" << false << 6;
    // The second-year class holds receipts 3 and 4, with three lines between them.
    QTest::newRow("class") << "class" << "二年级" << true << 3;
}

void TestReceiptSearch::linesConditionPieces()
{
    using namespace ReceiptLines;
    QFETCH(QString, which);
    QFETCH(QString, text);
    QFETCH(bool, withContact);
    QFETCH(int, rows);
    Filters fl;
    fl.dateTicked = false;
    const Filter filter{true, text};
    if (which == "billcode")
        fl.receiptNumber = filter;
    else if (which == "itemcode")
        fl.itemCode = filter;
    else if (which == "itemname")
        fl.itemName = filter;
    else if (which == "linkman")
        fl.contact = filter;
    else if (which == "class")
        fl.stuClass = filter;
    const SqlCondition c = BuildCondition(f->db(), fl, withContact);
    QVERIFY(c.isEmpty() || c.text.startsWith(QStringLiteral(" and ")));
    QCOMPARE(LoadLines(f->db(), c).rows.size(), rows);
}

// Totals per fee item: rows follow the fee items' codes, a line code differing only in case joins
// its fee item, and an item not among the fee items gets empty name, model and unit.
void TestReceiptSearch::itemTotalsInCodeOrderWithAnItemGone()
{
    using namespace ReceiptLines;
    f->db().exec(QStringLiteral("insert into aa_goods(goodsid,tablecode,name,goodsmodal,unit_name)values"
                                "(1,'XM02','书费','16开','本'),(2,'XM01','学费','','学期'),(3,'XM03','校服','L','套')"));
    // XM09 is no longer among the fee items; a line typed "xm02" is the fee item XM02.
    f->addLine(4, 7, QStringLiteral("xm02"), QStringLiteral("书费"), 1, 1, 1);
    Filters none;
    none.dateTicked = false;
    const Result r = LoadTotals(f->db(), Items, BuildCondition(f->db(), none, false));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(TotalsColumns(Items).size(), 6);
    // In the order of the fee items' codes: XM09 has none and comes first.
    QCOMPARE(column(r.rows, 0), (QStringList{"XM09", "XM01", "XM02", "XM03"}));
    // XM01 is on receipts 1 and 4: two lines, 10 + 12.5 = 22.5.
    QCOMPARE(r.rows.cells(1), (QStringList{"XM01", "学费", "", "学期", "2", "22.5"}));
    // XM02 adds 2.5, 30 and 1 from the lower-case line: three lines, 33.5.
    QCOMPARE(r.rows.cells(2).mid(1), (QStringList{"书费", "16开", "本", "3", "33.5"}));
    QCOMPARE(r.rows.cells(0), (QStringList{"XM09", "", "", "", "1", "25"}));
    // 7 and 96 sum every line, the unknown item's included: 22.5 + 33.5 + 15 + 25.
    QCOMPARE(r.totals, (QStringList{"-", "-", "-", "-", "7", "96"}));
}

// Each grouping over this month gives one row per name with its amount; the two first-year
// receipts make 12.5 + 30 = 42.5 for their class.
void TestReceiptSearch::nameTotals_data()
{
    QTest::addColumn<int>("grouping");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("amounts");
    QTest::newRow("students") << int(ReceiptLines::Students) << QStringList{"张三", "李四", "王五"} << QStringList{"12.5", "30", "40"};
    QTest::newRow("classes") << int(ReceiptLines::Classes) << QStringList{"一年级1班", "二年级1班"} << QStringList{"42.5", "40"};
    // A receipt without supervisor forms a group of its own with an empty caption.
    QTest::newRow("supervisors") << int(ReceiptLines::Supervisors) << QStringList{"", "王主管"} << QStringList{"30", "52.5"};
    QTest::newRow("accountants") << int(ReceiptLines::Accountants) << QStringList{"张会计"} << QStringList{"82.5"};
    QTest::newRow("receivers") << int(ReceiptLines::Receivers) << QStringList{"李出纳"} << QStringList{"82.5"};
}

void TestReceiptSearch::nameTotals()
{
    using namespace ReceiptLines;
    QFETCH(int, grouping);
    QFETCH(QStringList, names);
    QFETCH(QStringList, amounts);
    // Three columns: name, quantity and amount, with the totals row reading 5 lines and 82.5.
    const Result r = LoadTotals(f->db(), grouping, DateCondition(f->db(), QDate(2019, 4, 1), kToday));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(TotalsColumns(grouping).size(), 3);
    QCOMPARE(TotalsColumns(grouping).at(2).caption, QStringLiteral("金额"));
    QStringList got = column(r.rows, 0);
    QStringList gotAmounts = column(r.rows, 2);
    QCOMPARE(got, names);
    QCOMPARE(gotAmounts, amounts);
    QCOMPARE(r.totals, (QStringList{"-", "5", "82.5"}));
}

// Supervisors and accountants come from staff whose type lists that role among others; students
// come in code order, so A1 before B2.
void TestReceiptSearch::pickLists_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("supervisors") << int(PickList::Supervisors) << QStringList{"王主管"};
    QTest::newRow("accountants") << int(PickList::Accountants) << QStringList{"张会计"};
    QTest::newRow("all staff by name") << int(PickList::Staff) << QStringList{"admin", "张会计", "王主管"};
    QTest::newRow("students by code") << int(PickList::Students) << QStringList{"乙", "甲"};
}

void TestReceiptSearch::pickLists()
{
    QFETCH(int, list);
    QFETCH(QStringList, names);
    // Staff other than admin and all students are replaced, so each list's content is known
    // exactly.
    f->db().exec(QStringLiteral("delete from aa_staff where name<>'admin'"));
    f->db().exec(QStringLiteral("insert into aa_staff(staffid,name,type)values(50,'王主管','主管,收款人'),(51,'张会计','会计')"));
    f->db().exec(QStringLiteral("delete from aa_company"));
    f->db().exec(QStringLiteral("insert into aa_company(companyid,tablecode,name)values(1,'B2','甲'),(2,'A1','乙')"));
    QStringList got;
    QVERIFY(LoadPickList(f->db(), PickList(list), &got));
    // The staff list's order is not checked, so both sides are sorted before comparing.
    if (list == int(PickList::Staff))
        got.sort();
    if (list == int(PickList::Staff))
        names.sort();
    QCOMPARE(got, names);
}

void TestReceiptSearch::deleteKeepsLogAndMessagesAndRollsBackAFailure_data()
{
    QTest::addColumn<QString>("refusingTable");
    QTest::newRow("the receipt refuses") << "ss_sale";
    QTest::newRow("a line refuses after the receipt went") << "ss_saledetail";
}

// A trigger aborts deleting receipt 3, either on its receipt row or on its lines; receipt 3 must
// stay whole and unlogged, while receipt 1 goes with its lines.
void TestReceiptSearch::deleteKeepsLogAndMessagesAndRollsBackAFailure()
{
    QFETCH(QString, refusingTable);
    Database& db = f->db();
    // An SMS and a creation log row that refer to receipt 1 must outlive its deletion.
    db.exec(QStringLiteral("insert into sm_sms(smsid,content,referbilltype,referbillid)values(1,'x',2,1)"));
    db.exec(QStringLiteral("insert into xt_log(logid,opcontent,billcode,billid,logflag)values(500,'【新增】单据','SK-001',1,1)"));
    // Receipt 3 cannot be deleted.
    db.exec(QStringLiteral("create trigger keep3 before delete on %1 when old.saleid=3 begin select raise(abort,'locked'); end")
                .arg(refusingTable));
    // With the lines trigger the receipt row is removed first and the line fails after, so the
    // whole deletion has to be rolled back.
    QVERIFY(!DeleteReceipt(db, CurrentOperator().name, {QStringLiteral("SK-003"), 3}));
    QVERIFY(DeleteReceipt(db, CurrentOperator().name, {QStringLiteral("SK-001"), 1}));
    QCOMPARE(DeleteFailedReason(), QStringLiteral("：删除失败！"));
    // The refused deletion leaves no transaction open, so the following deletion ran on its own.
    QVERIFY(!db.inTransaction());
    QCOMPARE(f->count("ss_sale", "saleid=1"), 0);
    QCOMPARE(f->count("ss_saledetail", "saleid=1"), 0);
    QCOMPARE(f->count("ss_sale", "saleid=3"), 1);
    QCOMPARE(f->count("ss_saledetail", "saleid=3"), 2);   // nothing of the failed one is gone
    QCOMPARE(f->count("ss_sale"), 3);                     // only what was asked
    QCOMPARE(f->count("sm_sms", "referbillid=1"), 1);
    // Two log rows with logflag 1 for receipt 1: the one inserted above and the deletion's own.
    QCOMPARE(f->count("xt_log", "billid=1 and logflag=1"), 2);
    QCOMPARE(f->count("xt_log", "billid=1 and opcontent='【删除】单据' and billcode='SK-001'"), 1);
    QCOMPARE(f->count("xt_log", "billid=3"), 0);          // the failed deletion left no log
}

QTEST_GUILESS_MAIN(TestReceiptSearch)
#include "tst_receiptsearch.moc"
