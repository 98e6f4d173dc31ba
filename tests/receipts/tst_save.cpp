// Saving receipts of both layouts: what a save writes, what validation refuses,
// edits, receipt numbers taken meanwhile and receipts deleted meanwhile.
#include "core/textutil.h"
#include "core/amount.h"
#include "core/clock.h"
#include "core/numtext.h"
#include "core/pinyin.h"
#include "receipts/receiptsave.h"
#include "tests/receipts/tst_entry_fixture.h"
#include "tests/support/builders.h"
#include "tests/support/files.h"
#include "tests/support/statementwatch.h"

// Qt Test cases that drive a ReceiptEntry over a fresh EntryFixture database, fill the header and
// either grid lines or the one-item fields, call SaveReceipt and then read the tables back. Each
// test builds its own fixture, while the globals ReceiptNumberEditable, AllowNegative and
// EntryGridRowCount are set by some tests. Edits follow one call order: set editMode to Change and
// ReceiptId, call FillCombos, then ResetOrLoadReceipt, and only then change fields and save.
// Refused or failed saves are checked to leave row counts and the key counters as f.counters()
// reported them before the save. Data-driven cases pair a _data method, which adds columns and
// rows, with a test that reads them by QFETCH.
class TestSave : public QObject {
    Q_OBJECT
private slots:
    void gridSaveWritesEverything();
    void validationRefuses_data();
    void validationRefuses();
    void freeTextKeepsLineBreaksAndTabs_data();
    void freeTextKeepsLineBreaksAndTabs();
    void oneItemSaveCreatesItem();
    void editRewritesLines();
    void editWritesLinesInPlace_data();
    void editWritesLinesInPlace();
    void editKeepsLinesOfOneItemReceipt();
    void editOfDeletedReceipt();
    void numberTakenMeanwhileIsDrawnAgain();
    void typedDuplicateNumberFails();
    void emptyNumberIsDrawnAtSave();
    void oneItemTotalNotANumber();
    void existingMasterRowsAreReused();
    void manyLinesSurviveEdit();
    void saveQueuesNotice();
    void negativeAmountsWhenAllowed();
    void saveSearchesEveryTable();
    void emptyDigitColumnsAreEmptyTexts();
    void failedSaveNamesItsCause_data();
    void failedSaveNamesItsCause();
    void keysUsedUpAreNamed_data();
    void keysUsedUpAreNamed();
};

