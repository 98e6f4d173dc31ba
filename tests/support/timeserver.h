#pragma once
// A time server on 127.0.0.1 for tests: it answers one request, the way it is
// told to, with its clock one hour ahead (or at 1980-01-01 08:00 UTC). It runs
// on a thread of its own, so a caller that blocks on the request is answered.
// Held, it answers only once the test releases it.
#include <QSemaphore>
#include <QThread>
#include <atomic>

class TestTimeServer : public QThread {
public:
    enum class Reply { Good, In1980, BroadcastMode, Unsynchronised, KissOfDeath, Stratum16, WrongOriginate, ZeroTransmit, Silent };

    explicit TestTimeServer(Reply how = Reply::Good) : m_how(how) {}
    quint16 port() const { return m_port; }
    // Starts the server and waits until it listens; false when it cannot.
    bool startAndWait();
    // Called before the start: the answer waits for releaseAnswer().
    void holdAnswer() { m_held = true; }
    void releaseAnswer() { m_release.release(); }
    // The request has arrived (and, when held, the answer waits).
    bool requestReceived() const { return m_requested; }

protected:
    void run() override;

private:
    Reply m_how;
    std::atomic<quint16> m_port{0};
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_requested{false};
    bool m_held = false;
    QSemaphore m_release;
    QSemaphore m_started;   // released once the socket is bound, or binding failed
};
