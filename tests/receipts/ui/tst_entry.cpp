// Receipt entry without saving: defaults of a reset, lookups, fixed items,
// line amounts, barcodes, copying a receipt and the hand-overs of the page.
#include "core/amount.h"
#include "receipts/receiptsave.h"
#include "core/ui/handovers.h"
#include "core/ui/mainwindow.h"
#include "core/ui/windowregistry.h"
#include "receipts/ui/receipteditwindow.h"
#include "receipts/ui/receiptentrypage.h"
#include "receipts/ui/register.h"
#include "receipts/ui/oneitemreceiptframe.h"
#include "receipts/ui/receiptgridframe.h"
#include "sms/smssettings.h"
#include "tests/receipts/tst_entry_fixture.h"
#include "report/reportservices.h"
#include "tests/support/builders.h"
#include "tests/support/files.h"
#include "tests/support/printtemplates.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QSignalSpy>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QWindow>
#include <memory>

class TestEntry : public QObject {
    Q_OBJECT
private slots:
    void resetDefaults_data();
    void resetDefaults();
    void studentLookup();
    void fixedItemsOnPick();
    void lineAmounts_data();
    void lineAmounts();
    void barcode();
    void copyGridReceipt();
    void copyOneItemReceipt();
    void pageCopyAndForward();
    void handOversReachTheEntryPage();
    void entryFailuresAreShown();
    void editWindowOfMissingReceipt();
    void frameSaveAndPreview();
    void saveLeavesUnchangedFieldsAlone();
    void operatorAndSettingsAreReadWhenUsed_data();
    void operatorAndSettingsAreReadWhenUsed();
    void editWindowEscape();
    void editWindowEscapeFromTheGrid_data();
    void editWindowEscapeFromTheGrid();
    void editWindowSaves();
    void editWindowShowsTheReceipt_data();
    void editWindowShowsTheReceipt();
    void oneItemReceiptWithSeveralLinesEditsInTheGrid();
    void editedLinesAddUpToTheTotal_data();
    void editedLinesAddUpToTheTotal();
    void previewWithoutStyleQueuesNotice();
    void typingInTheLookups();
    void clickingALookupRowPicksIt_data();
    void clickingALookupRowPicksIt();
    void scrollingALookupKeepsItOpen_data();
    void scrollingALookupKeepsItOpen();
    void refusedPrintQueuesNoNotice();
    void lookupsReachEveryRow();
    void lookupPageThatCannotBeReadIsReported();
    void gridEnterChain();
    void tabSkipsTheRowNumbers();
    void leavingTheItemEditorClosesItsLookup();
    void escapeClosesALookupOnly_data();
    void escapeClosesALookupOnly();
    void leavingABoxClosesItsLookup_data();
    void leavingABoxClosesItsLookup();
    void typingAfterARowError();
    void savingTakesTheCellBeingTyped();
    void newReceiptShowsTheGridAsNew_data();
    void newReceiptShowsTheGridAsNew();
    void enterOnTheSaveButtonSaves();
    void typingAfterARowErrorShownModally();
    void typingAfterAFieldRefusal_data();
    void typingAfterAFieldRefusal();
    void typedNumberInUseTakesTheFocus();
    void itemLookupShowsEightRows_data();
    void itemLookupShowsEightRows();
    void doubleClickedCellSelectsItsText();
    void cellEditorSelectsItsText();
    void amountFollowsEachKeystroke();
    void clickEnteringAnOpenEditorSelectsItsText_data();
    void clickEnteringAnOpenEditorSelectsItsText();
    void clickOntoAFloatingEditorCellSelectsItsText();
    void oneItemEnterChain();
    void enteringAFieldSelectsItsText_data();
    void enteringAFieldSelectsItsText();
    void oneItemTypedFeeItem();
    void altLetterPressesReceiptButton_data();
    void altLetterPressesReceiptButton();
};

namespace {

// The widget that has the keyboard focus, seen as the operator sees it: the
// editable combo box rather than its inner line edit.
QWidget* focused()
{
    QWidget* w = QApplication::focusWidget();
    if (w && (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget())))
        return w->parentWidget();
    return w;
}

