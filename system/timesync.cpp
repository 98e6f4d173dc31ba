/*
 * Sets the computer's clock from one SNTP exchange. QuerySntp resolves the server and sends a
 * single client packet whose transmit stamp has random low bits. It waits, within one overall
 * timeout, for the reply that echoes that stamp, and turns the four time stamps into an offset and
 * a round trip. SetClockFromAnswer refuses any server time dated before the program's build date,
 * then moves the clock through the installed setter or through CLOCK_REALTIME. SyncStandardTime
 * chains the address lookup, the query and the setting, and SyncStandardTimeMessage turns the
 * result into the text shown.
 */
#include "system/timesync.h"

#include "core/safefile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QSettings>
#include <QUdpSocket>
#include <QtEndian>

#include <cerrno>
#include <ctime>

namespace {
// The fixed NTP header size: shorter replies are skipped, and the request is exactly this long.
constexpr int kPacketSize = 48;
// Seconds from 1900-01-01 (NTP era 0) to 1970-01-01.
constexpr qint64 kNtpToUnix = 2208988800LL;

// Reads the current time and adds the offset, split into seconds and nanoseconds. Example: offset
// -1500 ms with tv_nsec at 200,000,000 gives s = tv_sec - 1 and ns = -300,000,000; ns is then
// normalised to 700,000,000 and s to tv_sec - 2.
ClockSetStatus setRealClock(qint64 offsetMs)
{
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return ClockSetStatus::Failed;
    qint64 ns = qint64(now.tv_nsec) + (offsetMs % 1000) * 1000000LL;
    qint64 s = qint64(now.tv_sec) + offsetMs / 1000;
    if (ns < 0) {
        ns += 1000000000LL;
        --s;
    } else if (ns >= 1000000000LL) {
        ns -= 1000000000LL;
        ++s;
    }
    const timespec target{time_t(s), long(ns)};
    if (clock_settime(CLOCK_REALTIME, &target) == 0)
        return ClockSetStatus::Ok;
    // EPERM means the process lacks the right to set the clock; every other failure is reported as
    // Failed.
    return errno == EPERM ? ClockSetStatus::NoPrivilege : ClockSetStatus::Failed;
}

SystemClockSetter& setter()
{
    // This function-local static stays empty until SetSystemClockSetter installs a function.
    // SetClockFromAnswer uses setRealClock while it is empty.
    static SystemClockSetter s;
    return s;
}

// Milliseconds since 1970 (UTC) of a 64-bit NTP time stamp; times before
// 1968 are read as the next era (after 2036).
qint64 ntpToMs(quint64 stamp)
{
    const quint32 secs = quint32(stamp >> 32);
    const quint32 frac = quint32(stamp & 0xffffffffu);
    qint64 unixSecs = qint64(secs) - kNtpToUnix;
    // Seconds below 0x80000000 are moved up one era by adding 2^32. 0x80000000 itself stays in era
    // 0, which is 61,505,152 seconds before 1970.
    if (secs < 0x80000000u)
        unixSecs += qint64(1) << 32;
    // The fraction is scaled to milliseconds with truncation: 0x80000000 gives 500.
    return unixSecs * 1000 + qint64((quint64(frac) * 1000) >> 32);
}

quint64 msToNtp(qint64 ms)
{
    const qint64 secs = ms / 1000 + kNtpToUnix;
    // 1500 ms gives 1 + kNtpToUnix seconds and a fraction of (500 << 32) / 1000 = 0x80000000. The
    // cast to quint32 wraps the seconds into the current era.
    const quint64 frac = (quint64(ms % 1000) << 32) / 1000;
    return (quint64(quint32(secs)) << 32) | frac;
}

// NTP stamps are 8 bytes, big-endian.
quint64 readStamp(const char* p) { return qFromBigEndian<quint64>(p); }
}

void SetSystemClockSetter(SystemClockSetter s) { setter() = std::move(s); }

