#pragma once
// Measures input to this program: an application-wide event filter notes the
// moment of the last key, mouse or wheel event on the program clock's
// monotonic ticks, so that setting the computer's clock forward or back
// neither locks the program nor delays the lock.
#include <QObject>

class IdleMonitor : public QObject {
    Q_OBJECT
public:
    explicit IdleMonitor(QObject* parent = nullptr);
    ~IdleMonitor() override;
    void install();                // on the application object
    void touch();                  // counts as input now
    qint64 idleSeconds() const;    // whole seconds since the last input
    // The lock is due when the idle minutes are above 0 and reached.
    static bool lockDue(qint64 idleSeconds, int idleMinutes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qint64 m_lastTicks = 0;
    bool m_installed = false;
};