void TestSave::gridSaveWritesEverything()
{
    // A fresh fixture per test: the tables start empty, so the first keys and the first receipt
    // number are known in advance.
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    // NewReceipt draws the next receipt number into the header; with no stored receipt the number
    // ends in 0001.
    ReceiptEntry e(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    NewReceipt(e);
    QCOMPARE(e.header.receiptNumber, QStringLiteral("SK-20190430-0001"));
    ReceiptHeader& h = e.header;
    h.studentName = QStringLiteral("张三");
    h.sex = QStringLiteral("男");
    h.className = QStringLiteral("一年级1班");
    h.phone = QStringLiteral("13800138000");
    h.paymentMethod = QStringLiteral("现金");
    h.remark = QStringLiteral("已收讫");
    // Row 1 is quantity 2 at price 1250.5, so its amount is 2501; row 3 adds 100, which gives the
    // header total of 2601 checked below.
    TypeLine(e, 1, QStringLiteral("XF01"), QStringLiteral("学费"), QStringLiteral("2"), QStringLiteral("1250.5"), QStringLiteral("学期"));
    // row 2 stays empty and is skipped
    TypeLine(e, 3, QStringLiteral("SB01"), QStringLiteral("书本费"), QStringLiteral("1"), QStringLiteral("100"));
    // The total is kept as text and carries no decimals for a whole sum.
    QCOMPARE(e.header.total, QStringLiteral("2601"));

    // A default SmsSettings is passed here; notices are covered by saveQueuesNotice.
    const SaveResult r = SaveReceipt(e, SmsSettings{});
    QVERIFY2(r.ok, qPrintable(r.message));
    // A successful new save sets ReceiptId to the new key and copies the number to
    // SavedReceiptNumber.
    QCOMPARE(e.ReceiptId, 1);
    QCOMPARE(e.SavedReceiptNumber, QStringLiteral("SK-20190430-0001"));
    // SaveEnabled turns off once the save has succeeded.
    QVERIFY(!e.SaveEnabled);

    const QSqlRecord s = f.row(QStringLiteral("select * from ss_sale where saleid=1"));
    // billtype is 0 for the grid layout; the one-item save writes 1 (see oneItemSaveCreatesItem).
    QCOMPARE(s.value("billtype").toInt(), 0);
    QCOMPARE(s.value("billdate").toString(), QStringLiteral("2019-04-30"));
    QCOMPARE(s.value("billcode").toString(), QStringLiteral("SK-20190430-0001"));
    QCOMPARE(s.value("opname").toString(), CurrentOperator().name);
    QCOMPARE(s.value("companyname").toString(), QStringLiteral("张三"));
    QCOMPARE(s.value("sex").toString(), QStringLiteral("男"));
    QCOMPARE(s.value("stuclassname").toString(), QStringLiteral("一年级1班"));
    QCOMPARE(s.value("phone").toString(), QStringLiteral("13800138000"));
    QCOMPARE(s.value("skfsname").toString(), QStringLiteral("现金"));
    QCOMPARE(s.value("remark").toString(), QStringLiteral("已收讫"));
    QVERIFY(s.isNull("linkman"));   // empty optional fields are left out
    QCOMPARE(s.value("totalamt").toDouble(), 2601.0);
    // cnamt holds the total in capital characters, the same text the entry shows in
    // header.capital.
    QCOMPARE(s.value("cnamt").toString(), QStringLiteral("贰仟陆佰零壹元整"));
    // The ten digit columns take the total's places from the second decimal upward: 2601.00 gives
    // 0, 0, 1, 0, 6, 2, and places above the leading digit are empty texts.
    const QStringList digitCols{"f1", "j1", "y1", "s1", "b1", "q1", "w1", "sw1", "bw1", "qw1"};
    const QStringList digits{"0", "0", "1", "0", "6", "2", "", "", "", ""};
    for (int i = 0; i < 10; ++i)
        QCOMPARE(s.value(digitCols[i]).toString(), digits[i]);

    // Empty row 2 produced no line, so the two lines take keys 1 and 2 in row order.
    Rows lines = f.db().select(QStringLiteral("select * from ss_saledetail where saleid=1 order by saledetailid"));
    QVERIFY(lines.next());
    QCOMPARE(lines.value("saledetailid").toInt(), 1);
    QCOMPARE(lines.value("tablecode").toString(), QStringLiteral("XF01"));
    QCOMPARE(lines.value("unit_name").toString(), QStringLiteral("学期"));
    QCOMPARE(lines.value("qty").toDouble(), 2.0);
    QCOMPARE(lines.value("price").toDouble(), 1250.5);
    QCOMPARE(lines.value("amt").toDouble(), 2501.0);
    // A line's digit columns follow the line amount: 2501 has 5 in b1 and 2 in q1.
    QCOMPARE(lines.value("b1").toString(), QStringLiteral("5"));
    QCOMPARE(lines.value("q1").toString(), QStringLiteral("2"));
    QVERIFY(lines.next());
    QCOMPARE(lines.value("saledetailid").toInt(), 2);
    // The second line was typed without model, unit and remark; these are stored as empty texts,
    // not NULL.
    QVERIFY(!lines.isNull("goodsmodal") && !lines.isNull("unit_name") && !lines.isNull("remark"));
    QCOMPARE(lines.value("tablecode").toString(), QStringLiteral("SB01"));
    QCOMPARE(lines.value("amt").toDouble(), 100.0);
    QVERIFY(!lines.next());

    // The new student, class, payment method, remark, items and unit.
    const QSqlRecord st = f.row(QStringLiteral("select * from aa_company"));
    QCOMPARE(f.count("aa_company"), 1);
    // The new student's code is XY followed by five digits; with an empty student table it is
    // XY00001.
    QCOMPARE(st.value("tablecode").toString(), QStringLiteral("XY00001"));
    QCOMPARE(st.value("name").toString(), QStringLiteral("张三"));
    // namecode is compared with MakeNameCode of the name rather than with a literal, so the test
    // follows that function's rules.
    QCOMPARE(st.value("namecode").toString(), MakeNameCode(QStringLiteral("张三")));
    QCOMPARE(st.value("sex").toString(), QStringLiteral("男"));
    QCOMPARE(st.value("stuclass_name").toString(), QStringLiteral("一年级1班"));
    QCOMPARE(st.value("phone").toString(), QStringLiteral("13800138000"));
    QCOMPARE(st.value("newdate").toString(), QStringLiteral("2019-04-30"));
    // nextdate stays empty for a student created by a save.
    QVERIFY(st.value("nextdate").toString().isEmpty());
    QCOMPARE(f.count("aa_stuclass", "name='一年级1班'"), 1);
    QCOMPARE(f.count("aa_chargetype", "name='现金'"), 1);
    QCOMPARE(f.count("aa_remark", "name='已收讫'"), 1);
    QCOMPARE(f.count("aa_unit", "name='学期'"), 1);
    // Both typed codes were unknown, so each line created one fee item that carries its name and
    // price.
    QCOMPARE(f.count("aa_goods"), 2);
    QCOMPARE(f.value("select price from aa_goods where tablecode='XF01'").toDouble(), 1250.5);
    QCOMPARE(f.value("select name from aa_goods where tablecode='SB01'").toString(), QStringLiteral("书本费"));
    // Fields left empty on the line are stored as empty texts in the new item too.
    QCOMPARE(f.count("aa_goods", "tablecode='SB01' and goodsmodal='' and unit_name=''"), 1);

    // The log row and the key counters.
    const QSqlRecord log = f.row(QStringLiteral("select * from xt_log"));
    // A save writes exactly one log row, with logflag 1 and the receipt's key and number.
    QCOMPARE(f.count("xt_log"), 1);
    QCOMPARE(log.value("opcontent").toString(), QStringLiteral("【新增】单据"));
    QCOMPARE(log.value("billcode").toString(), QStringLiteral("SK-20190430-0001"));
    QCOMPARE(log.value("billid").toInt(), 1);
    QCOMPARE(log.value("logflag").toInt(), 1);
    QCOMPARE(log.value("opdate").toString(), QStringLiteral("2019-04-30 10:00:00"));
    // Each counter in xt_tablekey holds the highest key handed out: two lines give 2, and every
    // other table gives 1.
    QCOMPARE(f.key("ss_sale"), 1);
    QCOMPARE(f.key("ss_saledetail"), 2);
    QCOMPARE(f.key("aa_company"), 1);
    QCOMPARE(f.key("aa_goods"), 2);
    QCOMPARE(f.key("aa_stuclass"), 1);
    QCOMPARE(f.key("aa_chargetype"), 1);
    QCOMPARE(f.key("aa_remark"), 1);
    QCOMPARE(f.key("aa_unit"), 1);
    QCOMPARE(f.key("xt_log"), 1);
}

// Selectors for validationRefuses. Each one names a single way to make a receipt invalid, together
// with the layout and field it touches.
enum ValidationCase {
    EditEmptyCode, GridEmptyName, OneItemEmptyName, OneItemEmptyFeeItem, NoLineHasCode, QtyEmpty, PriceEmpty, AmtEmpty,
    QtyNotNumber, PriceNotNumberRow3, AmtNotNumber, QtyNegative, PriceRenamedCaption, PriceNegativeRow2,
    GridNameNul, OneItemNameNul, RemarkControl, AddressControl, OneItemFeeItemControl, LineNameNulRow2, LineUnitControl
};

void TestSave::validationRefuses_data()
{
    // which picks the case, message is the exact refusal text, and row is the grid row to focus,
    // or -1 for a header field.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("row");
    QTest::newRow("edit, empty number") << int(EditEmptyCode) << QStringLiteral("单据编号不能为空！") << -1;
    QTest::newRow("grid, empty name") << int(GridEmptyName) << QStringLiteral("学员姓名不能为空！") << -1;
    QTest::newRow("one item, empty name") << int(OneItemEmptyName) << QStringLiteral("交款单位不能为空！") << -1;
    QTest::newRow("one item, empty item") << int(OneItemEmptyFeeItem) << QStringLiteral("收费项目不能为空！") << -1;
    QTest::newRow("no line with a code") << int(NoLineHasCode) << QStringLiteral("收费项目不能为空！") << -1;
    QTest::newRow("quantity empty") << int(QtyEmpty) << QStringLiteral("第2行，数量不能为空！") << 2;
    QTest::newRow("price empty") << int(PriceEmpty) << QStringLiteral("第1行，单价不能为空！") << 1;
    QTest::newRow("amount empty") << int(AmtEmpty) << QStringLiteral("第1行，金额不能为空！") << 1;
    QTest::newRow("quantity text") << int(QtyNotNumber) << QStringLiteral("第1行，数量应为数字！") << 1;
    QTest::newRow("price abc, third row") << int(PriceNotNumberRow3) << QStringLiteral("第3行，单价应为数字！") << 3;
    QTest::newRow("amount text") << int(AmtNotNumber) << QStringLiteral("第1行，金额应为数字！") << 1;
    QTest::newRow("quantity negative") << int(QtyNegative) << QStringLiteral("第1行，数量不能为负！") << 1;
    QTest::newRow("renamed caption") << int(PriceRenamedCaption) << QStringLiteral("第1行，价格应为数字！") << 1;
    QTest::newRow("price negative") << int(PriceNegativeRow2) << QStringLiteral("第2行，单价不能为负！") << 2;
    // No typed text may hold a control character (a free text keeps line
    // breaks and tabs: freeTextKeepsLineBreaksAndTabs); the refusal names the
    // character and its place.
    const QString nul = QStringLiteral("第2个字符是看不见的控制字符（U+0000），请删除后再保存！");
    QTest::newRow("grid, name with NUL") << int(GridNameNul) << QStringLiteral("学员姓名") + nul << -1;
    // Named as its field's caption reads in the one-item layout too.
    QTest::newRow("one item, name with NUL") << int(OneItemNameNul) << QStringLiteral("学员姓名") + nul << -1;
    // U+0001 after one character is reported as the 2nd character of the remark.
    QTest::newRow("remark with U+0001") << int(RemarkControl)
                                        << QStringLiteral("备注第2个字符是看不见的控制字符（U+0001），请删除后再保存！") << -1;
    // The address keeps its line break but the bell is refused. 一, 号, CR, LF, 二 and 号 come first,
    // so U+0007 is the 7th character.
    QTest::newRow("address with a bell") << int(AddressControl)
                                         << QStringLiteral("地址第7个字符是看不见的控制字符（U+0007），请删除后再保存！") << -1;
    // ESC follows the two characters of the fee item, so it is the 3rd character.
    QTest::newRow("one item, fee item with a control character")
        << int(OneItemFeeItemControl) << QStringLiteral("收费项目第3个字符是看不见的控制字符（U+001B），请删除后再保存！") << -1;
    QTest::newRow("line name with NUL") << int(LineNameNulRow2) << QStringLiteral("第2行，名称") + nul << 2;
    // U+0085 counts as a control character even though it lies above the ASCII range.
    QTest::newRow("line unit with a control character")
        << int(LineUnitControl) << QStringLiteral("第1行，单位第2个字符是看不见的控制字符（U+0085），请删除后再保存！") << 1;
}

void TestSave::validationRefuses()
{
    QFETCH(int, which);
    QFETCH(QString, message);
    QFETCH(int, row);
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    // Renaming the price column's caption in g_config before the entry is built makes the refusal
    // use the new caption 价格.
    if (which == PriceRenamedCaption)
        f.exec(QStringLiteral("update g_config set colcaption='价格' where defaultcaption='单价'"));
    // Only these four cases use the one-item layout; every other case, NoLineHasCode included,
    // uses the grid.
    const bool oneItem = which == OneItemEmptyName || which == OneItemEmptyFeeItem || which == OneItemNameNul || which == OneItemFeeItemControl;
    ReceiptEntry e(f.db(), oneItem ? EntryLayout::OneItem : EntryLayout::Grid, CurrentAccountSettings);
    NewReceipt(e);
    // Both layouts get a valid name, fee item and one-item total, so each case breaks just one
    // rule.
    e.header.studentName = QStringLiteral("李四");
    e.feeItemName = QStringLiteral("学费");
    e.SetOneItemTotal(QStringLiteral("100"));
    // The grid cases get three valid lines A, B and C. NoLineHasCode leaves the grid empty to
    // bring out the empty fee item refusal.
    if (!oneItem && which != NoLineHasCode) {
        TypeLine(e, 1, QStringLiteral("A"), QStringLiteral("学费"), QStringLiteral("1"), QStringLiteral("10"));
        TypeLine(e, 2, QStringLiteral("B"), QStringLiteral("杂费"), QStringLiteral("1"), QStringLiteral("10"));
        TypeLine(e, 3, QStringLiteral("C"), QStringLiteral("书费"), QStringLiteral("1"), QStringLiteral("10"));
    }
    EntryGrid& g = e.grid;
    // Columns are looked up by caption, so the cases do not depend on column order.
    const int qty = g.columnByCaption(QStringLiteral("数量"));
    const int price = g.columnByCaption(QStringLiteral("单价"));
    const int amt = g.columnByCaption(QStringLiteral("金额"));
    switch (which) {
    case EditEmptyCode:
        e.editMode = EditMode::Change;
        e.ReceiptId = 1;
        e.header.receiptNumber.clear();
        e.header.studentName.clear();   // the number is checked first
        break;
    case GridEmptyName:
    case OneItemEmptyName: e.header.studentName.clear(); break;
    case OneItemEmptyFeeItem: e.feeItemName.clear(); break;
    case QtyEmpty: g.setCell(qty, 2, QString()); break;
    case PriceEmpty: g.setCell(price, 1, QString()); g.setCell(qty, 1, QString()); break;   // quantity checked first? no: empty price before
    case AmtEmpty: g.setCell(amt, 1, QString()); break;
    case QtyNotNumber: e.SetGridCell(qty, 1, QStringLiteral("两")); break;
    case PriceNotNumberRow3: e.SetGridCell(price, 3, QStringLiteral("abc")); break;
    case AmtNotNumber: g.setCell(amt, 1, QStringLiteral("abc")); break;
    case QtyNegative: e.SetGridCell(qty, 1, QStringLiteral("-1")); break;
    case PriceRenamedCaption: e.SetGridCell(price, 1, QStringLiteral("x")); break;
    case PriceNegativeRow2: e.SetGridCell(price, 2, QStringLiteral("-5")); break;
    case GridNameNul:
    // The same NUL is used for both layouts, and the expected text names the field 学员姓名 in each.
    case OneItemNameNul: e.header.studentName = QStringLiteral("李\u0000四"); break;
    case RemarkControl: e.header.remark = QStringLiteral("已\u0001收"); break;
    case AddressControl: e.header.address = QStringLiteral("一号\r\n二号\u0007"); break;
    case OneItemFeeItemControl: e.feeItemName = QStringLiteral("学费\u001B"); break;
    case LineNameNulRow2: g.setCell(g.columnByCaption(QStringLiteral("名称")), 2, QStringLiteral("杂\u0000费")); break;
    case LineUnitControl: g.setCell(g.columnByCaption(QStringLiteral("单位")), 1, QStringLiteral("次\u0085")); break;
    default: break;
    }
    if (which == PriceEmpty)
        g.setCell(qty, 1, QStringLiteral("1"));   // only the price is empty
    // The counters are captured after setup, so the test can show that a refusal draws no key.
    const QString countersBefore = f.counters();

    // ValidateReceipt is called on its own first to check the focus it reports; SaveReceipt must
    // then refuse with the same text.
    const ValidationIssue issue = ValidateReceipt(e);
    QCOMPARE(issue.message, message);
    // Only grid-line refusals carry a row; header refusals are checked for the message alone.
    if (row > 0) {
        QCOMPARE(issue.focus, ReceiptField::Cell);
        QCOMPARE(issue.row, row);
    }
    const SaveResult r = SaveReceipt(e, SmsSettings{});
    QVERIFY(!r.ok);
    QCOMPARE(r.message, message);
    QCOMPARE(f.count("ss_sale"), 0);
    QCOMPARE(f.count("ss_saledetail"), 0);
    QCOMPARE(f.count("xt_log"), 0);
    QCOMPARE(f.count("aa_company"), 0);
    QCOMPARE(f.count("aa_goods"), 0);
    // A refusal writes nothing and advances no key counter.
    QCOMPARE(f.counters(), countersBefore);
}

void TestSave::oneItemSaveCreatesItem()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    ReceiptEntry e(f.db(), EntryLayout::OneItem, CurrentAccountSettings);
    NewReceipt(e);
    e.header.studentName = QStringLiteral("王五");
    e.feeItemName = QStringLiteral("校服费");
    // 380.50 gives the capital text shown below and is stored as 380.5.
    e.SetOneItemTotal(QStringLiteral("380.50"));
    QCOMPARE(e.header.capital, QStringLiteral("叁佰捌拾元伍角"));
    const SaveResult r = SaveReceipt(e, SmsSettings{});
    QVERIFY2(r.ok, qPrintable(r.message));

    const QSqlRecord s = f.row(QStringLiteral("select * from ss_sale where saleid=?"), {e.ReceiptId});
    QCOMPARE(s.value("billtype").toInt(), 1);
    QCOMPARE(s.value("totalamt").toDouble(), 380.5);
    QCOMPARE(s.value("cnamt").toString(), QStringLiteral("叁佰捌拾元伍角"));
    // 380.50 puts 5 in j1 and 3 in b1, the same places a grid total uses.
    QCOMPARE(s.value("j1").toString(), QStringLiteral("5"));
    QCOMPARE(s.value("b1").toString(), QStringLiteral("3"));
    const QSqlRecord l = f.row(QStringLiteral("select * from ss_saledetail where saleid=?"), {e.ReceiptId});
    QCOMPARE(f.count("ss_saledetail"), 1);
    // The one-item layout stores one line, whose item is created with code XM0001 when the item
    // table is empty.
    QCOMPARE(l.value("tablecode").toString(), QStringLiteral("XM0001"));
    QCOMPARE(l.value("name").toString(), QStringLiteral("校服费"));
    QCOMPARE(l.value("qty").toDouble(), 1.0);
    QCOMPARE(l.value("price").toDouble(), 380.5);
    QCOMPARE(l.value("amt").toDouble(), 380.5);
    QCOMPARE(l.value("goodsmodal").toString(), QString());
    // The empty texts of the line are written as empty texts, not left NULL.
    QCOMPARE(f.count("ss_saledetail", "goodsmodal='' and unit_name='' and remark=''"), 1);
    const QSqlRecord item = f.row(QStringLiteral("select * from aa_goods"));
    QCOMPARE(f.count("aa_goods"), 1);
    QCOMPARE(item.value("tablecode").toString(), QStringLiteral("XM0001"));
    QCOMPARE(item.value("name").toString(), QStringLiteral("校服费"));
    QCOMPARE(item.value("price").toDouble(), 380.5);

    // A second receipt for the same item finds it by name and creates nothing.
    ReceiptEntry e2(f.db(), EntryLayout::OneItem, CurrentAccountSettings);
    NewReceipt(e2);
    // A new entry made after a save draws the next number, ending in 0002.
    QCOMPARE(e2.header.receiptNumber, QStringLiteral("SK-20190430-0002"));
    e2.header.studentName = QStringLiteral("王五");
    e2.feeItemName = QStringLiteral("校服费");
    e2.SetOneItemTotal(QStringLiteral("400"));
    QVERIFY(SaveReceipt(e2, SmsSettings{}).ok);
    QCOMPARE(f.count("aa_goods"), 1);
    QCOMPARE(f.count("aa_company"), 1);
    // The item is found by name, so the second receipt's line reuses XM0001; it also reuses the
    // same student row.
    QCOMPARE(f.value("select tablecode from ss_saledetail where saleid=?", {e2.ReceiptId}).toString(), QStringLiteral("XM0001"));
}

