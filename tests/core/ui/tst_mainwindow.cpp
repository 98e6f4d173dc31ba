/*
 * Drives the main window through Qt Test cases, each against a fresh test database, and checks how
 * it enables commands, keeps one tab per caption, refuses commands by operator type, locks when
 * idle, exits, works with the online update, lays out its status panels and builds its menus.
 * Other parts of the program are replaced by fakes. Window classes get openers that only count
 * calls in the shared Seen record, and tab classes also hand a captioned child to the hand-over.
 * The login runner and the SMS hand-overs record what the window asked for. initTestCase installs
 * these fakes once and init resets Seen and the operator settings before every case. Cases that
 * swap a global hook put the fake back at their end.
 */
#include "core/clock.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/ui/handovers.h"
#include "core/ui/idlemonitor.h"
#include "core/ui/logindialog.h"
#include "core/ui/mainwindow.h"
#include "core/ui/popups.h"
#include "core/ui/smallui.h"
#include "core/ui/windowregistry.h"
#include "system/dbcopy.h"
#include "system/onlineupdate.h"
#include "system/ui/register.h"
#include "system/ui/systemcommands.h"
#include "tests/support/dbfiles.h"
#include "tests/support/files.h"
#include "tests/support/httpserver.h"
#include "tests/support/testdb.h"
#include "tests/support/testservices.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QPointer>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {
// What the fake windows of other parts of the program saw.
struct Seen {
    // Keyed by the class name given to registerTab or registerModal. value() on a missing key
    // reads 0, which is how the tests show that a refused command opened nothing.
    QMap<QString, int> opened;     // window class -> opener calls
    QList<LoginMode> logins;             // login modes asked for
    // Returned by the login runner installed in initTestCase. Setting it to false makes an unlock
    // or operator change count as cancelled.
    bool loginAnswer = true;
    // Counted by the startSmsSender and stopSmsSender hand-overs. A first showing is expected to
    // start the sender once, and a confirmed exit to stop it once.
    int smsStarts = 0;
    int smsStops = 0;
    QList<bool> smsReloads;        // the resume argument of each SMS settings reload
};
// One global instance, because the openers and hand-overs are captureless or capture only strings,
// so they can only report here. init clears it, so counts never carry from one case into the next.
Seen seen;

QWidget* makeChild(const QString& caption)
{
    // Unparented on purpose. The main window matches open sub-windows by this title, so two
    // widgets with one caption stand for the same window.
    auto* w = new QWidget;
    w->setWindowTitle(caption);
    return w;
}

void registerTab(const QString& cls, const QString& caption)
{
    // cls and caption are captured by value because the opener is called long after this function
    // returns. Each call counts one opening and passes a new child to the hand-over, so the main
    // window receives it the way it would receive a real form.
    RegisterWindow(cls, [cls, caption](QWidget*) {
        seen.opened[cls]++;
        Handover().addChild(makeChild(caption));
    });
}

void registerModal(const QString& cls)
{
    // A modal class only counts its call and adds no child, so its opening never shows up in the
    // MDI area or the tab strip.
    RegisterWindow(cls, [cls](QWidget*) { seen.opened[cls]++; });
}

QStringList captions(MainWindow& w)
{
    QStringList r;
    // Titles come out in the MDI area's own list order, and the tests compare them against ordered
    // expectations.
    for (QMdiSubWindow* s : w.MdiArea->subWindowList())
        r << s->windowTitle();
    return r;
}

void flushDeletes()
{
    // processEvents alone does not run DeferredDelete events outside a running event loop, so they
    // are sent explicitly first. That lets a test check that a widget or sub-window queued for
    // deletion is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

int tabIndex(MainWindow& w, const QString& caption)
{
    // Returns the first tab whose text equals the caption, or -1 when no tab has it.
    for (int i = 0; i < w.tabBar->count(); ++i)
        if (w.tabBar->tabText(i) == caption)
            return i;
    return -1;
}
}

