#include "system/ui/systemcommands.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/ui/administrator.h"
#include "core/ui/handovers.h"
#include "core/ui/popups.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "core/operator.h"
#include "system/dbmaintenance.h"
#include "system/onlineupdate.h"
#include "system/timesync.h"
#include "system/ui/aboutwindows.h"
#include "system/ui/companydialog.h"
#include "system/ui/gridcolumnsdialog.h"
#include "system/ui/operatordialogs.h"
#include "system/ui/systemlogwindow.h"
#include "system/ui/systemsettingsdialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace {
// Shows the wait popup with a text for the length of one command.
class WaitPopup {
public:
    explicit WaitPopup(const QString& text) : m_hint(AppWaitPopup)
    {
        if (m_hint) {
            m_hint->setText(text);
            m_hint->showNow();
        }
    }
    ~WaitPopup()
    {
        if (m_hint) {
            m_hint->hide();
            m_hint->setText(HintPopup::defaultText());
        }
    }
    WaitPopup(const WaitPopup&) = delete;
    WaitPopup& operator=(const WaitPopup&) = delete;

private:
    HintPopup* m_hint;
};

// Keeps the SMS sender away from the database file while a command works on it.
class SenderPause {
public:
    SenderPause() { StopSmsSender(); }
    ~SenderPause()
    {
        if (m_restart)
            StartSmsSender();
    }
    void keepStopped() { m_restart = false; }
    SenderPause(const SenderPause&) = delete;
    SenderPause& operator=(const SenderPause&) = delete;

private:
    bool m_restart = true;
};

template<class Dialog>
void runModal(QWidget* owner)
{
    Dialog d(owner);
    d.exec();
}

// 系统设置. After a save the settings load runs as at the main window's first
// showing: the save has handed over the account settings it wrote, and the
// SMS settings are loaded again, which makes a sender that a gateway failure
// stopped ready again and asks the gateway for the balance (also when the
// SMS switch did not change).
void openSystemSettings(QWidget* owner)
{
    SystemSettingsDialog dialog(owner);
    if (dialog.exec() == QDialog::Accepted)
        ReloadSmsSettings(true);
}

void addTab(QWidget* child)
{
    if (Handover().addChild)
        Handover().addChild(child);
    else
        delete child;
}
}

void ClearDatabaseCommand(QWidget* parent)
{
    if (!AppDb || !RequireAdministrator(parent, ReservedAction::ClearDatabase, [parent] {
            return MsgConfirm(parent, QStringLiteral("清空数据后将不能恢复，请谨慎操作，确定继续吗？"));
        }))
        return;
    MsgInfo(parent, ClearDatabase(*AppDb, CurrentOperator().name).message);
}

void BackupDatabaseCommand(QWidget* parent)
{
    if (!AppDb)
        return;
    QString target;
    if (!RequireAdministrator(parent, ReservedAction::BackupDatabase, [&] {
            // The dialog opens in the program folder, whatever the current directory is.
            target = Ui().saveFileName(parent, QStringLiteral("备份数据库"),
                                       AppPath + QLatin1Char('/') + SuggestedBackupName(Clock::today()), BackupFileFilter());
            return !target.isEmpty();
        }))
        return;
    MaintenanceResult r;
    {
        SenderPause pause;
        r = BackupDatabase(*AppDb, target);
    }
    MsgInfo(parent, r.message);
}

void RestoreDatabaseCommand(QWidget* parent)
{
    QString source;
    if (!AppDb || !RequireAdministrator(parent, ReservedAction::RestoreDatabase, [&] {
            if (!MsgConfirm(parent, QStringLiteral("只能用于同一个版本的数据恢复，不同版本的数据不能恢复\n\n★★特别提醒：该功能不可用于数据升级★★\n\n"
                                                   "数据更新将会覆盖现有所有数据，确定继续吗？")))
                return false;
            source = Ui().openFileName(parent, QStringLiteral("恢复数据库"), QString(), BackupFileFilter());
            // A chosen link that leads to no file is refused by the restore, with the reason.
            return !source.isEmpty();
        }))
        return;
    MaintenanceResult r;
    {
        SenderPause pause;
        r = RestoreDatabase(*AppDb, source);
        if (r.ok)
            pause.keepStopped();
    }
    if (!r.message.isEmpty())
        MsgInfo(parent, r.message);
    if (!r.ok)
        return;
    // The restored file is opened by the next start: no exit question, no daily copy.
    if (Handover().quitWithoutExitSequence)
        Handover().quitWithoutExitSequence();
    else
        QCoreApplication::exit(0);
}

namespace {
// A command that rewrites the database file: the wait popup and a paused
// sender around it, then its message.
void rewriteFile(QWidget* parent, const QString& waitText, MaintenanceResult (*work)(Database&))
{
    MaintenanceResult r;
    {
        WaitPopup wait(waitText);
        SenderPause pause;
        r = work(*AppDb);
    }
    MsgInfo(parent, r.message);
}
}

void CompactDatabaseCommand(QWidget* parent)
{
    if (AppDb)
        rewriteFile(parent, QStringLiteral("正在压缩数据，请稍候......"), CompactDataFile);
}

void RepairDatabaseCommand(QWidget* parent)
{
    if (AppDb && RequireAdministrator(parent, ReservedAction::RepairDatabase, [parent] {
            return MsgConfirm(parent, QStringLiteral("确定要修复数据库吗？"));
        }))
        rewriteFile(parent, QStringLiteral("正在修复数据，请稍候......"), RepairDatabase);
}

