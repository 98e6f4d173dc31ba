#include "sms/ui/register.h"

#include "core/globals.h"
#include "core/database.h"
#include "core/ui/handovers.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "core/operator.h"
#include "core/settings.h"
#include "sms/smssender.h"
#include "sms/ui/smsbatchwindow.h"
#include "sms/ui/smscomposedialog.h"
#include "sms/ui/smsmessagelistwindow.h"
#include "sms/ui/smssettingsdialog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalBlocker>

namespace {

// The one background sender of the program. The application object owns it
// (it is stopped and joined before it goes); it works on the database file of
// the run and on the copy of the settings it was last handed: at every load
// of the settings, after they were saved, and after a change of operator.
QPointer<SmsSender> g_sender;

SmsSender& sender()
{
    if (g_sender && g_sender->databaseFile() != ConnectionString) {
        delete g_sender;   // another database (tests): a sender of its own
    }
    if (!g_sender) {
        g_sender = new SmsSender(ConnectionString, {}, QCoreApplication::instance());
        g_sender->setSettings(CurrentSmsSettings());
        // Status texts leave the sender thread queued and reach the main
        // window's panels on the GUI thread.
        QObject::connect(g_sender, &SmsSender::statusChanged, g_sender, [](const QString& gateway, const QString& balance) {
            if (Handover().showSmsStatus)
                Handover().showSmsStatus(gateway, balance);
        });
    }
    return *g_sender;
}

// The sender takes a fresh copy of the settings. With resume (a load or a
// save of the settings) a sender that can send is made ready and asks for the
// balance; without (a new operator) only the copy changes.
void tellSender(bool resume) { sender().setSettings(CurrentSmsSettings(), resume); }

// The account settings were loaded: the settings' owner builds them afresh,
// with the SMS switch of this moment, and the sender is told.
void reloadSettings(bool resume)
{
    {
        const QSignalBlocker quiet(&SmsSettingsSource::instance());
        if (AppDb)
            LoadSmsSettings(*AppDb, AppPath, AccountSettingsSource::instance().smsEnabled());
    }
    tellSender(resume);
}

// The sender hears of every change of the settings and of the operator
// (whose name its log rows carry) from their sources; the SMS switch follows
// the account settings when a load or a save changes it.
void listenToSources()
{
    static bool listening = false;
    if (listening)
        return;
    listening = true;
    // A sender made later takes the copy of its moment.
    QObject::connect(&SmsSettingsSource::instance(), &SmsSettingsSource::changed, QCoreApplication::instance(), [] {
        if (g_sender)
            tellSender(true);
    });
    QObject::connect(&OperatorSource::instance(), &OperatorSource::changed, QCoreApplication::instance(), [] {
        if (g_sender)
            tellSender(false);
    });
    QObject::connect(&AccountSettingsSource::instance(), &AccountSettingsSource::smsEnabledChanged,
                     QCoreApplication::instance(), &SetSmsEnabled);
}

void openSettings(QWidget* mainWindow)
{
    // A save changes the settings source, which tells the sender; nothing is read again.
    SmsSettingsDialog dialog(mainWindow);
    dialog.exec();
}

void openCompose(QWidget* parent, int receiptId, const QString& receiptNumber)
{
    SmsComposeDialog dialog(parent);
    dialog.AboutReceipt = receiptId != 0;
    dialog.ReceiptId = receiptId;
    dialog.ReceiptNumber = receiptNumber;
    dialog.exec();
}

void openMessageList(QWidget*)
{
    ShowTabOnce(QStringLiteral("短信查询"), [] { return new SmsMessageListWindow; });
}

}   // namespace

void RegisterSmsWindows()
{
    listenToSources();
    RegisterWindow(WindowId::SmsSettings, &openSettings);
    RegisterWindow(WindowId::SmsSend, [](QWidget* mainWindow) { openCompose(mainWindow, 0, QString()); });
    RegisterWindow(WindowId::SmsQuery, &openMessageList);

    Handovers& h = Handover();
    h.openComposeSms = [](QWidget* parent) { openCompose(parent, 0, QString()); };
    h.openReceiptSms = [](QWidget* parent, int receiptId, const QString& receiptNumber) { openCompose(parent, receiptId, receiptNumber); };
    h.openBatchSms = [](QWidget* parent, BatchSmsTarget target, const QList<int>& ids) {
        SmsBatchWindow w(parent);
        w.Target = target;
        w.Ids = ids;
        w.exec();
    };
    h.startSmsSender = [] { sender().start(); };
    h.reloadSmsSettings = &reloadSettings;
    h.smsAccountSet = [] { return CurrentSmsSettings().accountSet(); };
    h.stopSmsSender = [] {
        if (g_sender)
            g_sender->stop();
    };
    // The query runs on the sender's thread (at its next turn), never on the screen's.
    h.runSmsBalanceQuery = [] { sender().requestBalanceQuery(); };
}
