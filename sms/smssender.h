#pragma once
// The background SMS sender.
//
// Ownership: the GUI thread owns the SmsSender object and calls start(),
// stop(), setSettings() and requestBalanceQuery(). The sender's QThread owns a
// database connection of its own (opened and closed on that thread) and a copy
// of the settings, taken under a mutex at every turn. The state shared with the
// rest of the program is the two atomics SmsSenderState and SmsInSendWindow
// (core/globals.h). Every gateway request, balance queries included, runs on
// the sender thread, so the screen never waits for a gateway. Status texts
// leave by the statusChanged signal; connect it queued to reach a widget.
#include "sms/smssettings.h"

#include <QMutex>
#include <QWaitCondition>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

class Database;
struct SmsGatewayOutcome;

struct SmsSenderTiming {
    int turnWaitMs = 20;              // wait between turns (on the stop request)
    int pollIntervalMs = 3000;        // queue polls at least this far apart
    int balanceIntervalMs = 60000;    // balance queries after an error at least this far apart
    int requestTimeoutMs = 5000;      // connect and read time-out of one gateway request
    // Monotonic milliseconds; the default is a steady clock.
    std::function<qint64()> monotonicMs;
};

class SmsSender : public QObject {
    Q_OBJECT
public:
    explicit SmsSender(const QString& databaseFile, SmsSenderTiming timing = {}, QObject* parent = nullptr);
    ~SmsSender() override;   // stops and joins

    // The settings the next turn works with.
    void setSettings(const SmsSettings& settings);
    // Starts the thread (again, after a stop); nothing when it runs.
    void start();
    // Asks the thread to end and waits for it; safe to call twice.
    void stop();
    bool isRunning() const;
    QString databaseFile() const { return m_databaseFile; }
    // One balance query at the thread's next turn (also while it is stopped:
    // then at its first turn after the next start).
    void requestBalanceQuery();

signals:
    // Panel 2 (gateway state) and panel 3 (messages left); an empty text
    // leaves its panel as it is. Emitted on the sender thread.
    void statusChanged(const QString& gatewayText, const QString& balanceText);

private:
    void run();                                  // the thread body
    bool lookTurn(const SmsSettings& s, qint64 now);   // true: a message is in hand
    void sendTurn(const SmsSettings& s);
    void balanceQuery(const SmsSettings& s);
    bool ensureDatabase();
    void bookPending(const SmsSettings& s);
    void postStatus(const QString& gatewayText, const QString& balanceText);
    void setState(int state);
    qint64 nowMs() const;

    QString m_databaseFile;
    SmsSenderTiming m_timing;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_balanceRequested{false};
    QMutex m_waitMutex;          // guards the stop request's wake-up
    QWaitCondition m_wake;
    mutable QMutex m_settingsMutex;
    SmsSettings m_settings;

    // Thread-own values (touched only by the thread body).
    std::unique_ptr<Database> m_db;
    int m_inHandId = -1;
    QString m_inHandContent, m_inHandMobile;
    qint64 m_lastPoll = 0, m_lastBalance = 0;
    QSet<int> m_acceptedUnbooked;   // sent by the gateway, not yet marked in the queue
    QString m_lastPostedGateway;
    qint64 m_lastOutsidePost = 0;
};