// Saves a grid receipt with the given lines (code, qty, price) and returns its key.
static int saveGrid(EntryFixture& f, const QString& name, const QList<QStringList>& lines, const QDate& date = QDate())
{
    // Each list entry becomes a line with code, name code+费, quantity and price, on rows numbered
    // from 1 in list order.
    ReceiptEntry e(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    NewReceipt(e);
    if (date.isValid())
        e.header.receiptDate = date;
    e.header.studentName = name;
    int row = 0;
    for (const QStringList& l : lines)
        TypeLine(e, ++row, l[0], l[0] + QStringLiteral("费"), l[1], l[2]);
    const SaveResult r = SaveReceipt(e, SmsSettings{});
    // A failed save only warns. The caller sees the failure through the returned key, which stays
    // 0 for a new receipt that was not saved.
    if (!r.ok)
        qWarning() << r.message;
    return e.ReceiptId;
}

void TestSave::editRewritesLines()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    // Three lines, 1×10, 2×20 and 3×30, which total 140.
    const int id = saveGrid(f, QStringLiteral("赵六"), {{"A", "1", "10"}, {"B", "2", "20"}, {"C", "3", "30"}});
    QVERIFY(id > 0);

    ReceiptEntry e(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    e.editMode = EditMode::Change;
    e.ReceiptId = id;
    // FillCombos runs before ResetOrLoadReceipt. ResetOrLoadReceipt loads the stored receipt and
    // returns false when it cannot find it.
    e.FillCombos();
    QVERIFY(e.ResetOrLoadReceipt());
    QCOMPARE(e.header.studentName, QStringLiteral("赵六"));
    QCOMPARE(e.grid.cellBy(QStringLiteral("编号"), 3), QStringLiteral("C"));
    QCOMPARE(e.header.total, QStringLiteral("140"));
    e.CurrentRow = 2;
    e.ClearCurrentRow();
    // Clearing row 2 removes the 40 of line B: 140 - 40 = 100.
    QCOMPARE(e.header.total, QStringLiteral("100"));
    e.header.phone = QStringLiteral("13900000000");
    e.header.sex = QStringLiteral("女");
    const SaveResult r = SaveReceipt(e, SmsSettings{});
    QVERIFY2(r.ok, qPrintable(r.message));
    // An edit reports success through ChangeSaved rather than through ReceiptId.
    QVERIFY(e.ChangeSaved);

    const QSqlRecord s = f.row(QStringLiteral("select * from ss_sale where saleid=?"), {id});
    QCOMPARE(s.value("phone").toString(), QStringLiteral("13900000000"));
    QCOMPARE(s.value("sex").toString(), QStringLiteral("女"));
    QCOMPARE(s.value("totalamt").toDouble(), 100.0);
    QCOMPARE(s.value("billtype").toInt(), 0);
    QCOMPARE(f.count("ss_sale"), 1);
    // Only the sex changed, not the name: no student is created.
    QCOMPARE(f.count("aa_company"), 1);
    // The remaining lines are read in key order, because the grid rows are written over the stored
    // lines in order.
    Rows q = f.db().select(QStringLiteral("select saledetailid,tablecode from ss_saledetail where saleid=? order by saledetailid"), {id});
    QStringList codes;
    QList<int> keys;
    while (q.next()) {
        keys << q.value(0).toInt();
        codes << q.value(1).toString();
    }
    QCOMPARE(codes, (QStringList{"A", "C"}));
    QCOMPARE(keys, (QList<int>{1, 2}));   // C written over the second line, the third gone
    QCOMPARE(f.count("xt_log"), 2);
    const QSqlRecord log = f.row(QStringLiteral("select * from xt_log order by logid desc limit 1"));
    // The edit adds a second log row with the edit text and keeps the receipt's key and number.
    QCOMPARE(log.value("opcontent").toString(), QStringLiteral("【修改】单据"));
    QCOMPARE(log.value("billid").toInt(), id);
    QCOMPARE(log.value("billcode").toString(), QStringLiteral("SK-20190430-0001"));
}

// An edited receipt's lines are written over the stored ones in their
// order: a line that did not change is not written, a changed one only
// where it differs, and only lines past the old count take new keys.
void TestSave::editWritesLinesInPlace_data()
{
    QTest::addColumn<int>("clearRow");          // 0: none
    QTest::addColumn<QString>("secondQty");     // empty: unchanged
    QTest::addColumn<bool>("addLine");          // D on the fourth row
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QStringList>("lines");     // code:quantity:amount, in the lines' order
    QTest::addColumn<QStringList>("writes");    // the statements that wrote lines
    // The stored lines are A 1×10, B 2×20 and C 3×30. Loading them and saving with no change must
    // issue no line statement.
    QTest::newRow("nothing changed") << 0 << "" << false << QList<int>{1, 2, 3}
                                     << QStringList{"A:1:10", "B:2:40", "C:3:90"} << QStringList{};
    // B's quantity 5 at price 20 makes its amount 100. A single update sets only the quantity, the
    // amount and the ten digit columns of that line.
    QTest::newRow("one quantity") << 0 << "5" << false << QList<int>{1, 2, 3}
                                  << QStringList{"A:1:10", "B:5:100", "C:3:90"}
                                  << QStringList{"update ss_saledetail set qty=?,amt=?,f1=?,j1=?,y1=?,s1=?,b1=?,q1=?,w1=?,sw1=?,bw1=?,qw1=? where saledetailid=?"};
    // Clearing row 1 moves B and C onto keys 1 and 2 by two updates, and the third stored line is
    // deleted.
    QTest::newRow("first line cleared") << 1 << "" << false << QList<int>{1, 2} << QStringList{"B:2:40", "C:3:90"}
                                        << QStringList{"update", "update", "delete"};
    // D with quantity 4 at price 1 gives amount 4. Only D needs a new key, 4, which it gets
    // through one insert.
    QTest::newRow("a line added") << 0 << "" << true << QList<int>{1, 2, 3, 4}
                                  << QStringList{"A:1:10", "B:2:40", "C:3:90", "D:4:4"} << QStringList{"insert"};
}

void TestSave::editWritesLinesInPlace()
{
    QFETCH(int, clearRow);
    QFETCH(QString, secondQty);
    QFETCH(bool, addLine);
    QFETCH(QList<int>, keys);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, writes);
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    // The same three stored lines as in editRewritesLines.
    const int id = saveGrid(f, QStringLiteral("赵六"), {{"A", "1", "10"}, {"B", "2", "20"}, {"C", "3", "30"}});
    QVERIFY(id > 0);

    ReceiptEntry e(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    e.editMode = EditMode::Change;
    e.ReceiptId = id;
    e.FillCombos();
    QVERIFY(e.ResetOrLoadReceipt());
    if (clearRow > 0) {
        e.CurrentRow = clearRow;
        e.ClearCurrentRow();
    }
    if (!secondQty.isEmpty())
        e.SetGridCell(e.grid.columnByCaption(QStringLiteral("数量")), 2, secondQty);
    if (addLine)
        TypeLine(e, 4, QStringLiteral("D"), QStringLiteral("D费"), QStringLiteral("4"), QStringLiteral("1"));
    QStringList lineWrites;
    {
        StatementWatch watch(f.db());
        const SaveResult r = SaveReceipt(e, SmsSettings{});
        QVERIFY2(r.ok, qPrintable(r.message));
        for (const QString& sql : std::as_const(watch.texts)) {
            // The first word of each statement, lower-cased, tells insert, update and delete
            // apart.
            const QString head = sql.section(QLatin1Char(' '), 0, 0).toLower();
            // Only statements that name ss_saledetail count. When the case expects one update, the
            // whole text is kept so its set list is compared; otherwise only the verb is kept.
            if (sql.contains(QLatin1String("ss_saledetail"), Qt::CaseInsensitive)
                && (head == QLatin1String("insert") || head == QLatin1String("update") || head == QLatin1String("delete")))
                lineWrites << (writes.size() == 1 && head == QLatin1String("update") ? sql : head);
        }
    }
    // Each distinct statement once: the same update for two lines shows once.
    QStringList expected = writes;
    expected.removeDuplicates();
    QCOMPARE(lineWrites, expected);

    // f1||j1||y1||s1 joins the first four digit places of each stored line.
    Rows q = f.db().select(QStringLiteral("select saledetailid,tablecode,qty,amt,f1||j1||y1||s1 from ss_saledetail "
                                          "where saleid=? order by saledetailid"),
                           {id});
    QList<int> storedKeys;
    QStringList stored;
    while (q.next()) {
        storedKeys << q.value(0).toInt();
        // FormatNumber renders the stored numbers in the same form as the expectations, for
        // example 100 rather than 100.0.
        stored << QStringLiteral("%1:%2:%3").arg(q.value(1).toString(), FormatNumber(q.value(2).toDouble()),
                                                  FormatNumber(q.value(3).toDouble()));
        // The digit places follow the amount.
        QCOMPARE(q.value(4).toString(), AmountDigits(q.value(3).toDouble()).mid(0, 4).join(QString()));
    }
    // The keys show which lines were rewritten in place and which line is new.
    QCOMPARE(storedKeys, keys);
    QCOMPARE(stored, lines);
}

void TestSave::editKeepsLinesOfOneItemReceipt()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    ReceiptEntry e(f.db(), EntryLayout::OneItem, CurrentAccountSettings);
    NewReceipt(e);
    e.header.studentName = QStringLiteral("钱七");
    e.feeItemName = QStringLiteral("学费");
    e.SetOneItemTotal(QStringLiteral("300"));
    QVERIFY(SaveReceipt(e, SmsSettings{}).ok);
    // The line inserted directly with key 99 adds a second stored line to a receipt whose layout
    // shows only one.
    const int id = e.ReceiptId;
    // An imported receipt of this kind may carry several lines.
    f.exec(QStringLiteral("insert into ss_saledetail(saleid,saledetailid,tablecode,name,qty,price,amt)values(?,99,'X','杂费',1,50,50)"), {id});

    ReceiptEntry ed(f.db(), EntryLayout::OneItem, CurrentAccountSettings);
    ed.editMode = EditMode::Change;
    ed.ReceiptId = id;
    ed.FillCombos();
    QVERIFY(ed.ResetOrLoadReceipt());
    QCOMPARE(ed.feeItemName, QStringLiteral("学费"));
    // storedLineCount counts every stored line, not only the one the layout displays.
    QCOMPARE(ed.storedLineCount, 2);
    ed.header.remark = QStringLiteral("补");
    ed.SetOneItemTotal(QStringLiteral("350"));
    QVERIFY(SaveReceipt(ed, SmsSettings{}).ok);
    // Both lines survive the edit and the extra line is unchanged, while the total takes the new
    // 350.
    QCOMPARE(f.count("ss_saledetail", QStringLiteral("saleid=%1").arg(id)), 2);
    QCOMPARE(f.value("select name from ss_saledetail where saledetailid=99").toString(), QStringLiteral("杂费"));
    QCOMPARE(f.value("select totalamt from ss_sale where saleid=?", {id}).toDouble(), 350.0);
}

