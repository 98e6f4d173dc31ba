// Numbers too big to store exactly, at every place a number is typed or read:
// the receipt entry of both layouts, the receipt edit window, the fee item,
// the student's cycle days and every number column of the imports. A number
// of more than 15 significant digits, or an amount whose text with two
// decimals has more than 15, is refused with the field named and nothing is
// written; the largest that fits is stored as it stands, an amount with its
// capitals. One table over every place: a new place gets its rows here.
#include "core/amount.h"
#include "core/numtext.h"
#include "core/ui/reportlist.h"
#include "import/importmapping.h"
#include "import/masterdataimport.h"
#include "import/receiptimport.h"
#include "masterdata/feeitems.h"
#include "masterdata/students.h"
#include "masterdata/ui/feeitemdialog.h"
#include "masterdata/ui/feeitemlistwindow.h"
#include "receipts/ui/oneitemreceiptframe.h"
#include "receipts/ui/receipteditwindow.h"
#include "receipts/ui/receiptgridframe.h"
#include "tests/receipts/tst_entry_fixture.h"
#include "tests/support/ui/listprobe.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

#include <memory>

namespace {

// Every place a number is typed or read. Screens are driven where the
// operator types the number; imports and the student's days at their logic.
enum Member {
    GridQuantity,        // 数量 of a grid line (the line's amount follows it)
    GridPrice,           // 单价 of a grid line
    GridLineAmount,      // 金额: computed from 数量 × 单价
    GridTotal,           // 总金额: the sum of two lines
    OneItemTotal,        // 总金额 typed in the one-item layout
    EditGridQuantity,    // 单据修改, grid layout: 数量 of the stored line
    EditOneItemTotal,    // 单据修改, one-item layout: 总金额
    FeeItemPriceNew,     // 单价 of a new fee item in its dialog
    FeeItemPriceChange,  // 单价 of a stored fee item in its dialog
    StudentCycleDays,    // 天数/日期 of a student
    ImportQuantity,      // receipt import, line rows: 数量 as a text cell
    ImportPrice,         // receipt import, line rows: 单价 as a number cell
    ImportLineAmount,    // receipt import: 金额 computed from 数量 × 单价
    ImportTotal,         // receipt import: the receipt's total over two rows
    ImportItemColumn,    // receipt import, item columns: an item's amount
    ImportFeeItemPrice,  // fee-item import: 单价
};

bool receiptMember(int m) { return m <= EditOneItemTotal; }
bool editMember(int m) { return m == EditGridQuantity || m == EditOneItemTotal; }
bool oneItemMember(int m) { return m == OneItemTotal || m == EditOneItemTotal; }

// Everything the places write, row by row: compared before and after a refusal.
QString tablesText(Database& db)
{
    QStringList out;
    for (const char* table : {"ss_sale", "ss_saledetail", "aa_goods", "aa_company", "xt_log", "xt_tablekey"}) {
        Rows q = db.select(QStringLiteral("select * from ") + QLatin1String(table));
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            out << QLatin1String(table) + QLatin1Char(':') + cells.join(QLatin1Char('|'));
        }
    }
    return out.join(QLatin1Char('\n'));
}

// The widget with the keyboard, seen as the operator sees it.
QWidget* focused()
{
    QWidget* w = QApplication::focusWidget();
    if (w && (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget())))
        return w->parentWidget();
    return w;
}

