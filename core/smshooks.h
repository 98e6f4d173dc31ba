#pragma once
// The SMS sender's side of the status bar, and the gateway's sending hours.
// Starting and stopping the sender and the balance query are hand-overs
// (core/ui/handovers.h). The SMS subsystem may replace the sending-hours rule
// through SmsHooks().inSendWindow.
#include <QDateTime>
#include <QString>
#include <functional>

class QWidget;

struct SmsSenderHooks {
    // Is now inside the gateway's sending hours?
    std::function<bool()> inSendWindow;
};
SmsSenderHooks& SmsHooks();

// Gateway kind 0 sends only between 08:00:00 and 20:00:00 (program clock);
// other kinds always. The SMS subsystem may replace the rule through inSendWindow.
bool InSmsSendWindow();

// Status-bar texts of the gateway state (panel 2) and the remaining messages
// (panel 3). Callable from any thread: the sink (the main window) receives
// them on the GUI thread. An empty text leaves its panel as it is.
void PostSmsStatus(const QString& gatewayText, const QString& balanceText);
// The main window installs its sink (called on the GUI thread); nullptr removes it.
void SetSmsStatusSink(std::function<void(const QString&, const QString&)> sink);
