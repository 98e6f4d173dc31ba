#pragma once
// A small HTTP server on 127.0.0.1 for tests, on a thread of its own (so a
// caller that blocks on a request is answered): fixed answers by path, every
// other path gets 404. A route may answer with another status, dribble its
// body (one byte per pause), stall after the header, break off half-way, or
// stream a large generated body (blocks of kBlock bytes; with a pause, its
// first block and then one byte per pause, which never ends while a test
// runs). A stalled answer stays open until the client closes it. The server
// waits for a request, and for its answer to go out, for as long as the
// client keeps the connection open: a busy machine makes it slower, never
// cuts an answer short.
#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <atomic>

class TestHttpServer : public QThread {
public:
    static constexpr qint64 kBlock = 1024 * 1024;
    // The bytes of one generated block.
    static QByteArray block();

    struct Route {
        QByteArray body;
        int pauseMs = 0;               // between single bytes (of a generated body: after its first block)
        bool stall = false;            // header only, then silence
        qint64 generated = 0;          // block() repeated to this size instead of body
        bool cutShort = false;         // the whole length announced, half the body sent, then closed
        QByteArray status = "200 OK";
    };
    void serve(const QByteArray& path, const QByteArray& body) { route(path, Route{body}); }
    void route(const QByteArray& path, const Route& r);
    quint16 port() const { return m_port; }
    QString url(const char* path) const;
    // Starts the server and waits until it listens; false when it cannot.
    bool startAndWait();
    ~TestHttpServer() override;

protected:
    void run() override;

private:
    QMutex m_mutex;
    QMap<QByteArray, Route> m_routes;
    std::atomic<quint16> m_port{0};
    std::atomic<bool> m_stop{false};
    QSemaphore m_started;   // released once the server listens, or listening failed
};
