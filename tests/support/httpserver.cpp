/*
 * Answers one connection at a time on its own thread. run() listens on a free port, reports it
 * through m_started, then polls for connections every 50 ms until m_stop is set. It reads a
 * request up to the end of its headers, looks up the route for its path under m_mutex, writes the
 * header and then the body in the route's mode, and disconnects. route() may be called while the
 * server runs.
 */
#include "tests/support/httpserver.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>

QByteArray TestHttpServer::block()
{
    // Each byte is its index mod 251, so byte 251 is 0 again and byte 252 is 1.
    QByteArray b(kBlock, '\0');
    for (qsizetype i = 0; i < b.size(); ++i)
        b[i] = char(i % 251);
    return b;
}

void TestHttpServer::route(const QByteArray& path, const Route& r)
{
    QMutexLocker l(&m_mutex);
    m_routes.insert(path, r);
}

QString TestHttpServer::url(const char* path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path));
}

bool TestHttpServer::startAndWait()
{
    start();
    // The semaphore is released whether or not listening worked, so a port of 0 is what marks
    // failure.
    return m_started.tryAcquire(1, 60000) && m_port != 0;
}

TestHttpServer::~TestHttpServer()
{
    // Every wait in run() lasts at most 50 ms and checks m_stop, so wait() returns soon after the
    // current answer stops.
    m_stop = true;
    wait();
}

void TestHttpServer::run()
{
    QTcpServer server;
    const bool listening = server.listen(QHostAddress::LocalHost, 0);
    if (listening)
        m_port = server.serverPort();
    // Released before the early return too, so a failed listen does not make startAndWait() wait
    // its full 60 s.
    m_started.release();
    if (!listening)
        return;
    const QByteArray data = block();
    while (!m_stop) {
        if (!server.waitForNewConnection(50))
            continue;
        QTcpSocket* c = server.nextPendingConnection();
        const auto connected = [&] { return c->state() == QAbstractSocket::ConnectedState && !m_stop; };
        QByteArray request;
        for (;;) {
            request += c->readAll();
            // Only the headers are awaited; any request body is ignored.
            if (request.contains("\r\n\r\n") || !connected())
                break;
            c->waitForReadyRead(50);
        }
        // "GET /a?x=1 HTTP/1.1" splits into three fields, and the path "/a?x=1" is looked up
        // whole, query included.
        const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
        const QByteArray path = first.size() > 1 ? first.at(1) : QByteArray();
        Route r;
        bool found;
        {
            QMutexLocker l(&m_mutex);
            found = m_routes.contains(path);
            // value() gives a default Route for an unknown path, so the separate contains() is
            // what tells the 404 case apart.
            r = m_routes.value(path);
        }
        if (!found) {
            r.body = "not found";
            r.status = "404 Not Found";
        }
        // A generated size replaces the body's length; a cutShort route still announces its whole
        // length.
        const qint64 length = r.generated ? r.generated : r.body.size();
        const QByteArray answer = "HTTP/1.1 " + r.status + "\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                                  + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
        // Written whole unless the client goes away.
        const auto send = [&](const QByteArray& bytes) {
            c->write(bytes);
            while (c->bytesToWrite() > 0 && connected())
                c->waitForBytesWritten(50);
            return connected();
        };
        bool open = send(answer);
        if (r.stall) {
            while (connected())   // silence until the client closes
                c->waitForReadyRead(50);
        } else if (r.generated) {
            // Without a pause, 3 MiB goes out as three 1 MiB writes; with one, the first 1 MiB
            // goes out and then one byte per pause.
            const qint64 step = r.pauseMs ? 1 : kBlock;
            for (qint64 sent = 0; open && sent < r.generated;) {
                const qint64 n = qMin(sent == 0 ? kBlock : step, r.generated - sent);
                // The offset wraps at kBlock, so the stream keeps repeating block() from where it
                // left off.
                open = send(data.mid(sent % kBlock, n));
                sent += n;
                if (open && r.pauseMs)
                    c->waitForReadyRead(r.pauseMs);   // the pause, cut short by the client closing
            }
        } else if (r.pauseMs) {
            for (qsizetype i = 0; open && i < r.body.size(); ++i) {
                open = send(r.body.mid(i, 1));
                c->waitForReadyRead(r.pauseMs);
            }
        } else if (r.cutShort) {
            send(r.body.left(r.body.size() / 2));
            // abort() drops the connection at once, so the client gets fewer bytes than
            // Content-Length announced.
            c->abort();
        } else {
            send(r.body);
        }
        // Skipped after abort() or once the client has closed.
        if (c->state() != QAbstractSocket::UnconnectedState) {
            c->disconnectFromHost();   // once what was written has gone out
            while (c->state() != QAbstractSocket::UnconnectedState && !m_stop)
                c->waitForDisconnected(50);
        }
        delete c;
    }
}