// Each private slot is one test case. A slot ending in _data supplies rows to the slot of the same
// name, which then runs once per row, with init before each row.
class TstMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // FormShow opens this class on its first showing, so every case that shows the window
        // starts with exactly this one caption.
        registerTab(QStringLiteral("TForm_SS_Sale"), QStringLiteral("单据录入"));
        // Records each mode asked for and answers with seen.loginAnswer, so no real dialog ever
        // blocks a case.
        MainWindow::LoginRunner = [](LoginMode mode, QWidget*) {
            seen.logins.append(mode);
            return seen.loginAnswer;
        };
        Handover().startSmsSender = [] { seen.smsStarts++; };
        Handover().stopSmsSender = [] { seen.smsStops++; };
        Handover().reloadSmsSettings = [](bool resume) { seen.smsReloads.append(resume); };
        InstallSystemHandovers();   // the daily copy of the exit sequence
    }

    void init()
    {
        seen.opened.clear();
        seen.logins.clear();
        seen.loginAnswer = true;
        seen.smsStarts = seen.smsStops = 0;
        seen.smsReloads.clear();
        // 0 idle minutes means the window never locks by itself. Cases that set another value put
        // 0 back.
        SetOperatorIdleLockMinutes(0);
        LoginOwnerIsMainForm = false;
        // Cleared so that a case which quit from the lock does not make the next case skip its
        // exit sequence.
        LoginDialog::QuitFromLock = false;
    }

    void commandsWaitForTheirWindows()
    {
        TestDb t;
        QVERIFY(t.ok());
        MainWindow w;
        // A command whose window class has no registered opener starts disabled. N36's class is
        // registered only further down.
        QVERIFY(!w.findChild<QAction*>(QStringLiteral("N36"))->isEnabled());
        QVERIFY(!w.findChild<QAction*>(QStringLiteral("N63"))->isEnabled());   // no SMS subsystem yet
        // N29 locks through the login runner, and N1 opens the class registered in initTestCase,
        // so both are on before any refresh.
        QVERIFY(w.findChild<QAction*>(QStringLiteral("N29"))->isEnabled());
        QVERIFY(w.findChild<QAction*>(QStringLiteral("N1"))->isEnabled());
        QVERIFY(!w.paymentReminderButton->isEnabled());
        registerTab(QStringLiteral("TForm_AA_Company"), QStringLiteral("学员目录"));
        registerModal(QStringLiteral("TForm_AA_Company_Edit2"));
        // refreshCommands reads the registry again, so N36 and the payment reminder button come on
        // only after this call.
        w.refreshCommands();
        QVERIFY(w.findChild<QAction*>(QStringLiteral("N36"))->isEnabled());
        QVERIFY(w.paymentReminderButton->isEnabled());
        // The reminder opens a modal class, which is not kept as a tab, so a second click opens it
        // again instead of activating something. The count therefore reaches 2.
        w.paymentReminderButton->click();
        w.paymentReminderButton->click();
        QCOMPARE(seen.opened.value(QStringLiteral("TForm_AA_Company_Edit2")), 2);   // a new one per click
        QCOMPARE(w.findChild<QAction*>(QStringLiteral("N29"))->shortcut(), QKeySequence(Qt::Key_F12));
    }

    void firstShowing()
    {
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        // One company due on the fixed test day makes the reminder count move from 0 before
        // FormShow to 1 after it.
        t.db().exec(QStringLiteral("insert into aa_company(companyid,name,useflag,nextdate)values(1,'甲',0,'2019-04-30')"));
        MainWindow w;
        QCOMPARE(w.paymentReminderButton->text(), QStringLiteral("交费提醒(0)"));
        w.FormShow();
        QCOMPARE(captions(w), QStringList{QStringLiteral("单据录入")});
        QCOMPARE(w.windowTitle(), QString::fromUtf8(kAppTitle));
        QCOMPARE(w.paymentReminderButton->text(), QStringLiteral("交费提醒(1)"));
        // Panels are indexed as the status bar lays them out: 1 SMS state, 2 gateway, 3 remaining
        // count, 4 date, 5 operator name and 6 operator type.
        QVERIFY(w.Panels[4]->text().startsWith(QStringLiteral("今天是：2019-04-30 ")));
        QCOMPARE(w.Panels[5]->text(), QStringLiteral("姓名：admin"));
        QCOMPARE(w.Panels[6]->text(), QStringLiteral("类型：管理员"));
        QCOMPARE(w.Panels[1]->text(), QStringLiteral("短信功能未开启"));
        QCOMPARE(w.Panels[2]->text(), QStringLiteral("网关状态：未知"));
        QVERIFY(w.idleLockTimer->isActive());
        // The timer checks every 10000 ms. Whether a lock is due depends on the idle minutes, not
        // on this interval, as idleLock shows.
        QCOMPARE(w.idleLockTimer->interval(), 10000);
        QVERIFY(LoginOwnerIsMainForm);
        QCOMPARE(seen.smsStarts, 1);
        QVERIFY(ui.messages.isEmpty());
        // A second FormShow must not repeat the one-time steps, so the SMS sender is still counted
        // as started once.
        w.FormShow();   // once only
        QCOMPARE(seen.smsStarts, 1);

        // The SMS settings were handed to their owner, to resume the sender.
        QCOMPARE(seen.smsReloads, QList<bool>{true});
        // The SMS sender's status texts come through the main window's hand-over.
        QVERIFY(Handover().showSmsStatus);
        Handover().showSmsStatus(QStringLiteral("网关状态：正常"), QStringLiteral("剩余条数：100"));
        QCOMPARE(w.Panels[2]->text(), QStringLiteral("网关状态：正常"));
        QCOMPARE(w.Panels[3]->text(), QStringLiteral("剩余条数：100"));
        Handover().showSmsStatus(QString(), QStringLiteral("剩余条数：99"));   // an empty text leaves its panel
        QCOMPARE(w.Panels[2]->text(), QStringLiteral("网关状态：正常"));
        QCOMPARE(w.Panels[3]->text(), QStringLiteral("剩余条数：99"));
    }

    void failingReminderCountStillOpensTheWindow()
    {
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        // Renaming the company table makes the reminder count query fail. The case expects one
        // critical message and the rest of FormShow to carry on: the receipt page opens, the lock
        // timer runs and the sender starts.
        t.db().exec(QStringLiteral("alter table aa_company rename to aa_company_old"));
        MainWindow w;
        w.FormShow();
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.messages.at(0).icon, MsgIcon::Critical);
        QCOMPARE(captions(w), QStringList{QStringLiteral("单据录入")});
        QVERIFY(w.idleLockTimer->isActive());
        QCOMPARE(seen.smsStarts, 1);
    }

    void oneWindowPerCaption()
    {
        TestDb t;
        QVERIFY(t.ok());
        registerTab(QStringLiteral("TForm_SS_History"), QStringLiteral("单据查询"));
        MainWindow w;
        w.FormShow();
        w.refreshCommands();
        // N2, then N1, then N2 again. The second N2 activates the open page instead of calling the
        // opener again, so each class is counted once.
        w.findChild<QAction*>(QStringLiteral("N2"))->trigger();
        w.findChild<QAction*>(QStringLiteral("N1"))->trigger();
        QCOMPARE(w.MdiArea->activeSubWindow()->windowTitle(), QStringLiteral("单据录入"));
        w.findChild<QAction*>(QStringLiteral("N2"))->trigger();
        QCOMPARE(seen.opened.value(QStringLiteral("TForm_SS_History")), 1);
        QCOMPARE(seen.opened.value(QStringLiteral("TForm_SS_Sale")), 1);
        QCOMPARE(w.MdiArea->activeSubWindow()->windowTitle(), QStringLiteral("单据查询"));
        QCOMPARE(captions(w), QStringList({QStringLiteral("单据录入"), QStringLiteral("单据查询")}));

        // A second window of an open caption is discarded in favour of the open one.
        QPointer<QWidget> extra = makeChild(QStringLiteral("单据录入"));
        w.AddChild(extra);
        // The discarded widget is deleted later, so deferred deletes are flushed before the
        // QPointer is checked.
        flushDeletes();
        QVERIFY(extra.isNull());
        QCOMPARE(w.MdiArea->subWindowList().size(), 2);
        QCOMPARE(w.MdiArea->activeSubWindow()->windowTitle(), QStringLiteral("单据录入"));

        // Returns true because a sub-window with that caption exists, and it also moves the tab
        // strip to that page.
        QVERIFY(w.ActivateOpenChild(QStringLiteral("单据查询")));
        QCOMPARE(w.MdiArea->activeSubWindow()->windowTitle(), QStringLiteral("单据查询"));
        QCOMPARE(w.tabBar->tabText(w.tabBar->currentIndex()), QStringLiteral("单据查询"));
        // Sub-windows delete themselves on close and keep at least 835x500, the same minimum as
        // the main window in sizeLimits.
        QVERIFY(w.MdiArea->activeSubWindow()->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(w.MdiArea->activeSubWindow()->width() >= 835);
        QVERIFY(w.MdiArea->activeSubWindow()->minimumSize() == QSize(835, 500));
    }

    void receiptPageCannotBeClosedFromTheStrip()
    {
        TestDb t;
        QVERIFY(t.ok());
        registerTab(QStringLiteral("TForm_SS_Detail1"), QStringLiteral("单据明细"));
        MainWindow w;
        w.FormShow();
        w.refreshCommands();
        w.findChild<QAction*>(QStringLiteral("N18"))->trigger();
        QCOMPARE(w.tabBar->count(), 2);
        // The receipt-entry tab has no close button at all, while the other page gets one with its
        // own tooltip.
        QVERIFY(w.tabBar->tabButton(tabIndex(w, QStringLiteral("单据录入")), QTabBar::RightSide) == nullptr);
        QVERIFY(w.tabBar->tabButton(tabIndex(w, QStringLiteral("单据明细")), QTabBar::RightSide) != nullptr);
        QCOMPARE(w.tabBar->tabButton(tabIndex(w, QStringLiteral("单据明细")), QTabBar::RightSide)->toolTip(),
                 QStringLiteral("关闭当前窗体"));

        w.findChild<QAction*>(QStringLiteral("N1"))->trigger();
        // With the receipt page current, neither a double-click on the strip nor CloseActiveChild
        // removes anything, so both sub-windows remain.
        QTest::mouseDClick(w.tabBar, Qt::LeftButton);
        w.CloseActiveChild();
        flushDeletes();
        QCOMPARE(w.MdiArea->subWindowList().size(), 2);

        w.findChild<QAction*>(QStringLiteral("N18"))->trigger();
        // With the detail page current, the same double-click closes it, leaving only the receipt
        // page and one tab.
        QTest::mouseDClick(w.tabBar, Qt::LeftButton);
        flushDeletes();
        QCOMPARE(captions(w), QStringList{QStringLiteral("单据录入")});
        QCOMPARE(w.tabBar->count(), 1);

        // Nor by the sub-window's own close (Ctrl+W, its system menu).
        QMdiSubWindow* receipt = w.childByCaption(QStringLiteral("单据录入"));
        QVERIFY(receipt);
        // close() returning false shows that the close event was ignored, so the page and its tab
        // stay.
        QVERIFY(!receipt->close());
        flushDeletes();
        QCOMPARE(captions(w), QStringList{QStringLiteral("单据录入")});
        QCOMPARE(w.tabBar->count(), 1);
    }

    void administratorCommands_data()
    {
        // Each row holds the action name, the window class it opens, the operator type set before
        // triggering, and the expected refusal text. An empty refusal means the command must open.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("refusal");
        const QString general = QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请在基础数据->员工目录->员工资料中增加管理员权限！");
        // The company information command uses this second wording, which sends the operator to an
        // administrator instead.
        const QString company = QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工目录->员工资料中增加管理员权限！");
        QTest::newRow("系统日志, accountant") << "N15" << "TForm_XT_SysLog" << "会计" << general;
        QTest::newRow("公司信息, accountant") << "N7" << "TFrm_Company" << "会计/收款人" << company;
        QTest::newRow("短信参数设置, payee") << "N60" << "TForm_SM_Config" << "收款人" << general;
        // A type that contains 管理员 passes even when combined with another role. Database
        // compaction is open to an accountant.
        QTest::newRow("系统设置, combined administrator") << "N14" << "TForm_XT_Billconfig" << "会计/管理员" << "";
        QTest::newRow("压缩数据库, accountant") << "N3" << "CompactDatabase" << "会计" << "";
    }
    void administratorCommands()
    {
        QFETCH(QString, command);
        QFETCH(QString, cls);
        QFETCH(QString, type);
        QFETCH(QString, refusal);
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        registerModal(cls);
        MainWindow w;
        // Commands are refreshed before the operator type is set, so the rights check happens when
        // the action is triggered rather than through disabled actions.
        w.refreshCommands();
        SetOperatorType(type);
        w.findChild<QAction*>(command)->trigger();
        if (refusal.isEmpty()) {
            QVERIFY(ui.messages.isEmpty());
            QCOMPARE(seen.opened.value(cls), 1);
        } else {
            QCOMPARE(ui.messages.size(), 1);
            QCOMPARE(ui.messages.at(0).caption, QStringLiteral("提示"));
            // A refusal is one message captioned 提示 carrying exactly the expected text, and the
            // class is never opened.
            QCOMPARE(ui.lastText(), refusal);
            QCOMPARE(seen.opened.value(cls), 0);
        }
    }

    void idleLock()
    {
        TestDb t;
        QVERIFY(t.ok());
        MainWindow w;
        w.FormShow();
        // touch() starts the idle count from the current tick. The minute setting is applied
        // afterwards and read on each timer check.
        w.Idle->touch();
        SetOperatorIdleLockMinutes(1);
        Clock::advanceTicks(59 * 1000);
        // Worked example with 1 idle minute: 59 s of ticks is below 60, so nothing is asked. One
        // more second reaches 60 s and Unlock is asked once.
        w.onIdleLockTimer();
        QVERIFY(seen.logins.isEmpty());
        Clock::advanceTicks(1000);
        w.onIdleLockTimer();
        QCOMPARE(seen.logins, QList<LoginMode>{LoginMode::Unlock});
        QVERIFY(w.idleLockTimer->isActive());
        // After the unlock, idle time is reset to 0 and the timer keeps running for the next lock.
        QCOMPARE(w.Idle->idleSeconds(), 0);

        // Input to the program counts.
        Clock::advanceTicks(600 * 1000);
        // A key press on the window resets idle time even after 600 s without input.
        QTest::keyClick(&w, Qt::Key_A);
        QCOMPARE(w.Idle->idleSeconds(), 0);

        // 0 minutes never locks by itself; F12 still does.
        SetOperatorIdleLockMinutes(0);
        Clock::advanceTicks(100000 * 1000);
        w.onIdleLockTimer();
        QCOMPARE(seen.logins.size(), 1);
        // N29 is the F12 lock command. It asks for Unlock directly, whatever the minute setting
        // is.
        w.findChild<QAction*>(QStringLiteral("N29"))->trigger();
        QCOMPARE(seen.logins, QList<LoginMode>({LoginMode::Unlock, LoginMode::Unlock}));
        SetOperatorIdleLockMinutes(0);

        // lockDue takes the idle seconds and the minute setting. 120 s reaches 2 minutes, 119 s
        // does not, and a negative setting never locks however long the idle time.
        QVERIFY(IdleMonitor::lockDue(120, 2));
        QVERIFY(!IdleMonitor::lockDue(119, 2));
        QVERIFY(!IdleMonitor::lockDue(100000, -1));
    }

    // Idle time is the time that passed, whatever the computer's clock is set
    // to meanwhile (a time sync on a slow or fast clock): with 10 idle
    // minutes, the lock comes after 10 minutes without input, never earlier
    // or later. The data is the same before and after.
    void idleLockFollowsTimePassedNotTheClock_data()
    {
        QTest::addColumn<qint64>("clockMove");   // seconds the computer's clock is set on (back when negative)
        QTest::addColumn<int>("passed");         // seconds that pass without input
        QTest::addColumn<bool>("locks");
        QTest::newRow("set forward an hour, 5 s passed") << qint64(3600) << 5 << false;
        QTest::newRow("set forward a day, 9 min 59 s passed") << qint64(86400) << 599 << false;
        QTest::newRow("set back an hour, 10 min passed") << qint64(-3600) << 600 << true;
        QTest::newRow("set back a year, 10 min passed") << qint64(-365 * 86400) << 600 << true;
        QTest::newRow("unchanged, 10 min passed") << qint64(0) << 600 << true;
        QTest::newRow("unchanged, 9 min 59 s passed") << qint64(0) << 599 << false;
    }
    void idleLockFollowsTimePassedNotTheClock()
    {
        QFETCH(qint64, clockMove);
        QFETCH(int, passed);
        QFETCH(bool, locks);
        TestDb t;
        QVERIFY(t.ok());
        // Rows are dumped before the window exists, so the final comparison shows that neither
        // path wrote to the database.
        const QStringList before = dumpRows(t.db());
        MainWindow w;
        w.FormShow();
        const QDateTime loggedIn(QDate(2027, 1, 31), QTime(22, 0, 0));
        Clock::setFixed(loggedIn);
        SetOperatorIdleLockMinutes(10);
        w.Idle->touch();
        // Only the wall clock moves here. advanceTicks moves the tick count the monitor measures,
        // so in the row that sets the clock back a year with 600 s passed, 600 s still means 10
        // minutes and Unlock is asked once.
        Clock::setFixed(loggedIn.addSecs(clockMove));
        Clock::advanceTicks(qint64(passed) * 1000);
        w.onIdleLockTimer();
        QCOMPARE(seen.logins, locks ? QList<LoginMode>{LoginMode::Unlock} : QList<LoginMode>{});
        SetOperatorIdleLockMinutes(0);
        // Clock is global, so it is fixed again at the day the other cases read as today, for
        // example for the daily copy's name.
        Clock::setFixed(QDateTime(QDate(2019, 4, 30), QTime(10, 0, 0)));
        QCOMPARE(dumpRows(t.db()), before);
    }

    void changeOfOperator()
    {
        TestDb t;
        QVERIFY(t.ok());
        MainWindow w;
        w.FormShow();
        // The login runner now refuses, so the operator change counts as cancelled.
        seen.loginAnswer = false;
        w.findChild<QAction*>(QStringLiteral("objectN14TMenuItem1"))->trigger();
        QCOMPARE(seen.logins, QList<LoginMode>{LoginMode::ChangeOperator});
        // A cancelled change leaves the idle lock running, as it was.
        QVERIFY(w.idleLockTimer->isActive());
        QCOMPARE(w.Panels[5]->text(), QStringLiteral("姓名：admin"));
        QCOMPARE(seen.smsReloads, QList<bool>{true});   // the first show's load only

        seen.loginAnswer = true;
        SetOperatorName(QStringLiteral("李四"));
        // The operator source is changed before the accepted change, and panels 5 and 6 are
        // expected to show the new values afterwards.
        SetOperatorType(QStringLiteral("收款人"));
        w.findChild<QAction*>(QStringLiteral("objectN14TMenuItem1"))->trigger();
        QVERIFY(w.idleLockTimer->isActive());
        QCOMPARE(w.Panels[5]->text(), QStringLiteral("姓名：李四"));
        QCOMPARE(w.Panels[6]->text(), QStringLiteral("类型：收款人"));
        // Nothing reloads: the SMS side is told by the operator source itself.
        QCOMPARE(seen.smsReloads, QList<bool>{true});
    }

    void exitAsksAndCopies()
    {
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        // The daily copy is written only when this backup folder exists;
        // exitWithoutBackupFolderIsSilent covers the case without it.
        QVERIFY(QDir(t.dir()).mkdir(QStringLiteral("自动备份数据")));
        // The exit sequence uses the shared wait popup, so the popups are created here and
        // destroyed at the end of the case.
        CreateSharedPopups();
        MainWindow w;
        w.show();
        w.FormShow();
        // Answering No to the exit question keeps the window shown with its lock timer running,
        // and no copy is written.
        ui.answers = {MsgNo};
        QVERIFY(!w.close());
        QCOMPARE(ui.lastText(), QStringLiteral("是否确定退出？"));
        QCOMPARE(ui.messages.at(0).caption, QStringLiteral("询问"));
        QVERIFY(w.isVisible());
        QVERIFY(w.idleLockTimer->isActive());
        const QString copy = DailyCopyFile(t.dir(), QDate(2019, 4, 30));
        QVERIFY(!QFile::exists(copy));

        // Yes closes the window, writes the copy, stops the SMS sender once and leaves the wait
        // popup hidden with its default text.
        ui.answers = {MsgYes};
        QVERIFY(w.close());
        QVERIFY(QFile::exists(copy));
        QCOMPARE(seen.smsStops, 1);
        QCOMPARE(AppWaitPopup->textLabel->text(), HintPopup::defaultText());
        QVERIFY(!AppWaitPopup->isVisible());
        // The copy is opened under its own connection name and checked with SQLite's quick_check,
        // which returns the single row "ok" for a sound file.
        Database check(QStringLiteral("exitcopy"));
        QVERIFY(check.open(copy));
        QCOMPARE(check.scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
        check.close();
        DestroySharedPopups();
    }

    // The status panels at 1024 pixels and wider: the date with the lunar date
    // is painted whole where it fits, else cut with "…" and shown whole as its
    // tooltip; no panel paints beyond its edges.
    void statusPanelsFitOrAreCut_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1024") << 1024;
        QTest::newRow("1280") << 1280;
        QTest::newRow("1920") << 1920;
    }
    void statusPanelsFitOrAreCut()
    {
        QFETCH(int, width);
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.FormShow();
        // The screen's width is the window's outer width.
        w.resize(width - (w.frameGeometry().width() - w.width()), 768);
        // QTRY polls because the window system may apply the new geometry only after further
        // events.
        QTRY_COMPARE(w.frameGeometry().width(), width);
        const QString date = QStringLiteral("今天是：2019-04-30 星期二 己亥(猪)年三月廿六");
        QCOMPARE(w.Panels[4]->text(), date);
        for (QLabel* panel : w.Panels) {
            auto* cut = qobject_cast<ElidedLabel*>(panel);
            QVERIFY(cut);
            const QString shown = cut->shownText();
            // Fit is decided by the panel's own font metrics against its contents rectangle, so
            // margins are taken into account.
            QVERIFY2(panel->fontMetrics().horizontalAdvance(shown) <= panel->contentsRect().width(), qPrintable(shown));
            if (shown == panel->text()) {
                QCOMPARE(panel->toolTip(), QString());
            } else {
                // chopped(1) drops the ellipsis, so what remains must be a prefix of the full
                // text.
                QVERIFY2(shown.endsWith(QChar(0x2026)) && panel->text().startsWith(shown.chopped(1)), qPrintable(shown));
                QCOMPARE(panel->toolTip(), panel->text());
            }
        }
        // 1024 pixels leave the date's panel too narrow for the whole text; 1920 do not.
        auto* datePanel = static_cast<ElidedLabel*>(w.Panels[4]);
        if (width == 1024) {
            QVERIFY(datePanel->shownText() != date);
            QCOMPARE(datePanel->toolTip(), date);
        }
        if (width == 1920)
            QCOMPARE(datePanel->shownText(), date);
    }

    void exitWithoutBackupFolderIsSilent()
    {
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        MainWindow w;
        w.show();
        // No backup folder exists here, so the confirmed exit writes no copy and reports nothing.
        // The single message is the exit question itself.
        QVERIFY(w.close());
        QCOMPARE(ui.messages.size(), 1);   // the question only
        QVERIFY(!QDir(t.dir() + QStringLiteral("/自动备份数据")).exists());
    }

    // Once 在线升级 was used in the run, whatever came of it (a setup that runs,
    // declined, nothing newer from a server that answers slowly, no setup to
    // download), closing no longer asks "是否确定退出？"; the exit sequence
    // still makes the daily copy. A setup that runs closes the program itself.
    void exitSkipsTheQuestionOnceAnUpdateWasUsed_data()
    {
        QTest::addColumn<int>("version");     // offered by the information file
        QTest::addColumn<bool>("setupServed");
        QTest::addColumn<int>("byteGapMs");   // the information file sent one byte at a time, this far apart
        QTest::addColumn<int>("answer");      // to the question about the new version
        QTest::addColumn<bool>("setupRuns");
        QTest::newRow("setup runs") << 26 << true << 0 << int(MsgYes) << true;
        QTest::newRow("declined") << 26 << true << 0 << int(MsgNo) << false;
        QTest::newRow("no newer version") << 25 << true << 0 << int(MsgYes) << false;
        QTest::newRow("no newer version, slowly") << 25 << true << 10 << int(MsgYes) << false;
        QTest::newRow("setup not found") << 26 << false << 0 << int(MsgYes) << false;
    }
    void exitSkipsTheQuestionOnceAnUpdateWasUsed()
    {
        QFETCH(int, version);
        QFETCH(bool, setupServed);
        QFETCH(int, byteGapMs);
        QFETCH(int, answer);
        QFETCH(bool, setupRuns);
        TestDb t;
        QVERIFY(t.ok());
        QVERIFY(QDir(t.dir()).mkdir(QStringLiteral("自动备份数据")));
        // The setup is a shell script that writes a marker file beside itself, so its run can
        // still be seen after the window has closed.
        const QByteArray setup("#!/bin/sh\necho started > \"$(dirname \"$0\")/setup-ran.txt\"\n");
        TestHttpServer server;
        TestHttpServer::Route info;
        // The information file names the setup and gives its SHA-256 in hex. Rows offering 25 are
        // described as offering nothing newer, and rows offering 26 as offering an update.
        info.body = "[Update]\nVersion=" + QByteArray::number(version) + "\nDate=2019-05-20\nUrl=setup-26.run\nSha256="
                    + QCryptographicHash::hash(setup, QCryptographicHash::Sha256).toHex() + "\n";
        info.pauseMs = byteGapMs;
        server.route("/update.ini", info);
        if (setupServed)
            server.serve("/setup-26.run", setup);
        QVERIFY(server.startAndWait());
        // config.ini points the update check at the local server, so no outside service is
        // reached.
        writeFile(t.dir() + QStringLiteral("/config.ini"), "[Other]\nUpdateInfoUrl=" + server.url("/update.ini").toUtf8() + "\n");
        // The real update command is registered for this case. A counting fake is registered again
        // at the end so later cases never start an update.
        RegisterWindow(QStringLiteral("AutoUpgrader1"), OnlineUpdateCommand);
        TestServices ui;
        ui.answers = {answer};
        MainWindow w;
        w.show();
        w.refreshCommands();
        QVERIFY(!w.UpdateStarted);
        w.findChild<QAction*>(QStringLiteral("N41"))->trigger();
        // UpdateStarted turns on as soon as the command runs, whatever the outcome of the update.
        QVERIFY(w.UpdateStarted);
        const QString copy = DailyCopyFile(t.dir(), QDate(2019, 4, 30));
        if (setupRuns) {
            QTRY_VERIFY(!w.isVisible());
            QCOMPARE(ui.messages.size(), 1);   // the new version's question alone
            QVERIFY(QFile::exists(copy));
            // The script runs as a separate process after the window has gone, so its marker file
            // is awaited for up to 60 s.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(UpdateFolder(t.dir()) + QStringLiteral("/setup-ran.txt")), 60000);   // a process of its own
        } else {
            QCoreApplication::processEvents();
            QVERIFY(w.isVisible());
            // Messages from the update itself are counted first, so the close can be shown to add
            // none.
            const int told = int(ui.messages.size());   // what the update said
            QVERIFY(!QFile::exists(copy));
            QVERIFY(w.close());
            QCOMPARE(ui.messages.size(), told);   // no question
            QVERIFY(QFile::exists(copy));
        }
        registerModal(QStringLiteral("AutoUpgrader1"));
    }

    // While an update downloads, 在线升级 (menu and tool bar) is off: a second
    // one cannot start and delete the first one's file. 取消 ends the download
    // and the command is on again.
    void updateCommandIsOffWhileAnUpdateRuns()
    {
        TestDb t;
        QVERIFY(t.ok());
        TestHttpServer server;
        // The hash is 64 characters, the length of a SHA-256 in hex.
        server.serve("/update.ini", "[Update]\nVersion=26\nDate=2019-05-20\nUrl=setup-26.run\nSha256="
                                        + QByteArray(64, 'a') + "\n");
        TestHttpServer::Route slow;
        slow.generated = 64 * TestHttpServer::kBlock;
        slow.pauseMs = 200;   // the first block, then a byte at a time: only 取消 ends it
        server.route("/setup-26.run", slow);
        QVERIFY(server.startAndWait());
        writeFile(t.dir() + QStringLiteral("/config.ini"), "[Other]\nUpdateInfoUrl=" + server.url("/update.ini").toUtf8() + "\n");
        RegisterWindow(QStringLiteral("AutoUpgrader1"), OnlineUpdateCommand);
        TestServices ui;
        MainWindow w;
        w.show();
        w.refreshCommands();
        QAction* menu = w.findChild<QAction*>(QStringLiteral("N41"));
        QAction* tool = w.findChild<QAction*>(QStringLiteral("ToolButton4"));
        QVERIFY(tool);
        QVERIFY(menu->isEnabled());
        QVERIFY(tool->isEnabled());
        bool seenDownloading = false;
        bool offMeanwhile = false;
        // menu->trigger() returns only after the download has ended, so a 20 ms timer looks for
        // the visible download popup from inside that wait.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget* popup : QApplication::topLevelWidgets()) {
                // seenDownloading makes the checks and the cancel run only once, even if the timer
                // fires again before the popup hides.
                if (popup->objectName() != QLatin1String("UpdateDownloadPopup") || !popup->isVisible() || seenDownloading)
                    continue;
                seenDownloading = true;
                w.refreshCommands();   // as opening a menu does
                offMeanwhile = !menu->isEnabled() && !tool->isEnabled();
                menu->trigger();       // a second update does not start
                popup->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
            }
        });
        poll.start(20);
        menu->trigger();
        poll.stop();
        QVERIFY(seenDownloading);
        QVERIFY(offMeanwhile);
        QCOMPARE(ui.messages.size(), 1);   // one question: the second update never asked
        QVERIFY(menu->isEnabled());
        QVERIFY(tool->isEnabled());
        // The cancelled download leaves no file behind in the update folder.
        QCOMPARE(QDir(UpdateFolder(t.dir())).entryList(QDir::Files), QStringList());
        registerModal(QStringLiteral("AutoUpgrader1"));
        QVERIFY(w.close());
        QCOMPARE(ui.messages.size(), 1);   // an update was used: closing does not ask
    }

    void quittingFromTheLockSkipsTheExitSequence()
    {
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        QVERIFY(QDir(t.dir()).mkdir(QStringLiteral("自动备份数据")));
        MainWindow w;
        w.show();
        // This runner sets QuitFromLock and refuses the login, so the lock timer stops. The later
        // close then shows no question and writes no copy, even though the backup folder exists.
        MainWindow::LoginRunner = [](LoginMode, QWidget*) {
            LoginDialog::QuitFromLock = true;
            return false;
        };
        w.findChild<QAction*>(QStringLiteral("N29"))->trigger();
        QVERIFY(!w.idleLockTimer->isActive());
        QVERIFY(w.close());
        QVERIFY(ui.messages.isEmpty());
        QVERIFY(!QFile::exists(DailyCopyFile(t.dir(), QDate(2019, 4, 30))));
        // Puts back the recording runner from initTestCase, since LoginRunner is static and later
        // cases rely on it.
        MainWindow::LoginRunner = [](LoginMode mode, QWidget*) {
            seen.logins.append(mode);
            return seen.loginAnswer;
        };
    }

    void balanceQuery_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("queries");
        // Each row holds whether SMS is on, the account, the message expected and how many balance
        // queries must run. SMS being off is checked before the account.
        QTest::newRow("off") << false << "u" << "请在菜单系统->系统设置中开启短信功能！" << 0;
        QTest::newRow("no account") << true << "" << "请在菜单工具->短信参数设置中设置账号和密码！" << 0;
        QTest::newRow("ready") << true << "u" << "查询成功！请在底部状态栏中查看【剩余条数】！" << 1;
    }
    void balanceQuery()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, account);
        QFETCH(QString, message);
        QFETCH(int, queries);
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        int asked = 0;
        // The lambda refers to a local counter, so both hand-overs are reset to nullptr at the
        // end, before that counter goes out of scope.
        Handover().runSmsBalanceQuery = [&asked] { asked++; };
        Handover().smsAccountSet = [account] { return !account.isEmpty(); };
        MainWindow w;
        // N63 is on as soon as a balance hand-over is set, unlike in commandsWaitForTheirWindows
        // where none was.
        QVERIFY(w.findChild<QAction*>(QStringLiteral("N63"))->isEnabled());
        SmsEnabled = enabled;
        w.findChild<QAction*>(QStringLiteral("N63"))->trigger();
        QCOMPARE(ui.lastText(), message);
        QCOMPARE(asked, queries);
        Handover().runSmsBalanceQuery = nullptr;
        Handover().smsAccountSet = nullptr;
        // SmsEnabled is global, so it is put back to off for later cases.
        SmsEnabled = false;
    }

    void menuTree()
    {
        TestDb t;
        QVERIFY(t.ok());
        MainWindow w;
        const QList<QStringList> expected{
            {"系统(&S)", "公司信息", "-", "系统设置", "系统日志", "数据导入", "-", "清空数据库", "备份数据库", "恢复数据库",
             "压缩数据库", "修复数据库", "-", "更改登陆密码", "-", "更换操作员", "离开锁定", "-", "退出系统"},
            {"基础数据(&J)", "项目单位", "项目分类", "项目目录", "收款方式", "收据备注", "学员班级", "学员目录", "-",
             "员工目录"},
            {"业务(&Y)", "单据录入", "单据查询", "-", "单据汇总", "单据明细"},
            {"工具(&G)", "我的设置", "打印配置", "表格列配置", "-", "短信参数设置", "发送短信", "短信查询", "查询余额", "-",
             "同步标准时间", "-", "安装目录", "计算器"},
            {"帮助(&H)", "在线升级", "-", "常见问题", "-", "自述文件", "最新功能", "升级日志", "-", "官方网站", "在线反馈",
             "-", "关于..."},
        };
        QList<QStringList> actual;
        // Walks every top menu in order. A separator is written as "-", and every item except N29
        // must carry no shortcut.
        for (QAction* top : w.menuBar()->actions()) {
            QStringList items{top->text()};
            for (QAction* a : top->menu()->actions()) {
                items << (a->isSeparator() ? QStringLiteral("-") : a->text());
                if (!a->isSeparator() && a->objectName() != QLatin1String("N29"))
                    QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->text()));
            }
            actual << items;
        }
        QCOMPARE(actual, expected);
        QCOMPARE(w.findChild<QAction*>(QStringLiteral("N22"))->toolTip(), QStringLiteral("此功能需连接上互联网"));

        // The toolbar, left to right: object name, caption and hint; "|" a separator.
        const QStringList tools{
            "|",
            "ToolButton2\t   单据录入   \t",
            "ToolButton3\t单据查询\t打印、修改、复制、删除单据",
            "ToolButton1\t单据汇总\t对账汇总",
            "ToolButton15\t单据明细\t对账明细",
            "|",
            "ToolButton17\t交费提醒(0)\t",
            "|",
            "ToolButton12\t打印配置\t",
            "ToolButton14\t表格列配置\t自定义单据录入中表格显示明细，如列宽、列名、排序等等",
            "|",
            "ToolButton4\t在线升级\t免费升级到最新版本",
            "|",
            "ToolButton5\t退出系统\t",
            "|",
        };
        // The toolbar is found by object name, and the hints are compared without the long
        // printing text.
        auto* bar = w.findChild<QToolBar*>(QStringLiteral("ToolBar1"));
        QVERIFY(bar);
        QStringList seenTools;
        for (QAction* a : bar->actions()) {
            if (a->isSeparator()) {
                seenTools << QStringLiteral("|");
                continue;
            }
            QString hint = a->toolTip();
            if (a->objectName() == QLatin1String("ToolButton12")) {
                // Only the start of this long hint is checked, and it is then cleared so the table
                // can list it as empty.
                QVERIFY(hint.startsWith(QStringLiteral(
                    "自定义打印样式，若我们提供的打印样式不符合您的需求，可联系我们免费为您修改定制打印样式。")));
                hint.clear();
            } else if (hint == a->text().trimmed()) {
                hint.clear();   // no hint of its own
            }
            seenTools << a->objectName() + QLatin1Char('\t') + a->text() + QLatin1Char('\t') + hint;
        }
        QCOMPARE(seenTools, tools);
    }

    void commandRights_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("cls");
        QTest::addColumn<int>("rights");   // 0 all, 1 administrators, 2 administrators (company wording)
        QTest::newRow("公司信息") << "N7" << "TFrm_Company" << 2;
        QTest::newRow("系统设置") << "N14" << "TForm_XT_Billconfig" << 1;
        QTest::newRow("系统日志") << "N15" << "TForm_XT_SysLog" << 1;
        QTest::newRow("数据导入") << "N19" << "TForm_AA_InToData_Excel3" << 1;
        QTest::newRow("清空数据库") << "N54" << "ClearDatabase" << 1;
        QTest::newRow("备份数据库") << "N11" << "BackupDatabase" << 1;
        QTest::newRow("恢复数据库") << "N12" << "RestoreDatabase" << 1;
        QTest::newRow("压缩数据库") << "N3" << "CompactDatabase" << 0;
        QTest::newRow("修复数据库") << "N58" << "RepairDatabase" << 1;
        QTest::newRow("更改登陆密码") << "N28" << "TForm_XT_UserChangePWD" << 0;
        QTest::newRow("项目单位") << "N33" << "TForm_AA_Unit" << 0;
        QTest::newRow("项目分类") << "N16" << "TForm_AA_Tree" << 0;
        QTest::newRow("项目目录") << "N34" << "TForm_AA_Goods" << 0;
        QTest::newRow("收款方式") << "N13" << "TForm_AA_Chargetype" << 0;
        QTest::newRow("收据备注") << "N35" << "TForm_AA_Remark" << 0;
        QTest::newRow("学员班级") << "N53" << "TForm_AA_StuClass" << 0;
        QTest::newRow("学员目录") << "N36" << "TForm_AA_Company" << 0;
        QTest::newRow("员工目录") << "N37" << "TForm_AA_Staff" << 0;
        QTest::newRow("单据查询") << "N2" << "TForm_SS_History" << 0;
        QTest::newRow("单据汇总") << "N10" << "TForm_SS_Total1" << 0;
        QTest::newRow("单据明细") << "N18" << "TForm_SS_Detail1" << 0;
        QTest::newRow("我的设置") << "N4" << "TForm_XT_MyConfig" << 0;
        QTest::newRow("打印配置") << "N5" << "TForm_PR_PrintConfig" << 0;
        QTest::newRow("表格列配置") << "N17" << "TForm_XT_GridConfig" << 0;
        QTest::newRow("短信参数设置") << "N60" << "TForm_SM_Config" << 1;
        QTest::newRow("发送短信") << "N61" << "TForm_SM_Send1" << 1;
        QTest::newRow("短信查询") << "N62" << "TForm_SM_Query1" << 1;
        QTest::newRow("同步标准时间") << "N22" << "SyncStandardTime" << 0;
        QTest::newRow("升级日志") << "N57" << "TForm_XT_UpdateLog" << 0;
        QTest::newRow("关于") << "N52" << "TFrm_About" << 0;
    }
    void commandRights()
    {
        QFETCH(QString, command);
        QFETCH(QString, cls);
        QFETCH(int, rights);
        TestDb t;
        QVERIFY(t.ok());
        TestServices ui;
        registerModal(cls);
        MainWindow w;
        w.refreshCommands();
        QVERIFY(w.findChild<QAction*>(command)->isEnabled());
        // 会计/收款人 has no administrator part, so every row with rights 1 or 2 is refused. 收款人管理员
        // contains it, and the class then opens with no further message.
        SetOperatorType(QStringLiteral("会计/收款人"));
        w.findChild<QAction*>(command)->trigger();
        if (rights == 0) {
            QVERIFY(ui.messages.isEmpty());
            QCOMPARE(seen.opened.value(cls), 1);
        } else {
            QCOMPARE(ui.messages.size(), 1);
            QCOMPARE(ui.messages.at(0).caption, QStringLiteral("提示"));
            QCOMPARE(ui.lastText(),
                     rights == 2 ? QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工目录->员工资料中增加管理员权限！")
                                 : QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请在基础数据->员工目录->员工资料中增加管理员权限！"));
            QCOMPARE(seen.opened.value(cls), 0);
            SetOperatorType(QStringLiteral("收款人管理员"));
            w.findChild<QAction*>(command)->trigger();
            QCOMPARE(seen.opened.value(cls), 1);
            QCOMPARE(ui.messages.size(), 1);
        }
        // The operator type is put back to 管理员 for the following rows and cases.
        SetOperatorType(QStringLiteral("管理员"));
    }

    void sizeLimits()
    {
        TestDb t;
        QVERIFY(t.ok());
        MainWindow w;
        // The same 835x500 minimum applies to the main window as to its sub-windows.
        QCOMPARE(w.minimumSize(), QSize(835, 500));
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(MainClientWidth > 0);
        // Once the window is shown, the global MainClientWidth follows the MDI area's width.
        QCOMPARE(MainClientWidth, w.MdiArea->width());
        // The gateway panel takes 30% of the outer width, truncated. For example, a 1016-pixel
        // frame gives int(304.8) = 304.
        QCOMPARE(w.Panels[2]->width(), int(w.frameGeometry().width() * 0.30));
        QCOMPARE(w.Panels[7]->width(), 50);
    }
};

// QTEST_MAIN creates the application and runs every slot. The moc include is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
