/*
 * Serves set HTTP replies on a loopback port to the program's SMS code. FakeSmsGateway owns a
 * QThread on which FakeGatewayServer accepts connections. The server reads each request until its
 * headers and Content-Length body are complete, records it, and asks the owner for the reply set
 * for that path. Replies and recorded requests live in the owner under one mutex, because the test
 * thread sets and reads them while the server thread uses them. configure points both gateway
 * entries of config.ini at this port.
 */
#include "tests/support/fakesmsgateway.h"

#include <QMutexLocker>
#include <QPointer>
#include <QTimer>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <memory>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class FakeGatewayServer : public QObject {
public:
    explicit FakeGatewayServer(FakeSmsGateway* owner) : m_owner(owner) {}

    quint16 listen()
    {
        m_server = new QTcpServer(this);
        // Port 0 lets the system pick a free port, which serverPort reads back.
        m_server->listen(QHostAddress::LocalHost, 0);
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server->nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
        });
        return m_server->serverPort();
    }

private:
    void onData(QTcpSocket* s)
    {
        // Data may arrive in pieces, so bytes gather per socket until the request is complete.
        QByteArray& buf = m_buffers[s];
        buf += s->readAll();
        const int headerEnd = buf.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        qint64 length = 0;
        for (const QByteArray& line : buf.left(headerEnd).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        // For example, with headerEnd 100 and Content-Length 5, buf needs at least 109 bytes, the
        // 4 being the blank line's \r\n\r\n.
        if (buf.size() - headerEnd - 4 < length)
            return;
        const QList<QByteArray> requestLine = buf.left(buf.indexOf("\r\n")).split(' ');
        const QString path = QString::fromLatin1(requestLine.value(1));
        m_owner->record({path, buf.mid(headerEnd + 4, length)});
        m_buffers.remove(s);
        const FakeSmsGateway::Reply r = m_owner->replyFor(path);
        if (r.silent)
            return;   // the socket stays open and mute until the server ends
        if (r.reset) {
            // SO_LINGER with a zero time: closing sends RST instead of FIN.
            const linger hard{1, 0};
            ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            s->abort();
            return;
        }
        // A non-empty raw is sent exactly as given. Otherwise a complete response with Connection:
        // close is built from status, content type and body.
        QByteArray out = r.raw;
        if (out.isEmpty()) {
            out = "HTTP/1.1 " + QByteArray::number(r.status) + (r.status == 200 ? " OK" : " Error") + "\r\n";
            out += "Content-Type: " + r.contentType + "\r\n";
            out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\nConnection: close\r\n\r\n" + r.body;
        }
        // The QPointer becomes null if the socket object is destroyed before a delayed answer
        // runs.
        QPointer<QTcpSocket> socket(s);
        auto answer = [this, socket, out, trickle = r.trickleMs] {
            if (!socket)
                return;
            if (trickle <= 0) {
                socket->write(out);
                socket->disconnectFromHost();
                return;
            }
            // One byte is written per tick. The timer is the socket's child, so it goes with the
            // socket.
            auto* timer = new QTimer(socket);
            // The count is held through a shared pointer because the lambda's captures are const,
            // yet the count must grow between ticks.
            auto sent = std::make_shared<qsizetype>(0);
            connect(timer, &QTimer::timeout, socket, [socket, timer, out, sent] {
                if (*sent >= out.size()) {
                    timer->stop();
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(out.mid((*sent)++, 1));
            });
            timer->start(trickle);
        };
        if (r.delayMs > 0)
            QTimer::singleShot(r.delayMs, this, answer);
        else
            answer();
    }

    FakeSmsGateway* m_owner;
    QTcpServer* m_server = nullptr;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

FakeSmsGateway::FakeSmsGateway() : m_thread(std::make_unique<QThread>())
{
    m_thread->start();
    m_server = new FakeGatewayServer(this);
    m_server->moveToThread(m_thread.get());
    // The blocking queued call runs listen on the server thread, where the QTcpServer must live,
    // and waits, so m_port is set when the constructor returns.
    QMetaObject::invokeMethod(m_server, [this] { m_port = m_server->listen(); }, Qt::BlockingQueuedConnection);
}

FakeSmsGateway::~FakeSmsGateway()
{
    // The server is deleted on its own thread before that thread stops. The QTcpServer and its
    // accepted sockets, its children, go with it.
    QMetaObject::invokeMethod(m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

void FakeSmsGateway::setReply(const QString& path, const Reply& reply)
{
    QMutexLocker lock(&m_mutex);
    for (auto& p : m_replies)
        if (p.first == path) {
            p.second = reply;
            return;
        }
    m_replies.append({path, reply});
}

FakeSmsGateway::Reply FakeSmsGateway::replyFor(const QString& path) const
{
    QMutexLocker lock(&m_mutex);
    for (const auto& p : m_replies)
        if (p.first == path)
            return p.second;
    // Paths with no reply set get a Reply built from "not found" and 404.
    return Reply{"not found", 404};
}

void FakeSmsGateway::record(const Request& request)
{
    QMutexLocker lock(&m_mutex);
    m_requests.append(request);
}

QList<FakeSmsGateway::Request> FakeSmsGateway::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QList<FakeSmsGateway::Request> FakeSmsGateway::requests(const QString& path) const
{
    QList<Request> out;
    // Filters a copy taken under the lock, so the mutex is not held during the loop.
    for (const Request& r : requests())
        if (r.path == path)
            out.append(r);
    return out;
}

void FakeSmsGateway::clearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
}

void FakeSmsGateway::configure(const QString& appPath) const
{
    QSettings ini(appPath + QStringLiteral("/config.ini"), QSettings::IniFormat);
    for (const char* g : {"1", "2"}) {
        ini.setValue(QStringLiteral("Other/SM_Gateway%1Host").arg(QLatin1String(g)), QStringLiteral("127.0.0.1"));
        ini.setValue(QStringLiteral("Other/SM_Gateway%1Port").arg(QLatin1String(g)), m_port);
    }
    ini.sync();
}

quint16 FakeSmsGateway::closedPort()
{
    // Bound but never listening: a connection to it is refused, and no other
    // process (tests run several at once) can take the port while this one
    // holds it, as it could a port merely closed again. Held until the test
    // program ends.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Returns 0 when the socket cannot be created, bound or read back.
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return 0;
    }
    return ntohs(a.sin_port);
}