// Keys go where the keyboard sends them: to the focus widget.
void press(int key)
{
    QWidget* w = QApplication::focusWidget();
    QVERIFY(w);
    QTest::keyClick(w, Qt::Key(key));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void type(const QString& text)
{
    QWidget* w = QApplication::focusWidget();
    QVERIFY(w);
    QTest::keyClicks(w, text);
}

// A new receipt on screen in the frame, as the entry page shows it; with
// active, the frame's window also has the keyboard.
bool showNewReceipt(ReceiptEntryFrame& frame, bool active = false)
{
    frame.resize(1000, 600);
    frame.setEditMode(EditMode::New);
    frame.FillCombos();
    frame.ResetOrLoadReceipt();
    frame.show();
    if (!active)
        return QTest::qWaitForWindowExposed(&frame);
    frame.activateWindow();
    return QTest::qWaitForWindowActive(&frame);
}

// Receipt notices go out through an account, "<学员姓名><总金额>", queued
// when the receipt is printed.
void enableNoticesAfterPrinting()
{
    SmsEnabled = true;
    SmsSettings sms;
    sms.enabled = true;
    sms.accountName = QStringLiteral("a");
    sms.accountPassword = QStringLiteral("p");
    sms.sendType = SmsSendType::AfterPrint;
    sms.defaultTemplate = 0;
    sms.templates[0] = QStringLiteral("<学员姓名><总金额>");
    SetSmsSettings(sms);
}

// A new one-item receipt for 褚一 (phone 13512345678), 学费 88, entered and saved.
void saveOneItemReceipt(OneItemReceiptFrame& frame)
{
    frame.setEditMode(EditMode::New);
    frame.FillCombos();
    frame.ResetOrLoadReceipt();
    frame.studentBox->setEditText(QStringLiteral("褚一"));
    frame.model().header.phone = QStringLiteral("13512345678");
    ReceiptEntry& m = frame.model();
    m.feeItemName = QStringLiteral("学费");
    m.SetOneItemTotal(QStringLiteral("88"));
    frame.ApplyStudentPick(QSqlRecord());   // only moves the focus
    // The frame shows what the model holds; type the rest as the operator would.
    frame.findChild<QComboBox*>(QStringLiteral("BoxGoods"))->setEditText(QStringLiteral("学费"));
    frame.findChild<QLineEdit*>(QStringLiteral("Edit4"))->setText(QStringLiteral("88"));
    frame.findChild<QLineEdit*>(QStringLiteral("Edit8"))->setText(QStringLiteral("13512345678"));
    frame.onSaveClicked();
}

// A click as the window system delivers it: to the top-level window first,
// which hands it to the widget under the mouse.
void clickThroughWindow(QWidget* w, QPoint pos)
{
    QWindow* win = w->window()->windowHandle();
    QVERIFY(win);
    QTest::mouseClick(win, Qt::LeftButton, {}, win->mapFromGlobal(w->mapToGlobal(pos)));
    QCoreApplication::processEvents();
}

// Students XY0001, XY0002, ... and fee items XM0001, XM0002, ..., in one transaction.
void addNumbered(Database& db, int students, int items)
{
    Transaction t(db);
    auto code = [](const char* prefix, int i) { return QLatin1String(prefix) + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')); };
    for (int i = 1; i <= students; ++i)
        Student(i).code(code("XY", i)).name(QStringLiteral("学员%1").arg(i)).add(db);
    for (int i = 1; i <= items; ++i)
        FeeItem(i).code(code("XM", i)).name(QStringLiteral("项目%1").arg(i)).add(db);
    t.commit();
}

// A receipt of 卫三 for 学费 at the given total, saved in the given layout; its id
// (0 when the save failed).
int saveReceiptOf(Database& db, EntryLayout layout, const QString& total)
{
    ReceiptEntry src(db, layout, CurrentAccountSettings);
    NewReceipt(src);
    src.header.studentName = QStringLiteral("卫三");
    if (layout == EntryLayout::OneItem) {
        src.feeItemName = QStringLiteral("学费");
        src.SetOneItemTotal(total);
    } else {
        TypeLine(src, 1, QStringLiteral("XM01"), QStringLiteral("学费"), QStringLiteral("1"), total);
    }
    return SaveReceipt(src, SmsSettings{}).ok ? src.ReceiptId : 0;
}

}   // namespace

void TestEntry::resetDefaults_data()
{
    QTest::addColumn<QString>("operatorType");
    QTest::addColumn<QString>("expectZg");
    QTest::addColumn<QString>("expectSkr");
    QTest::newRow("operator is a payee") << QStringLiteral("管理员/收款人") << QStringLiteral("钱主管") << QStringLiteral("admin");
    QTest::newRow("operator is not a payee") << QStringLiteral("管理员") << QStringLiteral("钱主管") << QStringLiteral("李收款");
}

void TestEntry::resetDefaults()
{
    QFETCH(QString, operatorType);
    QFETCH(QString, expectZg);
    QFETCH(QString, expectSkr);
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    f.exec(QStringLiteral("update aa_staff set type=? where name='admin'"), {operatorType});
    f.exec(QStringLiteral("insert into aa_staff(staffid,name,type)values(2,'钱主管','主管'),(3,'甲会计','会计'),(4,'乙会计','会计'),"
                          "(5,'李收款','收款人'),(6,'王收款','收款人')"));
    f.exec(QStringLiteral("insert into aa_chargetype(chargetypeid,name)values(1,'现金'),(2,'微信')"));
    SetOperatorDefaultPrint(true);
    ReceiptEntry e(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    NewReceipt(e);
    QCOMPARE(e.header.receiptDate, QDate(2019, 4, 30));
    QCOMPARE(e.header.receiptNumber, QStringLiteral("SK-20190430-0001"));
    QCOMPARE(e.header.opName, QStringLiteral("admin"));
    QCOMPARE(e.header.supervisor, expectZg);               // the only 主管
    QCOMPARE(e.header.accountant, QString());              // two 会计: none
    QCOMPARE(e.header.payee, expectSkr);
    QCOMPARE(e.header.paymentMethod, QString());            // two methods: none
    QCOMPARE(e.lists.payee, (QStringList{operatorType.contains("收款人") ? "admin" : "李收款", "李收款", "王收款"}.mid(
                              operatorType.contains("收款人") ? 0 : 1)));
    QCOMPARE(e.lists.styles.size(), 1);
    QCOMPARE(e.header.total, QStringLiteral("0"));
    QCOMPARE(e.header.capital, QStringLiteral("零元整"));
    QVERIFY(e.DefaultPrint);
    QVERIFY(e.SaveEnabled);
    QCOMPARE(e.grid.rowCount(), 5);
    QCOMPARE(e.grid.caption(1), QStringLiteral("编号"));
}

void TestEntry::studentLookup()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    Student(1).code("XY003").name("O'Brien").nameCode("OB").add(f.db());
    Student(2).code("XY001").name("张三").nameCode("ZS").add(f.db());
    Student(3).code("XY002").name("张四").nameCode("ZS").left().add(f.db());
    Student(4).code("XY004").name("李'四").nameCode("LS").add(f.db());
    ReceiptEntry e(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    auto names = [](const QList<QSqlRecord>& rows) {
        QStringList out;
        for (const QSqlRecord& r : rows)
            out << r.value("tablecode").toString();
        return out;
    };
    QCOMPARE(names(e.LookupStudents(QString())), (QStringList{"XY001", "XY003", "XY004"}));   // left students never offered
    QCOMPARE(names(e.LookupStudents(QStringLiteral("'"))), (QStringList{"XY003", "XY004"}));
    QCOMPARE(names(e.LookupStudents(QStringLiteral("zs"))), (QStringList{"XY001"}));
    QCOMPARE(names(e.LookupStudents(QStringLiteral("张"))), (QStringList{"XY001"}));
    QCOMPARE(e.LookupStudents(QString(), 2).size(), 2);
    // Wildcards typed keep their meaning.
    QCOMPARE(names(e.LookupStudents(QStringLiteral("%"))), (QStringList{"XY001", "XY003", "XY004"}));
    QCOMPARE(names(e.LookupStudents(QStringLiteral("X_0"))), (QStringList{"XY001", "XY003", "XY004"}));
    QCOMPARE(names(e.LookupStudents(QStringLiteral("Y_1"))), QStringList{});
    QCOMPARE(names(e.LookupStudents(QString(QChar(0)))), QStringList{});
    FeeItem(1).code("F_1").name("学费").add(f.db());
    FeeItem(2).code("F21").name("书费").add(f.db());
    QCOMPARE(e.LookupFeeItem(QStringLiteral("F_")).size(), 2);
    QCOMPARE(e.LookupFeeItem(QStringLiteral("%")).size(), 2);
}

void TestEntry::fixedItemsOnPick()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    FeeItem(1).code("F3").name("餐费").unit("月").price(300).fixed().add(f.db());
    FeeItem(2).code("F1").name("学费").unit("期").price(1200).fixed().add(f.db());
    FeeItem(3).code("F2").name("书费").unit("套").price(80).fixed().add(f.db());
    FeeItem(4).code("F0").name("杂费").unit("").price(5).fixed(false).add(f.db());
    FeeItem(5).code("F4").name("校车").unit("月").price(150).fixed().add(f.db());
    FeeItem(6).code("F5").name("保险").unit("年").price(100).fixed().add(f.db());
    Student(1).code("XY1").name("刘一").sex("男").contact("刘父", "13811112222").add(f.db());
    ReceiptEntry g(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    NewReceipt(g);
    g.header.paymentMethod = QStringLiteral("现金");
    g.ApplyStudentPick(g.StudentById(1));
    QCOMPARE(g.header.studentName, QStringLiteral("刘一"));
    QCOMPARE(g.header.contact, QStringLiteral("刘父"));
    QCOMPARE(g.header.paymentMethod, QStringLiteral("现金"));   // kept
    // Four lines in a five-row grid: the fifth and sixth fixed items are not preloaded.
    QCOMPARE(g.grid.cellBy("编号", 1), QStringLiteral("F1"));
    QCOMPARE(g.grid.cellBy("编号", 2), QStringLiteral("F2"));
    QCOMPARE(g.grid.cellBy("编号", 3), QStringLiteral("F3"));
    QCOMPARE(g.grid.cellBy("编号", 4), QStringLiteral("F4"));
    QCOMPARE(g.grid.cellBy("数量", 1), QStringLiteral("1"));
    QCOMPARE(g.grid.cellBy("金额", 1), QStringLiteral("1200.00"));
    QCOMPARE(g.header.total, QStringLiteral("1730"));
    QCOMPARE(g.header.capital, AmountToChinese(1730));

    ReceiptSampleMode = true;   // the edit window's grid preloads nothing then
    ReceiptEntry g2(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    NewReceipt(g2);
    g2.ApplyStudentPick(g2.StudentById(1));
    QVERIFY(g2.grid.cellBy("编号", 1).isEmpty());

    ReceiptEntry one(f.db(), EntryLayout::OneItem, CurrentAccountSettings);   // always the first fixed item
    NewReceipt(one);
    one.ApplyStudentPick(one.StudentById(1));
    QCOMPARE(one.feeItemName, QStringLiteral("学费"));
    QCOMPARE(one.header.total, QStringLiteral("1200"));
    QCOMPARE(one.header.capital, QStringLiteral("壹仟贰佰元整"));
}

void TestEntry::lineAmounts_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("total");
    QTest::newRow("two decimals") << 2 << "2" << "12.5" << "25.00" << "25";
    QTest::newRow("general number") << -1 << "2" << "12.5" << "25" << "25";
    QTest::newRow("quantity not a number") << 2 << "x" << "12.5" << "0.00" << "0";
    QTest::newRow("thirds") << -1 << "1" << "0.1" << "0.1" << "0.1";
    QTest::newRow("half up on the decimal") << 2 << "1" << "2.675" << "2.68" << "2.68";
}

void TestEntry::lineAmounts()
{
    QFETCH(int, decimals);
    QFETCH(QString, qty);
    QFETCH(QString, price);
    QFETCH(QString, amount);
    QFETCH(QString, total);
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    // The entry rounds to the decimals of the settings its source gives, whatever the program-wide value says meanwhile.
    AmountDecimals = decimals;
    AccountSettings settings = CurrentAccountSettings();
    QCOMPARE(settings.amountDecimals, decimals);
    AmountDecimals = 3;
    ReceiptEntry e(f.db(), EntryLayout::Grid, [settings] { return settings; });
    NewReceipt(e);
    TypeLine(e, 2, QStringLiteral("A"), QStringLiteral("学费"), qty, price);
    QCOMPARE(e.grid.cellBy("金额", 2), amount);
    QCOMPARE(e.header.total, total);
    // Typing over the amount shows the computed amount again.
    e.SetGridCell(e.grid.columnByCaption("金额"), 2, QStringLiteral("999"));
    QCOMPARE(e.grid.cellBy("金额", 2), amount);
    e.CurrentRow = 2;
    e.ClearCurrentRow();
    QCOMPARE(e.header.total, QStringLiteral("0"));
}

void TestEntry::barcode()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    FeeItem(1).code("B1").name("本子").price(3.5).barcode("690123").add(f.db());
    ReceiptEntry e(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    NewReceipt(e);
    QString msg;
    QVERIFY(!e.ApplyBarcode(QStringLiteral("000"), &msg));
    QCOMPARE(msg, QStringLiteral("该条码的项目不存在，请在项目目录增加！"));
    for (int i = 0; i < 5; ++i)
        QVERIFY(e.ApplyBarcode(QStringLiteral("690123")));
    // Lines 1 to 4 filled; the last line is overwritten once it is reached.
    for (int r = 1; r <= 4; ++r)
        QCOMPARE(e.grid.cellBy("编号", r), QStringLiteral("B1"));
    QCOMPARE(e.CurrentRow, 4);
    QCOMPARE(e.header.total, QStringLiteral("14"));
}

void TestEntry::copyGridReceipt()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    ReceiptEntry src(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    NewReceipt(src);
    src.header.studentName = QStringLiteral("郑五");
    src.header.sex = QStringLiteral("男");
    src.header.contact = QStringLiteral("郑父");
    src.header.supervisor = QStringLiteral("某主管");
    src.header.paymentMethod = QStringLiteral("现金");
    src.header.remark = QStringLiteral("备");
    src.header.receiptDate = QDate(2019, 4, 1);
    for (int r = 1; r <= 7; ++r)
        TypeLine(src, r, QStringLiteral("C%1").arg(r), QStringLiteral("费%1").arg(r), QStringLiteral("1"), QString::number(r * 10));
    QVERIFY(SaveReceipt(src, SmsSettings{}).ok);

    ReceiptEntry e(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    e.FillCombos();
    QVERIFY(e.CopyReceipt(src.ReceiptId));
    QCOMPARE(e.header.studentName, QStringLiteral("郑五"));
    QCOMPARE(e.header.sex, QStringLiteral("男"));
    QCOMPARE(e.header.contact, QStringLiteral("郑父"));
    QCOMPARE(e.header.supervisor, QStringLiteral("某主管"));
    QCOMPARE(e.header.paymentMethod, QStringLiteral("现金"));
    QCOMPARE(e.header.remark, QStringLiteral("备"));
    QCOMPARE(e.header.receiptDate, QDate(2019, 4, 30));   // the reset's date, code and operator
    QCOMPARE(e.header.receiptNumber, QStringLiteral("SK-20190430-0002"));
    QCOMPARE(e.ReceiptId, 0);
    QCOMPARE(e.grid.rowCount(), 8);                     // grown: no line lost
    QCOMPARE(e.grid.cellBy("编号", 7), QStringLiteral("C7"));
    QCOMPARE(e.header.total, QStringLiteral("280"));
    QVERIFY(SaveReceipt(e, SmsSettings{}).ok);
    QCOMPARE(f.count("ss_saledetail", QStringLiteral("saleid=%1").arg(e.ReceiptId)), 7);

    ReceiptEntry none(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    none.FillCombos();
    QVERIFY(!none.CopyReceipt(999));
    QVERIFY(none.header.studentName.isEmpty());
}

void TestEntry::copyOneItemReceipt()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    ReceiptEntry src(f.db(), EntryLayout::OneItem, CurrentAccountSettings);
    NewReceipt(src);
    src.header.studentName = QStringLiteral("冯六");
    src.feeItemName = QStringLiteral("培训费");
    src.SetOneItemTotal(QStringLiteral("1680.02"));
    QVERIFY(SaveReceipt(src, SmsSettings{}).ok);
    ReceiptEntry e(f.db(), EntryLayout::OneItem, CurrentAccountSettings);
    e.FillCombos();
    QVERIFY(e.CopyReceipt(src.ReceiptId));
    QCOMPARE(e.feeItemName, QStringLiteral("培训费"));
    QCOMPARE(e.header.total, QStringLiteral("1680.02"));
    QCOMPARE(e.header.capital, QStringLiteral("壹仟陆佰捌拾元零贰分"));
    QCOMPARE(e.header.studentName, QStringLiteral("冯六"));
}

void TestEntry::pageCopyAndForward()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    ReceiptSampleMode = false;
    ReceiptEntryPage page;
    ReceiptEntry src(f.db(), EntryLayout::OneItem, CurrentAccountSettings);
    NewReceipt(src);
    src.header.studentName = QStringLiteral("蒋七");
    src.feeItemName = QStringLiteral("学费");
    src.SetOneItemTotal(QStringLiteral("300"));
    QVERIFY(SaveReceipt(src, SmsSettings{}).ok);
    Student(40).code("XY40").name("沈八").sex("女").left().add(f.db());

    QCOMPARE(page.windowTitle(), QStringLiteral("单据录入"));
    QVERIFY(page.GridFrame->isVisibleTo(&page));
    QVERIFY(!page.OneItemFrame->isVisibleTo(&page));
    QCOMPARE(page.layoutSwitchButton->text(), QStringLiteral("切换到无明细模式"));
    QVERIFY(!page.importItemColumnsButton->isEnabled());

    // 复制单据 of a receipt without lines switches to the one-item layout and stores it.
    page.CopyReceipt(src.ReceiptId, EntryLayout::OneItem);
    QVERIFY(ReceiptSampleMode);
    QVERIFY(page.OneItemFrame->isVisibleTo(&page));
    QVERIFY(!page.GridFrame->isVisibleTo(&page));
    QCOMPARE(page.layoutSwitchButton->text(), QStringLiteral("切换到有明细模式"));
    QCOMPARE(f.value("select cfgvalues from xt_accountset where accountsetid=4").toString(), QStringLiteral("1"));
    QCOMPARE(page.OneItemFrame->model().header.studentName, QStringLiteral("蒋七"));
    QCOMPARE(page.OneItemFrame->model().feeItemName, QStringLiteral("学费"));

    // 转入开单 fills the shown frame, even for a student marked as left, with the first fixed item.
    FeeItem(101).code("G2").name("餐费").price(200).fixed().add(f.db());
    FeeItem(102).code("G1").name("学费").price(300).fixed().add(f.db());
    page.StartReceiptForStudent(40);
    QCOMPARE(page.OneItemFrame->model().header.studentName, QStringLiteral("沈八"));
    QCOMPARE(page.OneItemFrame->model().header.sex, QStringLiteral("女"));
    QCOMPARE(page.OneItemFrame->model().feeItemName, QStringLiteral("学费"));
    QCOMPARE(page.OneItemFrame->findChild<QLineEdit*>(QStringLiteral("Edit4"))->text(), QStringLiteral("300"));
    QCOMPARE(page.OneItemFrame->findChild<QLineEdit*>(QStringLiteral("Edit10"))->text(), QStringLiteral("叁佰元整"));
    QVERIFY(ReceiptSampleMode);   // the layout is not switched

    // Switching back to the grid: its number was taken by the saved receipt, so it is drawn again.
    QCOMPARE(page.GridFrame->receiptNumberEdit->text(), QStringLiteral("SK-20190430-0001"));
    page.onSwitchLayoutClicked();
    QVERIFY(!ReceiptSampleMode);
    QCOMPARE(page.GridFrame->receiptNumberEdit->text(), QStringLiteral("SK-20190430-0002"));
    QCOMPARE(f.value("select cfgvalues from xt_accountset where accountsetid=4").toString(), QStringLiteral("0"));

    // 复制单据 of a receipt with lines while the one-item layout is shown switches to the grid.
    ReceiptEntry lines(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    NewReceipt(lines);
    lines.header.studentName = QStringLiteral("杨九");
    TypeLine(lines, 1, QStringLiteral("G1"), QStringLiteral("学费"), QStringLiteral("2"), QStringLiteral("300"));
    QVERIFY(SaveReceipt(lines, SmsSettings{}).ok);
    page.onSwitchLayoutClicked();
    QVERIFY(ReceiptSampleMode);
    page.CopyReceipt(lines.ReceiptId, EntryLayout::Grid);
    QVERIFY(!ReceiptSampleMode);
    QVERIFY(page.GridFrame->isVisibleTo(&page));
    QVERIFY(!page.OneItemFrame->isVisibleTo(&page));
    QCOMPARE(page.layoutSwitchButton->text(), QStringLiteral("切换到无明细模式"));
    QCOMPARE(f.value("select cfgvalues from xt_accountset where accountsetid=4").toString(), QStringLiteral("0"));
    QCOMPARE(page.GridFrame->model().header.studentName, QStringLiteral("杨九"));
    QCOMPARE(page.GridFrame->model().grid.cellBy("金额", 1), QStringLiteral("600"));   // as stored
    QCOMPARE(page.GridFrame->findChild<QLineEdit*>(QStringLiteral("Edit3"))->text(), QStringLiteral("600"));
    QVERIFY(page.GridFrame->receiptNumberEdit->text() != lines.SavedReceiptNumber);   // a new number, not the copied one

    // The setting reloaded with another value than the layout on show (its store had
    // failed): the hand-overs and the switch go by what is shown.
    ReceiptSampleMode = true;
    page.StartReceiptForStudent(40);
    QCOMPARE(page.GridFrame->model().header.studentName, QStringLiteral("沈八"));
    page.onSwitchLayoutClicked();
    QVERIFY(page.OneItemFrame->isVisibleTo(&page));
    QVERIFY(!page.GridFrame->isVisibleTo(&page));
    QVERIFY(ReceiptSampleMode);
}

// Another window hands a receipt or a student to the entry page through the
// hand-overs: the page is brought forward in the main window and starts the receipt.
void TestEntry::handOversReachTheEntryPage()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    ReceiptSampleMode = false;
    RegisterReceiptsWindows();
    QVERIFY(Handover().copyReceiptToEntry && Handover().startReceiptForStudent && Handover().editReceipt);
    ReceiptEntry src(f.db(), EntryLayout::OneItem, CurrentAccountSettings);
    NewReceipt(src);
    src.header.studentName = QStringLiteral("蒋七");
    src.feeItemName = QStringLiteral("学费");
    src.SetOneItemTotal(QStringLiteral("300"));
    QVERIFY(SaveReceipt(src, SmsSettings{}).ok);
    Student(40).code("XY40").name("沈八").sex("女").left().add(f.db());

    MainWindow w;
    QVERIFY(HasWindow(QStringLiteral("TForm_SS_Sale")));
    w.onReceiptEntry();
    auto* other = new QWidget;
    other->setWindowTitle(QStringLiteral("单据汇总"));
    w.AddChild(other);
    QCOMPARE(w.MdiArea->activeSubWindow()->windowTitle(), QStringLiteral("单据汇总"));

    Handover().startReceiptForStudent(40);
    QCOMPARE(w.MdiArea->activeSubWindow()->windowTitle(), QStringLiteral("单据录入"));
    auto* page = qobject_cast<ReceiptEntryPage*>(w.MdiArea->activeSubWindow()->widget());
    QVERIFY(page);
    QCOMPARE(page->GridFrame->model().header.studentName, QStringLiteral("沈八"));

    w.ActivateOpenChild(QStringLiteral("单据汇总"));
    Handover().copyReceiptToEntry(src.ReceiptId, EntryLayout::OneItem);
    QCOMPARE(w.MdiArea->activeSubWindow()->widget(), page);   // the same page, not a second one
    QCOMPARE(w.MdiArea->subWindowList().size(), 2);
    QVERIFY(page->OneItemFrame->isVisibleTo(page));
    QCOMPARE(page->OneItemFrame->model().header.studentName, QStringLiteral("蒋七"));
    QCOMPARE(page->OneItemFrame->model().feeItemName, QStringLiteral("学费"));
}

// A failing read behind a handler of the entry page is shown, not swallowed.
void TestEntry::entryFailuresAreShown()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    ReceiptSampleMode = false;
    ReceiptEntryPage page;
    f.ui.clear();
    f.exec(QStringLiteral("alter table aa_company rename to aa_company_gone"));
    page.StartReceiptForStudent(40);
    // The box names the action; SQLite's own text goes to the error log.
    QCOMPARE(f.ui.messages.size(), 1);
    QCOMPARE(f.ui.messages.first().caption, QStringLiteral("错误"));
    QCOMPARE(f.ui.messages.first().text, QStringLiteral("读取学员资料失败！"));
    QVERIFY(errorLogText(f.tdb.dir()).contains(QStringLiteral("读取学员资料失败！no such table: aa_company")));
    f.exec(QStringLiteral("alter table aa_company_gone rename to aa_company"));
    f.exec(QStringLiteral("alter table ss_sale rename to ss_sale_gone"));
    f.ui.clear();
    page.CopyReceipt(1, EntryLayout::Grid);
    QVERIFY(!f.ui.messages.isEmpty());
    QCOMPARE(f.ui.messages.first().caption, QStringLiteral("错误"));
    QCOMPARE(f.ui.messages.first().text, QStringLiteral("复制单据失败！"));
    f.ui.clear();
    page.onSwitchLayoutClicked();
    QCOMPARE(f.ui.messages.size(), 1);
    QCOMPARE(f.ui.messages.first().text, QStringLiteral("切换到无明细模式失败！"));
    f.exec(QStringLiteral("alter table ss_sale_gone rename to ss_sale"));
}

void TestEntry::editWindowOfMissingReceipt()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    ReceiptEditWindow dlg;
    dlg.ReceiptId = 12345;
    dlg.Layout = EntryLayout::Grid;
    QVERIFY(!dlg.load());
    QVERIFY(!dlg.ReceiptChanged);
    QCOMPARE(f.count("xt_log"), 0);
}