void TestSave::editOfDeletedReceipt()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    const int id = saveGrid(f, QStringLiteral("孙八"), {{"A", "1", "10"}});
    ReceiptEntry missing(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    missing.editMode = EditMode::Change;
    // A key 100 past the saved one names no receipt, so loading it fails.
    missing.ReceiptId = id + 100;
    missing.FillCombos();
    QVERIFY(!missing.ResetOrLoadReceipt());

    ReceiptEntry e(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    e.editMode = EditMode::Change;
    e.ReceiptId = id;
    e.FillCombos();
    QVERIFY(e.ResetOrLoadReceipt());
    // The rows are deleted after loading, so the save finds its receipt gone.
    f.exec(QStringLiteral("delete from ss_sale where saleid=?"), {id});
    f.exec(QStringLiteral("delete from ss_saledetail where saleid=?"), {id});
    const QString counters = f.counters();
    const SaveResult r = SaveReceipt(e, SmsSettings{});
    QVERIFY(!r.ok);
    // The save fails with MissingReceiptMessage and recreates nothing.
    QCOMPARE(r.message, ReceiptEntry::MissingReceiptMessage());
    QVERIFY(!e.ChangeSaved);
    QCOMPARE(f.count("ss_sale"), 0);
    QCOMPARE(f.count("ss_saledetail"), 0);
    // The only log row is the one from the first save; the failed edit adds none.
    QCOMPARE(f.count("xt_log"), 1);
    QCOMPARE(f.counters(), counters);
}

void TestSave::numberTakenMeanwhileIsDrawnAgain()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    ReceiptEntry grid(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    ReceiptEntry one(f.db(), EntryLayout::OneItem, CurrentAccountSettings);
    NewReceipt(grid);
    NewReceipt(one);
    // Both entries drew the same number because neither had been saved yet.
    QCOMPARE(grid.header.receiptNumber, one.header.receiptNumber);
    one.header.studentName = QStringLiteral("甲");
    one.feeItemName = QStringLiteral("学费");
    one.SetOneItemTotal(QStringLiteral("1"));
    QVERIFY(SaveReceipt(one, SmsSettings{}).ok);

    grid.header.studentName = QStringLiteral("乙");
    TypeLine(grid, 1, QStringLiteral("A"), QStringLiteral("学费"), QStringLiteral("1"), QStringLiteral("5"));
    const SaveResult r = SaveReceipt(grid, SmsSettings{});
    QVERIFY2(r.ok, qPrintable(r.message));
    // On save the grid entry finds its number taken and draws the next one. It writes that number
    // to both SavedReceiptNumber and the header.
    QCOMPARE(grid.SavedReceiptNumber, QStringLiteral("SK-20190430-0002"));
    QCOMPARE(grid.header.receiptNumber, QStringLiteral("SK-20190430-0002"));
    QCOMPARE(f.value("select billcode from ss_sale where saleid=?", {grid.ReceiptId}).toString(), QStringLiteral("SK-20190430-0002"));
}

// The receipt save (grid layout) for header and line fields and a line
// break, a tab and U+0001: 地址 and 备注 of the header and 规格 and 备注 of a
// line (free texts) keep a line break and a tab, also in the student, fee
// item and remark the save creates; every other field, and U+0001 anywhere,
// is refused naming the field, writing nothing.
enum FreeTextField { HeaderAddress, HeaderRemark, HeaderContact, LineModel, LineRemark, LineName };

void TestSave::freeTextKeepsLineBreaksAndTabs_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");   // empty: saved as typed
    // Each field entry holds the data tag, the caption used in the refusal, and whether the field
    // is a free text.
    const QList<std::tuple<int, const char*, QString, bool>> fields{
        {HeaderAddress, "address", QStringLiteral("地址"), true},  {HeaderRemark, "remark", QStringLiteral("备注"), true},
        {HeaderContact, "contact", QStringLiteral("联系人"), false}, {LineModel, "line model", QStringLiteral("第1行，规格"), true},
        {LineRemark, "line remark", QStringLiteral("第1行，备注"), true}, {LineName, "line name", QStringLiteral("第1行，名称"), false}};
    // A line break, a tab and U+0001 are tried in each field: 6 × 3 = 18 rows.
    const QList<std::pair<const char*, QString>> characters{
        {"line break", QStringLiteral("\r\n")}, {"tab", QStringLiteral("\t")}, {"U+0001", QStringLiteral("\u0001")}};
    for (const auto& [field, name, caption, freeText] : fields)
        for (const auto& [what, c] : characters) {
            // Only a free text keeps a character, and only a line break or a tab; U+0001 is
            // refused everywhere.
            const bool kept = freeText && c != QStringLiteral("\u0001");
            const QString text = QStringLiteral("X") + c + QStringLiteral("Y");
            const TextShape shape = freeText ? TextShape::FreeText : TextShape::SingleValue;
            // The expected refusal is built with ControlCharacterRefusal from
            // FindRefusedCharacter's result. That result is dereferenced only in refused cases,
            // where the text holds a refused character.
            QTest::addRow("%s, %s", name, what) << field << text
                                                << (kept ? QString() : ControlCharacterRefusal(caption, *FindRefusedCharacter(text, shape)));
        }
}

