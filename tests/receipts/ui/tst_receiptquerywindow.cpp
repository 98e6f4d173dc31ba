// The receipt query window, the advanced condition dialog, the receipt lines
// window and the receipt totals window, offscreen on a real database.
#include "core/clock.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/numbering.h"
#include "core/ui/failedrecordswindow.h"
#include "core/ui/handovers.h"
#include "core/ui/mainwindow.h"
#include "core/ui/popups.h"
#include "core/ui/reportlist.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "receipts/ui/advancedquerydialog.h"
#include "receipts/ui/receiptlineswindow.h"
#include "receipts/ui/receiptquerywindow.h"
#include "receipts/ui/register.h"
#include "receipts/ui/searchwidgets.h"
#include "report/reportservices.h"
#include "sms/smssettings.h"
#include "tests/receipts/tst_query_fixture.h"
#include "tests/support/pdftext.h"
#include "tests/support/printtemplates.h"
#include "tests/support/testservices.h"
#include "tests/support/ui/listprobe.h"

#include <QButtonGroup>
#include <QAction>
#include <QApplication>
#include <QStyleOptionViewItem>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QMenu>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

namespace {

// Collects the text of every non-empty QLabel under the status bar, in findChildren order, so the
// status checks compare only the fields that show something and ignore blank labels.
QStringList statusTexts(QStatusBar* bar)
{
    QStringList r;
    for (QLabel* l : bar->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            r << l->text();
    return r;
}

// Answers the next modal dialog of type D with f(D*).
template <typename D, typename F>
void whenModal(F f)
{
    // A zero-delay single shot runs once the event loop turns, which is inside the modal exec the
    // test starts right after queuing it. If the active modal widget is not a D, f is never called
    // and the dialog stays open, so the test then hangs in that exec.
    QTimer::singleShot(0, [f] {
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget()))
            f(d);
    });
}

// Keeps the hand-overs a test installs and restores the old ones.
struct HandoverScope {
    // Copies the whole hand-over table when the scope is built and writes it back in the
    // destructor. Lambdas that capture a test's locals therefore never outlive that test, provided
    // the scope is declared before they are installed.
    Handovers saved = Handover();
    ~HandoverScope() { Handover() = saved; }
};

}  // namespace

