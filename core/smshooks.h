#pragma once
// Where the main window meets the SMS sender without linking to it. The SMS
// subsystem fills SmsHooks() when it registers its windows; until then every
// call here does nothing (and the send window is the gateway rule below).
#include <QString>
#include <functional>

class QWidget;

struct SmsSenderHooks {
    // Starts the background sender (the main window calls it once, when first shown).
    std::function<void()> start;
    // Stops the sender and waits for its thread to end (exit, restore, compaction, repair).
    std::function<void()> stop;
    // One balance query to the configured gateway; it reports through PostSmsStatus.
    std::function<void()> balanceQuery;
    // Is now inside the gateway's sending hours?
    std::function<bool()> inSendWindow;
};
SmsSenderHooks& SmsHooks();

void StartSmsSender();
void StopSmsSender();          // safe to call more than once
void RunSmsBalanceQuery();
// Gateway kind 0 sends only between 08:00:00 and 20:00:00 (program clock);
// other kinds always. The SMS subsystem may replace the rule through inSendWindow.
bool InSmsSendWindow();

// Status-bar texts of the gateway state (panel 2) and the remaining messages
// (panel 3). Callable from any thread: the sink (the main window) receives
// them on the GUI thread. An empty text leaves its panel as it is.
void PostSmsStatus(const QString& gatewayText, const QString& balanceText);
// The main window installs its sink (called on the GUI thread); nullptr removes it.
void SetSmsStatusSink(std::function<void(const QString&, const QString&)> sink);