void TestSave::freeTextKeepsLineBreaksAndTabs()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    ReceiptEntry e(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    NewReceipt(e);
    e.header.studentName = QStringLiteral("张三");
    TypeLine(e, 1, QStringLiteral("XF01"), QStringLiteral("学费"), QStringLiteral("1"), QStringLiteral("800"));
    EntryGrid& g = e.grid;
    switch (field) {
    case HeaderAddress: e.header.address = text; break;
    case HeaderRemark: e.header.remark = text; break;
    case HeaderContact: e.header.contact = text; break;
    case LineModel: g.setCell(g.columnByCaption(QStringLiteral("规格")), 1, text); break;
    case LineRemark: g.setCell(g.columnByCaption(QStringLiteral("备注")), 1, text); break;
    case LineName: g.setCell(g.columnByCaption(QStringLiteral("名称")), 1, text); break;
    default: break;
    }
    // The counters are taken after setup so a refusal can be shown to draw no key.
    const QString counters = f.counters();
    const SaveResult r = SaveReceipt(e, SmsSettings{});
    QCOMPARE(r.message, refusal);
    // A refusal leaves no receipt and no student behind, and draws no key.
    if (!refusal.isEmpty()) {
        QCOMPARE(f.count("ss_sale"), 0);
        QCOMPARE(f.count("aa_company"), 0);
        QCOMPARE(f.counters(), counters);
        return;
    }
    // An empty refusal means the text was saved as typed, so each free text is checked both in the
    // receipt and where the save copies it.
    QVERIFY(r.ok);
    switch (field) {
    case HeaderAddress:
        QCOMPARE(f.value("select adr from ss_sale").toString(), text);
        QCOMPARE(f.value("select adr from aa_company").toString(), text);
        break;
    case HeaderRemark:
        QCOMPARE(f.value("select remark from ss_sale").toString(), text);
        QCOMPARE(f.value("select name from aa_remark").toString(), text);
        // The remark's name code keeps X and Y and drops the line break or tab between them.
        QCOMPARE(f.value("select namecode from aa_remark").toString(), QStringLiteral("XY"));
        break;
    case LineModel:
        QCOMPARE(f.value("select goodsmodal from ss_saledetail").toString(), text);
        QCOMPARE(f.value("select goodsmodal from aa_goods where tablecode='XF01'").toString(), text);
        break;
    case LineRemark:
        QCOMPARE(f.value("select remark from ss_saledetail").toString(), text);
        QCOMPARE(f.value("select name from aa_remark").toString(), text);
        break;
    // Contact and line name always hold a refused character in these rows, so reaching this branch
    // means no refusal took place.
    default: QFAIL("a single-value field was saved");
    }
}

