#include "sms/ui/register.h"

#include "core/globals.h"
#include "core/database.h"
#include "core/ui/handovers.h"
#include "core/ui/windowids.h"
#include "core/ui/windowregistry.h"
#include "sms/smssender.h"
#include "sms/ui/smsbatchwindow.h"
#include "sms/ui/smscomposedialog.h"
#include "sms/ui/smsmessagelistwindow.h"
#include "sms/ui/smssettingsdialog.h"

#include <QCoreApplication>
#include <QPointer>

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

// The settings' owner builds them afresh, with the SMS switch and the operator
// of this moment, and hands the sender the new copy.
void reloadSettings(bool resume)
{
    if (AppDb)
        LoadSmsSettings(*AppDb, AppPath, SmsEnabled, CurrentOperatorName);
    sender().setSettings(CurrentSmsSettings(), resume);
}

void openSettings(QWidget* mainWindow)
{
    SmsSettingsDialog dialog(mainWindow);
    dialog.exec();
    if (!dialog.Saved)
        return;
    // The main window reloads every setting, the SMS settings with them, and
    // asks for the balance when sending is possible; without one, they go to
    // the sender here.
    if (Handover().reloadSettings)
        Handover().reloadSettings();
    else
        reloadSettings(true);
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
