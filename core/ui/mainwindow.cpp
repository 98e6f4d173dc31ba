/*
 * Hosts the program's pages as tabbed MDI sub-windows, with a menu bar and toolbar whose actions
 * all go through runCommand by a command name, and an eight-panel status bar laid out by hand.
 * Commands live in two maps keyed by that name: one holds the QAction, the other the Command
 * saying which window to open, whether it is a tab, whether it needs an administrator, or which
 * handler to run. refreshCommands enables each action from those rules, and toolbar buttons copy
 * their command's state. After the first show, FormShow (queued) loads the account settings, opens
 * the receipt page, fills the status bar, starts the idle lock timer and SMS sender, and only then
 * reports a failure it held back. Handover callbacks let other code reach this window until the
 * destructor clears them, and closing asks first unless the exit was already decided, then stops
 * the SMS sender and runs the daily copy.
 */
#include "core/ui/mainwindow.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/globals.h"
#include "core/lunar.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/staffstore.h"
#include "core/startup.h"
#include "core/ui/administrator.h"
#include "core/ui/failure.h"
#include "core/ui/handovers.h"
#include "core/ui/idlemonitor.h"
#include "core/ui/logindialog.h"
#include "core/ui/popups.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "core/operator.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

// The one point through which the lock screen and the change of operator run a login; the default
// shows LoginDialog modally for the given mode and answers whether it was accepted.
std::function<bool(LoginMode, QWidget*)> MainWindow::LoginRunner = [](LoginMode mode, QWidget* owner) {
    return LoginDialog::Run(mode, owner);
};

namespace {
// The caption that marks the receipt-entry page: it is matched against tab texts and sub-window
// titles to keep that page open and without a close button.
const QString kReceiptCaption = QStringLiteral("单据录入");
// Applied both to the main window and to each sub-window added by AddChild.
constexpr int kMinWidth = 835;
constexpr int kMinHeight = 500;

// The receipt-entry page stays open until the program ends: a close request
// from anywhere (the sub-window's Ctrl+W, its system menu) is refused.
class KeepOpenFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true after ignore keeps the Close event from reaching the sub-window, so it stays
    // open whatever asked for the close.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(WindowId::MainWindow);
    setWindowTitle(QString::fromUtf8(kAppTitle));
    setMinimumSize(kMinWidth, kMinHeight);
    AppMainWindow = this;

    MdiArea = new QMdiArea(this);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    MdiArea->setViewMode(QMdiArea::TabbedView);
    MdiArea->setTabsClosable(true);
    MdiArea->setTabsMovable(true);
    MdiArea->setDocumentMode(true);
    setCentralWidget(MdiArea);
    // The tab bar exists only once the area is in tabbed view, so it is looked up after
    // setViewMode; if none is found, the tab double-click and the close-button tweaks are skipped.
    tabBar = MdiArea->findChild<QTabBar*>();
    if (tabBar) {
        tabBar->setObjectName(QStringLiteral("PageControlEx"));
        tabBar->setToolTip(QStringLiteral("双击关闭"));
        tabBar->setExpanding(false);
        tabBar->setStyleSheet(QStringLiteral("QTabBar::tab:selected { color: rgb(0,0,255); font-weight: bold; }"));
        // Lets eventFilter turn a left double-click on the tab bar into closing the active page.
        tabBar->installEventFilter(this);
    }
    // Every activation re-applies the tab close-button rules, so a newly added tab gets them too.
    connect(MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) { updateTabButtons(); });

    buildMenus();
    buildToolBar();
    buildStatusBar();

    // Checks every 10000 ms whether the operator has been idle long enough to lock; it is only
    // started in FormShow and is stopped while a login dialog or the quit question is open.
    idleLockTimer = new QTimer(this);
    idleLockTimer->setObjectName(QStringLiteral("LockTM"));
    idleLockTimer->setInterval(10000);
    connect(idleLockTimer, &QTimer::timeout, this, &MainWindow::onIdleLockTimer);
    Idle = new IdleMonitor(this);
    Idle->install();
    // The status bar shows the operator as the operator source holds him: a
    // change of operator, his own settings or a rename of his record.
    connect(&OperatorSource::instance(), &OperatorSource::changed, this, &MainWindow::writeOperatorPanels);
    // After a change of operator, a non-administrator loses the reserved tabs the previous
    // operator had open.
    connect(&OperatorSource::instance(), &OperatorSource::changed, this, &MainWindow::closeTabsBeyondRights);

    Handovers& h = Handover();
    h.mainWindow = this;
    h.activateChild = [this](const QString& c) { return ActivateOpenChild(c); };
    h.addChild = [this](QWidget* w) { AddChild(w); };
    h.quitWithoutExitSequence = [this] { QuitWithoutExitSequence(); };
    // UpdateStarted makes closeEvent skip its question; the close is queued so it runs after the
    // caller has returned.
    h.closeForSetup = [this] {
        UpdateStarted = true;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    };
    // An empty gateway or balance leaves that panel's current text in place.
    h.showSmsStatus = [this](const QString& gateway, const QString& balance) {
        if (!gateway.isEmpty())
            Panels[2]->setText(gateway);
        if (!balance.isEmpty())
            Panels[3]->setText(balance);
    };
    // Sets the initial enabled state of every menu and toolbar command.
    refreshCommands();
}