void TestSave::typedDuplicateNumberFails()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    // ReceiptNumberEditable is a global; setting it lets a typed number reach the save.
    ReceiptNumberEditable = true;
    const int id = saveGrid(f, QStringLiteral("甲"), {{"A", "1", "5"}});
    QVERIFY(id > 0);
    ReceiptEntry e(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    NewReceipt(e);
    e.header.receiptNumber = QStringLiteral("sk-20190430-0001");   // typed; numbers compare without regard to case
    e.header.studentName = QStringLiteral("乙");
    TypeLine(e, 1, QStringLiteral("B"), QStringLiteral("杂费"), QStringLiteral("1"), QStringLiteral("5"));
    // The counters are taken just before the failing save.
    const QString counters = f.counters();
    const SaveResult r = SaveReceipt(e, SmsSettings{});
    QVERIFY(!r.ok);
    // The failure text, the reason beside it, the number field to focus, and an error-log entry.
    QCOMPARE(r.message, QStringLiteral("保存新增失败！\r\n单据编号“sk-20190430-0001”已经存在，请换一个编号！"));
    // The refusal puts focus on the number field, and the reason is also written to the error log
    // in the fixture's directory.
    QCOMPARE(r.focus, ReceiptField::ReceiptNumber);
    QVERIFY2(errorLogText(f.tdb.dir()).contains(QStringLiteral("单据编号“sk-20190430-0001”已经存在")),
             qPrintable(errorLogText(f.tdb.dir())));
    // The failed new save leaves the entry unsaved: it has no key and saving stays enabled.
    QCOMPARE(e.ReceiptId, 0);
    QVERIFY(e.SaveEnabled);
    QCOMPARE(f.count("ss_sale"), 1);
    // Only the first receipt's student, item and log row exist; the second student was not
    // created.
    QCOMPARE(f.count("aa_company"), 1);
    QCOMPARE(f.count("aa_goods"), 1);
    QCOMPARE(f.count("xt_log"), 1);
    QCOMPARE(f.counters(), counters);

    // Changing a stored receipt's number to one that is taken fails the same way.
    const int other = saveGrid(f, QStringLiteral("丙"), {{"A", "1", "5"}});
    // A second receipt, numbered 0002, is then edited to take the first receipt's number.
    ReceiptEntry ed(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    ed.editMode = EditMode::Change;
    ed.ReceiptId = other;
    ed.FillCombos();
    QVERIFY(ed.ResetOrLoadReceipt());
    ed.header.receiptNumber = QStringLiteral("SK-20190430-0001");
    // The counters are taken again before the failing edit.
    const QString counters2 = f.counters();
    const SaveResult r2 = SaveReceipt(ed, SmsSettings{});
    QVERIFY(!r2.ok);
    // An edit's failure text starts with 保存失败！ rather than with the text used for a new save.
    QCOMPARE(r2.message, QStringLiteral("保存失败！\r\n单据编号“SK-20190430-0001”已经存在，请换一个编号！"));
    QCOMPARE(r2.focus, ReceiptField::ReceiptNumber);
    QVERIFY(!ed.ChangeSaved);
    // The stored number is unchanged, and the log holds only the two successful saves.
    QCOMPARE(f.value("select billcode from ss_sale where saleid=?", {other}).toString(), QStringLiteral("SK-20190430-0002"));
    QCOMPARE(f.count("xt_log"), 2);
    QCOMPARE(f.counters(), counters2);
}

void TestSave::emptyNumberIsDrawnAtSave()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    ReceiptNumberEditable = true;
    ReceiptEntry e(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    NewReceipt(e);
    // With an editable number left empty, the save draws a number itself.
    e.header.receiptNumber.clear();
    e.header.studentName = QStringLiteral("丙");
    TypeLine(e, 1, QStringLiteral("A"), QStringLiteral("学费"), QStringLiteral("1"), QStringLiteral("5"));
    QVERIFY(SaveReceipt(e, SmsSettings{}).ok);
    QCOMPARE(e.SavedReceiptNumber, QStringLiteral("SK-20190430-0001"));
    // The drawn number goes to SavedReceiptNumber and to the log, while the header field stays
    // empty.
    QVERIFY(e.header.receiptNumber.isEmpty());
    QCOMPARE(f.value("select billcode from xt_log").toString(), QStringLiteral("SK-20190430-0001"));
}

void TestSave::oneItemTotalNotANumber()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    ReceiptEntry e(f.db(), EntryLayout::OneItem, CurrentAccountSettings);
    NewReceipt(e);
    e.header.studentName = QStringLiteral("丁");
    e.feeItemName = QStringLiteral("学费");
    // 12a is no number: the capital text stays empty, and the save below fails with the bare
    // failure text and no reason.
    e.SetOneItemTotal(QStringLiteral("12a"));
    QVERIFY(e.header.capital.isEmpty());
    const QString counters = f.counters();
    const SaveResult r = SaveReceipt(e, SmsSettings{});
    QVERIFY(!r.ok);
    QCOMPARE(r.message, QStringLiteral("保存新增失败！"));
    QCOMPARE(f.count("ss_sale"), 0);
    QCOMPARE(f.counters(), counters);
    // Leaving the field turns an invalid total into 0 and sets its capital text.
    e.LeaveOneItemTotal();
    QCOMPARE(e.header.total, QStringLiteral("0"));
    QCOMPARE(e.header.capital, QStringLiteral("零元整"));
}

void TestSave::existingMasterRowsAreReused()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    // A student stored with NULL sex and class is the one an empty sex and class mean.
    Student(7).code("XY00007").name("周九").add(f.db());
    // Unit 个 and student key 7 already exist, and their counters are seeded to match.
    f.exec(QStringLiteral("insert into aa_unit(unitid,name)values(1,'个')"));
    f.exec(QStringLiteral("insert into xt_tablekey(tablename,maxkey)values('aa_unit',1),('aa_company',7)"));
    ReceiptEntry e(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    NewReceipt(e);
    e.header.studentName = QStringLiteral("周九");
    TypeLine(e, 1, QStringLiteral("N1"), QStringLiteral("新项目"), QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("个"),
             QStringLiteral("新备注"));
    // Row 2 repeats code N1 with another name and unit. The item row is created only once, from
    // row 1.
    TypeLine(e, 2, QStringLiteral("N1"), QStringLiteral("同编号"), QStringLiteral("2"), QStringLiteral("6"), QStringLiteral("套"),
             QStringLiteral("新备注"));
    const SaveResult r = SaveReceipt(e, SmsSettings{});
    QVERIFY2(r.ok, qPrintable(r.message));
    // An empty sex and class match the stored student, so no student is created; only its newdate
    // moves to the save date.
    QCOMPARE(f.count("aa_company"), 1);
    QCOMPARE(f.value("select newdate from aa_company where companyid=7").toString(), QStringLiteral("2019-04-30"));
    QCOMPARE(f.count("aa_goods"), 1);
    QCOMPARE(f.value("select name from aa_goods").toString(), QStringLiteral("新项目"));
    // 个 is found and 套 is new, so one unit is added.
    QCOMPARE(f.count("aa_unit"), 2);
    // The same remark on two lines creates only one remark row.
    QCOMPARE(f.count("aa_remark"), 1);
}