SntpAnswer QuerySntp(const QString& host, quint16 port, int timeoutMs)
{
    SntpAnswer a;
    QElapsedTimer total;
    // One timer covers name lookup, sending and every wait, so timeoutMs bounds the whole query.
    total.start();
    QHostAddress address(host);
    // A literal address is used as it stands. Otherwise the first IPv4 address of the lookup is
    // taken, or the first address of any kind if there is no IPv4 one.
    if (address.isNull()) {
        const QHostInfo info = QHostInfo::fromName(host);
        for (const QHostAddress& h : info.addresses()) {
            if (h.protocol() == QAbstractSocket::IPv4Protocol || address.isNull())
                address = h;
            if (h.protocol() == QAbstractSocket::IPv4Protocol)
                break;
        }
        if (address.isNull()) {
            a.error = QStringLiteral("无法解析时间服务器地址：") + host;
            return a;
        }
    }

    QUdpSocket socket;
    QByteArray request(kPacketSize, '\0');
    request[0] = char(0x23);   // leap indicator 0, version 4, mode 3 (client)
    // The round trip is timed from before the request's own time is read, so
    // that the time of the answer (t4) is never earlier than the server's:
    // the offset is then off by at most half the round trip.
    QElapsedTimer trip;
    trip.start();
    // The transmit time carries random low bits: the reply must echo them.
    const qint64 t1 = QDateTime::currentMSecsSinceEpoch();
    // The low 16 bits of the fraction (about 15 µs) are cleared and filled at random. The stamp
    // stays right to the millisecond, and a reply can only match if it echoes these bits.
    const quint64 sent = (msToNtp(t1) & ~quint64(0xffff)) | (QRandomGenerator::global()->generate() & 0xffff);
    // Byte 40 is the transmit-time field of the request.
    qToBigEndian<quint64>(sent, request.data() + 40);
    if (socket.writeDatagram(request, address, port) != kPacketSize) {
        a.error = QStringLiteral("无法向时间服务器发出请求。");
        return a;
    }
    for (;;) {
        // Each wait gets only what is left of the total, so stray datagrams never extend the
        // deadline.
        const int left = timeoutMs - int(total.elapsed());
        if (left <= 0 || !socket.waitForReadyRead(left)) {
            a.error = QStringLiteral("时间服务器没有应答。");
            return a;
        }
        while (socket.hasPendingDatagrams()) {
            QByteArray reply(int(socket.pendingDatagramSize()), '\0');
            QHostAddress from;
            quint16 fromPort = 0;
            const qint64 n = socket.readDatagram(reply.data(), reply.size(), &from, &fromPort);
            const qint64 elapsed = trip.elapsed();
            // Datagrams that are too short or come from another port are dropped, and the loop
            // keeps reading.
            if (n < kPacketSize || fromPort != port)
                continue;
            const char* p = reply.constData();
            const int leap = (quint8(p[0]) >> 6) & 3;
            const int mode = quint8(p[0]) & 7;
            const int stratum = quint8(p[1]);
            // The reply's originate, receive and transmit stamps sit at bytes 24, 32 and 40.
            const quint64 originate = readStamp(p + 24);
            const quint64 received = readStamp(p + 32);
            const quint64 transmit = readStamp(p + 40);
            if (originate != sent)
                continue;   // not the answer to this request
            if (mode != 4 || leap == 3 || stratum < 1 || stratum > 15 || transmit == 0) {
                a.error = QStringLiteral("时间服务器的应答无效。");
                return a;
            }
            // t4 is t1 plus monotonic elapsed time rather than a fresh wall-clock read, so a clock
            // change during the wait does not enter the result.
            const qint64 t4 = t1 + elapsed;
            // A receive stamp of zero is replaced by the transmit stamp, making the server's hold
            // time zero.
            const qint64 t2 = received ? ntpToMs(received) : ntpToMs(transmit);
            const qint64 t3 = ntpToMs(transmit);
            a.ok = true;
            a.roundTripMs = qMax<qint64>(0, elapsed - qMax<qint64>(0, t3 - t2));
            // Example: t1 = 1000, elapsed 100, t2 = 1550, t3 = 1560. Then t4 = 1100, the offset is
            // (550 + 460) / 2 = 505, and the round trip is 100 - 10 = 90.
            a.offsetMs = ((t2 - t1) + (t3 - t4)) / 2;
            return a;
        }
    }
}