MainWindow::~MainWindow()
{
    // The children go after this object: nothing may call back into it then.
    disconnect(MdiArea, nullptr, this, nullptr);
    if (tabBar)
        tabBar->removeEventFilter(this);
    if (Panels[0])
        Panels[0]->parentWidget()->removeEventFilter(this);
    Handovers& h = Handover();
    // Only callbacks that still belong to this window are cleared, so those set by another window
    // are kept.
    if (h.mainWindow == this) {
        h.mainWindow = nullptr;
        h.activateChild = nullptr;
        h.addChild = nullptr;
        h.showSmsStatus = nullptr;
        h.quitWithoutExitSequence = nullptr;
        h.closeForSetup = nullptr;
    }
    if (AppMainWindow == this)
        AppMainWindow = nullptr;
}

// Registers a menu command under its object name; the name must be unique, since a second insert
// replaces the first entry in both maps.
QAction* MainWindow::addCommand(QMenu* menu, const QString& name, const QString& text, const Command& c)
{
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    menu->addAction(a);
    m_commands.insert(name, a);
    m_defs.insert(name, c);
    // The action runs by name, so runCommand looks the definition up at the moment it is
    // triggered.
    connect(a, &QAction::triggered, this, [this, name] { runCommand(name); });
    return a;
}

// No tab caption: runCommand opens a new window each time. With a reserved action, the command is
// run only after RequireAdministrator agrees.
MainWindow::Command MainWindow::modalCommand(const char* id, std::optional<ReservedAction> reserved)
{
    return Command{QString::fromLatin1(id), QString(), reserved, {}};
}

// The caption lets runCommand bring an open tab forward instead of opening a second copy.
MainWindow::Command MainWindow::tabCommand(const char* id, const QString& caption, std::optional<ReservedAction> reserved)
{
    return Command{QString::fromLatin1(id), caption, reserved, {}};
}

// Has no window class, so refreshCommands keeps it enabled unless it is N41 or N63.
MainWindow::Command MainWindow::ownCommand(std::function<void()> f)
{
    return Command{QString(), QString(), std::nullopt, std::move(f)};
}

// Each menu refreshes its commands' enabled state as it opens.
void MainWindow::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // Each menu re-checks every command's state just before it opens, not only its own.
    for (QMenu* m : {buildSystemMenu(bar), buildMasterDataMenu(bar), buildBusinessMenu(bar), buildToolsMenu(bar),
                     buildHelpMenu(bar)})
        connect(m, &QMenu::aboutToShow, this, &MainWindow::refreshCommands);
}

QMenu* MainWindow::buildSystemMenu(QMenuBar* bar)
{
    QMenu* m = bar->addMenu(QStringLiteral("系统(&S)"));
    addCommand(m, QStringLiteral("N7"), QStringLiteral("公司信息"), modalCommand(WindowId::CompanyInfo, ReservedAction::CompanyInfoCommand));
    m->addSeparator();
    addCommand(m, QStringLiteral("N14"), QStringLiteral("系统设置"), modalCommand(WindowId::Settings, ReservedAction::MenuCommand));
    addCommand(m, QStringLiteral("N15"), QStringLiteral("系统日志"), tabCommand(WindowId::SystemLog, QStringLiteral("系统日志"), ReservedAction::MenuCommand));
    addCommand(m, QStringLiteral("N19"), QStringLiteral("数据导入"), modalCommand(WindowId::ImportWizard, ReservedAction::MenuCommand));
    m->addSeparator();
    addCommand(m, QStringLiteral("N54"), QStringLiteral("清空数据库"), modalCommand(WindowId::ClearDatabase, ReservedAction::MenuCommand));
    addCommand(m, QStringLiteral("N11"), QStringLiteral("备份数据库"), modalCommand(WindowId::BackupDatabase, ReservedAction::MenuCommand));
    addCommand(m, QStringLiteral("N12"), QStringLiteral("恢复数据库"), modalCommand(WindowId::RestoreDatabase, ReservedAction::MenuCommand));
    // Commands built without a reserved action run for any operator.
    addCommand(m, QStringLiteral("N3"), QStringLiteral("压缩数据库"), modalCommand(WindowId::CompactDatabase));
    addCommand(m, QStringLiteral("N58"), QStringLiteral("修复数据库"), modalCommand(WindowId::RepairDatabase, ReservedAction::MenuCommand));
    m->addSeparator();
    addCommand(m, QStringLiteral("N28"), QStringLiteral("更改登陆密码"), modalCommand(WindowId::ChangePassword));
    m->addSeparator();
    addCommand(m, QStringLiteral("objectN14TMenuItem1"), QStringLiteral("更换操作员"),
               ownCommand([this] { onChangeOperator(); }));
    addCommand(m, QStringLiteral("N29"), QStringLiteral("离开锁定"), ownCommand([this] { onLockScreen(); }))
        ->setShortcut(QKeySequence(Qt::Key_F12));
    m->addSeparator();
    // Goes through close(), so closeEvent asks before quitting.
    addCommand(m, QStringLiteral("N31"), QStringLiteral("退出系统"), ownCommand([this] { close(); }));
    return m;
}