void TestEntry::frameSaveAndPreview()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    ReceiptGridFrame frame;
    frame.setEditMode(EditMode::New);
    frame.setReceiptId(0);
    frame.FillCombos();
    frame.ResetOrLoadReceipt();
    QCOMPARE(frame.receiptNumberEdit->text(), QStringLiteral("SK-20190430-0001"));
    QVERIFY(frame.receiptNumberEdit->isReadOnly());
    frame.onPreviewClicked();
    QCOMPARE(f.ui.lastText(), QStringLiteral("请先保存新增后再打印预览！"));
    frame.onSaveClicked();
    QCOMPARE(f.ui.lastText(), QStringLiteral("学员姓名不能为空！"));
    QCOMPARE(f.count("ss_sale"), 0);

    frame.studentBox->setEditText(QStringLiteral("卫二"));
    ReceiptEntry& m = frame.model();
    m.SetGridCell(m.grid.columnByCaption("编号"), 1, QStringLiteral("A"));
    m.SetGridCell(m.grid.columnByCaption("数量"), 1, QStringLiteral("1"));
    m.SetGridCell(m.grid.columnByCaption("单价"), 1, QStringLiteral("50"));
    frame.onSaveClicked();
    QCOMPARE(frame.ReceiptId(), 1);
    QVERIFY(!frame.saveButton->isEnabled());
    QCOMPARE(f.value("select companyname from ss_sale where saleid=1").toString(), QStringLiteral("卫二"));
    QCOMPARE(f.value("select totalamt from ss_sale where saleid=1").toDouble(), 50.0);
}

// After 保存新增 the frame shows what the save changed; a field whose text the
// save left as it was is not set again: its caret stays where it was.
void TestEntry::saveLeavesUnchangedFieldsAlone()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    ReceiptGridFrame frame;
    frame.setEditMode(EditMode::New);
    frame.setReceiptId(0);
    frame.FillCombos();
    frame.ResetOrLoadReceipt();
    frame.resize(1000, 560);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.studentBox->setEditText(QStringLiteral("卫二"));
    ReceiptEntry& m = frame.model();
    m.SetGridCell(m.grid.columnByCaption("编号"), 1, QStringLiteral("A"));
    m.SetGridCell(m.grid.columnByCaption("数量"), 1, QStringLiteral("1"));
    m.SetGridCell(m.grid.columnByCaption("单价"), 1, QStringLiteral("50"));
    auto* number = frame.receiptNumberEdit;
    auto* op = frame.findChild<QLineEdit*>(QStringLiteral("EditOP"));
    QVERIFY(op);
    const QString numberBefore = number->text();
    const QString opBefore = op->text();
    number->setCursorPosition(2);
    op->setCursorPosition(1);
    QTest::mouseClick(frame.saveButton, Qt::LeftButton);
    QCOMPARE(frame.ReceiptId(), 1);
    QVERIFY(!frame.saveButton->isEnabled());
    QCOMPARE(number->text(), numberBefore);
    QCOMPARE(op->text(), opBefore);
    QCOMPARE(number->cursorPosition(), 2);
    QCOMPARE(op->cursorPosition(), 1);
    QCOMPARE(f.value("select billcode from ss_sale where saleid=1").toString(), numberBefore);
}

void TestEntry::operatorAndSettingsAreReadWhenUsed_data()
{
    QTest::addColumn<bool>("oneItem");
    QTest::newRow("grid") << false;
    QTest::newRow("one item") << true;
}

// The entry page stays open for the whole run: a change of operator and a
// settings save made while it is open reach the next new receipt and the next save.
void TestEntry::operatorAndSettingsAreReadWhenUsed()
{
    QFETCH(bool, oneItem);
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    f.exec(QStringLiteral("insert into aa_staff(staffid,name,type,loginflag)values(7,'刘会计','会计,收款人',1),"
                          "(8,'王出纳','出纳',1),(9,'丁收款','收款人',0)"));
    ReceiptEntryPage page;
    ReceiptEntryFrame* frame = oneItem ? static_cast<ReceiptEntryFrame*>(page.OneItemFrame)
                                       : static_cast<ReceiptEntryFrame*>(page.GridFrame);
    auto shown = [&](const char* name) { return frame->findChild<QWidget*>(QLatin1String(name))->property("currentText").toString(); };
    auto edit = [&](const char* name) { return frame->findChild<QLineEdit*>(QLatin1String(name)); };
    QCOMPARE(edit("EditOP")->text(), QStringLiteral("admin"));
    QCOMPARE(shown("BoxSKR"), QStringLiteral("丁收款"));   // admin is no payee: the first one

    // 更换操作员 and 我的设置 while the page is open.
    SetOperatorName(QStringLiteral("刘会计"));
    SetOperatorDefaultPrint(true);
    EntryGridRowCount = 8;
    frame->onNewReceiptClicked();
    QCOMPARE(edit("EditOP")->text(), QStringLiteral("刘会计"));
    QCOMPARE(shown("BoxSKR"), QStringLiteral("刘会计"));   // the new operator is a payee
    QVERIFY(frame->findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->isChecked());
    if (!oneItem)
        QCOMPARE(page.GridFrame->model().grid.rowCount(), 8);   // row 0 holds the captions
    SetOperatorDefaultPrint(false);

    // Changed again before the receipt is saved: the save is the new operator's,
    // and the page shows him as soon as its window is active again.
    SetOperatorName(QStringLiteral("王出纳"));
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(frame->window(), &activate);
    QCOMPARE(edit("EditOP")->text(), QStringLiteral("王出纳"));
    frame->studentBox->setEditText(QStringLiteral("卫五"));
    if (oneItem) {
        frame->findChild<QComboBox*>(QStringLiteral("BoxGoods"))->setEditText(QStringLiteral("学费"));
        edit("Edit4")->setText(QStringLiteral("60"));
    } else {
        ReceiptEntry& m = frame->model();
        m.SetGridCell(m.grid.columnByCaption("编号"), 1, QStringLiteral("A"));
        m.SetGridCell(m.grid.columnByCaption("数量"), 1, QStringLiteral("1"));
        m.SetGridCell(m.grid.columnByCaption("单价"), 1, QStringLiteral("60"));
    }
    frame->onSaveClicked();
    QVERIFY2(frame->ReceiptId() > 0, qPrintable(f.ui.lastText()));
    QCOMPARE(f.value("select opname from ss_sale where saleid=?", {frame->ReceiptId()}).toString(), QStringLiteral("王出纳"));
    QCOMPARE(f.value("select opname from xt_log where opcontent='【新增】单据'").toString(), QStringLiteral("王出纳"));
    QCOMPARE(edit("EditOP")->text(), QStringLiteral("王出纳"));
}

void TestEntry::editWindowEscape()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    ReceiptEntry src(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    NewReceipt(src);
    src.header.studentName = QStringLiteral("秦一");
    TypeLine(src, 1, QStringLiteral("A"), QStringLiteral("学费"), QStringLiteral("1"), QStringLiteral("10"));
    QVERIFY(SaveReceipt(src, SmsSettings{}).ok);
    const int logs = f.count("xt_log");

    ReceiptEditWindow dlg;
    dlg.ReceiptId = src.ReceiptId;
    dlg.Layout = EntryLayout::Grid;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("单据修改"));
    QVERIFY(dlg.GridFrame);
    QCOMPARE(dlg.GridFrame->saveButton->text(), QStringLiteral("保存修改(&S)"));
    QVERIFY(dlg.GridFrame->findChild<QPushButton*>(QStringLiteral("BitBtn3"))->isVisible());
    QVERIFY(!dlg.GridFrame->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->isVisible());
    QVERIFY(!dlg.GridFrame->findChild<QPushButton*>(QStringLiteral("BitBtn4"))->isVisible());
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QVERIFY(!dlg.isVisible());
    QVERIFY(!dlg.ReceiptChanged);
    QCOMPARE(f.count("xt_log"), logs);
}

// Esc closes the edit window wherever the keyboard is in it, as from a header
// field: from a grid cell with or without its editor open and from the item
// editor; nothing typed is kept.
void TestEntry::editWindowEscapeFromTheGrid_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("header field") << QStringLiteral("header");
    QTest::newRow("grid cell, no editor") << QStringLiteral("cell");
    QTest::newRow("grid cell, editor open") << QStringLiteral("editor");
    QTest::newRow("item editor") << QStringLiteral("item");
}