void TimeServerAddress(const QString& appPath, QString* host, quint16* port)
{
    QString value;
    if (const auto ini = OpenConfigIni(appPath))
        value = ini->value(QStringLiteral("Other/TimeServer")).toString().trimmed();
    // A missing file, missing key or blank value falls back to kDefaultTimeServer.
    if (value.isEmpty())
        value = QString::fromLatin1(kDefaultTimeServer);
    quint16 p = 123;
    const int colon = value.lastIndexOf(QLatin1Char(':'));
    // "host:port"; an IPv6 address alone has several colons and no port.
    if (colon > 0 && value.indexOf(QLatin1Char(':')) == colon) {
        bool ok = false;
        const uint v = value.mid(colon + 1).toUInt(&ok);
        if (ok && v > 0 && v <= 65535)
            p = quint16(v);
        value = value.left(colon);
    }
    *host = value;
    *port = p;
}

QDate ProgramBuildDate()
{
    // __DATE__ reads "Mmm dd yyyy" (the day padded with a space).
    static const QDate built = [] {
        // simplified() collapses the double space that pads a one-digit day, so the "MMM d yyyy"
        // format matches. The C locale supplies the English month names.
        const QString text = QString::fromLatin1(__DATE__).simplified();
        const QDate d = QLocale::c().toDate(text, QStringLiteral("MMM d yyyy"));
        // If __DATE__ cannot be parsed, a fixed day built into the code takes its place.
        return d.isValid() ? d : QDate(2019, 4, 30);
    }();
    return built;
}

TimeSyncResult SyncStandardTime(const QString& appPath, int timeoutMs)
{
    QString host;
    quint16 port = 123;
    TimeServerAddress(appPath, &host, &port);
    // The port preset of 123 is always overwritten by TimeServerAddress.
    return SetClockFromAnswer(QuerySntp(host, port, timeoutMs));
}

TimeSyncResult SetClockFromAnswer(const SntpAnswer& a)
{
    TimeSyncResult r;
    if (!a.ok) {
        r.status = TimeSyncStatus::NoAnswer;
        r.error = a.error;
        return r;
    }
    r.offsetMs = a.offsetMs;
    // A server that answers with a time before this program existed is wrong, whatever its stratum.
    const QDateTime serverTime = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch() + a.offsetMs);
    if (serverTime.date() < ProgramBuildDate()) {
        r.status = TimeSyncStatus::TooEarly;
        r.error = QStringLiteral("时间服务器给出的时间（%1）早于本程序的编译日期（%2），系统时间未改动。")
                      .arg(serverTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                           ProgramBuildDate().toString(QStringLiteral("yyyy-MM-dd")));
        return r;
    }
    // An installed setter replaces setRealClock completely; an empty one counts as not installed.
    const ClockSetStatus s = setter() ? setter()(a.offsetMs) : setRealClock(a.offsetMs);
    switch (s) {
    case ClockSetStatus::Ok: r.status = TimeSyncStatus::Ok; break;
    case ClockSetStatus::NoPrivilege:
        r.status = TimeSyncStatus::NoPrivilege;
        r.error = QStringLiteral("没有修改系统时间的权限，系统时间未改动。");
        break;
    case ClockSetStatus::Failed:
        r.status = TimeSyncStatus::SetFailed;
        r.error = QStringLiteral("无法设置系统时间。");
        break;
    }
    return r;
}

QString SyncStandardTimeMessage(const TimeSyncResult& r)
{
    // For Ok the error text is ignored; a failure without a reason gets the short message only.
    if (r.status == TimeSyncStatus::Ok)
        return QStringLiteral("同步成功！");
    if (r.error.isEmpty())
        return QStringLiteral("同步失败！");
    return QStringLiteral("同步失败！\r\n原因：") + r.error;
}