QMenu* MainWindow::buildMasterDataMenu(QMenuBar* bar)
{
    QMenu* m = bar->addMenu(QStringLiteral("基础数据(&J)"));
    addCommand(m, QStringLiteral("N33"), QStringLiteral("项目单位"), modalCommand(WindowId::UnitList));
    addCommand(m, QStringLiteral("N16"), QStringLiteral("项目分类"), modalCommand(WindowId::CategoryTree));
    addCommand(m, QStringLiteral("N34"), QStringLiteral("项目目录"), tabCommand(WindowId::FeeItemList, QStringLiteral("项目目录")));
    addCommand(m, QStringLiteral("N13"), QStringLiteral("收款方式"), modalCommand(WindowId::PaymentMethodList));
    addCommand(m, QStringLiteral("N35"), QStringLiteral("收据备注"), modalCommand(WindowId::ReceiptRemarkList));
    addCommand(m, QStringLiteral("N53"), QStringLiteral("学员班级"), modalCommand(WindowId::StudentClassList));
    addCommand(m, QStringLiteral("N36"), QStringLiteral("学员目录"), tabCommand(WindowId::StudentList, QStringLiteral("学员目录")));
    m->addSeparator();
    addCommand(m, QStringLiteral("N37"), QStringLiteral("员工目录"), tabCommand(WindowId::StaffList, QStringLiteral("员工目录")));
    return m;
}

QMenu* MainWindow::buildBusinessMenu(QMenuBar* bar)
{
    QMenu* m = bar->addMenu(QStringLiteral("业务(&Y)"));
    addCommand(m, QStringLiteral("N1"), QStringLiteral("单据录入"), tabCommand(WindowId::ReceiptEntry, kReceiptCaption));
    addCommand(m, QStringLiteral("N2"), QStringLiteral("单据查询"), tabCommand(WindowId::ReceiptQuery, QStringLiteral("单据查询")));
    m->addSeparator();
    addCommand(m, QStringLiteral("N10"), QStringLiteral("单据汇总"), tabCommand(WindowId::ReceiptTotals, QStringLiteral("单据汇总")));
    addCommand(m, QStringLiteral("N18"), QStringLiteral("单据明细"), tabCommand(WindowId::ReceiptDetails, QStringLiteral("单据明细")));
    return m;
}

QMenu* MainWindow::buildToolsMenu(QMenuBar* bar)
{
    QMenu* m = bar->addMenu(QStringLiteral("工具(&G)"));
    addCommand(m, QStringLiteral("N4"), QStringLiteral("我的设置"), modalCommand(WindowId::MySettings));
    addCommand(m, QStringLiteral("N5"), QStringLiteral("打印配置"), modalCommand(WindowId::PrintStyleList));
    addCommand(m, QStringLiteral("N17"), QStringLiteral("表格列配置"), modalCommand(WindowId::GridColumns));
    m->addSeparator();
    addCommand(m, QStringLiteral("N60"), QStringLiteral("短信参数设置"), modalCommand(WindowId::SmsSettings, ReservedAction::MenuCommand));
    addCommand(m, QStringLiteral("N61"), QStringLiteral("发送短信"), modalCommand(WindowId::SmsSend, ReservedAction::MenuCommand));
    addCommand(m, QStringLiteral("N62"), QStringLiteral("短信查询"), tabCommand(WindowId::SmsQuery, QStringLiteral("短信查询"), ReservedAction::MenuCommand));
    addCommand(m, QStringLiteral("N63"), QStringLiteral("查询余额"), ownCommand([this] { onSmsBalanceQuery(); }));
    m->addSeparator();
    addCommand(m, QStringLiteral("N22"), QStringLiteral("同步标准时间"), modalCommand(WindowId::SyncStandardTime))
        ->setToolTip(QStringLiteral("此功能需连接上互联网"));
    // Without this the menu would not show the tooltip set on N22.
    m->setToolTipsVisible(true);
    m->addSeparator();
    addCommand(m, QStringLiteral("N39"), QStringLiteral("安装目录"), ownCommand([] { Ui().openExternal(AppPath); }));
    addCommand(m, QStringLiteral("N40"), QStringLiteral("计算器"), ownCommand([] {
                   // The first program that starts ends the search; if none of them starts,
                   // nothing happens and nothing is reported.
                   for (const char* p : {"gnome-calculator", "kcalc", "galculator", "mate-calc", "xcalc"})
                       if (QProcess::startDetached(QString::fromLatin1(p), {}))
                           return;
               }));
    return m;
}

