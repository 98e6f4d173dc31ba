#pragma once
// The typed calls that cross subsystems. One Handovers object lives for the
// whole run; each ui library fills the members it implements when its
// register function runs at start-up (app/main.cpp, and tests that need
// them), and the main window fills its own when it is created (and clears
// them when it goes). A caller checks that a member is set before calling it:
// the main window enables a command only then. Nobody else writes here.
//
// Menu windows that take no arguments are opened by window id through the
// window registry (core/ui/windowregistry.h) instead.
#include "core/kinds.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;

// One ticked row of the student picker.
struct StudentContact {
    int studentId = 0;
    QString name;
    QString contact;
    QString mobile;
};


struct Handovers {
    // ---- Main window (core/ui: MainWindow, while it exists)
    QWidget* mainWindow = nullptr;
    // Activates the open tab with that caption; false when there is none.
    std::function<bool(const QString& caption)> activateChild;
    // Adds a widget as a tab of the main window (main client size, deleted on close) and shows it.
    std::function<void(QWidget* child)> addChild;
    // Shows the SMS sender's state: panel 2 (gateway) and panel 3 (messages
    // left); an empty text leaves its panel as it is. GUI thread.
    std::function<void(const QString& gatewayText, const QString& balanceText)> showSmsStatus;
    // Ends the program without asking and without the exit backup (after a restore).
    std::function<void()> quitWithoutExitSequence;
    // An update's setup has started: the program closes through its exit
    // sequence, from now on without the exit question, so that the setup can replace it.
    std::function<void()> closeForSetup;

    // ---- Shared (core/ui: RegisterCoreWindows)
    // The failed-records window: one line per record a batch command could not handle.
    // An empty caption keeps the window's own. (Code that links core/ui may call
    // ShowFailedRecords in core/ui/failedrecordswindow.h directly.)
    std::function<void(QWidget* parent, const QString& caption, const QString& text)> showFailedRecords;

    // ---- System tools (system/ui: RegisterSystemWindows)
    // The day's copy of the database the exit sequence makes; a failure stays silent.
    std::function<void()> dailyCopyOnExit;

    // ---- Receipts (receipts/ui: RegisterReceiptsWindows)
    // Edits a stored receipt in the modal edit window, in its layout.
    // True when the receipt was saved changed.
    std::function<bool(QWidget* parent, int receiptId, EntryLayout layout)> editReceipt;
    // The entry page (opened or brought forward) starts a new receipt copied from a stored one,
    // in the layout given.
    std::function<void(int receiptId, EntryLayout layout)> copyReceiptToEntry;
    // The entry page (opened or brought forward) starts a receipt for a student.
    std::function<void(int studentId)> startReceiptForStudent;
    // The operation log of one receipt (modal).
    std::function<void(QWidget* parent, int receiptId)> showReceiptOpLog;
    // The blank-receipt print dialog (modal).
    std::function<void(QWidget* parent)> printBlankReceipts;

    // ---- Master data (masterdata/ui)
    // The student picker; the ticked rows, empty when cancelled.
    std::function<QList<StudentContact>(QWidget* parent)> pickStudents;

    // ---- SMS (sms/ui)
    // The batch-send window: receipt ids, or student ids for payment reminders.
    std::function<void(QWidget* parent, BatchSmsTarget target, const QList<int>& ids)> openBatchSms;
    // The compose dialog: a free message, or one about a receipt (its id and number).
    std::function<void(QWidget* parent)> openComposeSms;
    std::function<void(QWidget* parent, int receiptId, const QString& receiptNumber)> openReceiptSms;
    // The background sender: started once when the main window is first shown;
    // stop ends it and waits for its thread (exit, restore, compaction, repair), safe twice.
    std::function<void()> startSmsSender;
    std::function<void()> stopSmsSender;
    // One balance query to the configured gateway, run on the sender's thread
    // (never blocking the screen); it reports through showSmsStatus.
    std::function<void()> runSmsBalanceQuery;
    // Re-reads the SMS settings (owned by sms/) and hands the sender a fresh
    // copy. With resume (a settings load) a sender that can send is made ready
    // and asks for the balance; without (a change of operator) only the copy
    // changes. Settings that cannot send switch the sender off.
    std::function<void(bool resume)> reloadSmsSettings;
    // Are the gateway account and password set?
    std::function<bool()> smsAccountSet;

    // ---- Import (import/ui)
    // The import wizard, opened on the kind given.
    std::function<void(QWidget* parent, ImportKind kind)> openImportWizard;
};

Handovers& Handover();

// Calls of the members that may be missing: each does nothing while unset.
// A tab of the main window, opened once: the open tab with that caption comes
// forward, else make() builds one that becomes a tab (its sub-window frees it
// when closed) or, with no main window, a window of its own freed on close.
void ShowTabOnce(const QString& caption, const std::function<QWidget*()>& make);

void StartSmsSender();
void StopSmsSender();
void RunSmsBalanceQuery();
void ReloadSmsSettings(bool resume);