void TestEntry::editWindowEscapeFromTheGrid()
{
    QFETCH(QString, where);
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    const int id = saveReceiptOf(f.db(), EntryLayout::Grid, QStringLiteral("10"));
    QVERIFY(id > 0);
    const int logs = f.count("xt_log");

    ReceiptEditWindow dlg;
    dlg.ReceiptId = id;
    dlg.Layout = EntryLayout::Grid;
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QVERIFY(dlg.GridFrame);
    QTableWidget* grid = dlg.GridFrame->lineGrid;
    const EntryGrid& g = dlg.GridFrame->model().grid;
    if (where == QLatin1String("cell")) {
        dlg.GridFrame->ClickCell(g.columnByCaption("名称"), 1);
        grid->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid));   // no editor open
    } else if (where == QLatin1String("editor")) {
        dlg.GridFrame->ClickCell(g.columnByCaption("数量"), 1);
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        QVERIFY(grid->viewport()->isAncestorOf(QApplication::focusWidget()));
        type(QStringLiteral("7"));
    } else if (where == QLatin1String("item")) {
        dlg.GridFrame->ClickCell(g.columnByCaption("编号"), 1);
        QCOMPARE(focused(), static_cast<QWidget*>(dlg.GridFrame->findChild<QComboBox*>(QStringLiteral("BoxGoods"))));
    } else {
        dlg.GridFrame->studentBox->setFocus();
        QTRY_COMPARE(focused(), static_cast<QWidget*>(dlg.GridFrame->studentBox));
    }
    press(Qt::Key_Escape);
    QTRY_VERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!dlg.ReceiptChanged);
    QCOMPARE(f.count("xt_log"), logs);
    QCOMPARE(f.value("select qty from ss_saledetail where saleid=?", {id}).toDouble(), 1.0);
}

void TestEntry::editWindowSaves()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    ReceiptEntry src(f.db(), EntryLayout::OneItem, CurrentAccountSettings);
    NewReceipt(src);
    src.header.studentName = QStringLiteral("卫三");
    src.feeItemName = QStringLiteral("学费");
    src.SetOneItemTotal(QStringLiteral("10"));
    QVERIFY(SaveReceipt(src, SmsSettings{}).ok);

    ReceiptEditWindow dlg;
    dlg.ReceiptId = src.ReceiptId;
    dlg.Layout = EntryLayout::OneItem;
    QVERIFY(dlg.load());
    QCOMPARE(dlg.OneItemFrame->saveButton->text(), QStringLiteral("保存修改(&S)"));
    QCOMPARE(dlg.OneItemFrame->studentBox->currentText(), QStringLiteral("卫三"));
    dlg.OneItemFrame->studentBox->setEditText(QStringLiteral("卫四"));
    dlg.OneItemFrame->onSaveClicked();
    QVERIFY(dlg.ReceiptChanged);
    QCOMPARE(f.value("select companyname from ss_sale").toString(), QStringLiteral("卫四"));
    QCOMPARE(f.count("aa_company"), 2);
    QCOMPARE(f.value("select opcontent from xt_log order by logid desc limit 1").toString(), QStringLiteral("【修改】单据"));
}

void TestEntry::editWindowShowsTheReceipt_data()
{
    QTest::addColumn<int>("noDetail");
    QTest::newRow("grid") << 0;
    QTest::newRow("one item") << 1;
}

// The edit window, once on screen, shows the receipt's frame with the focus
// in 学员姓名, the caret after the name.
void TestEntry::editWindowShowsTheReceipt()
{
    QFETCH(int, noDetail);
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    const int receiptId = saveReceiptOf(f.db(), EntryLayout(noDetail), QStringLiteral("10"));
    QVERIFY(receiptId > 0);

    ReceiptEditWindow dlg;
    dlg.ReceiptId = receiptId;
    dlg.Layout = EntryLayout(noDetail);
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QWidget* frame = noDetail ? static_cast<QWidget*>(dlg.OneItemFrame) : static_cast<QWidget*>(dlg.GridFrame);
    QVERIFY(frame);
    QTRY_VERIFY(frame->isVisible());
    QCOMPARE(focused()->objectName(), QStringLiteral("BoxCompany"));
    QVERIFY(frame->isAncestorOf(focused()));
    // The caret stands after the student's name, nothing selected.
    QLineEdit* name = static_cast<QComboBox*>(focused())->lineEdit();
    QCOMPARE(name->text(), QStringLiteral("卫三"));
    QVERIFY(!name->hasSelectedText());
    QCOMPARE(name->cursorPosition(), 2);
}

// A receipt of the one-item kind that holds several lines (an import can write
// one) opens in the grid layout, so every line stays editable.
void TestEntry::oneItemReceiptWithSeveralLinesEditsInTheGrid()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    ReceiptEntry src(f.db(), EntryLayout::Grid, CurrentAccountSettings);
    NewReceipt(src);
    src.header.studentName = QStringLiteral("卫三");
    TypeLine(src, 1, QStringLiteral("XM01"), QStringLiteral("学费"), QStringLiteral("1"), QStringLiteral("300"));
    TypeLine(src, 2, QStringLiteral("XM02"), QStringLiteral("书费"), QStringLiteral("1"), QStringLiteral("50"));
    QVERIFY(SaveReceipt(src, SmsSettings{}).ok);
    f.exec(QStringLiteral("update ss_sale set billtype=1 where saleid=?"), {src.ReceiptId});

    QCOMPARE(EditLayoutOf(f.db(), src.ReceiptId, EntryLayout::OneItem), EntryLayout::Grid);   // several lines: the grid, whatever its kind
    ReceiptEditWindow dlg;
    dlg.ReceiptId = src.ReceiptId;
    dlg.Layout = EntryLayout::OneItem;   // as the receipt's kind says
    QVERIFY(dlg.load());
    QVERIFY(dlg.GridFrame);
    QCOMPARE(dlg.GridFrame->model().grid.cellBy("金额", 2), QStringLiteral("50"));
    dlg.GridFrame->model().SetGridCell(dlg.GridFrame->model().grid.columnByCaption("单价"), 2, QStringLiteral("200"));
    dlg.GridFrame->onSaveClicked();
    QVERIFY(dlg.ReceiptChanged);
    QCOMPARE(f.value("select totalamt from ss_sale").toDouble(), 500.0);
    QCOMPARE(f.value("select sum(amt) from ss_saledetail").toDouble(), 500.0);
    // A single line keeps the kind's own layout.
    ReceiptEntry one(f.db(), EntryLayout::OneItem, CurrentAccountSettings);
    NewReceipt(one);
    one.header.studentName = QStringLiteral("卫四");
    one.feeItemName = QStringLiteral("学费");
    one.SetOneItemTotal(QStringLiteral("300"));
    QVERIFY(SaveReceipt(one, SmsSettings{}).ok);
    QCOMPARE(EditLayoutOf(f.db(), one.ReceiptId, EntryLayout::OneItem), EntryLayout::OneItem);
    QCOMPARE(EditLayoutOf(f.db(), one.ReceiptId, EntryLayout::Grid), EntryLayout::Grid);
}

// After a save in either layout the lines add up to the receipt's total.
void TestEntry::editedLinesAddUpToTheTotal_data()
{
    QTest::addColumn<int>("layout");
    QTest::newRow("one item") << 1;
    QTest::newRow("grid") << 0;
}

void TestEntry::editedLinesAddUpToTheTotal()
{
    QFETCH(int, layout);
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    const int receiptId = saveReceiptOf(f.db(), EntryLayout(layout), QStringLiteral("300"));
    QVERIFY(receiptId > 0);
    ReceiptEditWindow dlg;
    dlg.ReceiptId = receiptId;
    dlg.Layout = EntryLayout(layout);
    QVERIFY(dlg.load());
    if (layout == 1) {
        dlg.OneItemFrame->findChild<QLineEdit*>(QStringLiteral("Edit4"))->setText(QStringLiteral("500"));
        dlg.OneItemFrame->onSaveClicked();
    } else {
        dlg.GridFrame->model().SetGridCell(dlg.GridFrame->model().grid.columnByCaption("单价"), 1, QStringLiteral("500"));
        dlg.GridFrame->onSaveClicked();
    }
    QVERIFY(dlg.ReceiptChanged);
    QCOMPARE(f.value("select totalamt from ss_sale").toDouble(), 500.0);
    QCOMPARE(f.value("select sum(amt) from ss_saledetail").toDouble(), 500.0);
}

void TestEntry::previewWithoutStyleQueuesNotice()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    f.exec(QStringLiteral("delete from pr_printcfg"));
    enableNoticesAfterPrinting();
    SetOperatorDefaultPrint(true);   // ticked, but no style: the save prints nothing
    OneItemReceiptFrame frame;
    saveOneItemReceipt(frame);
    QVERIFY(frame.ReceiptId() > 0);
    QCOMPARE(f.count("sm_sms"), 0);   // send type 2: queued by printing, not by saving
    frame.onPreviewClicked();
    QCOMPARE(f.count("sm_sms"), 1);
    QCOMPARE(f.value("select content from sm_sms").toString(), QStringLiteral("褚一88"));
    QCOMPARE(f.value("select referbilltype from sm_sms").toInt(), 2);
    SmsEnabled = false;
    SetSmsSettings(SmsSettings());
}

// "After printing" notices follow the print: a job the printer refuses
// queues none, the same receipt printed once the printer takes it queues one.
void TestEntry::refusedPrintQueuesNoNotice()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    CopyPrintTemplates(f.tdb.dir());
    struct Printer : rpt::ReportServices {
        bool refuse = true;
        bool print(const rpt::PreparedReport& pages, const QString& name, QWidget* parent) override
        {
            return !refuse && rpt::ReportServices::print(pages, name, parent);
        }
    } printer;
    rpt::SetReportServices(&printer);
    rpt::SetPrintFolder(f.tdb.dir() + QStringLiteral("/jobs"));
    SetOperatorPrintPreview(false);
    enableNoticesAfterPrinting();
    SetOperatorDefaultPrint(false);
    OneItemReceiptFrame frame;
    saveOneItemReceipt(frame);
    QVERIFY(frame.ReceiptId() > 0);
    frame.onPreviewClicked();
    QCOMPARE(f.count("sm_sms"), 0);
    QCOMPARE(f.value("select printqty from ss_sale").toInt(), 0);
    printer.refuse = false;
    frame.onPreviewClicked();
    QCOMPARE(f.count("sm_sms"), 1);
    QCOMPARE(f.value("select printqty from ss_sale").toInt(), 1);
    rpt::SetReportServices(nullptr);
    rpt::SetPrintFolder(QString());
    SmsEnabled = false;
    SetSmsSettings(SmsSettings());
}

// The lookups list every row: a page at first, the next pages as the list
// scrolls to its end (no stop at 200 rows).
void TestEntry::lookupsReachEveryRow()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    addNumbered(f.db(), 450, 450);
    ReceiptGridFrame frame;
    QVERIFY(showNewReceipt(frame));
    frame.studentBox->setFocus();
    QTest::keyClicks(frame.studentBox->lineEdit(), QStringLiteral("XY"));
    auto* studentDb = frame.findChild<QTableView*>(QStringLiteral("CompanyDB"));
    QVERIFY(studentDb->isVisible());
    QCOMPARE(studentDb->model()->rowCount(), ReceiptEntry::kLookupPage);
    for (int expected : {400, 450, 450}) {
        QCoreApplication::processEvents();   // the scroll range follows the rows
        studentDb->verticalScrollBar()->setValue(studentDb->verticalScrollBar()->maximum());
        QCOMPARE(studentDb->model()->rowCount(), expected);
    }
    QCOMPARE(studentDb->model()->index(449, 0).data().toString(), QStringLiteral("XY0450"));

    frame.ClickCell(1, 1);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("XM"));
    auto* feeItemDb = frame.findChild<QTableView*>(QStringLiteral("GoodsDB"));
    QVERIFY(feeItemDb->isVisible());
    QCOMPARE(feeItemDb->model()->rowCount(), ReceiptEntry::kLookupPage);
    // Down past the last row scrolls the list on, which reads the next page.
    QCoreApplication::processEvents();
    feeItemDb->selectRow(feeItemDb->model()->rowCount() - 1);
    feeItemDb->scrollToBottom();
    QVERIFY(feeItemDb->model()->rowCount() >= 400);
    // Typing again starts a new first page.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("04"));
    QCOMPARE(feeItemDb->model()->rowCount(), 51);   // XM0400..XM0450
}