QMenu* MainWindow::buildHelpMenu(QMenuBar* bar)
{
    QMenu* m = bar->addMenu(QStringLiteral("帮助(&H)"));
    addCommand(m, QStringLiteral("N41"), QStringLiteral("在线升级"), ownCommand([this] {
                   // Once 在线升级 was used in the run, whatever comes of it,
                   // closing no longer asks. One update at a time: the command
                   // is off while one runs (its download keeps the window working).
                   UpdateStarted = true;
                   m_updateRunning = true;
                   refreshCommands();
                   // The guard also clears the flag if OpenWindow throws, so the command does not
                   // stay disabled after runCommand reports the failure.
                   const auto done = qScopeGuard([this] { m_updateRunning = false; });
                   // runCommand refreshes the commands again once this returns, turning 在线升级 back
                   // on.
                   OpenWindow(QString::fromLatin1(WindowId::OnlineUpgrade), this);
               }));
    m->addSeparator();
    addCommand(m, QStringLiteral("N43"), QStringLiteral("常见问题"),
               ownCommand([this] { openWebPage(QStringLiteral("https://www.example.com/faq")); }));
    m->addSeparator();
    addCommand(m, QStringLiteral("N45"), QStringLiteral("自述文件"),
               ownCommand([] { Ui().openExternal(QDir::current().absoluteFilePath(QStringLiteral("自述文件.txt"))); }));
    addCommand(m, QStringLiteral("N46"), QStringLiteral("最新功能"),
               ownCommand([this] { openWebPage(QStringLiteral("https://www.example.com/")); }));
    addCommand(m, QStringLiteral("N57"), QStringLiteral("升级日志"), tabCommand(WindowId::UpdateLog, QStringLiteral("升级日志")));
    m->addSeparator();
    addCommand(m, QStringLiteral("N48"), QStringLiteral("官方网站"),
               ownCommand([this] { openWebPage(QStringLiteral("https://www.example.com/")); }));
    addCommand(m, QStringLiteral("N49"), QStringLiteral("在线反馈"),
               ownCommand([this] { openWebPage(QStringLiteral("https://www.example.com/feedback")); }));
    m->addSeparator();
    addCommand(m, QStringLiteral("N52"), QStringLiteral("关于..."), modalCommand(WindowId::About));
    return m;
}

void MainWindow::buildToolBar()
{
    auto* tb = new QToolBar(this);
    tb->setObjectName(QStringLiteral("ToolBar1"));
    tb->setMovable(false);
    tb->setFloatable(false);
    tb->setIconSize(QSize(16, 16));
    tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, tb);
    QStyle* st = style();
    // Makes a toolbar button; one with a command name runs that menu command and copies its
    // enabled state, one without gets its own handler from the caller.
    auto button = [&](const char* name, const QString& text, const QString& hint, QStyle::StandardPixmap pic,
                      const QString& commandName) {
        auto* a = new QAction(st->standardIcon(pic), text, this);
        a->setObjectName(QString::fromLatin1(name));
        // With no hint, the tooltip is the trimmed caption, so the padded 单据录入 caption gives an
        // unpadded tooltip.
        a->setToolTip(hint.isEmpty() ? text.trimmed() : hint);
        tb->addAction(a);
        if (auto* b = qobject_cast<QToolButton*>(tb->widgetForAction(a))) {
            b->setObjectName(QString::fromLatin1(name));
            b->setMinimumSize(79, 37);
        }
        m_toolActions.append(a);
        if (!commandName.isEmpty()) {
            m_toolCommand.insert(a->objectName(), commandName);
            connect(a, &QAction::triggered, this, [this, commandName] { runCommand(commandName); });
        }
        return a;
    };
    tb->addSeparator();
    button("ToolButton2", QStringLiteral("   单据录入   "), QString(), QStyle::SP_FileIcon, QStringLiteral("N1"));
    button("ToolButton3", QStringLiteral("单据查询"), QStringLiteral("打印、修改、复制、删除单据"),
           QStyle::SP_FileDialogContentsView, QStringLiteral("N2"));
    button("ToolButton1", QStringLiteral("单据汇总"), QStringLiteral("对账汇总"), QStyle::SP_FileDialogListView,
           QStringLiteral("N10"));
    button("ToolButton15", QStringLiteral("单据明细"), QStringLiteral("对账明细"), QStyle::SP_FileDialogDetailedView,
           QStringLiteral("N18"));
    tb->addSeparator();
    // Starts with the caption for a count of 0; showReminderCount replaces it once the count is
    // known.
    QAction* remind = button("ToolButton17", ReminderCaption(0), QString(), QStyle::SP_MessageBoxInformation, QString());
    connect(remind, &QAction::triggered, this, [this] {
        RunReported(this, QStringLiteral("打开交费提醒失败！"), [this] { OpenWindow(QString::fromLatin1(WindowId::PaymentReminders), this); });
    });
    paymentReminderButton = qobject_cast<QToolButton*>(tb->widgetForAction(remind));
    m_remindAction = remind;
    tb->addSeparator();
    button("ToolButton12", QStringLiteral("打印配置"),
           QStringLiteral("自定义打印样式，若我们提供的打印样式不符合您的需求，可联系我们免费为您修改定制打印样式。\n"
                          "网站：https://www.example.com/\n电话：请见官方网站"),
           QStyle::SP_FileDialogInfoView, QStringLiteral("N5"));
    button("ToolButton14", QStringLiteral("表格列配置"), QStringLiteral("自定义单据录入中表格显示明细，如列宽、列名、排序等等"),
           QStyle::SP_FileDialogDetailedView, QStringLiteral("N17"));
    tb->addSeparator();
    button("ToolButton4", QStringLiteral("在线升级"), QStringLiteral("免费升级到最新版本"), QStyle::SP_BrowserReload,
           QStringLiteral("N41"));
    tb->addSeparator();
    QAction* quit = button("ToolButton5", QStringLiteral("退出系统"), QString(), QStyle::SP_DialogCloseButton, QString());
    // Takes the same route as 退出系统: closeEvent decides whether to ask.
    connect(quit, &QAction::triggered, this, &QWidget::close);
    tb->addSeparator();
}