void press(int key, Qt::KeyboardModifiers modifiers = {})
{
    QWidget* w = QApplication::focusWidget();
    QVERIFY(w);
    QTest::keyClick(w, Qt::Key(key), modifiers);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void type(const QString& text)
{
    QWidget* w = QApplication::focusWidget();
    QVERIFY(w);
    QTest::keyClicks(w, text);
}

// Types a line into the grid on screen as the operator does: the item's code
// (picked with Enter), then 数量 and 单价.
void typeGridLine(ReceiptGridFrame& frame, int row, const QString& qty, const QString& price)
{
    const EntryGrid& g = frame.model().grid;
    frame.ClickCell(g.columnByCaption(QStringLiteral("编号")), row);
    type(QStringLiteral("XM01"));
    press(Qt::Key_Return);
    frame.ClickCell(g.columnByCaption(QStringLiteral("数量")), row);
    type(qty);
    press(Qt::Key_Return);
    type(price);
    press(Qt::Key_Return);
}

// The fee item 学费 (XM01, 期, 300) every place starts from, written as the
// program writes one; its key.
int seedFeeItem(Database& db)
{
    FeeItems::Item item;
    item.code = QStringLiteral("XM01");
    item.name = QStringLiteral("学费");
    item.unit = QStringLiteral("期");
    item.price = QStringLiteral("300");
    QString code;
    return FeeItems::Insert(db, item, &code);
}

// A receipt of 卫三 saved as the operator leaves it: one line 学费 1 × 10, or a one-item total of 10.
int storedReceipt(Database& db, EntryLayout layout)
{
    ReceiptEntry e(db, layout, CurrentAccountSettings);
    NewReceipt(e);
    e.header.studentName = QStringLiteral("卫三");
    if (layout == EntryLayout::OneItem) {
        e.feeItemName = QStringLiteral("学费");
        e.SetOneItemTotal(QStringLiteral("10"));
    } else {
        TypeLine(e, 1, QStringLiteral("XM01"), QStringLiteral("学费"), QStringLiteral("1"), QStringLiteral("10"));
    }
    return SaveReceipt(e, SmsSettings{}).ok ? e.ReceiptId : 0;
}

// The receipt entry's model with the member's numbers in it (first, second:
// a line's 数量 and 单价, two lines' 单价, or a one-item total).
void fillReceipt(ReceiptEntry& e, int member, const QString& first, const QString& second)
{
    EntryGrid& g = e.grid;
    switch (member) {
    case GridQuantity:
    case GridPrice:
    case GridLineAmount:
        TypeLine(e, 1, QStringLiteral("XM01"), QStringLiteral("学费"), first, second);
        break;
    case GridTotal:
        TypeLine(e, 1, QStringLiteral("XM01"), QStringLiteral("学费"), QStringLiteral("1"), first);
        TypeLine(e, 2, QStringLiteral("XM01"), QStringLiteral("学费"), QStringLiteral("1"), second);
        break;
    case EditGridQuantity:
        e.SetGridCell(g.columnByCaption(QStringLiteral("数量")), 1, first);
        e.SetGridCell(g.columnByCaption(QStringLiteral("单价")), 1, second);
        break;
    case OneItemTotal:
    case EditOneItemTotal:
        e.SetOneItemTotal(first);
        break;
    default: break;
    }
}

// A sheet made in memory: a header and rows of cells, a number cell written
// as "#<number>" (what a spreadsheet shows for it), any other as text.
SheetTable sheetOf(const QStringList& header, const QList<QStringList>& rows)
{
    SheetTable t;
    t.columns = header;
    for (const QStringList& r : rows) {
        QList<SheetCell> cells;
        for (const QString& c : r) {
            if (c.startsWith(QLatin1Char('#'))) {
                const double v = ParseNumber(c.mid(1));
                cells << SheetCell{CellKind::Number, CellFormat::General, v, FormatNumber(v)};
            } else {
                cells << SheetCell::ofText(c);
            }
        }
        t.rows << cells;
    }
    return t;
}

const QStringList kLineRows{QStringLiteral("明细行数"), QStringLiteral("收据模式(0-有明细模式 1-无明细模式)"),
                            QStringLiteral("学员姓名"), QStringLiteral("名称"), QStringLiteral("数量"),
                            QStringLiteral("单价"), QStringLiteral("金额")};

// The import of the member's numbers; its failure and success lines.
ImportRun importMember(Database& db, int member, const QString& first, const QString& second)
{
    if (member == ImportFeeItemPrice) {
        const SheetTable t = sheetOf({QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("单价")},
                                     {{QStringLiteral("P1"), QStringLiteral("校服"), first}});
        return ImportMasterDataWorker(db, t, AutoMapColumns(ImportKind::FeeItems, t.columns), ImportKind::FeeItems);
    }
    if (member == ImportItemColumn) {
        const SheetTable t = sheetOf({QStringLiteral("明细列数"), QStringLiteral("收据模式(0-有明细模式 1-无明细模式)"),
                                      QStringLiteral("学员姓名"), QStringLiteral("学费")},
                                     {{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("张三"), first}});
        ImportMapping m = AutoMapColumns(ImportKind::ReceiptsItemColumns, t.columns);
        for (ImportMappingRow& r : m)
            if (r.key == QStringLiteral("*项目1"))
                r.column = QStringLiteral("学费");
        return ImportReceiptsWorker(db, t, m, ImportKind::ReceiptsItemColumns, CurrentOperator().name, AmountDecimals);
    }
    QList<QStringList> rows;
    switch (member) {
    case ImportQuantity:
    case ImportLineAmount:
        rows = {{"1", "0", "张三", "学费", first, second, ""}};
        break;
    case ImportPrice: rows = {{"1", "0", "张三", "学费", "1", first, ""}}; break;
    case ImportTotal: rows = {{"2", "0", "张三", "学费", "1", first, ""}, {"", "", "", "学费", "1", second, ""}}; break;
    default: break;
    }
    const SheetTable t = sheetOf(kLineRows, rows);
    return ImportReceiptsWorker(db, t, AutoMapColumns(ImportKind::ReceiptsLineRows, t.columns), ImportKind::ReceiptsLineRows,
                                CurrentOperator().name, AmountDecimals);
}

}   // namespace