// A later page that cannot be read is reported once; the rows already read
// stay, and the list ends there until the next keystroke starts it over.
void TestEntry::lookupPageThatCannotBeReadIsReported()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    addNumbered(f.db(), 250, 0);
    ReceiptGridFrame frame;
    QVERIFY(showNewReceipt(frame));
    frame.studentBox->setFocus();
    QTest::keyClicks(frame.studentBox->lineEdit(), QStringLiteral("XY"));
    auto* studentDb = frame.findChild<QTableView*>(QStringLiteral("CompanyDB"));
    QCOMPARE(studentDb->model()->rowCount(), ReceiptEntry::kLookupPage);

    f.db().exec(QStringLiteral("alter table aa_company rename to aa_company_gone"));
    f.ui.clear();
    for (int i = 0; i < 2; ++i) {
        QCoreApplication::processEvents();
        studentDb->verticalScrollBar()->setValue(studentDb->verticalScrollBar()->maximum());
    }
    QCOMPARE(f.ui.messages.size(), 1);
    QCOMPARE(studentDb->model()->rowCount(), ReceiptEntry::kLookupPage);
    QCOMPARE(studentDb->model()->index(199, 0).data().toString(), QStringLiteral("XY0200"));

    f.db().exec(QStringLiteral("alter table aa_company_gone rename to aa_company"));
    QTest::keyClicks(frame.studentBox->lineEdit(), QStringLiteral("0"));
    QCOMPARE(studentDb->model()->rowCount(), ReceiptEntry::kLookupPage);
    QCoreApplication::processEvents();
    studentDb->verticalScrollBar()->setValue(studentDb->verticalScrollBar()->maximum());
    QCOMPARE(studentDb->model()->rowCount(), 250);
}

void TestEntry::typingInTheLookups()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    Student(1).code("XY1").name("张一").nameCode("ZY").sex("男").className("一班").add(f.db());
    Student(2).code("XY2").name("张二").nameCode("ZE").sex("女").className("二班").add(f.db());
    Student(3).code("XY3").name("张三").nameCode("ZS").sex("男").className("三班").add(f.db());
    FeeItem(1).code("XM01").name("学费").unit("期").price(300).add(f.db());
    FeeItem(2).code("XM02").name("书费").unit("套").price(45).add(f.db());
    ReceiptGridFrame frame;
    QVERIFY(showNewReceipt(frame));

    // Down twice and Enter take the third listed student.
    frame.studentBox->setFocus();
    QTest::keyClicks(frame.studentBox->lineEdit(), QStringLiteral("z"));
    auto* studentDb = frame.findChild<QWidget*>(QStringLiteral("CompanyDB"));
    QVERIFY(studentDb->isVisible());
    QTest::keyClick(frame.studentBox->lineEdit(), Qt::Key_Down);
    QTest::keyClick(frame.studentBox->lineEdit(), Qt::Key_Down);
    QTest::keyClick(frame.studentBox->lineEdit(), Qt::Key_Return);
    QVERIFY(!studentDb->isVisible());
    QCOMPARE(frame.studentBox->currentText(), QStringLiteral("张三"));
    QCOMPARE(frame.findChild<QComboBox*>(QStringLiteral("BoxXYBJ"))->currentText(), QStringLiteral("三班"));

    // The item editor over the first code cell: typing looks up, Enter picks.
    frame.ClickCell(1, 1);
    auto* boxFeeItem = frame.findChild<QComboBox*>(QStringLiteral("BoxGoods"));
    QVERIFY(boxFeeItem->isVisible());
    QTest::keyClicks(boxFeeItem->lineEdit(), QStringLiteral("xm02"));
    QVERIFY(frame.findChild<QWidget*>(QStringLiteral("GoodsDB"))->isVisible());
    QTest::keyClick(boxFeeItem->lineEdit(), Qt::Key_Return);
    ReceiptEntry& m = frame.model();
    QCOMPARE(m.grid.cellBy("编号", 1), QStringLiteral("XM02"));
    QCOMPARE(m.grid.cellBy("单位", 1), QStringLiteral("套"));
    QCOMPARE(m.grid.cellBy("金额", 1), QStringLiteral("45.00"));
    QCOMPARE(frame.findChild<QLineEdit*>(QStringLiteral("Edit3"))->text(), QStringLiteral("45"));
    QCOMPARE(m.CurrentCol, m.grid.columnByCaption("名称"));
    QCOMPARE(frame.lineGrid->item(0, m.grid.columnByCaption("编号"))->text(), QStringLiteral("XM02"));
}

void TestEntry::clickingALookupRowPicksIt_data()
{
    QTest::addColumn<bool>("oneItem");
    QTest::addColumn<bool>("student");
    QTest::addColumn<QString>("picked");
    QTest::newRow("student, grid") << false << true << QStringLiteral("张二");
    QTest::newRow("student, one item") << true << true << QStringLiteral("张二");
    QTest::newRow("fee item, grid") << false << false << QStringLiteral("45");
    QTest::newRow("fee item, one item") << true << false << QStringLiteral("45");
}

// A click on a lookup's second row picks that row and closes the lookup.
void TestEntry::clickingALookupRowPicksIt()
{
    QFETCH(bool, oneItem);
    QFETCH(bool, student);
    QFETCH(QString, picked);
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    Student(1).code("XY1").name("张一").add(f.db());
    Student(2).code("XY2").name("张二").add(f.db());
    FeeItem(1).code("XM01").name("学费").price(300).add(f.db());
    FeeItem(2).code("XM02").name("书费").price(45).add(f.db());
    std::unique_ptr<ReceiptEntryFrame> frame;
    if (oneItem)
        frame = std::make_unique<OneItemReceiptFrame>();
    else
        frame = std::make_unique<ReceiptGridFrame>();
    QVERIFY(showNewReceipt(*frame, true));
    auto* box = student ? frame->studentBox : frame->findChild<QComboBox*>(QStringLiteral("BoxGoods"));
    if (!oneItem && !student)
        static_cast<ReceiptGridFrame*>(frame.get())->ClickCell(1, 1);
    box->setFocus();
    QTest::keyClicks(box->lineEdit(), student ? QStringLiteral("xy") : QStringLiteral("xm"));
    auto* lookup = frame->findChild<QTableView*>(student ? QStringLiteral("CompanyDB") : QStringLiteral("GoodsDB"));
    QVERIFY(lookup->isVisible());
    QCOMPARE(lookup->model()->rowCount(), 2);
    clickThroughWindow(lookup->viewport(), lookup->visualRect(lookup->model()->index(1, 1)).center());
    QVERIFY(!lookup->isVisible());
    QCOMPARE(student ? frame->studentBox->currentText() : frame->model().header.total, picked);
}

void TestEntry::scrollingALookupKeepsItOpen_data()
{
    QTest::addColumn<bool>("student");
    QTest::newRow("student lookup") << true;
    QTest::newRow("fee-item lookup") << false;
}

// A click on a lookup's scroll bar scrolls it: the lookup stays open and the
// keyboard stays in the box being typed in.
void TestEntry::scrollingALookupKeepsItOpen()
{
    QFETCH(bool, student);
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    addNumbered(f.db(), 30, 30);
    QWidget host;   // a window around the frame that takes the focus on a click, as the page's does
    host.setFocusPolicy(Qt::StrongFocus);
    host.resize(1000, 600);
    auto* frame = new ReceiptGridFrame(&host);
    frame->resize(1000, 600);
    frame->setEditMode(EditMode::New);
    frame->FillCombos();
    frame->ResetOrLoadReceipt();
    host.show();
    host.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&host));
    if (!student)
        frame->ClickCell(1, 1);
    auto* box = student ? frame->studentBox : frame->findChild<QComboBox*>(QStringLiteral("BoxGoods"));
    box->setFocus();
    QTest::keyClicks(box->lineEdit(), student ? QStringLiteral("xy") : QStringLiteral("xm"));
    auto* lookup = frame->findChild<QTableView*>(student ? QStringLiteral("CompanyDB") : QStringLiteral("GoodsDB"));
    QVERIFY(lookup->isVisible());
    QScrollBar* bar = lookup->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    clickThroughWindow(bar, QPoint(bar->width() / 2, bar->height() - 4));   // the arrow down
    QVERIFY(lookup->isVisible());
    QVERIFY(bar->value() > 0);
    QCOMPARE(focused(), static_cast<QWidget*>(box));
}

namespace {
// A grid frame on screen with a first line 学费 of quantity 3 at the given price, the
// 单价 cell current.
struct GridOnScreen {
    EntryFixture f;
    ReceiptGridFrame frame;
    explicit GridOnScreen(const QString& price)
    {
        FeeItem(1).code("XM01").name("学费").unit("期").price(300).add(f.db());
        QVERIFY(showNewReceipt(frame, true));
        frame.findChild<QComboBox*>(QStringLiteral("BoxCompany"))->setEditText(QStringLiteral("张三"));
        frame.ClickCell(frame.model().grid.columnByCaption("编号"), 1);
        type(QStringLiteral("XM01"));
        press(Qt::Key_Return);   // picks 学费
        const EntryGrid& g = frame.model().grid;
        frame.ClickCell(g.columnByCaption("数量"), 1);
        type(QStringLiteral("3"));
        press(Qt::Key_Return);
        type(price);
        press(Qt::Key_Return);
    }
    QString cell(const char* caption) { return frame.model().grid.cellBy(QString::fromUtf8(caption), 1); }
};
}   // namespace

// After the message about a wrong cell, that cell's editor is open with the
// focus in it, and what the operator types replaces the wrong value.
void TestEntry::typingAfterARowError()
{
    GridOnScreen s(QStringLiteral("1o"));
    QCOMPARE(s.cell("单价"), QStringLiteral("1o"));
    s.f.ui.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);   // 保存新增 from the keyboard
    QCoreApplication::processEvents();
    QCOMPARE(s.f.ui.lastText(), QStringLiteral("第1行，单价应为数字！"));
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit*>(editor));
    QVERIFY(s.frame.lineGrid->viewport()->isAncestorOf(editor));
    type(QStringLiteral("35"));
    press(Qt::Key_Return);
    QCOMPARE(s.cell("单价"), QStringLiteral("35"));
    QCOMPARE(s.cell("金额"), QStringLiteral("105.00"));
}

