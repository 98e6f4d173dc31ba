#pragma once
// A web SMS gateway on 127.0.0.1 for tests: answers both gateway kinds' paths
// with what the test sets, and records every request. It runs on a thread of
// its own, so a caller that blocks on a request (the sender, or a test calling
// the HTTP exchange directly) is answered all the same.
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <memory>

class QThread;
class FakeGatewayServer;

class FakeSmsGateway {
public:
    struct Reply {
        QByteArray body;
        int status = 200;
        QByteArray contentType = "text/plain; charset=utf-8";
        bool silent = false;   // accept the request and never answer
        int delayMs = 0;       // answer this long after the request came in
        bool reset = false;    // read the request, then reset the connection (RST)
        QByteArray raw = {};   // when set: these bytes go out instead of an HTTP reply
        int trickleMs = 0;     // the reply goes out one byte every trickleMs
    };
    struct Request {
        QString path;
        QByteArray body;
    };

    FakeSmsGateway();
    ~FakeSmsGateway();
    quint16 port() const { return m_port; }

    // The reply to requests on a path (e.g. "/send/gsend.aspx?"); a path
    // without one answers HTTP 404.
    void setReply(const QString& path, const Reply& reply);
    void setReply(const QString& path, const QByteArray& body) { setReply(path, Reply{body}); }
    QList<Request> requests() const;
    QList<Request> requests(const QString& path) const;
    void clearRequests();

    // Points both gateway kinds of the program folder's config.ini at this server.
    void configure(const QString& appPath) const;
    // A port on 127.0.0.1 where nothing listens, kept so while the test runs.
    static quint16 closedPort();

    // Used by the server thread.
    Reply replyFor(const QString& path) const;
    void record(const Request& request);

private:
    mutable QMutex m_mutex;
    QList<Request> m_requests;
    QList<QPair<QString, Reply>> m_replies;
    std::unique_ptr<QThread> m_thread;
    FakeGatewayServer* m_server = nullptr;
    quint16 m_port = 0;
};
