#pragma once
// A time server on 127.0.0.1 for tests: it answers one request, the way it is
// told to, with its clock one hour ahead (or at 1980-01-01 08:00 UTC). It runs
// on a thread of its own, so a caller that blocks on the request is answered.
#include <QSemaphore>
#include <QThread>
#include <atomic>

class TestTimeServer : public QThread {
public:
    enum class Reply { Good, In1980, BroadcastMode, Unsynchronised, KissOfDeath, Stratum16, WrongOriginate, ZeroTransmit, Silent };

    // pauseMs: how long it waits between the request and its answer.
    explicit TestTimeServer(Reply how = Reply::Good, int pauseMs = 0) : m_how(how), m_pause(pauseMs) {}
    quint16 port() const { return m_port; }
    // Starts the server and waits until it listens; false when it cannot.
    bool startAndWait();

protected:
    void run() override;

private:
    Reply m_how;
    int m_pause;
    std::atomic<quint16> m_port{0};
    std::atomic<bool> m_ready{false};
    QSemaphore m_started;   // released once the socket is bound, or binding failed
};