void MainWindow::buildStatusBar()
{
    QStatusBar* sb = statusBar();
    sb->setObjectName(QStringLiteral("StatusBar1"));
    sb->setSizeGripEnabled(false);
    // The panels are laid out by hand as fractions of the window width: a layout
    // would force the window to their total width.
    auto* host = new QWidget(sb);
    host->setObjectName(QStringLiteral("StatusPanels"));
    host->setMinimumHeight(20);
    for (int i = 0; i < 8; ++i) {
        // A text wider than its panel (the date with the lunar date at 1024
        // pixels) is cut with "…" and shown whole as the panel's tooltip.
        auto* l = new ElidedLabel(host);
        l->setObjectName(QStringLiteral("Panel%1").arg(i));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        // Panels 0 and 5 to 7 are left-aligned; panels 1 to 4 are centred.
        l->setAlignment((i == 0 || i >= 5 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
        Panels[i] = l;
    }
    Panels[0]->setText(QStringLiteral("就绪"));
    sb->addWidget(host, 1);
    // A resize of the host lays the panels out again in eventFilter.
    host->installEventFilter(this);
}

void MainWindow::LayoutStatusPanels()
{
    // Widths come from the main window's frame width, not from the host's. At a width of 1024 the
    // first seven truncate to 51, 102, 307, 102, 256, 102 and 102 pixels, so x reaches 1022, and
    // panel 7 is always 50 pixels wide starting there.
    static const double fractions[7] = {0.05, 0.10, 0.30, 0.10, 0.25, 0.10, 0.10};
    const int outer = frameGeometry().width();
    QWidget* host = Panels[0]->parentWidget();
    const int h = host->height();
    int x = 0;
    for (int i = 0; i < 8; ++i) {
        const int w = i < 7 ? int(outer * fractions[i]) : 50;
        Panels[i]->setGeometry(x, 0, w, h);
        x += w;
    }
}

// A command with a window class is enabled when HasWindow knows that class; N41 also needs no
// update already running, N63 needs a balance-query handover, and every other own command stays
// enabled.
void MainWindow::refreshCommands()
{
    for (auto it = m_defs.constBegin(); it != m_defs.constEnd(); ++it) {
        QAction* a = m_commands.value(it.key());
        if (!a)
            continue;
        bool enabled = true;
        if (!it->windowClass.isEmpty())
            enabled = HasWindow(it->windowClass);
        else if (it.key() == QLatin1String("N41"))
            enabled = !m_updateRunning && HasWindow(QString::fromLatin1(WindowId::OnlineUpgrade));
        else if (it.key() == QLatin1String("N63"))
            enabled = bool(Handover().runSmsBalanceQuery);
        a->setEnabled(enabled);
    }
    for (QAction* a : m_toolActions) {
        const QString cmd = m_toolCommand.value(a->objectName());
        if (!cmd.isEmpty())
            a->setEnabled(m_commands.value(cmd)->isEnabled());
        else if (a->objectName() == QLatin1String("ToolButton17"))
            a->setEnabled(HasWindow(QString::fromLatin1(WindowId::PaymentReminders)));
    }
}

void MainWindow::runCommand(const QString& name)
{
    auto it = m_defs.constFind(name);
    if (it == m_defs.constEnd())
        return;
    // Works on a copy of the definition rather than a reference into the map.
    const Command c = it.value();
    // When the administrator check fails, the command returns without refreshing the commands.
    if (c.reserved && !RequireAdministrator(this, *c.reserved))
        return;
    try {
        if (c.own) {
            c.own();
        } else if (!c.tabCaption.isEmpty()) {
            // A tab command first brings forward an open page with the same caption and opens a
            // window only if there is none.
            if (!ActivateOpenChild(c.tabCaption))
                OpenWindow(c.windowClass, this);
        } else {
            OpenWindow(c.windowClass, this);
        }
    } catch (const std::exception& e) {
        // Only std::exception failures are caught; the message names the command by its menu text.
        ReportFailure(this, QStringLiteral("执行“%1”失败！").arg(m_commands.value(name)->text()), e);
    }
    // Re-checks all states, since the command may have changed what they depend on.
    refreshCommands();
}

namespace {
// True while a window of the sub-window's own (a question of one of its
// actions, a file dialog) is open: its handler is still at work.
bool hasOwnDialogOpen(const QMdiSubWindow* sub)
{
    // Looks at every visible modal top-level window and walks its parent chain to see whether it
    // belongs to this sub-window.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->isModal())
            continue;
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (p == sub)
                return true;
    }
    return false;
}
}

void MainWindow::closeTabsBeyondRights()
{
    // An administrator keeps every tab.
    if (CurrentOperator().isAdministrator())
        return;
    // Only reserved tab commands qualify (系统日志 and 短信查询 as built here), so the receipt page is
    // never closed this way.
    for (const Command& c : std::as_const(m_defs)) {
        if (!c.reserved || c.tabCaption.isEmpty())
            continue;
        QMdiSubWindow* s = childByCaption(c.tabCaption);
        if (s && !hasOwnDialogOpen(s))
            s->close();
    }
}

void MainWindow::openWebPage(const QString& url) { Ui().openExternal(url); }

void MainWindow::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Queued so FormShow runs after the show has finished; m_firstShown keeps later shows from
    // queueing it again.
    if (!m_firstShown) {
        m_firstShown = true;
        QMetaObject::invokeMethod(this, &MainWindow::FormShow, Qt::QueuedConnection);
    }
}