// 保存新增 from the keyboard while a cell's editor is still open saves what
// was typed there, as the click on the button does.
void TestEntry::savingTakesTheCellBeingTyped()
{
    GridOnScreen s(QStringLiteral("50"));
    s.frame.ClickCell(s.frame.model().grid.columnByCaption("数量"), 1);
    type(QStringLiteral("4"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    QCoreApplication::processEvents();
    QCOMPARE(s.f.ui.lastText(), QString());
    QCOMPARE(s.f.count(QStringLiteral("ss_sale")), 1);
    QCOMPARE(s.f.value(QStringLiteral("select qty from ss_saledetail")).toDouble(), 4.0);
    QCOMPARE(s.f.value(QStringLiteral("select totalamt from ss_sale")).toDouble(), 200.0);
}

// 新单 shows the grid as a new frame shows it, whatever it held: after a save
// and while a cell's editor holds a text being typed (dropped with the
// receipt it was typed for). The next receipt is entered and saved as usual.
void TestEntry::newReceiptShowsTheGridAsNew_data()
{
    QTest::addColumn<bool>("typing");
    QTest::newRow("after a save") << false;
    QTest::newRow("a cell being typed") << true;
}

void TestEntry::newReceiptShowsTheGridAsNew()
{
    QFETCH(bool, typing);
    GridOnScreen s(QStringLiteral("50"));
    ReceiptGridFrame& frame = s.frame;
    const int codeCol = frame.model().grid.columnByCaption("编号"), qtyCol = frame.model().grid.columnByCaption("数量");
    if (typing) {
        frame.ClickCell(qtyCol, 1);
        type(QStringLiteral("4"));
    } else {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
        QCoreApplication::processEvents();
        QCOMPARE(s.f.count(QStringLiteral("ss_sale")), 1);
    }
    // A frame never shown, as it stands after its first new receipt.
    ReceiptGridFrame fresh;
    fresh.setEditMode(EditMode::New);
    fresh.FillCombos();
    fresh.ResetOrLoadReceipt();
    QTableWidget* grid = frame.lineGrid;
    auto showsAsNew = [&] {
        QVERIFY(frame.studentBox->hasFocus());
        QCOMPARE(grid->rowCount(), fresh.lineGrid->rowCount());
        QCOMPARE(grid->columnCount(), fresh.lineGrid->columnCount());
        for (int c = 0; c < grid->columnCount(); ++c) {
            QCOMPARE(grid->horizontalHeaderItem(c)->text(), fresh.lineGrid->horizontalHeaderItem(c)->text());
            QCOMPARE(grid->isColumnHidden(c), fresh.lineGrid->isColumnHidden(c));
            for (int r = 0; r < grid->rowCount(); ++r) {
                const QTableWidgetItem* it = grid->item(r, c);
                const QTableWidgetItem* want = fresh.lineGrid->item(r, c);
                QVERIFY(it && want);
                QCOMPARE(it->text(), want->text());
                QCOMPARE(it->flags(), want->flags());
            }
        }
        QCOMPARE(grid->currentRow(), fresh.lineGrid->currentRow());
        QCOMPARE(grid->currentColumn(), fresh.lineGrid->currentColumn());
        QCOMPARE(grid->selectedItems(), QList<QTableWidgetItem*>{grid->currentItem()});
        // No cell editor left open (the floating editors are boxes of their own).
        for (const QLineEdit* line : grid->viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
            QVERIFY(!line->isVisible());
        QVERIFY(frame.findChild<QComboBox*>(QStringLiteral("BoxGoods"))->isVisible());
    };
    // 新单 from the receipt entered, then from the new one.
    for (int n = 0; n < 2; ++n) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
        QCoreApplication::processEvents();
        showsAsNew();
        if (QTest::currentTestFailed())
            return;
    }

    frame.studentBox->setEditText(QStringLiteral("李四"));
    frame.ClickCell(codeCol, 1);
    type(QStringLiteral("XM01"));
    press(Qt::Key_Return);   // picks 学费
    frame.ClickCell(qtyCol, 1);
    type(QStringLiteral("2"));
    press(Qt::Key_Return);
    type(QStringLiteral("60"));
    press(Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    QCoreApplication::processEvents();
    QCOMPARE(s.f.ui.lastText(), QString());
    QCOMPARE(s.f.count(QStringLiteral("ss_sale")), typing ? 1 : 2);
    QCOMPARE(s.f.value(QStringLiteral("select companyname from ss_sale order by saleid desc limit 1")).toString(), QStringLiteral("李四"));
    QCOMPARE(s.f.value(QStringLiteral("select qty from ss_saledetail order by saledetailid desc limit 1")).toDouble(), 2.0);
    QCOMPARE(s.f.value(QStringLiteral("select totalamt from ss_sale order by saleid desc limit 1")).toDouble(), 120.0);
}

// The Enter chain ends on 保存新增: Enter there saves, as a click does.
void TestEntry::enterOnTheSaveButtonSaves()
{
    GridOnScreen s(QStringLiteral("50"));
    s.frame.findChild<QWidget*>(QStringLiteral("Edit3"))->setFocus();
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    QCOMPARE(focused(), static_cast<QWidget*>(s.frame.saveButton));
    press(Qt::Key_Return);
    QCOMPARE(s.f.ui.lastText(), QString());
    QCOMPARE(s.f.count(QStringLiteral("ss_sale")), 1);
    QVERIFY(!s.frame.saveButton->isEnabled());
}

namespace {
// Messages shown as real modal boxes, which take the focus from the frame
// while they are up (as on the operator's screen), each accepted once it is
// up and active, as the operator's Enter would.
struct ModalServices : TestServices {
    int message(QWidget* parent, MsgIcon icon, const QString& caption, const QString& text, int buttons,
                int defaultButton) override
    {
        TestServices::message(parent, icon, caption, text, buttons, defaultButton);
        QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
        QTimer::singleShot(0, &box, [&box] {
            if (!QTest::qWaitForWindowActive(&box, 60000))
                qWarning("the message box did not become active");
            box.accept();
        });
        box.exec();
        return MsgOk;
    }
};

// The frame's window active again once a modal box has gone, as the window
// manager gives the activation back.
bool activeAgain(QWidget* frame)
{
    frame->activateWindow();
    return QTest::qWaitForWindowActive(frame);
}
}   // namespace

// The same with the message shown as a real modal box.
void TestEntry::typingAfterARowErrorShownModally()
{
    GridOnScreen s(QStringLiteral("1o"));
    ModalServices modal;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);   // 保存新增 from the keyboard
    QCoreApplication::processEvents();
    QCOMPARE(modal.lastText(), QStringLiteral("第1行，单价应为数字！"));
    QVERIFY(activeAgain(&s.frame));
    QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    QVERIFY(s.frame.lineGrid->viewport()->isAncestorOf(QApplication::focusWidget()));
    type(QStringLiteral("35"));
    press(Qt::Key_Return);
    QCOMPARE(s.cell("单价"), QStringLiteral("35"));
}

// A header field the save refuses (a control character pasted into it) has
// the keyboard after the message, in both layouts, wherever the focus was
// when the save was asked for (here in the grid's next cell, or in 总金额 of
// the one-item layout after the item's pick): the next key goes into it. The
// message names the field as its caption on screen reads.
void TestEntry::typingAfterAFieldRefusal_data()
{
    QTest::addColumn<bool>("grid");
    QTest::addColumn<QString>("field");     // the refused field's object name
    QTest::addColumn<QString>("message");
    // "新生" U+0001 "甲" pasted: the third character.
    const QString refusal = QStringLiteral("第3个字符是看不见的控制字符（U+0001），请删除后再保存！");
    QTest::newRow("grid, 学员姓名") << true << "BoxCompany" << QStringLiteral("学员姓名") + refusal;
    QTest::newRow("grid, 联系人") << true << "Edit7" << QStringLiteral("联系人") + refusal;
    QTest::newRow("grid, 收款方式") << true << "BoxSKFS" << QStringLiteral("收款方式") + refusal;
    QTest::newRow("one item, 学员姓名") << false << "BoxCompany" << QStringLiteral("学员姓名") + refusal;
    QTest::newRow("one item, 地址") << false << "Edit2" << QStringLiteral("地址") + refusal;
    QTest::newRow("one item, 主管") << false << "BoxZG" << QStringLiteral("主管") + refusal;
}

void TestEntry::typingAfterAFieldRefusal()
{
    QFETCH(bool, grid);
    QFETCH(QString, field);
    QFETCH(QString, message);
    EntryFixture f;
    FeeItem(3).code("X03").name("校服费").unit("套").price(180).add(f.db());
    std::unique_ptr<ReceiptEntryFrame> frame;
    if (grid)
        frame = std::make_unique<ReceiptGridFrame>();
    else
        frame = std::make_unique<OneItemReceiptFrame>();
    QVERIFY(showNewReceipt(*frame, true));
    frame->findChild<QComboBox*>(QStringLiteral("BoxCompany"))->setEditText(QStringLiteral("张三"));
    QWidget* refused = frame->findChild<QWidget*>(field);
    QVERIFY(refused);
    const QString pasted = QStringLiteral("新生") + QChar(1) + QStringLiteral("甲");
    if (auto* box = qobject_cast<QComboBox*>(refused))
        box->setEditText(pasted);
    else
        static_cast<QLineEdit*>(refused)->setText(pasted);
    auto* gridFrame = dynamic_cast<ReceiptGridFrame*>(frame.get());
    if (gridFrame) {
        gridFrame->ClickCell(gridFrame->model().grid.columnByCaption("编号"), 1);
        type(QStringLiteral("X03"));
        press(Qt::Key_Return);   // picks 校服费 and moves on along the row
        QVERIFY(gridFrame->lineGrid->isAncestorOf(QApplication::focusWidget()));
    } else {
        frame->findChild<QComboBox*>(QStringLiteral("BoxGoods"))->setFocus();
        type(QStringLiteral("X03"));
        press(Qt::Key_Return);   // picks 校服费; 总金额 has the keyboard
        QCOMPARE(focused()->objectName(), QStringLiteral("Edit4"));
    }
    ModalServices modal;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);   // 保存新增 from the keyboard
    QCoreApplication::processEvents();
    QCOMPARE(modal.lastText(), message);
    QCOMPARE(f.count(QStringLiteral("ss_sale")), 0);
    QVERIFY(activeAgain(frame.get()));
    QTRY_COMPARE(focused(), refused);
    type(QStringLiteral("Q"));
    const QString typed = qobject_cast<QComboBox*>(refused) ? static_cast<QComboBox*>(refused)->currentText()
                                                           : static_cast<QLineEdit*>(refused)->text();
    QCOMPARE(typed, QStringLiteral("Q"));   // the refused text was selected: the key replaced it
    if (gridFrame) {
        QCOMPARE(gridFrame->model().grid.cellBy(QStringLiteral("名称"), 1), QStringLiteral("校服费"));
    } else {
        QCOMPARE(frame->findChild<QLineEdit*>(QStringLiteral("Edit4"))->text(), QStringLiteral("180"));
        QVERIFY(!frame->findChild<QLineEdit*>(QStringLiteral("Edit10"))->text().isEmpty());
    }
}

// A receipt number typed by hand that another receipt carries is refused
// with the reason, and 单据编号 has the keyboard after the message.
void TestEntry::typedNumberInUseTakesTheFocus()
{
    EntryFixture f;
    ReceiptNumberEditable = true;
    Receipt(1).code("SK-20190430-0001").add(f.db());
    ReceiptGridFrame frame;
    FeeItem(1).code("XM01").name("学费").unit("期").price(300).add(f.db());
    QVERIFY(showNewReceipt(frame, true));
    frame.findChild<QComboBox*>(QStringLiteral("BoxCompany"))->setEditText(QStringLiteral("张三"));
    frame.receiptNumberEdit->setText(QStringLiteral("SK-20190430-0001"));
    frame.ClickCell(frame.model().grid.columnByCaption("编号"), 1);
    type(QStringLiteral("XM01"));
    press(Qt::Key_Return);
    ModalServices modal;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    QCoreApplication::processEvents();
    QVERIFY2(modal.lastText().contains(QStringLiteral("已经存在")), qPrintable(modal.lastText()));
    QCOMPARE(f.count(QStringLiteral("ss_sale")), 1);
    QVERIFY(activeAgain(&frame));
    QTRY_COMPARE(focused(), static_cast<QWidget*>(frame.receiptNumberEdit));
    type(QStringLiteral("SK-9"));
    QCOMPARE(frame.receiptNumberEdit->text(), QStringLiteral("SK-9"));
}

// The grid's item lookup shows at least eight rows and every column without
// scrolling sideways, under the cell of a first row and above the cell of a
// last one, and stays inside the frame.
void TestEntry::itemLookupShowsEightRows_data()
{
    QTest::addColumn<int>("row");
    QTest::newRow("first row") << 1;
    QTest::newRow("last row") << 4;
}

void TestEntry::itemLookupShowsEightRows()
{
    QFETCH(int, row);
    EntryFixture f;
    for (int i = 1; i <= 12; ++i)
        FeeItem(i).code(QStringLiteral("X%1").arg(i, 2, 10, QLatin1Char('0'))).name(QStringLiteral("项目%1").arg(i)).price(i).add(f.db());
    ReceiptGridFrame frame;
    QVERIFY(showNewReceipt(frame, true));
    frame.resize(1000, 560);   // the entry page's room at 1024×768
    QCoreApplication::processEvents();
    frame.ClickCell(frame.model().grid.columnByCaption("编号"), row);
    type(QStringLiteral("X"));
    auto* lookup = frame.findChild<QTableView*>(QStringLiteral("GoodsDB"));
    QVERIFY(lookup);
    QTRY_VERIFY(lookup->isVisible());
    QCOMPARE(lookup->model()->rowCount(), 12);
    QVERIFY2(lookup->viewport()->height() >= 8 * lookup->rowHeight(0),
             qPrintable(QStringLiteral("%1 px for rows of %2").arg(lookup->viewport()->height()).arg(lookup->rowHeight(0))));
    QVERIFY(!lookup->horizontalScrollBar()->isVisible());
    int columns = 0;
    for (int c = 0; c < lookup->model()->columnCount(); ++c)
        columns += lookup->columnWidth(c);
    QVERIFY(lookup->viewport()->width() >= columns);
    QVERIFY(frame.rect().contains(lookup->geometry()));
    // The cell typed in stays in view: the list lies wholly below or wholly above it.
    const QWidget* editor = frame.findChild<QComboBox*>(QStringLiteral("BoxGoods"));
    const QRect cell(editor->mapTo(&frame, QPoint(0, 0)), editor->size());
    QVERIFY(lookup->geometry().top() >= cell.bottom() || lookup->geometry().bottom() <= cell.top());
}

// A cell entered with a double click opens with its text selected too.
void TestEntry::doubleClickedCellSelectsItsText()
{
    GridOnScreen s(QStringLiteral("0"));
    const EntryGrid& g = s.frame.model().grid;
    const QRect r = s.frame.lineGrid->visualItemRect(s.frame.lineGrid->item(0, g.columnByCaption("数量")));
    QWidget* viewport = s.frame.lineGrid->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, r.center());
    QCoreApplication::processEvents();
    QWidget* at = viewport->childAt(r.center());
    QWidget* target = at ? at : viewport;
    QTest::mouseDClick(target, Qt::LeftButton, {}, target->mapFrom(viewport, r.center()));
    QCoreApplication::processEvents();
    type(QStringLiteral("4"));
    press(Qt::Key_Return);
    QCOMPARE(s.cell("数量"), QStringLiteral("4"));
}

// Entering a cell whose editor opens selects the text: typing replaces it.
void TestEntry::cellEditorSelectsItsText()
{
    GridOnScreen s(QStringLiteral("0"));
    const EntryGrid& g = s.frame.model().grid;
    s.frame.ClickCell(g.columnByCaption("单价"), 1);
    type(QStringLiteral("35"));
    press(Qt::Key_Return);
    QCOMPARE(s.cell("单价"), QStringLiteral("35"));
    // Clicking into the cell with the mouse does the same.
    const QRect r = s.frame.lineGrid->visualItemRect(s.frame.lineGrid->item(0, g.columnByCaption("数量")));
    QWidget* viewport = s.frame.lineGrid->viewport();
    for (int i = 0; i < 1; ++i) {   // onto the cell
        QWidget* at = viewport->childAt(r.center());
        QWidget* target = at ? at : viewport;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(viewport, r.center()));
        QCoreApplication::processEvents();
    }
    type(QStringLiteral("4"));
    press(Qt::Key_Return);
    QCOMPARE(s.cell("数量"), QStringLiteral("4"));
}

