#include "tests/support/timeserver.h"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QUdpSocket>
#include <QtEndian>

namespace {
// Milliseconds since 1970 as a time-protocol stamp (seconds since 1900, 32.32 fixed point).
quint64 ntpStamp(qint64 ms)
{
    const qint64 secs = ms / 1000 + 2208988800LL;
    return (quint64(quint32(secs)) << 32) | ((quint64(ms % 1000) << 32) / 1000);
}
}   // namespace

bool TestTimeServer::startAndWait()
{
    start();
    return m_started.tryAcquire(1, 60000) && m_ready;
}

void TestTimeServer::run()
{
    QUdpSocket s;
    const bool bound = s.bind(QHostAddress::LocalHost, 0);
    if (bound) {
        m_port = s.localPort();
        m_ready = true;
    }
    m_started.release();
    if (!bound)
        return;
    // The request comes at once; a test that never sends one is not waited for long.
    if (!s.waitForReadyRead(60000))
        return;
    QByteArray req(int(s.pendingDatagramSize()), '\0');
    QHostAddress from;
    quint16 fromPort = 0;
    s.readDatagram(req.data(), req.size(), &from, &fromPort);
    // The server's clock, read when the request arrives and again when it answers.
    auto clock = [this] {
        return m_how == Reply::In1980 ? QDateTime(QDate(1980, 1, 1), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch()
                                      : QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
    };
    const qint64 received = clock();
    m_requested = true;
    if (m_how == Reply::Silent || req.size() < 48)
        return;
    // Released by the test; a test that stops early is not waited for long.
    if (m_held && !m_release.tryAcquire(1, 60000))
        return;
    QByteArray r(48, '\0');
    const qint64 now = clock();
    int leap = 0, mode = 4, stratum = 2;
    if (m_how == Reply::BroadcastMode) mode = 5;
    if (m_how == Reply::Unsynchronised) leap = 3;
    if (m_how == Reply::KissOfDeath) stratum = 0;
    if (m_how == Reply::Stratum16) stratum = 16;
    r[0] = char((leap << 6) | (4 << 3) | mode);
    r[1] = char(stratum);
    QByteArray originate = req.mid(40, 8);
    if (m_how == Reply::WrongOriginate)
        originate[7] = char(originate.at(7) ^ 0x01);
    r.replace(24, 8, originate);
    qToBigEndian<quint64>(ntpStamp(received), r.data() + 32);
    qToBigEndian<quint64>(m_how == Reply::ZeroTransmit ? 0 : ntpStamp(now), r.data() + 40);
    s.writeDatagram(r, from, fromPort);
}
