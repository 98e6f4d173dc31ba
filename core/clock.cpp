#include "core/clock.h"

#include <QElapsedTimer>

#include <atomic>
#include <mutex>

namespace {
std::mutex g_clockMutex;
QDateTime g_fixed;
std::atomic<qint64> g_ticksAdvanced{0};

const QElapsedTimer& monotonicStart()
{
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started;
}
}

QDateTime Clock::now()
{
    std::lock_guard lock(g_clockMutex);
    if (g_fixed.isValid())
        return g_fixed;
    return QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime& moment)
{
    std::lock_guard lock(g_clockMutex);
    g_fixed = moment;
}

qint64 Clock::ticks() { return monotonicStart().elapsed() + g_ticksAdvanced.load(); }

void Clock::advanceTicks(qint64 ms) { g_ticksAdvanced += ms; }

QDate PeriodQueryDay(bool monthPeriod, const QDate& chosenOn) { return monthPeriod ? Clock::today() : chosenOn; }

QDate LatestCarriedOnDate() { return QDate(9996, 12, 31); }

bool DateCarriesOn(const QDate& d) { return d.isValid() && d <= LatestCarriedOnDate(); }

QString DateTooLateMessage(const QString& field)
{
    return QStringLiteral("%1不能晚于%2！").arg(field, DateText(LatestCarriedOnDate()));
}

QString DateText(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString StampText(const QDateTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QString NowStamp() { return StampText(Clock::now()); }

QDate ParseDateText(const QString& s)
{
    const QString t = s.trimmed();
    if (t.size() < 8)
        return {};
    QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(t.section(QLatin1Char(' '), 0, 0), QStringLiteral("yyyy-M-d"));
    return d;
}

QString DayEndText(const QDate& d) { return DateText(d) + QLatin1Char('~'); }

QVariant DateValue(const QDate& d)
{
    return d.isValid() ? QVariant(DateText(d)) : QVariant(QMetaType::fromType<QString>());
}