namespace {
// A left click near the right end of an editor's text, where a click that
// places the caret would leave it behind the old value.
void clickAtTextEnd(QLineEdit* line)
{
    const QPoint at(std::min(line->width() - 4, line->fontMetrics().horizontalAdvance(line->text()) + 8), line->height() / 2);
    QTest::mouseClick(line, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}
}   // namespace

// The cell's editor is already open (Enter led there, or the program opened
// it): the click that enters it keeps its text selected, so typing replaces
// the value; a second click places the caret as usual.
void TestEntry::clickEnteringAnOpenEditorSelectsItsText_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("afterFirstClick");
    QTest::addColumn<QString>("afterSecondClick");
    QTest::newRow("单价 of 0") << QStringLiteral("单价") << QStringLiteral("0") << QStringLiteral("35") << QStringLiteral("35")
                             << QStringLiteral("357");
    QTest::newRow("数量") << QStringLiteral("数量") << QStringLiteral("3") << QStringLiteral("2") << QStringLiteral("2")
                        << QStringLiteral("27");
    QTest::newRow("单位 editor") << QStringLiteral("单位") << QStringLiteral("期") << QStringLiteral("ge")
                               << QStringLiteral("ge") << QStringLiteral("ge7");
}

void TestEntry::clickEnteringAnOpenEditorSelectsItsText()
{
    QFETCH(QString, caption);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, afterFirstClick);
    QFETCH(QString, afterSecondClick);
    GridOnScreen s(QStringLiteral("0"));
    const QByteArray cap = caption.toUtf8();
    QCOMPARE(s.cell(cap.constData()), before);
    const int col = s.frame.model().grid.columnByCaption(caption);

    s.frame.ClickCell(col, 1);
    QWidget* editor = QApplication::focusWidget();
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (auto* box = qobject_cast<QComboBox*>(editor))
        line = box->lineEdit();
    QVERIFY(line);
    QCOMPARE(line->text(), before);
    clickAtTextEnd(line);
    QCOMPARE(QApplication::focusWidget(), editor);
    QCOMPARE(line->selectedText(), before);
    type(typed);
    clickAtTextEnd(line);   // now the caret goes where the click is
    type(QStringLiteral("7"));
    QCOMPARE(line->text(), afterSecondClick);
    line->setText(afterFirstClick);
    press(Qt::Key_Return);
    QCOMPARE(s.cell(cap.constData()), afterFirstClick);
}

// Clicking onto a cell of the 单位 column lays its editor over the cell with
// the cell's text selected, so typing replaces the unit.
void TestEntry::clickOntoAFloatingEditorCellSelectsItsText()
{
    GridOnScreen s(QStringLiteral("0"));
    const EntryGrid& g = s.frame.model().grid;
    QCOMPARE(s.cell("单位"), QStringLiteral("期"));
    const QRect r = s.frame.lineGrid->visualItemRect(s.frame.lineGrid->item(0, g.columnByCaption("单位")));
    QTest::mouseClick(s.frame.lineGrid->viewport(), Qt::LeftButton, {}, r.center());
    QCoreApplication::processEvents();
    QVERIFY(focused());
    QCOMPARE(focused()->objectName(), QStringLiteral("BoxUnit"));
    type(QStringLiteral("ge"));
    press(Qt::Key_Return);
    QCOMPARE(s.cell("单位"), QStringLiteral("ge"));
}

// The line's amount and the totals follow each key typed into 数量 or 单价,
// before the cell is left; Esc gives the line its old value back.
void TestEntry::amountFollowsEachKeystroke()
{
    GridOnScreen s(QStringLiteral("20"));
    const EntryGrid& g = s.frame.model().grid;
    const QString amountBefore = s.cell("金额"), totalBefore = s.frame.model().header.total;
    QCOMPARE(totalBefore, QStringLiteral("60"));
    auto shownAmount = [&] { return s.frame.lineGrid->item(0, g.columnByCaption("金额"))->text(); };
    auto* total = s.frame.findChild<QLineEdit*>(QStringLiteral("Edit3"));

    s.frame.ClickCell(g.columnByCaption("数量"), 1);
    auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(line);
    type(QStringLiteral("5"));
    QCOMPARE(line->text(), QStringLiteral("5"));   // the editor is still open
    QCOMPARE(s.frame.model().header.total, QStringLiteral("100"));
    QCOMPARE(total->text(), QStringLiteral("100"));
    QCOMPARE(shownAmount(), s.cell("金额"));
    QVERIFY(shownAmount() != amountBefore);
    type(QStringLiteral("0"));
    QCOMPARE(total->text(), QStringLiteral("1000"));
    QCOMPARE(line->text(), QStringLiteral("50"));

    press(Qt::Key_Escape);
    QCOMPARE(s.cell("数量"), QStringLiteral("3"));
    QCOMPARE(s.cell("金额"), amountBefore);
    QCOMPARE(shownAmount(), amountBefore);
    QCOMPARE(total->text(), totalBefore);
}

void TestEntry::gridEnterChain()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    FeeItem(1).code("XM01").name("学费").unit("期").price(300).add(f.db());
    FeeItem(2).code("XM02").name("书费").unit("套").price(45).add(f.db());
    ReceiptGridFrame frame;
    QVERIFY(showNewReceipt(frame, true));
    ReceiptEntry& m = frame.model();
    const EntryGrid& g = m.grid;

    // The header, field by field, into the item editor of the grid's current row.
    frame.findChild<QWidget*>(QStringLiteral("DateTimePicker1"))->setFocus();
    for (const char* next : {"Edit1", "EditOP", "BoxCompany", "BoxXB", "BoxXYBJ", "Edit7", "Edit8", "Edit2", "BoxZG", "BoxKJ",
                             "BoxSKR", "BoxSKFS", "Edit9", "BoxGoods"}) {
        press(Qt::Key_Return);
        QVERIFY(focused());
        QCOMPARE(focused()->objectName(), QString::fromLatin1(next));
    }
    QCOMPARE(m.CurrentRow, 1);
    QCOMPARE(m.CurrentCol, g.columnByCaption("编号"));

    // Typing opens the item lookup; Down moves in it and Enter picks the second item.
    auto* feeItemDb = frame.findChild<QWidget*>(QStringLiteral("GoodsDB"));
    type(QStringLiteral("xm"));
    QVERIFY(feeItemDb->isVisible());
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    QVERIFY(!feeItemDb->isVisible());
    QCOMPARE(g.cellBy("编号", 1), QStringLiteral("XM02"));
    QCOMPARE(m.CurrentCol, g.columnByCaption("名称"));

    // Each Enter in a cell takes the typed text and moves one visible column on.
    type(QStringLiteral("Book"));
    press(Qt::Key_Return);
    QCOMPARE(g.cellBy("名称", 1), QStringLiteral("Book"));
    QCOMPARE(m.CurrentCol, g.columnByCaption("规格"));
    type(QStringLiteral("A4"));
    press(Qt::Key_Return);
    QCOMPARE(g.cellBy("规格", 1), QStringLiteral("A4"));
    QCOMPARE(m.CurrentCol, g.columnByCaption("单位"));
    QCOMPARE(focused()->objectName(), QStringLiteral("BoxUnit"));
    // The unit editor enters with the picked unit selected: typing replaces it.
    QCOMPARE(g.cellBy("单位", 1), QStringLiteral("套"));
    type(QStringLiteral("Box"));
    QCOMPARE(g.cellBy("单位", 1), QStringLiteral("Box"));
    press(Qt::Key_Return);
    QCOMPARE(m.CurrentCol, g.columnByCaption("数量"));
    QCOMPARE(frame.lineGrid->currentColumn(), g.columnByCaption("数量"));
    type(QStringLiteral("3"));
    press(Qt::Key_Return);
    QCOMPARE(g.cellBy("数量", 1), QStringLiteral("3"));
    QCOMPARE(m.CurrentCol, g.columnByCaption("单价"));
    type(QStringLiteral("50"));
    press(Qt::Key_Return);
    QCOMPARE(g.cellBy("单价", 1), QStringLiteral("50"));
    QCOMPARE(m.CurrentCol, g.columnByCaption("金额"));
    QCOMPARE(g.cellBy("金额", 1), QStringLiteral("150.00"));
    press(Qt::Key_Return);
    QCOMPARE(m.CurrentCol, g.columnByCaption("备注"));
    QCOMPARE(focused()->objectName(), QStringLiteral("BoxRemark"));
    press(Qt::Key_Return);
    QCOMPARE(m.CurrentRow, 2);
    QCOMPARE(m.CurrentCol, g.columnByCaption("编号"));
    QCOMPARE(focused()->objectName(), QStringLiteral("BoxGoods"));
    // The grid's own current cell is the one entered (leaving a floating editor
    // must not move it on), so a click on the cell beside enters that one.
    QCOMPARE(frame.lineGrid->currentRow(), 1);
    QCOMPARE(frame.lineGrid->currentColumn(), g.columnByCaption("编号"));
    QCOMPARE(frame.findChild<QLineEdit*>(QStringLiteral("Edit3"))->text(), QStringLiteral("150"));

    // A code typed and left without a pick becomes a line with price 0.
    type(QStringLiteral("NEW1"));
    QVERIFY(feeItemDb->isVisible());
    QTest::mouseClick(frame.findChild<QWidget*>(QStringLiteral("Edit6")), Qt::LeftButton);   // a click elsewhere
    QCoreApplication::processEvents();
    QVERIFY(!feeItemDb->isVisible());
    QCOMPARE(focused()->objectName(), QStringLiteral("Edit6"));
    QCOMPARE(g.cellBy("编号", 2), QStringLiteral("NEW1"));
    QCOMPARE(g.cellBy("单价", 2), QStringLiteral("0"));
    QCOMPARE(g.cellBy("数量", 2), QStringLiteral("1"));
    QCOMPARE(g.cellBy("金额", 2), QStringLiteral("0.00"));
}

// Tab moves between the line cells and never stops on the row numbers,
// where nothing could be typed.
void TestEntry::tabSkipsTheRowNumbers()
{
    GridOnScreen s(QStringLiteral("50"));
    ReceiptEntry& m = s.frame.model();
    const EntryGrid& g = m.grid;
    s.frame.ClickCell(g.columnByCaption("备注"), 1);
    QCOMPARE(focused()->objectName(), QStringLiteral("BoxRemark"));
    press(Qt::Key_Tab);
    QCOMPARE(m.CurrentRow, 2);
    QCOMPARE(m.CurrentCol, g.columnByCaption("编号"));
    QCOMPARE(focused()->objectName(), QStringLiteral("BoxGoods"));
    press(Qt::Key_Backtab);
    QCOMPARE(m.CurrentRow, 1);
    QCOMPARE(m.CurrentCol, g.columnByCaption("备注"));
    QCOMPARE(focused()->objectName(), QStringLiteral("BoxRemark"));
    // A click on a row number does not leave the cell being entered.
    const QRect number = s.frame.lineGrid->visualItemRect(s.frame.lineGrid->item(1, 0));
    QTest::mouseClick(s.frame.lineGrid->viewport(), Qt::LeftButton, {}, number.center());
    QCoreApplication::processEvents();
    QCOMPARE(m.CurrentRow, 1);
    QCOMPARE(m.CurrentCol, g.columnByCaption("备注"));
}

// Tab out of the item editor leaves the typed code on its row and closes the
// lookup with it: Enter further on must not pick into another cell's row.
void TestEntry::leavingTheItemEditorClosesItsLookup()
{
    GridOnScreen s(QStringLiteral("50"));
    ReceiptEntry& m = s.frame.model();
    const EntryGrid& g = m.grid;
    s.frame.ClickCell(g.columnByCaption("编号"), 2);
    type(QStringLiteral("xm"));
    auto* feeItemDb = s.frame.findChild<QWidget*>(QStringLiteral("GoodsDB"));
    QVERIFY(feeItemDb->isVisible());
    press(Qt::Key_Tab);
    QCOMPARE(m.CurrentCol, g.columnByCaption("名称"));
    QVERIFY(!feeItemDb->isVisible());
    QCOMPARE(g.cellBy("编号", 2), QStringLiteral("xm"));
    QCOMPARE(g.cellBy("单价", 2), QStringLiteral("0"));
}