class TestNumberLimits : public QObject {
    Q_OBJECT
private slots:
    void refusedOrStoredExactly_data();
    void refusedOrStoredExactly();

private:
    void receiptOnScreen(EntryFixture& f, int member, const QString& first, const QString& second, const QString& message,
                         const QString& refusedText, const QString& stored);
    void feeItemOnScreen(EntryFixture& f, int member, const QString& first, const QString& message);
};

void TestNumberLimits::refusedOrStoredExactly_data()
{
    QTest::addColumn<int>("member");
    QTest::addColumn<QString>("first");      // the number typed or read (see fillReceipt, importMember)
    QTest::addColumn<QString>("second");     // a second number the place needs
    QTest::addColumn<QString>("message");    // the refusal; empty: stored
    QTest::addColumn<QString>("stored");     // what was stored: a receipt's total, a price, days

    const QString digits = TooManyDigitsEnding();   // "超过15位有效数字，无法准确保存！"
    const QString amount = AmountTooLargeEnding();  // the same for an amount with two decimals
    const QString nines17 = QStringLiteral("99999999999999999");
    const QString nines15 = QStringLiteral("999999999999999");
    const QString largestAmount = QStringLiteral("9999999999999.99");
    const QString tooLargeAmount = QStringLiteral("10000000000000");   // 16 digits with two decimals

    QTest::newRow("grid 数量, 17 digits") << int(GridQuantity) << nines17 << "180" << "第1行，数量" + digits << "";
    QTest::newRow("grid 数量, 15 digits") << int(GridQuantity) << nines15 << "0.01" << "" << largestAmount;
    QTest::newRow("grid 单价, 16 digits") << int(GridPrice) << "1" << "1234567890.123456" << "第1行，单价" + digits << "";
    QTest::newRow("grid 单价, 16 digits whole") << int(GridPrice) << "1" << "1234567890123456" << "第1行，单价" + digits << "";
    QTest::newRow("grid 单价, 17 digits") << int(GridPrice) << "1" << nines17 << "第1行，单价" + digits << "";
    QTest::newRow("grid 单价, largest amount") << int(GridPrice) << "1" << largestAmount << "" << largestAmount;
    QTest::newRow("grid 金额 of 数量 × 单价, too large") << int(GridLineAmount) << tooLargeAmount << "1" << "第1行，金额" + amount << "";
    QTest::newRow("grid 金额 of 数量 × 单价, largest") << int(GridLineAmount) << "3333333333333.33" << "3" << "" << largestAmount;
    QTest::newRow("grid 总金额 of two lines, too large") << int(GridTotal) << "5000000000000" << "5000000000000" << "总金额" + amount << "";
    QTest::newRow("grid 总金额 of two lines, largest") << int(GridTotal) << "5000000000000" << "4999999999999.99" << "" << largestAmount;
    QTest::newRow("one item 总金额, twenty 9s") << int(OneItemTotal) << QString(20, QLatin1Char('9')) << "" << "总金额" + digits << "";
    QTest::newRow("one item 总金额, too large") << int(OneItemTotal) << tooLargeAmount << "" << "总金额" + amount << "";
    QTest::newRow("one item 总金额, largest") << int(OneItemTotal) << largestAmount << "" << "" << largestAmount;
    QTest::newRow("单据修改 grid 数量, 17 digits") << int(EditGridQuantity) << nines17 << "180" << "第1行，数量" + digits << "";
    QTest::newRow("单据修改 grid 数量, 15 digits") << int(EditGridQuantity) << nines15 << "0.01" << "" << largestAmount;
    QTest::newRow("单据修改 one item 总金额, 17 digits") << int(EditOneItemTotal) << nines17 << "" << "总金额" + digits << "";
    QTest::newRow("单据修改 one item 总金额, largest") << int(EditOneItemTotal) << largestAmount << "" << "" << largestAmount;
    QTest::newRow("new fee item 单价, 17 digits") << int(FeeItemPriceNew) << nines17 << "" << "单价" + digits << "";
    QTest::newRow("new fee item 单价, 15 digits") << int(FeeItemPriceNew) << nines15 << "" << "" << nines15;
    QTest::newRow("changed fee item 单价, 16 digits") << int(FeeItemPriceChange) << "0.1234567890123456" << "" << "单价" + digits << "";
    QTest::newRow("changed fee item 单价, 15 digits") << int(FeeItemPriceChange) << "0.123456789012345" << "" << "" << "0.123456789012345";
    QTest::newRow("student 天数/日期, 17 digits") << int(StudentCycleDays) << nines17 << "" << "天数/日期" + digits << "";
    QTest::newRow("student 天数/日期, 15 digits") << int(StudentCycleDays) << "30.0000000000001" << "" << "" << "30.0000000000001";

    const QString failed = QStringLiteral("导入失败！第【1】笔收据！");
    QTest::newRow("import 数量 text, 17 digits") << int(ImportQuantity) << nines17 << "180"
                                                << failed + "行(2)列【数量】的值“" + nines17 + "”" + digits << "";
    QTest::newRow("import 数量 text, 15 digits") << int(ImportQuantity) << nines15 << "0.01" << "" << largestAmount;
    QTest::newRow("import 单价 number, 1E17") << int(ImportPrice) << "#1e17" << "" << failed + "行(2)列【单价】的值“1E17”" + digits << "";
    QTest::newRow("import 单价 number, largest amount") << int(ImportPrice) << "#" + largestAmount << "" << "" << largestAmount;
    QTest::newRow("import 金额 of 数量 × 单价, too large") << int(ImportLineAmount) << tooLargeAmount << "1" << failed + "行(2)金额" + amount << "";
    QTest::newRow("import 金额 of 数量 × 单价, largest") << int(ImportLineAmount) << "3333333333333.33" << "3" << "" << largestAmount;
    QTest::newRow("import total of two rows, too large") << int(ImportTotal) << "5000000000000" << "5000000000000" << failed + "总金额" + amount << "";
    QTest::newRow("import total of two rows, largest") << int(ImportTotal) << "5000000000000" << "4999999999999.99" << "" << largestAmount;
    QTest::newRow("import item column, too large") << int(ImportItemColumn) << "#" + tooLargeAmount << ""
                                                  << failed + "行(2)列【学费】的值“10000000000000”" + amount << "";
    QTest::newRow("import item column, largest") << int(ImportItemColumn) << "#" + largestAmount << "" << "" << largestAmount;
    QTest::newRow("import fee item 单价, 17 digits") << int(ImportFeeItemPrice) << nines17 << ""
                                                    << "导入失败！行(2)列【单价】的值“" + nines17 + "”" + digits << "";
    QTest::newRow("import fee item 单价, 15 digits") << int(ImportFeeItemPrice) << nines15 << "" << "" << nines15;
}