void MainWindow::FormShow()
{
    // Guards against running twice even if FormShow is called directly.
    if (m_formShowDone)
        return;
    m_formShowDone = true;
    // A failure on the way is shown at the end: the window still opens with
    // the receipt page, the idle lock and the SMS sender.
    m_deferErrors = true;
    loadAndShowSettings();
    // A settings or reminder failure takes priority: the receipt-page failure is reported only
    // when nothing was held back before it.
    QString failure = m_deferredError;
    try {
        onReceiptEntry();
    } catch (const std::exception& e) {
        LogCaughtError(e);
        if (AppDb)
            AppDb->rollback();
        if (failure.isEmpty())
            failure = ClerkFailureText(QStringLiteral("打开单据录入失败！"), e);
    }
    m_deferErrors = false;
    m_deferredError.clear();
    const QDate today = Clock::today();
    // The date, weekday and lunar date are written once here.
    Panels[4]->setText(QStringLiteral("今天是：") + DateText(today) + QLatin1Char(' ') + WeekdayText(today)
                       + QLatin1Char(' ') + LunarDateText(today));
    writeOperatorPanels();
    Idle->touch();
    idleLockTimer->start();
    // From now on the login dialog is owned by the main window.
    LoginOwnerIsMainForm = true;
    StartSmsSender();
    refreshCommands();
    if (!failure.isEmpty())
        MsgError(this, failure);
}

void MainWindow::loadAndShowSettings()
{
    // Without a database nothing is loaded and none of the settings signals are connected.
    if (!AppDb)
        return;
    LoadAccountSettings(*AppDb);
    AccountSettingsSource& settings = AccountSettingsSource::instance();
    setWindowTitle(settings.caption());
    showSmsSwitch(settings.smsEnabled());
    showReminderCount();
    // From now on each shows again when a save changes its setting, and only
    // then: the reminder count is not counted again for another setting.
    connect(&settings, &AccountSettingsSource::captionChanged, this, &QWidget::setWindowTitle);
    connect(&settings, &AccountSettingsSource::smsEnabledChanged, this, &MainWindow::showSmsSwitch);
    connect(&settings, &AccountSettingsSource::reminderDaysAheadChanged, this, &MainWindow::showReminderCount);
    // The SMS settings' owner loads them and hands them to the sender, which
    // asks for the balance when it can send and shows the gateway's state.
    ReloadSmsSettings(true);
}

