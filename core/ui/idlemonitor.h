#pragma once
// Measures input to this program: an application-wide event filter notes the
// time (program clock) of the last key, mouse or wheel event.
#include <QDateTime>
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
    mutable QDateTime m_last;
    bool m_installed = false;
};