void SyncStandardTimeCommand(QWidget* parent)
{
    // The server is asked on a thread of its own while the wait popup shows and
    // the window keeps painting; the clock is set here afterwards.
    QString host;
    quint16 port = 123;
    TimeServerAddress(AppPath, &host, &port);
    SntpAnswer answer;
    {
        WaitPopup wait(QStringLiteral("正在同步标准时间，请稍候......"));
        QEventLoop loop;
        std::unique_ptr<QThread> worker(QThread::create([&answer, host, port] { answer = QuerySntp(host, port, kSntpTimeoutMs); }));
        QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
        worker->start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        worker->wait();
    }
    MsgInfo(parent, SyncStandardTimeMessage(SetClockFromAnswer(answer)));
}

namespace {
// The popup over the program while the setup downloads: how much has arrived
// (of how much, when the server says) and 取消, which stops the download. It
// keeps the rest of the program out of reach meanwhile; Esc and its close box
// cancel as 取消 does.
class DownloadPopup : public UpdateDownloadMonitor {
public:
    explicit DownloadPopup(QWidget* parent)
    {
        m_dialog = new QDialog(parent ? parent->window() : nullptr);
        m_dialog->setObjectName(QStringLiteral("UpdateDownloadPopup"));
        m_dialog->setWindowTitle(QStringLiteral("在线升级"));
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setFixedWidth(360);
        auto* layout = new QVBoxLayout(m_dialog);
        layout->addWidget(new QLabel(QStringLiteral("正在下载升级文件，请稍候......"), m_dialog));
        m_bar = new QProgressBar(m_dialog);
        m_bar->setObjectName(QStringLiteral("DownloadBar"));
        m_bar->setRange(0, 0);   // moving until the size is known
        m_bar->setTextVisible(false);   // the text below says how far
        layout->addWidget(m_bar);
        m_text = new QLabel(DownloadProgressText(0, -1), m_dialog);
        m_text->setObjectName(QStringLiteral("DownloadText"));
        layout->addWidget(m_text);
        auto* cancel = new QPushButton(QStringLiteral("取消"), m_dialog);
        cancel->setObjectName(QStringLiteral("CancelButton"));
        cancel->setAutoDefault(false);
        layout->addWidget(cancel, 0, Qt::AlignRight);
        QObject::connect(cancel, &QPushButton::clicked, m_dialog, &QDialog::reject);
        QObject::connect(m_dialog, &QDialog::rejected, this, &UpdateDownloadMonitor::cancelRequested);
    }
    ~DownloadPopup() override { delete m_dialog.data(); }
    DownloadPopup(const DownloadPopup&) = delete;
    DownloadPopup& operator=(const DownloadPopup&) = delete;

    void begin() override
    {
        if (m_dialog)
            m_dialog->show();
    }
    void progress(qint64 received, qint64 total) override
    {
        if (!m_dialog)
            return;
        if (total > 0) {
            // Per mille: the bar's range is an int, a setup's size need not be.
            m_bar->setRange(0, 1000);
            m_bar->setValue(int(qBound(qint64(0), received * 1000 / total, qint64(1000))));
        }
        m_text->setText(DownloadProgressText(received, total));
    }
    void end() override
    {
        if (m_dialog)
            m_dialog->hide();
    }

private:
    QPointer<QDialog> m_dialog;   // goes with its window, should that close first
    QProgressBar* m_bar = nullptr;
    QLabel* m_text = nullptr;
};
}

void OnlineUpdateCommand(QWidget* parent)
{
    DownloadPopup popup(parent);
    if (RunOnlineUpdate(parent, AppPath, QString(), kRunningVersion, UpdateLimits(), &popup).outcome != UpdateOutcome::Started)
        return;
    // The setup replaces the program: once it runs, the program closes (without the exit question).
    if (Handover().closeForSetup)
        Handover().closeForSetup();
    else if (parent)
        QMetaObject::invokeMethod(parent->window(), &QWidget::close, Qt::QueuedConnection);
}

void RegisterSystemToolWindows()
{
    auto id = [](const char* s) { return QString::fromLatin1(s); };
    // A save hands what it wrote to the settings source (SaveSystemSettings),
    // whose listeners follow; the SMS settings are then loaded again.
    RegisterWindow(id(WindowId::Settings), openSystemSettings);
    RegisterWindow(id(WindowId::GridColumns), runModal<GridColumnsDialog>);
    RegisterWindow(id(WindowId::MySettings), runModal<MySettingsDialog>);
    RegisterWindow(id(WindowId::ChangePassword), runModal<ChangePasswordDialog>);
    RegisterWindow(id(WindowId::About), runModal<AboutDialog>);
    RegisterWindow(id(WindowId::CompanyInfo), [](QWidget* owner) { RunCompanyDialog(owner); });
    RegisterWindow(id(WindowId::CompanyInfoFirstRun), [](QWidget*) { RunCompanyFirstRunPrompt(); });
    RegisterWindow(id(WindowId::SystemLog), [](QWidget*) { addTab(new SystemLogWindow); });
    RegisterWindow(id(WindowId::UpdateLog), [](QWidget*) { addTab(new VersionHistoryWindow); });
    RegisterWindow(id(WindowId::ClearDatabase), ClearDatabaseCommand);
    RegisterWindow(id(WindowId::BackupDatabase), BackupDatabaseCommand);
    RegisterWindow(id(WindowId::RestoreDatabase), RestoreDatabaseCommand);
    RegisterWindow(id(WindowId::CompactDatabase), CompactDatabaseCommand);
    RegisterWindow(id(WindowId::RepairDatabase), RepairDatabaseCommand);
    RegisterWindow(id(WindowId::SyncStandardTime), SyncStandardTimeCommand);
    RegisterWindow(id(WindowId::OnlineUpgrade), OnlineUpdateCommand);
}