void MainWindow::showSmsSwitch(bool smsEnabled)
{
    // Panel 1 always gets the SMS state; panels 2 and 3 change only when the result has text for
    // them.
    const SmsSwitchPanels r = ShownSmsSwitch(smsEnabled);
    Panels[1]->setText(r.smsStateText);
    if (!r.gatewayText.isEmpty())
        Panels[2]->setText(r.gatewayText);
    if (!r.balanceText.isEmpty())
        Panels[3]->setText(r.balanceText);
}

void MainWindow::showReminderCount()
{
    if (!AppDb)
        return;
    const ReminderCountResult r = CountReminders(*AppDb);
    // A negative count leaves the reminder caption as it was.
    if (m_remindAction && r.reminderCount >= 0)
        m_remindAction->setText(ReminderCaption(r.reminderCount));
    if (!r.reminderError.isEmpty()) {
        // While FormShow is deferring errors, the message is kept for it to show at the end, and a
        // later one replaces an earlier one.
        if (m_deferErrors)
            m_deferredError = r.reminderError;
        else
            MsgError(this, r.reminderError);
    }
}

void MainWindow::writeOperatorPanels()
{
    // The operator is a staff member, named as the staff's fields are.
    const auto& staff = StaffStore::Columns();
    // Each panel shows the staff column's label followed by the current operator's value.
    Panels[5]->setText(staff.label(StaffColumn::Name) + CurrentOperator().name);
    Panels[6]->setText(staff.label(StaffColumn::Type) + CurrentOperator().type);
}

QMdiSubWindow* MainWindow::childByCaption(const QString& caption) const
{
    // The first sub-window whose own title or whose widget's title matches is returned.
    for (QMdiSubWindow* s : MdiArea->subWindowList())
        if (s->windowTitle() == caption || (s->widget() && s->widget()->windowTitle() == caption))
            return s;
    return nullptr;
}

bool MainWindow::ActivateOpenChild(const QString& caption)
{
    QMdiSubWindow* s = childByCaption(caption);
    if (!s)
        return false;
    // A minimized page is shown maximized again before it is activated.
    if (s->isMinimized())
        s->showMaximized();
    MdiArea->setActiveSubWindow(s);
    updateTabButtons();
    return true;
}

void MainWindow::AddChild(QWidget* child)
{
    if (!child)
        return;
    const QString caption = child->windowTitle();
    // A page whose caption is already open is not added: the open one is brought forward and the
    // new widget is hidden and deleted later. A page with an empty caption is always added.
    if (!caption.isEmpty() && ActivateOpenChild(caption)) {
        child->hide();
        child->deleteLater();
        return;
    }
    QMdiSubWindow* s = MdiArea->addSubWindow(child);
    // Closing a tab deletes its sub-window and page.
    s->setAttribute(Qt::WA_DeleteOnClose);
    if (caption == kReceiptCaption)
        s->installEventFilter(new KeepOpenFilter(s));
    s->setMinimumSize(kMinWidth, kMinHeight);
    // Starts from the MDI area size recorded in resizeEvent, but never below the minimum size.
    s->resize(qMax(MainClientWidth, kMinWidth), qMax(MainClientHeight, kMinHeight));
    s->showMaximized();
    MdiArea->setActiveSubWindow(s);
    updateTabButtons();
}

void MainWindow::updateTabButtons()
{
    if (!tabBar)
        return;
    for (int i = 0; i < tabBar->count(); ++i) {
        QWidget* close = tabBar->tabButton(i, QTabBar::RightSide);
        // The receipt tab loses its close button; every other tab keeps its button, with a name
        // and a tooltip.
        if (close && tabBar->tabText(i) == kReceiptCaption)
            tabBar->setTabButton(i, QTabBar::RightSide, nullptr);
        else if (close) {
            close->setObjectName(QStringLiteral("SpdClose"));
            close->setToolTip(QStringLiteral("关闭当前窗体"));
        }
    }
}

void MainWindow::CloseActiveChild()
{
    QMdiSubWindow* s = MdiArea->activeSubWindow();
    // The receipt page is never closed from here, whatever its filter would do.
    if (!s || s->windowTitle() == kReceiptCaption)
        return;
    s->close();
}

void MainWindow::onReceiptEntry()
{
    if (ActivateOpenChild(kReceiptCaption))
        return;
    OpenWindow(QString::fromLatin1(WindowId::ReceiptEntry), this);
}

void MainWindow::QuitWithoutExitSequence()
{
    // With m_exitDone set, closeEvent accepts at once, skipping the question, the SMS stop and the
    // daily copy.
    m_exitDone = true;
    close();
}

