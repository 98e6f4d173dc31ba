/*
 * Tracks time without user input: once install() puts it on the application object, input events
 * on widgets or windows restamp m_lastTicks from Clock::ticks(), and idleSeconds() counts from
 * that stamp.
 */
#include "core/ui/idlemonitor.h"

#include "core/clock.h"

#include <QCoreApplication>
#include <QEvent>

IdleMonitor::IdleMonitor(QObject* parent) : QObject(parent), m_lastTicks(Clock::ticks()) {}

IdleMonitor::~IdleMonitor()
{
    if (m_installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void IdleMonitor::install()
{
    // Repeated calls do nothing; touch() starts the idle count at the moment of installation.
    if (m_installed || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_installed = true;
    touch();
}

void IdleMonitor::touch() { m_lastTicks = Clock::ticks(); }

// Ticks divided by 1000 give whole seconds, so 1999 ticks read as 1; a stamp ahead of the clock
// reads 0.
qint64 IdleMonitor::idleSeconds() const { return qMax<qint64>(0, Clock::ticks() - m_lastTicks) / 1000; }

bool IdleMonitor::lockDue(qint64 idleSeconds, int idleMinutes)
{
    // Example: idleMinutes 5 is due at 300 seconds; 0 or less never locks.
    return idleMinutes > 0 && idleSeconds >= qint64(idleMinutes) * 60;
}

bool IdleMonitor::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
        // Many objects see the same event; one clock read per event is enough.
        if (watched->isWidgetType() || watched->isWindowType())
            touch();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