namespace {
// The lookups of both layouts: the student's and the fee item's.
void addLookupRows()
{
    QTest::addColumn<bool>("oneItem");
    QTest::addColumn<bool>("student");
    QTest::newRow("student, grid") << false << true;
    QTest::newRow("student, one item") << true << true;
    QTest::newRow("fee item, grid") << false << false;
    QTest::newRow("fee item, one item") << true << false;
}

// The edit window of a stored receipt in a layout, on screen with the keyboard,
// and one of its lookups opened by typing into its box.
struct LookupOpen {
    EntryFixture f;
    ReceiptEditWindow dlg;
    ReceiptEntryFrame* frame = nullptr;
    QComboBox* box = nullptr;
    QTableView* lookup = nullptr;

    // Opens the lookup of the test row (addLookupRows).
    void open()
    {
        QFETCH(bool, oneItem);
        QFETCH(bool, student);
        QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
        dlg.ReceiptId = saveReceiptOf(f.db(), oneItem ? EntryLayout::OneItem : EntryLayout::Grid,
                                      QStringLiteral("10"));
        QVERIFY(dlg.ReceiptId > 0);
        Student(11).code("XY11").name("张一").className("一班").add(f.db());
        Student(12).code("XY12").name("张二").className("二班").add(f.db());
        FeeItem(11).code("XM11").name("书费").price(45).add(f.db());
        FeeItem(12).code("XM12").name("校服费").price(120).add(f.db());
        dlg.Layout = oneItem ? EntryLayout::OneItem : EntryLayout::Grid;
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        frame = oneItem ? static_cast<ReceiptEntryFrame*>(dlg.OneItemFrame) : static_cast<ReceiptEntryFrame*>(dlg.GridFrame);
        QVERIFY(frame);
        box = student ? frame->studentBox : frame->findChild<QComboBox*>(QStringLiteral("BoxGoods"));
        if (!oneItem && !student)
            dlg.GridFrame->ClickCell(1, 2);   // the empty second line
        box->setFocus();
        box->lineEdit()->selectAll();
        type(student ? QStringLiteral("xy1") : QStringLiteral("xm1"));
        lookup = frame->findChild<QTableView*>(student ? QStringLiteral("CompanyDB") : QStringLiteral("GoodsDB"));
        QVERIFY(lookup->isVisible());
        QCOMPARE(lookup->model()->rowCount(), 2);
        QCOMPARE(focused(), static_cast<QWidget*>(box));
    }
};
}   // namespace

// Esc in a box whose lookup is open closes the lookup and nothing else: no row
// is picked, the keyboard stays in the box and the window stays open. With
// the lookup closed, Esc closes the window as before.
void TestEntry::escapeClosesALookupOnly_data() { addLookupRows(); }

void TestEntry::escapeClosesALookupOnly()
{
    LookupOpen s;
    s.open();
    if (QTest::currentTestFailed())
        return;
    const QString typed = s.box->currentText();
    auto* classBox = s.frame->findChild<QComboBox*>(QStringLiteral("BoxXYBJ"));
    const QString classBefore = classBox->currentText();
    const QString totalBefore = s.frame->model().header.total;

    press(Qt::Key_Escape);
    QVERIFY(!s.lookup->isVisible());
    QVERIFY(s.dlg.isVisible());
    QCOMPARE(focused(), static_cast<QWidget*>(s.box));
    QCOMPARE(s.box->currentText(), typed);
    // Nothing was picked: no class for a student, no price for an item.
    QCOMPARE(classBox->currentText(), classBefore);
    if (s.dlg.GridFrame)
        QCOMPARE(s.frame->model().grid.cellBy("单价", 2), QString());
    QCOMPARE(s.frame->model().header.total, totalBefore);

    // Typing opens it again, and Esc closes it again.
    type(QStringLiteral("2"));
    QVERIFY(s.lookup->isVisible());
    press(Qt::Key_Escape);
    QVERIFY(!s.lookup->isVisible());
    QVERIFY(s.dlg.isVisible());

    press(Qt::Key_Escape);
    QVERIFY(!s.dlg.isVisible());
    QVERIFY(!s.dlg.ReceiptChanged);
}

// Leaving a box with Tab closes its lookup: no list stays over the fields
// or the lines.
void TestEntry::leavingABoxClosesItsLookup_data() { addLookupRows(); }

void TestEntry::leavingABoxClosesItsLookup()
{
    LookupOpen s;
    s.open();
    if (QTest::currentTestFailed())
        return;
    press(Qt::Key_Tab);
    QVERIFY(focused() != s.box);
    QVERIFY(!s.lookup->isVisible());
    QVERIFY(s.dlg.isVisible());
}

void TestEntry::oneItemEnterChain()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    FeeItem(1).code("XM01").name("学费").price(300).add(f.db());
    FeeItem(2).code("XM02").name("书费").price(45).add(f.db());
    OneItemReceiptFrame frame;
    QVERIFY(showNewReceipt(frame, true));
    auto child = [&](const char* name) { return frame.findChild<QWidget*>(QLatin1String(name)); };

    child("DateTimePicker1")->setFocus();
    for (const char* next : {"Edit1", "BoxCompany", "BoxXB", "BoxXYBJ", "Edit7", "Edit8", "Edit2", "BoxSKFS", "Edit9"}) {
        press(Qt::Key_Return);
        QCOMPARE(focused()->objectName(), QString::fromLatin1(next));
    }
    child("EditOP")->setFocus();
    for (const char* next : {"BoxZG", "BoxKJ", "BoxSKR", "BitBtn1"}) {
        press(Qt::Key_Return);
        QCOMPARE(focused()->objectName(), QString::fromLatin1(next));
    }

    // 收费项目 with its lookup: Down and Enter pick the second item; its price replaces the total.
    auto* edit4 = static_cast<QLineEdit*>(child("Edit4"));
    auto* edit10 = static_cast<QLineEdit*>(child("Edit10"));
    edit4->setText(QStringLiteral("99"));
    child("BoxGoods")->setFocus();
    type(QStringLiteral("xm"));
    QVERIFY(child("GoodsDB")->isVisible());
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    QVERIFY(!child("GoodsDB")->isVisible());
    QCOMPARE(frame.model().feeItemName, QStringLiteral("书费"));
    QCOMPARE(edit4->text(), QStringLiteral("45"));
    QCOMPARE(focused(), static_cast<QWidget*>(edit4));

    // A total with a letter empties the capital amount; leaving it makes it "0".
    edit4->selectAll();
    type(QStringLiteral("12a"));
    QVERIFY(edit10->text().isEmpty());
    press(Qt::Key_Return);
    QCOMPARE(focused(), static_cast<QWidget*>(edit10));
    QCOMPARE(edit4->text(), QStringLiteral("0"));
    QCOMPARE(edit10->text(), QStringLiteral("零元整"));
    press(Qt::Key_Return);
    QCOMPARE(focused()->objectName(), QStringLiteral("BoxZG"));

    // Enter in 收费项目 with the lookup closed only moves on.
    child("BoxGoods")->setFocus();
    press(Qt::Key_Return);
    QCOMPARE(focused(), static_cast<QWidget*>(edit4));
    QCOMPARE(f.count("aa_goods"), 2);
}

void TestEntry::enteringAFieldSelectsItsText_data()
{
    QTest::addColumn<QString>("from");    // Enter is pressed here
    QTest::addColumn<QString>("typed");   // after typing this
    QTest::addColumn<QString>("field");   // and enters this field
    QTest::addColumn<QString>("before");  // which holds this text
    QTest::newRow("total after an item pick") << "BoxGoods" << "xm" << "Edit4" << "99";
    QTest::newRow("total, lookup closed") << "BoxGoods" << "" << "Edit4" << "0";
    QTest::newRow("header field") << "BoxXYBJ" << "" << "Edit7" << "王";
}

// A field entered with Enter or after a pick has its text selected: what the
// operator types replaces it (a total of 0 followed by 35 is 35, not 035).
void TestEntry::enteringAFieldSelectsItsText()
{
    QFETCH(QString, from);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(QString, before);
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    FeeItem(1).code("XM01").name("学费").price(300).add(f.db());
    OneItemReceiptFrame frame;
    QVERIFY(showNewReceipt(frame, true));
    auto* target = frame.findChild<QLineEdit*>(field);
    target->setText(before);
    frame.findChild<QWidget*>(from)->setFocus();
    type(typed);
    press(Qt::Key_Return);
    QCOMPARE(focused(), static_cast<QWidget*>(target));
    type(QStringLiteral("35"));
    QCOMPARE(target->text(), QStringLiteral("35"));
}

void TestEntry::oneItemTypedFeeItem()
{
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    OneItemReceiptFrame frame;
    QVERIFY(showNewReceipt(frame, true));
    auto child = [&](const char* name) { return frame.findChild<QWidget*>(QLatin1String(name)); };
    auto* boxFeeItem = static_cast<QComboBox*>(child("BoxGoods"));
    auto* edit4 = static_cast<QLineEdit*>(child("Edit4"));

    frame.studentBox->setEditText(QStringLiteral("Zhao"));
    // A fee item that is not on the list: the lookup finds nothing, Enter keeps the typed name.
    boxFeeItem->setFocus();
    type(QStringLiteral("Bus fee"));
    QVERIFY(child("GoodsDB")->isVisible());
    press(Qt::Key_Return);
    QCOMPARE(boxFeeItem->currentText(), QStringLiteral("Bus fee"));
    QCOMPARE(edit4->text(), QStringLiteral("0"));
    QCOMPARE(focused(), static_cast<QWidget*>(edit4));
    edit4->selectAll();
    type(QStringLiteral("120"));
    press(Qt::Key_Return);   // leaves the total
    QCOMPARE(boxFeeItem->currentText(), QStringLiteral("Bus fee"));
    QCOMPARE(child("Edit10")->property("text").toString(), QStringLiteral("壹佰贰拾元整"));

    // Typed again, the lookup closed by a click into the total: the name stays.
    frame.onNewReceiptClicked();
    frame.studentBox->setEditText(QStringLiteral("Zhao"));
    boxFeeItem->setFocus();
    type(QStringLiteral("Bus fee"));
    QTest::mouseClick(edit4, Qt::LeftButton);
    QVERIFY(!child("GoodsDB")->isVisible());
    edit4->selectAll();
    type(QStringLiteral("120"));
    press(Qt::Key_Return);
    QCOMPARE(boxFeeItem->currentText(), QStringLiteral("Bus fee"));
    frame.onSaveClicked();
    QVERIFY(frame.ReceiptId() > 0);
    QCOMPARE(f.value("select name from ss_saledetail where saleid=?", {frame.ReceiptId()}).toString(), QStringLiteral("Bus fee"));
    QCOMPARE(f.value("select price from aa_goods where name='Bus fee'").toDouble(), 120.0);
}

// The main window's menu 系统(&S) shares its letter with 保存新增(&S): with the focus on the receipt,
// Alt+S saves instead of opening the menu; a disabled save button leaves the letter to the menu.
void TestEntry::altLetterPressesReceiptButton_data()
{
    QTest::addColumn<bool>("oneItem");
    QTest::addColumn<QString>("box");   // where the keys are pressed
    QTest::newRow("student box") << false << "BoxCompany";
    QTest::newRow("item editor of the grid") << false << "BoxGoods";
    QTest::newRow("fee item of the one-item receipt") << true << "BoxGoods";
}

void TestEntry::altLetterPressesReceiptButton()
{
    QFETCH(bool, oneItem);
    QFETCH(QString, box);
    EntryFixture f;
    QVERIFY2(f.tdb.ok(), qPrintable(f.tdb.error()));
    QMainWindow main;
    QMenu* system = main.menuBar()->addMenu(QStringLiteral("系统(&S)"));
    system->addAction(QStringLiteral("退出系统"));
    ReceiptEntryFrame* frame = oneItem ? static_cast<ReceiptEntryFrame*>(new OneItemReceiptFrame(&main))
                                       : static_cast<ReceiptEntryFrame*>(new ReceiptGridFrame(&main));
    main.setCentralWidget(frame);
    main.resize(1100, 700);
    frame->setEditMode(EditMode::New);
    frame->FillCombos();
    frame->ResetOrLoadReceipt();
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    if (!oneItem && box == QLatin1String("BoxGoods"))
        static_cast<ReceiptGridFrame*>(frame)->ClickCell(1, 1);
    auto* combo = frame->findChild<QComboBox*>(box);
    combo->setFocus();
    QLineEdit* edit = combo->lineEdit();

    QSignalSpy saves(frame->saveButton, &QPushButton::clicked);
    QSignalSpy menus(system, &QMenu::aboutToShow);
    QTest::keyClick(edit, Qt::Key_S, Qt::AltModifier);
    QCOMPARE(saves.count(), 1);
    QCOMPARE(menus.count(), 0);
    QVERIFY(edit->text().isEmpty());   // no letter typed into the box
    QVERIFY(!f.ui.messages.isEmpty());   // the save's own check: no student given

    frame->saveButton->setEnabled(false);
    QTest::keyClick(edit, Qt::Key_S, Qt::AltModifier);
    QCOMPARE(saves.count(), 1);
    system->hide();
}

QTEST_MAIN(TestEntry)
#include "tst_entry.moc"