void TestNumberLimits::refusedOrStoredExactly()
{
    QFETCH(int, member);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    const bool refused = !message.isEmpty();

    // The logic: the refusal, or the number stored exactly.
    {
        EntryFixture f;
        QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
        const int feeItemId = seedFeeItem(f.db());
        QVERIFY(feeItemId > 0);
        int receiptId = 0;
        if (editMember(member)) {
            receiptId = storedReceipt(f.db(), oneItemMember(member) ? EntryLayout::OneItem : EntryLayout::Grid);
            QVERIFY(receiptId > 0);
        }
        const QString before = tablesText(f.db());
        QString refusal;
        if (receiptMember(member)) {
            ReceiptEntry e(f.db(), oneItemMember(member) ? EntryLayout::OneItem : EntryLayout::Grid, CurrentAccountSettings);
            if (editMember(member)) {
                e.editMode = EditMode::Change;
                e.ReceiptId = receiptId;
                e.FillCombos();
                QVERIFY(e.ResetOrLoadReceipt());
            } else {
                NewReceipt(e);
                e.header.studentName = QStringLiteral("张三");
                e.feeItemName = QStringLiteral("学费");
            }
            fillReceipt(e, member, first, second);
            const ValidationIssue issue = ValidateReceipt(e);
            QCOMPARE(issue.message, message);
            const SaveResult r = SaveReceipt(e, SmsSettings{});
            QCOMPARE(r.ok, !refused);
            refusal = r.message;
        } else if (member == FeeItemPriceNew || member == FeeItemPriceChange) {
            FeeItems::Item item;
            item.code = QStringLiteral("P1");
            item.name = QStringLiteral("校服");
            item.price = first;
            QString code;
            if (member == FeeItemPriceNew) {
                QVERIFY2((FeeItems::Insert(f.db(), item, &code, &refusal) > 0) == !refused, qPrintable(refusal));
            } else {
                FeeItems::Item loaded = item;
                loaded.code = QStringLiteral("XM01");
                loaded.name = QStringLiteral("学费");
                loaded.price = QStringLiteral("300");
                item.code = loaded.code;
                item.name = loaded.name;
                QCOMPARE(FeeItems::Update(f.db(), feeItemId, loaded, item, &refusal), !refused);
            }
        } else if (member == StudentCycleDays) {
            Students::Student s;
            s.name = QStringLiteral("张三");
            s.cycleDays = first;
            const Students::SaveResult r = Students::Save(f.db(), EditMode::New, Students::Student(), s, 0);
            QCOMPARE(r.ok, !refused);
            refusal = r.message;
            if (refused)
                QCOMPARE(r.focus, Students::FieldCycleDays);
        } else {
            const ImportRun run = importMember(f.db(), member, first, second);
            QVERIFY2(run.successLines.size() == (refused ? 0 : 1), qPrintable(run.errorLines.join(QLatin1Char('\n'))));
            refusal = run.errorLines.join(QLatin1Char('\n'));
        }
        if (refused) {
            QCOMPARE(refusal, message);
            QCOMPARE(tablesText(f.db()), before);   // nothing stored
        } else {
            QCOMPARE(refusal, QString());
            if (receiptMember(member) || (member >= ImportQuantity && member <= ImportItemColumn)) {
                const QSqlRecord r = f.row(QStringLiteral("select totalamt,cnamt from ss_sale order by saleid desc limit 1"));
                QCOMPARE(r.value(0).toDouble(), stored.toDouble());
                QCOMPARE(r.value(1).toString(), AmountToChinese(stored.toDouble()));
                QVERIFY(!r.value(1).toString().isEmpty());
            } else if (member == StudentCycleDays) {
                QCOMPARE(f.value(QStringLiteral("select cycledays from aa_company")).toDouble(), stored.toDouble());
            } else {
                const QString code = member == FeeItemPriceChange ? QStringLiteral("XM01") : QStringLiteral("P1");
                QCOMPARE(f.value(QStringLiteral("select price from aa_goods where tablecode=?"), {code}).toDouble(), stored.toDouble());
            }
        }
    }

    // The screens: the message, the focus in the refused field with its text
    // selected, nothing stored.
    if (receiptMember(member)) {
        EntryFixture f;
        QVERIFY(seedFeeItem(f.db()) > 0);
        const QString refusedText = member == GridPrice ? second
                                    : member == GridLineAmount || member == GridTotal ? QString()   // the amount shown
                                                                                      : first;
        receiptOnScreen(f, member, first, second, message, refusedText, stored);
    } else if (member == FeeItemPriceNew || member == FeeItemPriceChange) {
        EntryFixture f;
        QVERIFY(seedFeeItem(f.db()) > 0);
        feeItemOnScreen(f, member, first, message);
    }
}