void TestSave::manyLinesSurviveEdit()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    QList<QStringList> lines;
    // Twelve lines, L01 to L12, each at quantity 1 with prices 1 to 12, totalling 78.
    for (int i = 1; i <= 12; ++i)
        lines << QStringList{QStringLiteral("L%1").arg(i, 2, 10, QLatin1Char('0')), "1", QString::number(i)};
    const int id = saveGrid(f, QStringLiteral("吴十"), lines);
    QVERIFY(id > 0);
    QCOMPARE(f.count("ss_saledetail"), 12);

    // EntryGridRowCount is a global, and five rows could not hold twelve lines.
    EntryGridRowCount = 5;   // fewer rows than the receipt has lines
    ReceiptEntry e(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    e.editMode = EditMode::Change;
    e.ReceiptId = id;
    e.FillCombos();
    QVERIFY(e.ResetOrLoadReceipt());
    // The loaded grid grows to hold all twelve lines plus one empty row: 13.
    QCOMPARE(e.grid.rowCount(), 13);
    QCOMPARE(e.header.total, QStringLiteral("78"));
    QVERIFY(SaveReceipt(e, SmsSettings{}).ok);
    // Saving keeps all twelve lines, the last one included.
    QCOMPARE(f.count("ss_saledetail"), 12);
    QCOMPARE(f.value("select max(tablecode) from ss_saledetail").toString(), QStringLiteral("L12"));
    QCOMPARE(f.value("select totalamt from ss_sale").toDouble(), 78.0);
}

void TestSave::saveQueuesNotice()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    // Every setting the notice needs is filled in, and AfterSave sends it as part of the save.
    SmsSettings sms;
    sms.enabled = true;
    sms.accountName = QStringLiteral("a");
    sms.accountPassword = QStringLiteral("p");
    sms.sendType = SmsSendType::AfterSave;
    sms.defaultTemplate = 0;
    // templates[0] is the message, with placeholders for the name, the line list and the total;
    // defaultTemplate 0 selects it.
    sms.templates[0] = QStringLiteral("<学员姓名>：<收费明细>，共<总金额>元");
    // templates[3] formats each line that fills the 收费明细 placeholder, here as name followed by
    // amount.
    sms.templates[3] = QStringLiteral("<名称><金额>");
    sms.signature = QStringLiteral("【校】");
    sms.operatorName = CurrentOperator().name;
    ReceiptEntry e(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    NewReceipt(e);
    e.header.studentName = QStringLiteral("韩一");
    e.header.phone = QStringLiteral("13700001111");
    TypeLine(e, 1, QStringLiteral("A"), QStringLiteral("学费"), QStringLiteral("1"), QStringLiteral("100"));
    TypeLine(e, 2, QStringLiteral("B"), QStringLiteral("书费"), QStringLiteral("2"), QStringLiteral("10.5"));
    QVERIFY(SaveReceipt(e, sms).ok);
    QCOMPARE(f.count("sm_sms"), 1);
    const QSqlRecord m = f.row(QStringLiteral("select * from sm_sms"));
    // The line amounts 100 and 2 × 10.5 = 21 are joined by 、, the total is 121, and the signature
    // is appended.
    QCOMPARE(m.value("content").toString(), QStringLiteral("韩一：学费100、书费21，共121元【校】"));
    // The notice points at the saved receipt by its key and number.
    QCOMPARE(m.value("referbillid").toInt(), e.ReceiptId);
    QCOMPARE(m.value("billcode").toString(), e.SavedReceiptNumber);
    QCOMPARE(m.value("referbilltype").toInt(), 1);

    // A failed save queues nothing.
    ReceiptEntry bad(f.db(), EntryLayout::OneItem, CurrentAccountSettings);
    NewReceipt(bad);
    bad.header.studentName = QStringLiteral("韩一");
    bad.header.phone = QStringLiteral("13700001111");
    bad.feeItemName = QStringLiteral("学费");
    // x is no number, so this one-item save fails and queues no second notice.
    bad.SetOneItemTotal(QStringLiteral("x"));
    QVERIFY(!SaveReceipt(bad, sms).ok);
    QCOMPARE(f.count("sm_sms"), 1);
}

void TestSave::negativeAmountsWhenAllowed()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    // AllowNegative is a global. It is reset right after the save, before any check can return
    // early and leave it set.
    AllowNegative = true;
    ReceiptEntry e(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    NewReceipt(e);
    e.header.studentName = QStringLiteral("退费");
    TypeLine(e, 1, QStringLiteral("A"), QStringLiteral("退学费"), QStringLiteral("-1"), QStringLiteral("5"));
    // -1 × 5 gives the amount -5.00 in the grid and a total of -5.
    QCOMPARE(e.grid.cellBy("金额", 1), QStringLiteral("-5.00"));
    QCOMPARE(e.header.total, QStringLiteral("-5"));
    const SaveResult r = SaveReceipt(e, SmsSettings{});
    AllowNegative = false;
    QVERIFY2(r.ok, qPrintable(r.message));
    const QSqlRecord s = f.row(QStringLiteral("select * from ss_sale"));
    QCOMPARE(s.value("totalamt").toDouble(), -5.0);
    // The capital text gets the negative prefix.
    QCOMPARE(s.value("cnamt").toString(), QStringLiteral("负伍元整"));
    QCOMPARE(s.value("f1").toString(), QStringLiteral("0"));
    QCOMPARE(s.value("y1").toString(), QStringLiteral("5"));
    // The minus sign takes the place above the leading digit, and the places above it are empty
    // texts.
    QCOMPARE(s.value("s1").toString(), QStringLiteral("-"));
    QCOMPARE(s.value("b1").toString(), QString());
    QCOMPARE(f.value("select qty from ss_saledetail").toDouble(), -1.0);
    QCOMPARE(f.value("select s1 from ss_saledetail").toString(), QStringLiteral("-"));
}

// A table whose key counter can give no new key fails the save with the
// reason the error log gives, beside "保存新增失败！"; nothing of it remains.
void TestSave::keysUsedUpAreNamed_data()
{
    // Each row names a table whose counter is set to its end before the save.
    QTest::addColumn<QString>("table");
    QTest::newRow("receipts") << "ss_sale";
    QTest::newRow("receipt lines") << "ss_saledetail";
    QTest::newRow("students") << "aa_company";
}

