#include "tests/support/httpserver.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>

QByteArray TestHttpServer::block()
{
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
    return m_started.tryAcquire(1, 60000) && m_port != 0;
}

TestHttpServer::~TestHttpServer()
{
    m_stop = true;
    wait();
}

void TestHttpServer::run()
{
    QTcpServer server;
    const bool listening = server.listen(QHostAddress::LocalHost, 0);
    if (listening)
        m_port = server.serverPort();
    m_started.release();
    if (!listening)
        return;
    const QByteArray data = block();
    while (!m_stop) {
        if (!server.waitForNewConnection(50))
            continue;
        QTcpSocket* c = server.nextPendingConnection();
        QByteArray request;
        while (!request.contains("\r\n\r\n") && c->waitForReadyRead(2000))
            request += c->readAll();
        const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
        const QByteArray path = first.size() > 1 ? first.at(1) : QByteArray();
        Route r;
        bool found;
        {
            QMutexLocker l(&m_mutex);
            found = m_routes.contains(path);
            r = m_routes.value(path);
        }
        if (!found) {
            r.body = "not found";
            r.status = "404 Not Found";
        }
        const qint64 length = r.generated ? r.generated : r.body.size();
        const QByteArray answer = "HTTP/1.1 " + r.status + "\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                                  + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
        const auto send = [&](const QByteArray& bytes) {
            c->write(bytes);
            while (c->bytesToWrite() > 0 && c->state() == QAbstractSocket::ConnectedState && c->waitForBytesWritten(2000)) {
            }
            return c->state() == QAbstractSocket::ConnectedState && !m_stop;
        };
        bool open = send(answer);
        if (r.stall) {
            while (open && !m_stop && c->state() == QAbstractSocket::ConnectedState)
                c->waitForReadyRead(50);   // notices the client closing
        } else if (r.generated) {
            for (qint64 sent = 0; open && sent < r.generated; sent += kBlock) {
                open = send(data.left(qMin(kBlock, r.generated - sent)));
                if (open && r.blockPauseMs)
                    c->waitForReadyRead(r.blockPauseMs);   // the pause, cut short by the client closing
            }
        } else if (r.pauseMs) {
            for (qsizetype i = 0; open && i < r.body.size(); ++i) {
                open = send(r.body.mid(i, 1));
                c->waitForReadyRead(r.pauseMs);
            }
        } else if (r.cutShort) {
            send(r.body.left(r.body.size() / 2));
            c->abort();
        } else {
            send(r.body);
        }
        if (c->state() != QAbstractSocket::UnconnectedState) {
            c->disconnectFromHost();
            if (c->state() != QAbstractSocket::UnconnectedState)
                c->waitForDisconnected(1000);
        }
        delete c;
    }
}
