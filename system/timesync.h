#pragma once
// Setting the computer's clock from a time server (SNTP, one request and one
// answer). The server is "TimeServer" in section Other of config.ini, as
// "host" or "host:port" (port 123 when none is given).
//
// An answer is used only when it is the server's reply to this very request:
// mode 4 (server), leap indicator not 3 (server unsynchronised), stratum 1 to
// 15, the originate time echoing the transmit time we sent, and a transmit
// time that is not zero. Anything else counts as no answer.
//
// The clock itself is set through a replaceable setter, so that tests never
// touch the real clock; the default one needs the right to set the system
// time (root or CAP_SYS_TIME) and reports when it is missing.
#include <QDate>
#include <QString>
#include <functional>

inline constexpr const char* kDefaultTimeServer = "ntp.aliyun.com";

enum class ClockSetStatus { Ok, NoPrivilege, Failed };
// Moves the system clock by offsetMs milliseconds.
using SystemClockSetter = std::function<ClockSetStatus(qint64 offsetMs)>;
// Installs a setter (tests); an empty function restores the real one.
void SetSystemClockSetter(SystemClockSetter setter);

struct SntpAnswer {
    bool ok = false;
    qint64 offsetMs = 0;      // server time minus local time, corrected for the round trip
    qint64 roundTripMs = 0;
    QString error;            // why there is no usable answer
};

// One request to host:port, waiting at most timeoutMs for the answer.
SntpAnswer QuerySntp(const QString& host, quint16 port, int timeoutMs);

// The configured server (config.ini in appPath), split into host and port.
void TimeServerAddress(const QString& appPath, QString* host, quint16* port);

// The day this program was built: no true time lies before it.
QDate ProgramBuildDate();

// Ok; no usable answer; a server time before ProgramBuildDate (refused, the
// clock stays); no right to set the clock; setting it failed.
enum class TimeSyncStatus { Ok, NoAnswer, TooEarly, NoPrivilege, SetFailed };
struct TimeSyncResult {
    TimeSyncStatus status = TimeSyncStatus::NoAnswer;
    qint64 offsetMs = 0;
    QString error;
};

inline constexpr int kSntpTimeoutMs = 10000;

// Asks the configured server and sets the clock. The command shows
// SyncStandardTimeMessage of the result.
TimeSyncResult SyncStandardTime(const QString& appPath, int timeoutMs = kSntpTimeoutMs);
// The second half of it: sets the clock from an answer (QuerySntp may run on
// another thread; this runs where the clock setter may be called).
TimeSyncResult SetClockFromAnswer(const SntpAnswer& answer);
// "同步成功！", or "同步失败！" with the reason of the failure after it.
QString SyncStandardTimeMessage(const TimeSyncResult& r);
