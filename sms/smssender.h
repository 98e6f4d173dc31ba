#pragma once
// The background SMS sender.
//
// Ownership: the GUI thread owns the SmsSender object and calls start(),
// stop(), setSettings() and requestBalanceQuery(). The sender's QThread owns a
// database connection of its own (opened and closed on that thread) and works
// on the settings snapshot it was last handed (copied under a mutex at every
// turn). Every gateway request, balance queries included, runs on the sender
// thread in a local event loop, so the screen never waits for a gateway.
// Status texts leave by the statusChanged signal; connect it queued to reach a
// widget.
//
// A message goes to the gateway at most once: its row is marked in flight
// before the request goes out, and only a definite refusal by the gateway, or
// a connection refused or a host not found, leaves it to be tried again; a
// request that ran out of time or was ended by stop() is booked as failed. A
// request is bounded by its connect and reply time and ends at once when
// stop() is called.
#include "sms/smsgateway.h"
#include "sms/smssettings.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <functional>
#include <memory>

class Database;

struct SmsSenderTiming {
    int turnWaitMs = 20;              // wait between turns (on the stop request)
    int pollIntervalMs = 3000;        // queue polls at least this far apart
    int balanceIntervalMs = 60000;    // balance queries after an error at least this far apart
    int connectTimeoutMs = 5000;      // a gateway request: connection open and request written
    int replyTimeoutMs = 5000;        // a gateway request: the whole reply, once the request is out
    int busyTimeoutMs = 1500;         // the sender's connection waits this long for another writer
    // Monotonic milliseconds; the default is a steady clock.
    std::function<qint64()> monotonicMs;
};

class SmsSender : public QObject {
    Q_OBJECT
public:
    // The sender's state.
    enum State {
        Off = 0,          // SMS switched off or no account: neither polls nor queries
        Ready = 1,        // polls the queue
        InHand = 2,       // one message taken for sending
        AfterError = 3,   // stopped after a gateway error: queries the balance until one succeeds
    };

    explicit SmsSender(const QString& databaseFile, SmsSenderTiming timing = {}, QObject* parent = nullptr);
    ~SmsSender() override;   // stops and joins

    // A new settings snapshot. Settings that cannot send switch the sender
    // off (and show the gateway and balance as unknown); settings that can
    // send make an off sender ready. With resume, a sender that can send is
    // made ready whatever its state and asked for a balance query (what a
    // settings load does).
    void setSettings(const SmsSettings& settings, bool resume = false);
    SmsSettings settings() const;
    // Starts the thread (again, after a stop); nothing when it runs.
    void start();
    // Asks the thread to end, ends a gateway request under way and waits for
    // the thread; returns within a few seconds whatever the gateway does. Safe
    // to call twice. The state stays for the next start.
    void stop();
    bool isRunning() const;
    QString databaseFile() const { return m_databaseFile; }
    // One balance query at the thread's next turn (also while it is stopped:
    // then at its first turn after the next start).
    void requestBalanceQuery();

    State state() const { return State(m_state.load()); }
    // Whether the last look found the gateway inside its sending hours.
    bool inSendWindow() const { return m_inSendWindow.load(); }

signals:
    // Panel 2 (gateway state) and panel 3 (messages left); an empty text
    // leaves its panel as it is. Emitted on the sender thread (and on the
    // caller's thread by setSettings).
    void statusChanged(const QString& gatewayText, const QString& balanceText);

private:
    // How the outcome of a request still has to be written into its row.
    enum class Booking { Sent, Refused, Failed, NotSent };

    void run();                                  // the thread body
    bool lookTurn(const SmsSettings& s, qint64 now);   // true: a message is in hand
    void sendTurn(const SmsSettings& s);
    void balanceQuery(const SmsSettings& s);
    bool ensureDatabase();
    void book(int smsid, Booking booking, const QString& operatorName);
    bool settleBookings(const SmsSettings& s);
    SmsExchange exchange(const SmsSettings& s, SmsRequest mode, const QString& body);
    void postStatus(const QString& gatewayText, const QString& balanceText);
    QString programFolder() const;
    void logError(const QString& text) const;
    void endWith(bool ok);   // the state after a gateway call
    qint64 nowMs() const;

    QString m_databaseFile;
    SmsSenderTiming m_timing;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_balanceRequested{false};
    std::atomic<int> m_state{Off};
    std::atomic<bool> m_inSendWindow{true};
    SmsRequestCancel m_cancel;   // ends the request under way when stop() is called
    QMutex m_waitMutex;          // guards the stop request's wake-up
    QWaitCondition m_wake;
    mutable QMutex m_settingsMutex;
    SmsSettings m_settings;

    // Thread-own values (touched only by the thread body, one run at a time).
    std::unique_ptr<Database> m_db;
    bool m_leftoversBooked = false;
    int m_inHandId = -1;
    QString m_inHandContent, m_inHandMobile;
    qint64 m_lastPoll = 0, m_lastBalance = 0;
    // Outcomes the gateway gave whose rows could not be written yet (the
    // database was busy): written first at every poll, and kept across a stop.
    QHash<int, Booking> m_unbooked;
    QString m_lastPostedGateway;
};