void TestNumberLimits::receiptOnScreen(EntryFixture& f, int member, const QString& first, const QString& second,
                                       const QString& message, const QString& refusedText, const QString& stored)
{
    const bool oneItem = oneItemMember(member);
    std::unique_ptr<ReceiptEditWindow> edit;
    std::unique_ptr<ReceiptEntryFrame> entry;
    ReceiptEntryFrame* frame = nullptr;
    if (editMember(member)) {
        edit = std::make_unique<ReceiptEditWindow>();
        edit->ReceiptId = storedReceipt(f.db(), oneItem ? EntryLayout::OneItem : EntryLayout::Grid);
        edit->Layout = oneItem ? EntryLayout::OneItem : EntryLayout::Grid;
        edit->show();
        edit->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(edit.get()));
        frame = oneItem ? static_cast<ReceiptEntryFrame*>(edit->OneItemFrame) : static_cast<ReceiptEntryFrame*>(edit->GridFrame);
        QVERIFY(frame);
        QTRY_VERIFY(frame->isVisible());
    } else {
        if (oneItem)
            entry = std::make_unique<OneItemReceiptFrame>();
        else
            entry = std::make_unique<ReceiptGridFrame>();
        frame = entry.get();
        frame->resize(1000, 600);
        frame->setEditMode(EditMode::New);
        frame->FillCombos();
        frame->ResetOrLoadReceipt();
        frame->show();
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame));
        frame->findChild<QComboBox*>(QStringLiteral("BoxCompany"))->setEditText(QStringLiteral("张三"));
    }
    const QString before = tablesText(f.db());
    auto* grid = dynamic_cast<ReceiptGridFrame*>(frame);
    if (oneItem) {
        auto* feeItem = frame->findChild<QComboBox*>(QStringLiteral("BoxGoods"));
        if (feeItem->currentText().isEmpty())
            feeItem->setEditText(QStringLiteral("学费"));
        auto* total = frame->findChild<QLineEdit*>(QStringLiteral("Edit4"));
        total->setFocus();
        total->selectAll();
        type(first);
    } else if (member == EditGridQuantity) {
        const EntryGrid& g = grid->model().grid;
        grid->ClickCell(g.columnByCaption(QStringLiteral("数量")), 1);
        type(first);
        press(Qt::Key_Return);
        type(second);
        press(Qt::Key_Return);
    } else if (member == GridTotal) {
        typeGridLine(*grid, 1, QStringLiteral("1"), first);
        typeGridLine(*grid, 2, QStringLiteral("1"), second);
    } else {
        typeGridLine(*grid, 1, first, second);
    }
    // Before the save, 总金额 and 大写金额 show the total to be stored, or
    // nothing while it cannot be: never a total that lost digits.
    auto* totalShown = frame->findChild<QLineEdit*>(oneItem ? QStringLiteral("Edit4") : QStringLiteral("Edit3"));
    auto* capitalShown = frame->findChild<QLineEdit*>(oneItem ? QStringLiteral("Edit10") : QStringLiteral("Edit5"));
    QVERIFY(totalShown && capitalShown);
    if (message.isEmpty()) {
        QCOMPARE(ParseNumber(totalShown->text()), stored.toDouble());
        QCOMPARE(capitalShown->text(), AmountToChinese(stored.toDouble()));
    } else {
        if (!oneItem)
            QCOMPARE(totalShown->text(), QString());
        QCOMPARE(capitalShown->text(), QString());
    }
    f.ui.clear();
    press(Qt::Key_S, Qt::AltModifier);   // 保存 from the keyboard
    if (message.isEmpty()) {
        QCOMPARE(f.ui.lastText(), QString());
        QVERIFY(tablesText(f.db()) != before);
        return;
    }
    QCOMPARE(f.ui.lastText(), message);
    QCOMPARE(tablesText(f.db()), before);
    auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(line);
    if (oneItem) {
        QCOMPARE(focused()->objectName(), QStringLiteral("Edit4"));
    } else {
        QVERIFY(grid->lineGrid->viewport()->isAncestorOf(line));
        const EntryGrid& g = grid->model().grid;
        const QString caption = member == GridPrice ? QStringLiteral("单价")
                                : member == GridLineAmount || member == GridTotal ? QStringLiteral("金额")
                                                                                  : QStringLiteral("数量");
        const int row = member == GridTotal ? 2 : 1;
        QCOMPARE(line->text(), g.cellBy(caption, row));
        if (!refusedText.isEmpty())
            QCOMPARE(line->text(), refusedText);
    }
    QVERIFY(!line->text().isEmpty());
    QCOMPARE(line->selectedText(), line->text());
}