void MainWindow::CloseWithoutQuestion()
{
    // Skips only the question; the SMS stop and the daily copy still run in closeEvent.
    m_noQuestion = true;
    close();
}

void EndOnTerminationSignals()
{
    // On a termination signal, the main window, if there is one, closes without asking before the
    // program leaves its event loops with code 0.
    WatchTerminationSignals([] {
        if (AppMainWindow)
            AppMainWindow->CloseWithoutQuestion();
        // Leaves every event loop, a modal dialog's as well.
        QCoreApplication::exit(0);
    });
}

void EndStartUpOnTermination()
{
    // Runs the daily copy if one has been handed over, and does nothing else.
    if (Handover().dailyCopyOnExit)
        Handover().dailyCopyOnExit();
}

void MainWindow::onIdleLockTimer()
{
    // IdleMonitor::lockDue decides from the idle seconds and the current operator's lock minutes.
    if (IdleMonitor::lockDue(Idle->idleSeconds(), CurrentOperator().idleLockMinutes))
        onLockScreen();
}

void MainWindow::onLockScreen()
{
    // Stopped so the timer does not fire again while the modal lock is open.
    idleLockTimer->stop();
    const bool ok = LoginRunner(LoginMode::Unlock, this);
    // The program is ending from the lock screen, so the timer is not restarted.
    if (LoginDialog::QuitFromLock)
        return;
    // After an unlock that was not accepted, the timer stays stopped.
    if (ok) {
        Idle->touch();
        idleLockTimer->start();
    }
}

void MainWindow::onChangeOperator()
{
    idleLockTimer->stop();
    // The operator source tells the status bar and the SMS sender of a new
    // operator; a cancelled change leaves the idle lock running as before.
    LoginRunner(LoginMode::ChangeOperator, this);
    // The idle time starts again and the timer restarts whether or not the change was accepted.
    Idle->touch();
    idleLockTimer->start();
}

void MainWindow::onSmsBalanceQuery()
{
    const bool enabled = AccountSettingsSource::instance().smsEnabled();
    const bool accountMissing = !Handover().smsAccountSet || !Handover().smsAccountSet();
    // The SMS switch is checked before the account, so with both missing only the switch message
    // is shown.
    if (!enabled) {
        MsgInfo(this, QStringLiteral("请在菜单系统->系统设置中开启短信功能！"));
        return;
    }
    if (accountMissing) {
        MsgInfo(this, QStringLiteral("请在菜单工具->短信参数设置中设置账号和密码！"));
        return;
    }
    RunSmsBalanceQuery();
    // The success message is shown whenever RunSmsBalanceQuery returns.
    MsgInfo(this, QStringLiteral("查询成功！请在底部状态栏中查看【剩余条数】！"));
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    // An exit already under way, or ended from the lock screen, closes without asking and without
    // the exit steps.
    if (m_exitDone || LoginDialog::QuitFromLock) {
        e->accept();
        return;
    }
    // Stopped so the idle lock cannot open over the question.
    idleLockTimer->stop();
    // A stop request while the question is open ends its box (the request
    // leaves every event loop) and counts as yes: the close it asked for
    // itself finds this close under way and is not made twice.
    if (!UpdateStarted && !m_noQuestion && !MsgAsk(this, QStringLiteral("是否确定退出？")) && !TerminationRequested()) {
        // When the close is refused, the idle lock runs again.
        idleLockTimer->start();
        e->ignore();
        return;
    }
    // The wait popup, if there is one, stays up while the SMS sender stops and the daily copy
    // runs, then gets its default text back.
    HintPopup* hint = AppWaitPopup;
    if (hint) {
        hint->setText(QStringLiteral("正在备份数据，请稍候......"));
        hint->showNow();
    }
    StopSmsSender();
    if (Handover().dailyCopyOnExit)
        Handover().dailyCopyOnExit();
    if (hint) {
        hint->hide();
        hint->setText(HintPopup::defaultText());
    }
    // Any later close request is accepted at once, without repeating these steps.
    m_exitDone = true;
    e->accept();
}

void MainWindow::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    // Lays out the status panels for the new width and records the MDI area size for pages added
    // later.
    LayoutStatusPanels();
    MainClientWidth = MdiArea->width();
    MainClientHeight = MdiArea->height();
}

void MainWindow::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    // Commands are re-checked each time the main window becomes active again.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        refreshCommands();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A left double-click anywhere on the tab bar closes the active page, not the tab under the
    // pointer, and the event is consumed.
    if (watched == tabBar && event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        CloseActiveChild();
        return true;
    }
    // A resize of the status host lays out the panels again but is still passed on.
    if (Panels[0] && watched == Panels[0]->parentWidget() && event->type() == QEvent::Resize)
        LayoutStatusPanels();
    return QMainWindow::eventFilter(watched, event);
}


