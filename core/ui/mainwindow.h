#pragma once
// The main window: menu bar, toolbar, the tab strip of child windows (the MDI
// area in tabbed view), the status bar, the idle lock and the exit sequence.
// Commands whose window another part of the program provides are enabled once
// that window is registered (core/ui/windowregistry.h) or its hand-over is set
// (core/ui/handovers.h); the main window fills its own hand-overs.
#include "core/login.h"
#include "core/ui/administrator.h"

#include <QMainWindow>
#include <QHash>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QTabBar;
class QTimer;
class QToolButton;
class IdleMonitor;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    QMdiArea* MdiArea = nullptr;
    QTabBar* tabBar = nullptr;                       // PageControlEx: the MDI area's tab strip
    QTimer* idleLockTimer = nullptr;                 // LockTM
    QToolButton* paymentReminderButton = nullptr;    // ToolButton17: 交费提醒(n)
    QLabel* Panels[8] = {};                // StatusBar1's panels
    IdleMonitor* Idle = nullptr;
    bool UpdateStarted = false;   // 在线升级 was used in this run: closing does not ask

    // Runs the login dialog in a mode and answers whether the login succeeded; tests replace it.
    static std::function<bool(LoginMode mode, QWidget* owner)> LoginRunner;

    // First showing: settings, receipt page, status bar, idle lock, SMS sender.
    // Runs once; scheduled by the first show, callable directly.
    void FormShow();
    bool ActivateOpenChild(const QString& caption);
    // Adds a child as one tab at the main client size and shows it; when a child
    // with the same caption is open, that one is activated and the new one discarded.
    void AddChild(QWidget* child);
    void CloseActiveChild();
    // Ends the program without asking and without the exit backup (after a restore).
    void QuitWithoutExitSequence();
    // Ends the program through the exit sequence without asking (the sender
    // stopped, the daily copy made): the process was told to terminate.
    void CloseWithoutQuestion();
    QMdiSubWindow* childByCaption(const QString& caption) const;
    // Enables each command whose window is registered.
    void refreshCommands();
    void LayoutStatusPanels();

public slots:
    void onReceiptEntry();      // 单据录入
    void onLockScreen();        // 离开锁定
    void onChangeOperator();    // 更换操作员
    void onSmsBalanceQuery();   // 查询余额
    void onIdleLockTimer();     // locks after the operator's idle minutes

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Command {
        QString windowClass;      // registered window id; empty for the window's own commands
        QString tabCaption;       // MDI child caption; empty for modal dialogs
        // The gate's entry when only an administrator may run it (MenuCommand,
        // or CompanyInfoCommand with 公司信息's wording); none: everyone may.
        std::optional<ReservedAction> reserved;
        std::function<void()> own;
    };
    QAction* addCommand(class QMenu* menu, const QString& name, const QString& text, const Command& c);
    void runCommand(const QString& name);
    static Command modalCommand(const char* windowId, std::optional<ReservedAction> reserved = std::nullopt);
    static Command tabCommand(const char* windowId, const QString& caption, std::optional<ReservedAction> reserved = std::nullopt);
    static Command ownCommand(std::function<void()> handler);
    void buildMenus();
    class QMenu* buildSystemMenu(class QMenuBar* bar);
    class QMenu* buildMasterDataMenu(class QMenuBar* bar);
    class QMenu* buildBusinessMenu(class QMenuBar* bar);
    class QMenu* buildToolsMenu(class QMenuBar* bar);
    class QMenu* buildHelpMenu(class QMenuBar* bar);
    void buildToolBar();
    void buildStatusBar();
    void updateTabButtons();
    void writeOperatorPanels();
    // The first showing: loads the account settings and shows them all (the
    // caption, the SMS state panels, the reminder count), from then on
    // follows each one that a load or a save changes (AccountSettingsSource),
    // and has the SMS settings loaded for the sender.
    void loadAndShowSettings();
    void showReminderCount();
    void showSmsSwitch(bool smsEnabled);
    // A non-administrator taking over closes the tabs that need the right he
    // lacks (系统日志, 短信查询), so that he does not see what they list; a
    // tab whose own question or file dialog is open at that moment stays, its
    // actions refusing him (core/ui/administrator.h).
    void closeTabsBeyondRights();
    void openWebPage(const QString& url);

    QHash<QString, QAction*> m_commands;
    QHash<QString, Command> m_defs;
    QHash<QString, QString> m_toolCommand;   // toolbar action -> command name
    QList<QAction*> m_toolActions;
    bool m_firstShown = false;
    bool m_formShowDone = false;
    bool m_exitDone = false;
    bool m_noQuestion = false;   // the exit sequence runs without asking
    bool m_updateRunning = false;   // 在线升级 is at work (its command is off)
    bool m_deferErrors = false;
    QString m_deferredError;
    QAction* m_remindAction = nullptr;
};

inline MainWindow* AppMainWindow = nullptr;   // the one main window (design name Form_Main)

// SIGTERM, SIGHUP and SIGINT (kill, the desktop session ending, Ctrl+C) end
// the program as 退出系统 does, without the question; before the main window
// exists they end the login or the first-run company prompt. Once per
// process, from main().
void EndOnTerminationSignals();
// The end of a start-up that a stop request cut short before the main window
// was shown (in the login or the first-run company prompt): the day's copy of
// the database is made as the exit sequence makes it. main() calls it.
void EndStartUpOnTermination();