void TestNumberLimits::feeItemOnScreen(EntryFixture& f, int member, const QString& first, const QString& message)
{
    FeeItemListWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    FeeItemDialog dlg;
    dlg.OwnerList = w.list;
    if (member == FeeItemPriceChange) {
        w.list->selectRow(rowOf(w.list, QStringLiteral("XM01")));
        dlg.editMode = EditMode::Change;
        dlg.setCurrentItem(w.list->selectedRow());
    } else {
        dlg.editMode = EditMode::New;
    }
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    if (member == FeeItemPriceNew) {
        dlg.codeEdit->setText(QStringLiteral("P1"));
        dlg.nameEdit->setText(QStringLiteral("校服"));
    }
    dlg.priceEdit->setText(first);
    const QString before = tablesText(f.db());
    f.ui.clear();
    QCOMPARE(dlg.SaveEditRecord(dlg.editMode), message.isEmpty());
    if (message.isEmpty()) {
        QCOMPARE(f.ui.lastText(), QString());
        QVERIFY(tablesText(f.db()) != before);
        return;
    }
    QCOMPARE(f.ui.lastText(), message);
    QCOMPARE(tablesText(f.db()), before);
    QCOMPARE(dlg.focusWidget(), static_cast<QWidget*>(dlg.priceEdit));
    QCOMPARE(dlg.priceEdit->text(), first);
    QCOMPARE(dlg.priceEdit->selectedText(), first);
}

QTEST_MAIN(TestNumberLimits)
#include "tst_numberlimits.moc"