// Each test slot gets a freshly seeded fixture and a fresh TestServices from init(), and both are
// released in cleanup(), so no database row or recorded message carries over between tests.
class TestReceiptQueryWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QueryFixture> f;
    // Records the messages the windows show (ui->messages) and replies with the scripted answers
    // in ui->answers.
    std::unique_ptr<TestServices> ui;
    // Folder that print jobs are written to as PDF files. Only the batch print test sets it, and
    // jobFiles() reads it.
    QString jobs;

    Database& db() { return f->db(); }
    QStringList jobFiles() const
    {
        QStringList out;
        // Only *.pdf files are listed, sorted by name and given as absolute paths, so the order of
        // the jobs follows their file names.
        for (const QFileInfo& fi : QDir(jobs).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
            out << fi.absoluteFilePath();
        return out;
    }
    // n more receipts of today, SK-101.., saleid 101..
    void addToday(int n)
    {
        // For n = 3 this adds saleid 101..103 numbered SK-101, SK-102, SK-103, because arg(i, 2,
        // 10, '0') pads i to "01".."03". Each receipt is dated 2019-04-30, has amount i, and gets
        // one XM01 line with id 1000 + i and amount i.
        for (int i = 1; i <= n; ++i) {
            f->addReceipt({100 + i, QStringLiteral("SK-1%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("2019-04-30"),
                           QStringLiteral("学员%1").arg(i), double(i)});
            f->addLine(100 + i, 1000 + i, QStringLiteral("XM01"), QStringLiteral("学费"), 1, i, i);
        }
    }

private slots:
    // Registration happens once per run. Every later test, threeListsAreRegisteredAsTabs included,
    // relies on the window ids and hand-overs it installs.
    void initTestCase() { RegisterReceiptsWindows(); }
    void init()
    {
        // The database must be checked as usable before seeding, so a broken test database fails
        // here with its own error text instead of failing inside seed().
        f = std::make_unique<QueryFixture>();
        QVERIFY2(f->tdb.ok(), qPrintable(f->tdb.error()));
        f->seed();
        ui = std::make_unique<TestServices>();
        SetOperatorType(QStringLiteral("管理员"));
        // PrintCheckedInOneJob is a global that the print tests change, so it is reset for each
        // test along with the operator type, print preview and SMS settings.
        PrintCheckedInOneJob = false;
        SetOperatorPrintPreview(false);
        SetSmsSettings(SmsSettings());
        // Paired with DestroySharedPopups() in cleanup(); windows built by a test use these shared
        // popups.
        CreateSharedPopups();
    }
    void cleanup()
    {
        // Teardown runs in reverse: the popups first, then the print folder a print test may have
        // set, then the services, and the fixture with its database last.
        DestroySharedPopups();
        rpt::SetPrintFolder(QString());
        ui.reset();
        f.reset();
    }

    void threeListsAreRegisteredAsTabs()
    {
        // QVERIFY2 reports the failing id itself, so a missing registration names the window.
        for (const char* id : {WindowId::ReceiptQuery, WindowId::ReceiptTotals, WindowId::ReceiptDetails})
            QVERIFY2(HasWindow(QString::fromLatin1(id)), id);
        // Registration also installs the blank-receipt print hand-over, not only the three
        // windows.
        QVERIFY(Handover().printBlankReceipts);
    }

    void mainWindowOpensTheThreeTabsOnce()
    {
        MainWindow main;
        main.FormShow();
        // Commands are refreshed after FormShow so that the enabled state of the actions and tool
        // buttons reflects the operator set in init().
        main.refreshCommands();
        for (const char* name : {"N2", "N10", "N18"})
            QVERIFY2(main.findChild<QAction*>(QString::fromLatin1(name)) && main.findChild<QAction*>(QString::fromLatin1(name))->isEnabled(), name);
        for (const char* name : {"ToolButton3", "ToolButton1", "ToolButton15"}) {
            auto* b = main.findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(b && b->isEnabled(), name);
        }
        const QStringList captions{QStringLiteral("单据查询"), QStringLiteral("单据明细"), QStringLiteral("单据汇总")};
        // N2 is triggered twice. The second trigger must bring the open tab forward rather than
        // add one, which is why each caption is counted once and 单据查询 ends up active.
        for (const char* name : {"N2", "N18", "N10", "N2"})
            main.findChild<QAction*>(QString::fromLatin1(name))->trigger();
        QStringList open;
        for (QMdiSubWindow* s : main.MdiArea->subWindowList())
            open << s->widget()->windowTitle();
        for (const QString& c : captions)
            QCOMPARE(open.count(c), 1);
        QCOMPARE(main.MdiArea->activeSubWindow()->windowTitle(), QStringLiteral("单据查询"));
    }

    void openingShowsTodaysReceiptsAndTheFirstOnesLines()
    {
        ReceiptQueryWindow w;
        QCOMPARE(w.objectName(), QStringLiteral("TForm_SS_History"));
        QCOMPARE(w.windowTitle(), QStringLiteral("单据查询"));
        // The list is newest first, so SK'002 comes before SK-001. The apostrophe reaches the list
        // unaltered.
        QCOMPARE(column(w.receiptList, 0), (QStringList{"SK'002", "SK-001"}));
        QCOMPARE(w.receiptList->selectedRow(), 0);
        QCOMPARE(w.selectedReceiptId(), 2);
        QCOMPARE(w.receiptList->hiddenText(0, 0), QStringLiteral("SK'002"));
        QCOMPARE(w.receiptList->hiddenInt(0, 2), 1);
        QCOMPARE(column(w.lineList, 1), QStringList{"书费"});
        // Icon index 1 marks a receipt that has been printed, and index 0 marks one that never
        // has.
        QCOMPARE(w.receiptList->rows()->icon(0), 1);    // printed twice
        QCOMPARE(w.receiptList->rows()->icon(1), 0);    // the empty image
        QCOMPARE(w.rangeBox->currentText(), QStringLiteral("今日业务"));
        QCOMPARE(w.fieldBox->currentText(), QStringLiteral("按单据编号查询"));
        // 当前行 counts from 1, so the selected row 0 reads as 1. An empty list reads 0, as
        // noReceiptToday shows.
        QCOMPARE(statusTexts(w.listStatusBar), (QStringList{"总记录：2", "当前行：1", "已勾选：0"}));
        // Selecting the other row shows its lines in line order.
        w.receiptList->selectRow(1);
        QCOMPARE(w.selectedReceiptId(), 1);
        QCOMPARE(column(w.lineList, 0), (QStringList{"XM01", "XM02"}));
    }

    // The number column is wide enough for a whole number of the receipt rule
    // beside the check box and the print mark, at the list's own font.
    void receiptNumberColumnShowsAWholeNumber_data()
    {
        QTest::addColumn<QString>("mark");
        QTest::addColumn<bool>("dateSeparator");
        QTest::newRow("delivered rule") << QStringLiteral("SK") << false;
        QTest::newRow("longest mark, separated date") << QStringLiteral("ABCDEFGH") << true;
    }
    void receiptNumberColumnShowsAWholeNumber()
    {
        QFETCH(QString, mark);
        QFETCH(bool, dateSeparator);
        // Rewrites the mark and the date separator of numbering rule 4. InvalidateNumberingRules()
        // must run next, or NextNumber would keep using the cached rule and the new mark would not
        // appear.
        db().exec(QStringLiteral("update xt_billconfig set billmark=?,dateseparator=? where billconfigid=4"), {mark, dateSeparator});
        InvalidateNumberingRules();
        const QString number = NextNumber(db(), NumberingRule::Receipts);
        QVERIFY(number.startsWith(mark));
        f->addReceipt({9, number, QStringLiteral("2019-04-30"), QStringLiteral("王八"), 88, 1});
        ReceiptQueryWindow w;
        // The window must be shown and exposed before column widths are checked, since the widths
        // are only laid out then.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.receiptList->hiddenText(0, ReceiptQueryWindow::HiddenReceiptNumber), number);
        // What the list's delegate needs for that cell: check box, print mark and text.
        QStyleOptionViewItem option;
        option.initFrom(w.receiptList->viewport());
        option.font = w.receiptList->font();
        option.fontMetrics = QFontMetrics(option.font);
        option.decorationSize = w.receiptList->iconSize();
        const QModelIndex cell = w.receiptList->model()->index(0, 0);
        const int needed = w.receiptList->itemDelegateForIndex(cell)->sizeHint(option, cell).width();
        // On failure the message gives the actual width against the needed width.
        QVERIFY2(w.receiptList->columnWidth(0) >= needed,
                 qPrintable(QStringLiteral("%1 < %2").arg(w.receiptList->columnWidth(0)).arg(needed)));
    }

    void noReceiptToday()
    {
        // Fixes the clock on a day that has no receipts, so both lists open empty and the status
        // bar shows zero for every count.
        Clock::setFixed(QDateTime(QDate(2019, 5, 2), QTime(9, 0)));
        ReceiptQueryWindow w;
        QCOMPARE(w.receiptList->rowCount(), 0);
        QCOMPARE(w.lineList->rowCount(), 0);
        QCOMPARE(statusTexts(w.listStatusBar), (QStringList{"总记录：0", "当前行：0", "已勾选：0"}));
    }

    void keywordSearch_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("message");
        // Columns are range index, field index, keyword, expected numbers and expected message.
        // Field 12 is the amount, and a non-number there is refused with a message. Field 17
        // ignores the keyword, and field 15 matches line item names.
        QTest::newRow("apostrophe") << 2 << 0 << "K'0" << QStringList{"SK'002"} << "";
        QTest::newRow("amount 12.5") << 2 << 12 << "12.5" << QStringList{"SK-004", "SK-001"} << "";
        QTest::newRow("amount abc") << 2 << 12 << "abc" << QStringList{"SK'002", "SK-001"} << "总金额应为数字，请重新输入！";
        QTest::newRow("show all with a keyword") << 2 << 17 << "x" << QStringList{"SK'002", "SK-001"} << "";
        QTest::newRow("item name this month") << 1 << 15 << "学费" << QStringList{"SK-003", "SK-001"} << "";
    }
    void keywordSearch()
    {
        QFETCH(int, range);
        QFETCH(int, field);
        QFETCH(QString, keyword);
        QFETCH(QStringList, codes);
        QFETCH(QString, message);
        ReceiptQueryWindow w;
        // The range and field are set without their change handlers: the list stays on today.
        w.rangeBox->setCurrentIndex(range);
        w.fieldBox->setCurrentIndex(field);
        w.keywordEdit->setText(keyword);
        // Row 1 is ticked before the query so the refused case can show that the old list, ticks
        // included, is left alone.
        w.receiptList->setChecked(1, true);
        QTest::mouseClick(w.queryButton, Qt::LeftButton);
        QCOMPARE(column(w.receiptList, 0), codes);
        if (message.isEmpty()) {
            QVERIFY(ui->messages.isEmpty());
        } else {
            QCOMPARE(ui->messages.size(), 1);
            QCOMPARE(ui->messages.first().text, message);
            QCOMPARE(ui->messages.first().caption, QStringLiteral("提示"));
            QCOMPARE(w.CheckedCount(), 1);   // the list is as it was
        }
    }

    void rangeAndShowAllQueryAtOnce()
    {
        ReceiptQueryWindow w;
        w.rangeBox->setCurrentIndex(1);
        // activated is emitted by hand to stand for a user's pick, which queries at once. Focus
        // then goes to the field box, but only while the window is visible, which is why a hidden
        // window is also accepted.
        emit w.rangeBox->activated(1);
        QCOMPARE(column(w.receiptList, 0), (QStringList{"SK-003", "SK'002", "SK-001"}));
        QCOMPARE(QApplication::focusWidget() == w.fieldBox || !w.isVisible(), true);
        // 显示全部 under 全部业务 at once.
        w.rangeBox->setCurrentIndex(2);
        w.fieldBox->setCurrentIndex(17);
        // Activating field 17 queries straight away under range 2, giving all four receipts.
        emit w.fieldBox->activated(17);
        QCOMPARE(w.receiptList->rowCount(), 4);
    }

    void enterChainOtherOperationsAndEscape()
    {
        ReceiptQueryWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // QTRY waits because the keyword edit gets focus after show, not at once.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.keywordEdit));
        w.rangeBox->setFocus();
        QTest::keyClick(w.rangeBox, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.fieldBox));
        QTest::keyClick(w.fieldBox, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.keywordEdit));
        // Enter in the condition box runs 查询.
        w.rangeBox->setCurrentIndex(2);
        // The keyword is typed under range index 2, so it searches every receipt and matches only
        // SK-003.
        QTest::keyClicks(w.keywordEdit, QStringLiteral("003"));
        QTest::keyClick(w.keywordEdit, Qt::Key_Return);
        QCOMPARE(column(w.receiptList, 0), QStringList{"SK-003"});
        // 其它操作 drops the list's menu under itself.
        w.moreCommandsButton->click();
        QTRY_VERIFY(w.listMenu->isVisible());
        // The top of the menu must be at or below the bottom of the button, with one pixel allowed
        // either way.
        QVERIFY(w.listMenu->geometry().top() >= w.moreCommandsButton->mapToGlobal(QPoint(0, w.moreCommandsButton->height())).y() - 1);
        w.listMenu->hide();
        // After the menu closes, the window is activated again so that the Escape sent next
        // reaches the list and closes the window.
        w.activateWindow();
        QTRY_VERIFY(w.isActiveWindow());
        w.receiptList->setFocus();
        QTest::keyClick(w.receiptList, Qt::Key_Escape);
        QTRY_VERIFY(!w.isVisible());
    }

    // Escape in the dropped-down 查询范围 list closes the list, not the window.
    void escapeInTheRangeListClosesOnlyTheList()
    {
        ReceiptQueryWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The range box is found by its object name, which the Escape handling here depends on.
        auto* range = w.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
        QVERIFY(range);
        range->setFocus();
        range->showPopup();
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        QWidget* popup = QApplication::activePopupWidget();
        // The key goes to the popup's focus widget when it has one, otherwise to the popup itself.
        QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Escape);
        QTRY_VERIFY(!popup->isVisible());
        QVERIFY(w.isVisible());
        // With the list closed, a second Escape on the same box does close the window.
        QTest::keyClick(range, Qt::Key_Escape);
        QTRY_VERIFY(!w.isVisible());
    }

    void advancedConditionReplacesTheListUntilTheRangeChanges()
    {
        ReceiptQueryWindow w;
        // The dialog opens on the current month, 2019-04-01 to 2019-04-30, with the date condition
        // ticked. Item code XM03 and item name 校服 together narrow the list to SK-003.
        whenModal<AdvancedQueryDialog>([](AdvancedQueryDialog* d) {
            QVERIFY(d->dateCheck->isChecked());
            QCOMPARE(d->fromDateEdit->date(), QDate(2019, 4, 1));
            QCOMPARE(d->toDateEdit->date(), QDate(2019, 4, 30));
            d->ItemCode.box->setChecked(true);
            qobject_cast<QLineEdit*>(d->ItemCode.input)->setText(QStringLiteral("XM03"));
            d->ItemName.box->setChecked(true);
            qobject_cast<QLineEdit*>(d->ItemName.input)->setText(QStringLiteral("校服"));
            d->okButton->click();
        });
        w.onAdvancedQueryClicked();
        QCOMPARE(column(w.receiptList, 0), QStringList{"SK-003"});
        // The condition text begins with " 1=1 ", so every clause the dialog adds can be appended
        // to it.
        QVERIFY(w.Condition.text.startsWith(QStringLiteral(" 1=1 ")));
        // Cancelled: nothing changes.
        whenModal<AdvancedQueryDialog>([](AdvancedQueryDialog* d) {
            d->dateCheck->setChecked(false);
            d->cancelButton->click();
        });
        // Cancelling, even after unticking the date, leaves both the list and the condition as
        // they were.
        w.onAdvancedQueryClicked();
        QCOMPARE(column(w.receiptList, 0), QStringList{"SK-003"});
        // The range alone again.
        emit w.rangeBox->activated(0);
        QCOMPARE(column(w.receiptList, 0), (QStringList{"SK'002", "SK-001"}));
    }

    void advancedDialogListsLoadOnFirstDropDownAndEscReturnsNothing()
    {
        // Adds two staff rows. After typing 王 and dropping the list, it holds exactly one item.
        db().exec(QStringLiteral("insert into aa_staff(staffid,name,type)values(50,'王主管','主管'),(51,'张会计','会计')"));
        AdvancedQueryDialog d;
        auto* box = qobject_cast<PickListBox*>(d.Supervisor.input);
        QVERIFY(box);
        // The pick list reads nothing until it is first dropped down.
        QCOMPARE(box->count(), 0);   // nothing read before the first drop-down
        box->setEditText(QStringLiteral("王"));
        box->showPopup();
        QCOMPARE(box->count(), 1);
        QCOMPARE(box->itemText(0), QStringLiteral("王主管"));
        QCOMPARE(box->currentText(), QStringLiteral("王"));   // what was typed stays
        box->hidePopup();
        QCOMPARE(box->maxVisibleItems(), 20);
        // The box has no completer, so typing does not complete or replace the edit text.
        QVERIFY(!box->completer());
        d.Supervisor.box->setChecked(true);
        // The Escape is queued so it arrives inside exec(). Even with the supervisor box ticked,
        // Escape leaves the dialog's condition empty.
        QTimer::singleShot(0, &d, [&d] { QTest::keyClick(&d, Qt::Key_Escape); });
        d.exec();
        QVERIFY(d.Condition.isEmpty());
    }

    void ticksThenInvertOnTenRows()
    {
        // Eight new receipts plus the two seeded ones of today give ten rows.
        addToday(8);
        ReceiptQueryWindow w;
        QCOMPARE(w.receiptList->rowCount(), 10);
        for (int r : {1, 4, 7})
            QVERIFY(w.receiptList->rows()->setData(w.receiptList->indexOfRow(r), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(w.CheckedCount(), 3);
        QVERIFY(statusTexts(w.listStatusBar).contains(QStringLiteral("已勾选：3")));
        // Inverting flips all ten rows, so three ticked become seven, and the status bar follows.
        w.invertChecksAction->trigger();
        QCOMPARE(w.CheckedCount(), 7);
        QVERIFY(statusTexts(w.listStatusBar).contains(QStringLiteral("已勾选：7")));
        // Refreshing requeries the list and drops every tick.
        w.refreshAction->trigger();
        QCOMPARE(w.CheckedCount(), 0);
    }

    void firstHeaderClickSortsAscending()
    {
        addToday(3);
        ReceiptQueryWindow w;
        // The first click on column 13 puts "30" at the top.
        w.receiptList->columnClicked(13);  // 总金额: largest first
        QCOMPARE(w.receiptList->text(0, 13), QStringLiteral("30"));
        w.receiptList->columnClicked(3);   // 学员姓名 next: descending, the flag is shared
        QStringList names = column(w.receiptList, 3);
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end(), std::greater<QString>());
        QCOMPARE(names, sorted);
        // The lines pane keeps the shared first direction: text descending.
        w.receiptList->selectRow(w.receiptList->rowCount() - 1);
        // After a new selection loads the lines pane, its own SortInvert is 1.
        QCOMPARE(w.lineList->SortInvert, 1);
    }

    void nonAdministratorIsRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("删除") << "delete";
        QTest::newRow("修改单据") << "edit";
        QTest::newRow("单条短信") << "sms";
        QTest::newRow("批量短信") << "batchsms";
    }
    void nonAdministratorIsRefused()
    {
        QFETCH(QString, command);
        // Every hand-over is replaced by a counter, so a command that got past the permission
        // check would show up as a non-zero count.
        HandoverScope scope;
        int calls = 0;
        Handover().editReceipt = [&](QWidget*, int, EntryLayout) { ++calls; return true; };
        Handover().openReceiptSms = [&](QWidget*, int, const QString&) { ++calls; };
        Handover().openBatchSms = [&](QWidget*, BatchSmsTarget, const QList<int>&) { ++calls; };
        // The operator type is set before the window is built, and row 0 is ticked so each command
        // has a target.
        SetOperatorType(QStringLiteral("收款人"));
        ReceiptQueryWindow w;
        w.receiptList->setChecked(0, true);
        if (command == "delete")
            w.deleteButton->click();
        else if (command == "edit")
            w.editReceiptAction->trigger();
        else if (command == "sms")
            w.singleSmsAction->trigger();
        else
            w.batchSmsAction->trigger();
        // Exactly one refusal is shown, no hand-over runs, all four receipts remain in ss_sale,
        // and the list keeps its two rows.
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->messages.first().text,
                 QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请在基础数据->员工目录->员工资料中增加管理员权限！"));
        QCOMPARE(calls, 0);
        QCOMPARE(f->count("ss_sale"), 4);
        QCOMPARE(w.receiptList->rowCount(), 2);
    }

    void administratorReachesTheSmsWindows()
    {
        HandoverScope scope;
        QList<int> batch;
        int single = 0;
        QString singleCode;
        Handover().openReceiptSms = [&](QWidget*, int id, const QString& code) { single = id; singleCode = code; };
        Handover().openBatchSms = [&](QWidget*, BatchSmsTarget mode, const QList<int>& ids) {
            QCOMPARE(mode, BatchSmsTarget::Receipts);
            batch = ids;
        };
        ReceiptQueryWindow w;
        w.singleSmsAction->trigger();
        QCOMPARE(single, 2);
        QCOMPARE(singleCode, QStringLiteral("SK'002"));
        w.batchSmsAction->trigger();
        // The SMS target is the list's own hidden id and number for the selected row.
        QCOMPARE(batch, QList<int>{2});    // the selected row when none is ticked
        w.checkAllAction->trigger();
        w.batchSmsAction->trigger();
        // With every row ticked, the ids follow list order, 2 then 1.
        QCOMPARE(batch, (QList<int>{2, 1}));
    }

    void editChangesTheRowAndItsLines()
    {
        HandoverScope scope;
        QList<int> edited;
        QList<EntryLayout> layouts;
        // Each call is recorded. Only receipt 2 is changed and reported as changed, so the test
        // can see the row and its lines reloaded from the database.
        Handover().editReceipt = [&](QWidget*, int receiptId, EntryLayout layout) {
            edited << receiptId;
            layouts << layout;
            if (receiptId != 2)
                return false;
            db().exec(QStringLiteral("update ss_sale set companyname='李四四',totalamt=45 where saleid=2"));
            db().exec(QStringLiteral("update ss_saledetail set amt=45,name='杂费' where saleid=2"));
            // A second line is added for receipt 2, so the lines pane must reread the lines and
            // cannot simply patch one of them.
            db().exec(QStringLiteral("insert or replace into ss_saledetail(saleid,saledetailid,tablecode,name,qty,price,amt)values(2,50,'XM05','资料',1,0,0)"));
            return true;
        };
        ReceiptQueryWindow w;
        // A double-click on a row starts the same edit as the menu action. Receipt 2 has been
        // printed, so a question comes first and the default reply lets the edit go on.
        emit w.receiptList->doubleClicked(w.receiptList->indexOfRow(0));
        // Printed twice: asked first.
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->messages.first().text, QStringLiteral("单据已被打印，是否确定再次修改？"));
        QCOMPARE(ui->messages.first().caption, QStringLiteral("询问"));
        QCOMPARE(edited, QList<int>{2});
        // Receipt 2 is edited in the OneItem layout, while receipt 1 later gets Grid.
        QCOMPARE(layouts, QList<EntryLayout>{EntryLayout::OneItem});
        QCOMPARE(w.receiptList->text(0, 3), QStringLiteral("李四四"));
        QCOMPARE(w.receiptList->text(0, 13), QStringLiteral("45"));
        QCOMPARE(w.receiptList->hiddenInt(0, 1), 2);
        QCOMPARE(column(w.lineList, 1), (QStringList{"杂费", "资料"}));
        // Answering No leaves it alone; a receipt never printed opens at once.
        ui->clear();
        // Answering No to the question stops the edit, so the hand-over is not called again.
        ui->answers = {MsgNo};
        w.editReceiptAction->trigger();
        QCOMPARE(edited.size(), 1);
        w.receiptList->selectRow(1);
        ui->clear();
        w.editReceiptAction->trigger();
        // Receipt 1 has never been printed, so no question is asked before it is edited.
        QCOMPARE(ui->messages.size(), 0);
        QCOMPARE(edited, (QList<int>{2, 1}));
        QCOMPARE(layouts.last(), EntryLayout::Grid);
    }

    void editThroughTheEditWindow()
    {
        // The registered hand-over opens the real edit window; Esc leaves it unchanged.
        ReceiptQueryWindow w;
        w.receiptList->selectRow(1);
        QVERIFY(Handover().editReceipt);
        // Escape is sent to whatever modal window the real hand-over opens, and the row keeps its
        // number afterwards.
        QTimer::singleShot(0, [] {
            if (QWidget* d = QApplication::activeModalWidget())
                QTest::keyClick(d, Qt::Key_Escape);
        });
        w.editReceiptAction->trigger();
        QCOMPARE(w.receiptList->text(1, 0), QStringLiteral("SK-001"));
    }

    void deleteTwoWhereOneFails()
    {
        // This trigger aborts any delete of saleid 2, so one of the two ticked deletes fails while
        // the other goes through.
        db().exec(QStringLiteral("create trigger keep2 before delete on ss_sale when old.saleid=2 begin select raise(abort,'x'); end"));
        ReceiptQueryWindow w;
        w.rangeBox->setCurrentIndex(2);
        emit w.rangeBox->activated(2);
        QCOMPARE(w.receiptList->rowCount(), 4);
        w.receiptList->setChecked(1, true);   // SK-003
        w.receiptList->setChecked(2, true);   // SK'002 (refuses)
        // Captures the text that the failed-records window would show, so it can be compared after
        // the delete.
        auto failed = catchFailedRecords();
        w.deleteButton->click();
        QCOMPARE(ui->messages.first().text, QStringLiteral("是否确定删除？"));
        QCOMPARE(*failed, QStringLiteral("SK'002：删除失败！"));
        // Only SK-003 is removed. SK'002 stays in the list and stays ticked, so one tick remains.
        QCOMPARE(column(w.receiptList, 0), (QStringList{"SK-004", "SK'002", "SK-001"}));
        QCOMPARE(w.CheckedCount(), 1);
        QCOMPARE(w.receiptList->selectedRow(), 1);   // the next after the one deleted
        QCOMPARE(f->count("ss_sale", "saleid=3"), 0);
        QCOMPARE(f->count("ss_saledetail", "saleid=3"), 0);
        // The successful delete writes exactly one log row for billid 3.
        QCOMPARE(f->count("xt_log", "billid=3 and opcontent='【删除】单据'"), 1);
        QVERIFY(statusTexts(w.listStatusBar).contains(QStringLiteral("已勾选：1")));
    }

    void batchPrintOfThreeTickedRowsIsOneJobInListOrder_data()
    {
        QTest::addColumn<bool>("oneJob");
        QTest::addColumn<int>("jobs");
        QTest::newRow("one job") << true << 1;
        QTest::newRow("a job per receipt") << false << 3;
    }
    void batchPrintOfThreeTickedRowsIsOneJobInListOrder()
    {
        QFETCH(bool, oneJob);
        QFETCH(int, jobs);
        // Templates are copied next to the database and the print folder is set, so each job lands
        // as a PDF file that can be counted and read.
        CopyPrintTemplates(f->tdb.dir());
        this->jobs = f->tdb.dir() + QStringLiteral("/jobs");
        rpt::SetPrintFolder(this->jobs);
        PrintCheckedInOneJob = oneJob;
        addToday(4);
        ReceiptQueryWindow w;
        // Newest first: SK-104, SK-103, SK-102, SK-101, SK'002, SK-001.
        for (int r : {4, 0, 2})
            w.receiptList->setChecked(r, true);
        // Picks the style with the lowest defaultstyle, taking the lowest RecID on a tie.
        const int style = db().scalar(QStringLiteral("select RecID from pr_printcfg order by defaultstyle asc,RecID asc limit 1")).toInt();
        w.PrintChecked(style);
        // One job gives one PDF. A job per receipt gives one PDF for each of the three ticked
        // rows.
        QCOMPARE(jobFiles().size(), jobs);
        QString text;
        for (const QString& file : jobFiles())
            text += PdfText(file);
        // Each number must appear after the previous one in the joined text. Starting from -1 also
        // fails a number that is missing, since indexOf then returns -1.
        int pos = -1;
        for (const QString& code : {QStringLiteral("SK-104"), QStringLiteral("SK-102"), QStringLiteral("SK'002")}) {
            const int at = int(text.indexOf(code));
            QVERIFY2(at > pos, qPrintable(code));
            pos = at;
        }
        // Only the three printed rows switch to the printed icon, and row 1 keeps the empty one.
        for (int r : {0, 2, 4})
            QCOMPARE(w.receiptList->rows()->icon(r), 1);
        QCOMPARE(w.receiptList->rows()->icon(1), 0);
        // SK'002 already had printqty above zero, so the three are SK'002, SK-104 and SK-102.
        QCOMPARE(f->count("ss_sale", "printqty>0"), 3);   // SK'002 (2 before) and two more
    }

    // Printers that take no job: no row is marked printed, none counted.
    void refusedPrintsLeaveTheRowsUnmarked_data()
    {
        QTest::addColumn<bool>("oneJob");
        QTest::newRow("one job") << true;
        QTest::newRow("a job per receipt") << false;
    }
    void refusedPrintsLeaveTheRowsUnmarked()
    {
        QFETCH(bool, oneJob);
        // Refuses every job as a queue that takes none does, with its message.
        struct Refusing : rpt::ReportServices {
            int refused = 0;
            // Counts each call, shows the printer's refusal through ShowPrintMessage, and returns
            // false as a queue that takes no job would.
            bool print(const rpt::PreparedReport&, const QString&, QWidget* parent) override
            {
                ++refused;
                rpt::ShowPrintMessage(parent, MsgIcon::Critical,
                                      QStringLiteral("打印失败：打印机“前台”不接受新的打印任务，没有打印任何内容。"));
                return false;
            }
        } refusing;
        // The override is a local object, so it is cleared right after printing, before it goes
        // out of scope.
        rpt::SetReportServices(&refusing);
        CopyPrintTemplates(f->tdb.dir());
        PrintCheckedInOneJob = oneJob;
        addToday(2);
        ReceiptQueryWindow w;
        const int printedBefore = f->count("ss_sale", "printqty>0");
        for (int r : {0, 1})
            w.receiptList->setChecked(r, true);
        const int style = db().scalar(QStringLiteral("select RecID from pr_printcfg order by defaultstyle asc,RecID asc limit 1")).toInt();
        w.PrintChecked(style);
        rpt::SetReportServices(nullptr);
        // One job asks once. A job per receipt asks once for each of the two receipts.
        QCOMPARE(refusing.refused, oneJob ? 1 : 2);
        // One message for the batch, naming how many were not printed.
        QCOMPARE(ui->messages.size(), 1);
        // The per-job messages are folded into one that gives the count not printed, 2 of 2,
        // followed by the printer's own text.
        QCOMPARE(ui->lastText(), QStringLiteral("打印失败：所选的2张单据中有2张没有打印。\n"
                                                "打印机“前台”不接受新的打印任务，没有打印任何内容。"));
        QCOMPARE(w.receiptList->rows()->icon(0), 0);
        QCOMPARE(w.receiptList->rows()->icon(1), 0);
        QCOMPARE(f->count("ss_sale", "printqty>0"), printedBefore);
        // No row is marked printed, no printqty changes, and no log row with logflag 1 is written.
        QCOMPARE(f->count("xt_log", "logflag=1"), 0);
    }

    void printMenuFollowsTheStyles()
    {
        // Adds a second style, so the menu must list both style names.
        db().exec(QStringLiteral("insert into pr_printcfg(stylename,MydefineName,PrintFile,defaultstyle,DefaultName,curno)"
                                 "values('第二样式','收据','ss_sale2.fr3',0,'收据',2)"));
        ReceiptQueryWindow w;
        w.onPrintClicked();
        QStringList names;
        for (QAction* a : w.printMenu->actions())
            names << a->text();
        QCOMPARE(names, (QStringList{"默认收据", "第二样式"}));
        w.printMenu->hide();
        w.onPrintClicked();
        // A second click rebuilds the menu, so it still has two actions.
        QCOMPARE(w.printMenu->actions().size(), 2);   // rebuilt, not added to
        w.printMenu->hide();
    }

    void linesWindowOpensOnTheMonthWithATotalsRow()
    {
        // Lines of 0.1 and 0.2 check that their sum is shown as "0.3".
        f->addReceipt({9, QStringLiteral("SK-009"), QStringLiteral("2019-04-02"), QStringLiteral("钱七"), 0.3});
        f->addLine(9, 90, QStringLiteral("A"), QStringLiteral("甲"), 0.1, 1, 0.1);
        f->addLine(9, 91, QStringLiteral("B"), QStringLiteral("乙"), 0.2, 1, 0.2);
        ReceiptLinesWindow w;
        w.show();
        QCOMPARE(w.objectName(), QStringLiteral("TForm_SS_Detail1"));
        QCOMPARE(w.resultList->rowCount(), 8);   // 7 lines of April and the totals row
        QVERIFY(w.resultList->rows()->isTotals(7));
        // Column 20 of the totals row holds the April total.
        QCOMPARE(w.resultList->text(7, 20), QStringLiteral("82.8"));
        QCOMPARE(statusTexts(w.listStatusBar), (QStringList{"总记录：8", "当前行：1"}));
        // 全清 then 查询: every line.
        w.clearAllButton->click();
        // 全清 unticks the date condition as well, so the next query is not limited to the month.
        QVERIFY(!w.dateCheck->isChecked());
        w.queryButton->click();
        QCOMPARE(w.resultList->rowCount(), 9);
        // Only the receipt of 0.1 + 0.2.
        w.ReceiptNumber.box->setChecked(true);
        qobject_cast<QLineEdit*>(w.ReceiptNumber.input)->setText(QStringLiteral("009"));
        w.queryButton->click();
        // Two lines plus the totals row. Column 19 of the totals row shows "-", while columns 18
        // and 20 show the sum.
        QCOMPARE(w.resultList->rowCount(), 3);
        QCOMPARE(w.resultList->text(2, 18), QStringLiteral("0.3"));
        QCOMPARE(w.resultList->text(2, 20), QStringLiteral("0.3"));
        QCOMPARE(w.resultList->text(2, 19), QStringLiteral("-"));
        // Nothing found: no totals row.
        qobject_cast<QLineEdit*>(w.ReceiptNumber.input)->setText(QStringLiteral("none"));
        w.queryButton->click();
        // An empty result gets no totals row, and the status bar shows zero for both counts.
        QCOMPARE(w.resultList->rowCount(), 0);
        QCOMPARE(statusTexts(w.listStatusBar), (QStringList{"总记录：0", "当前行：0"}));
    }

    // 查询 of 单据明细 and 单据汇总 is painted with a red caption, but keeps the
    // palette every window has: a palette of each window's own left a picture
    // of the button in the style's cache after every window closed.
    void linesWindowsQueryButtonLeavesNothingBehind()
    {
        ReceiptLinesWindow lines;
        ReceiptTotalsWindow totals;
        lines.show();
        totals.show();
        // Equal cache keys mean that both buttons, and both windows, share one palette rather than
        // each holding its own.
        QCOMPARE(lines.queryButton->palette().cacheKey(), lines.checkAllButton->palette().cacheKey());
        QCOMPARE(totals.queryButton->palette().cacheKey(), lines.queryButton->palette().cacheKey());
        // Counts the strongly red pixels, red above 200 with green and blue below 80, in a grab of
        // the button.
        auto redPixels = [](QPushButton* b) {
            const QImage image = b->grab().toImage();
            int red = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    red += c.red() > 200 && c.green() < 80 && c.blue() < 80 ? 1 : 0;
                }
            return red;
        };
        // More than ten red pixels shows the red caption on each 查询 button, and none appear on 全选.
        QVERIFY(redPixels(lines.queryButton) > 10);
        QVERIFY(redPixels(totals.queryButton) > 10);
        QCOMPARE(redPixels(lines.checkAllButton), 0);
        QVERIFY(lines.queryButton->font().bold());
    }

    void totalsWindowRegroupsOnlyOnRefresh()
    {
        // These goods rows set the fee items' code order that the totals list follows.
        db().exec(QStringLiteral("insert into aa_goods(goodsid,tablecode,name)values(1,'XM01','学费'),(2,'XM02','书费'),(3,'XM03','校服')"));
        ReceiptTotalsWindow w;
        w.show();
        QCOMPARE(w.objectName(), QStringLiteral("TForm_SS_Total1"));
        QCOMPARE(w.findChildren<QCheckBox*>().size(), 11);   // no 联系人
        // In the fee items' code order: XM09, no longer a fee item, has no code there and comes first.
        QCOMPARE(column(w.resultList, 0), (QStringList{"XM09", "XM01", "XM02", "XM03", "-"}));
        // XM09 has no goods row, so its name cell is empty.
        QCOMPARE(w.resultList->text(0, 1), QString());
        // Ticking a grouping does not regroup. The six columns remain until the refresh action
        // runs.
        w.Groupings->button(ReceiptLines::Students)->setChecked(true);
        QCOMPARE(w.resultList->columnCount(), 6);   // nothing computed yet
        w.refreshAction->trigger();
        QCOMPARE(w.resultList->columnCount(), 3);
        QCOMPARE(column(w.resultList, 0), (QStringList{"张三", "李四", "王五", "-"}));
        // The last row is the totals row, marked "-", and its column 2 holds the sum.
        QCOMPARE(w.resultList->text(3, 2), QStringLiteral("82.5"));
        QCOMPARE(statusTexts(w.listStatusBar).first(), QStringLiteral("总记录：4"));
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestReceiptQueryWindow)
#include "tst_receiptquerywindow.moc"