void TestSave::keysUsedUpAreNamed()
{
    QFETCH(QString, table);
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    // 2147483647, the largest 32-bit signed integer, leaves the counter no next key. insert or
    // replace sets it whether or not the row already exists.
    f.exec(QStringLiteral("insert or replace into xt_tablekey(tablename,maxkey) values('%1',2147483647)").arg(table));
    ReceiptEntry e(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    NewReceipt(e);
    e.header.studentName = QStringLiteral("新来的");
    TypeLine(e, 1, QStringLiteral("XF01"), QStringLiteral("学费"), QStringLiteral("1"), QStringLiteral("100"));
    const QString counters = f.counters();
    const SaveResult r = SaveReceipt(e, SmsSettings{});
    QVERIFY(!r.ok);
    // The reason is built by KeyCounterAtItsEnd from the table name and the counter value.
    QCOMPARE(r.message, QStringLiteral("保存新增失败！\r\n") + KeyCounterAtItsEnd(table, QStringLiteral("2147483647")));
    QCOMPARE(f.count("ss_sale"), 0);
    QCOMPARE(f.count("ss_saledetail"), 0);
    // No receipt or line remains, and no counter has moved.
    QCOMPARE(f.counters(), counters);
}

QTEST_MAIN(TestSave)
#include "tst_save.moc"

// Every statement of a save searches an index: with thousands of receipts of
// the same student before it, no statement steps through a table and the
// check for a later receipt seeks by name and date.
void TestSave::saveSearchesEveryTable()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    {
        // A single transaction wraps the 6000 inserts of the setup.
        Transaction t(f.db());
        // The loop stores 3000 receipts for one student spread over 400 dates, and 3000 students,
        // of which key 7 carries that student's name.
        for (int i = 1; i <= 3000; ++i) {
            f.db().exec(QStringLiteral("insert into ss_sale(saleid,billcode,billdate,companyname,sex,stuclassname) values(?,?,?,?,?,?)"),
                        {i, QStringLiteral("OLD%1").arg(i), DateText(QDate(2018, 1, 1).addDays(i % 400)), QStringLiteral("周九"),
                         QStringLiteral("男"), QStringLiteral("一年级1班")});
            f.db().exec(QStringLiteral("insert into aa_company(companyid,tablecode,name,sex,stuclass_name,useflag,cycledays,nextdate,newdate) "
                                       "values(?,?,?,?,?,0,30,'2019-04-01','2019-03-01')"),
                        {i, QStringLiteral("XY%1").arg(i, 5, 10, QLatin1Char('0')), i == 7 ? QStringLiteral("周九") : QStringLiteral("学员%1").arg(i),
                         QStringLiteral("男"), QStringLiteral("一年级1班")});
        }
        // The counters match the seeded keys, so new keys start past them.
        f.db().exec(QStringLiteral("insert into xt_tablekey(tablename,maxkey)values('ss_sale',3000),('aa_company',3000)"));
        t.commit();
    }
    ReceiptEntry e(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    NewReceipt(e);
    ReceiptHeader& h = e.header;
    h.studentName = QStringLiteral("周九");
    h.sex = QStringLiteral("男");
    h.className = QStringLiteral("一年级1班");
    h.paymentMethod = QStringLiteral("现金");
    h.remark = QStringLiteral("已收讫");
    TypeLine(e, 1, QStringLiteral("XF01"), QStringLiteral("学费"), QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("学期"),
             QStringLiteral("预交"));
    TypeLine(e, 2, QStringLiteral("SB01"), QStringLiteral("书本费"), QStringLiteral("1"), QStringLiteral("50"));
    // The watch records each statement of the save with its scan steps and its sort count.
    StatementWatch watch(f.db());
    const SaveResult r = SaveReceipt(e, SmsSettings{});
    QVERIFY2(r.ok, qPrintable(r.message));
    // Fewer than 20 steps per statement, with 3000 rows present, means each statement seeks
    // through an index.
    QVERIFY2(watch.maxScanSteps < 20, qPrintable(QString::number(watch.maxScanSteps)));
    QCOMPARE(watch.sorts, 0);
    const QStringList texts = watch.texts;   // the plans below are statements of their own
    bool laterChecked = false;
    for (const QString& sql : texts) {
        // Plan lines are handled in joined form, separated by semicolons, which is why the pattern
        // and the check match after ^ or ;.
        QString plan = QueryPlan(f.db(), sql);
        // The index of the rows that hold an invisible character holds none
        // here: reading it whole reads nothing (core/visibletext.h); the
        // constant row of "select exists(...)" is no table.
        plan.remove(QRegularExpression(QStringLiteral("(^|;)SCAN (CONSTANT ROW|\\w+ USING (COVERING )?INDEX ix_\\w+_unseen)(?=;|$)")));
        // After the allowed scans are removed, no plan line may start with SCAN.
        QVERIFY2(!plan.startsWith(QStringLiteral("SCAN ")) && !plan.contains(QStringLiteral(";SCAN ")), qPrintable(sql + QStringLiteral(" -> ") + plan));
        // The check for a later receipt of the same student must seek on name and date together.
        if (sql.contains(QStringLiteral("billdate>?"))) {
            laterChecked = true;
            QVERIFY2(plan.contains(QStringLiteral("companyname=? AND billdate>?")), qPrintable(plan));
        }
    }
    QVERIFY(laterChecked);
    // The matching student, key 7, has its newdate set to the save date.
    QCOMPARE(f.value("select newdate from aa_company where companyid=7").toString(), QStringLiteral("2019-04-30"));
}

// The digit columns above the leading digit hold empty texts, never NULL, in
// the receipt and its lines, after a new save (both layouts) and an edit.
void TestSave::emptyDigitColumnsAreEmptyTexts()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    // quote() renders each column as an SQL literal, so an empty text shows as '' and NULL shows
    // as NULL.
    const QString digits = QStringLiteral("quote(f1)||quote(j1)||quote(y1)||quote(s1)||quote(b1)||quote(q1)||quote(w1)||quote(sw1)"
                                          "||quote(bw1)||quote(qw1)");
    // The receipt's digits are compared exactly. Each line only has to hold no NULL, and at least
    // one line must exist.
    auto check = [&](int receiptId, const QString& expected) {
        QCOMPARE(f.value(QStringLiteral("select ") + digits + QStringLiteral(" from ss_sale where saleid=?"), {receiptId}).toString(), expected);
        Rows q = f.db().select(QStringLiteral("select ") + digits + QStringLiteral(" from ss_saledetail where saleid=?"), {receiptId});
        QVERIFY(q.next());
        do
            QVERIFY2(!q.value(0).toString().contains(QStringLiteral("NULL")), qPrintable(q.value(0).toString()));
        while (q.next());
    };
    // 120.00 gives 0, 0, 0, 2, 1 and then five empty texts.
    const QString of120 = QStringLiteral("'0''0''0''2''1'''''''''''");
    const int id = saveGrid(f, QStringLiteral("赵六"), {{"A", "1", "120"}});
    QVERIFY(id > 0);
    check(id, of120);

    ReceiptEntry ed(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    ed.editMode = EditMode::Change;
    ed.ReceiptId = id;
    ed.FillCombos();
    QVERIFY(ed.ResetOrLoadReceipt());
    // Changing only the phone still rewrites the receipt, and its digit columns must stay empty
    // texts.
    ed.header.phone = QStringLiteral("13900000000");
    const SaveResult r = SaveReceipt(ed, SmsSettings{});
    QVERIFY2(r.ok, qPrintable(r.message));
    check(id, of120);

    ReceiptEntry one(f.db(), EntryLayout::OneItem, CurrentAccountSettings);
    NewReceipt(one);
    one.header.studentName = QStringLiteral("孙七");
    one.feeItemName = QStringLiteral("学费");
    // The total is set directly on the header rather than through SetOneItemTotal.
    one.header.total = QStringLiteral("5.5");
    const SaveResult r2 = SaveReceipt(one, SmsSettings{});
    QVERIFY2(r2.ok, qPrintable(r2.message));
    // 5.50 gives 0, 5, 5 and then seven empty texts.
    check(one.ReceiptId, QStringLiteral("'0''5''5'''''''''''''''"));
}

// A save that fails because the database stays busy past the timeout, or the
// disk is full, says so beside "保存新增失败！", and nothing of it remains.
void TestSave::failedSaveNamesItsCause_data()
{
    // busy picks a lock held by a second connection; otherwise the file is capped at its current
    // size.
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("cause");
    QTest::newRow("busy") << true << "数据库正被其他程序占用";
    QTest::newRow("disk full") << false << "磁盘空间已满";
}

void TestSave::failedSaveNamesItsCause()
{
    QFETCH(bool, busy);
    QFETCH(QString, cause);
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    ReceiptEntry e(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    NewReceipt(e);
    e.header.studentName = QStringLiteral("张三");
    // A long remark needs new pages, which a full disk cannot give.
    TypeLine(e, 1, QStringLiteral("XF01"), QStringLiteral("学费"), QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("学期"),
             QString(40000, QChar(u'费')));
    // A second connection opens the same database file.
    Database other(QStringLiteral("other"));
    QVERIFY(other.open(f.tdb.file()));
    std::unique_ptr<Transaction> hold;
    if (busy) {
        // The other connection keeps a transaction open during the save, and busy_timeout=100
        // makes the save stop waiting after 100 milliseconds.
        hold = std::make_unique<Transaction>(other);
        f.db().exec(QStringLiteral("PRAGMA busy_timeout=100"));
    } else {
        // Setting max_page_count to the current page_count lets the file grow by no page.
        f.db().exec(QStringLiteral("PRAGMA max_page_count=") + f.value(QStringLiteral("PRAGMA page_count")).toString());
    }
    const SaveResult r = SaveReceipt(e, SmsSettings{});
    QVERIFY(!r.ok);
    QVERIFY2(r.message.startsWith(QStringLiteral("保存新增失败！")), qPrintable(r.message));
    QVERIFY2(r.message.contains(cause), qPrintable(r.message));
    // The other connection's transaction is ended first, so the counts below can read the file.
    hold.reset();
    QCOMPARE(f.count("ss_sale"), 0);
    QCOMPARE(f.count("ss_saledetail"), 0);
}
