/*
 * Decides whether SMS may be sent now, and carries status texts from any thread to the main
 * window's sink. InSmsSendWindow prefers the hook in SmsHooks(); otherwise it reads the gateway
 * kind under SmsSettingsMutex. PostSmsStatus queues a call on the application object. That call
 * copies the sink under g_sinkMutex and invokes it outside the lock.
 */
#include "core/smshooks.h"

#include "core/clock.h"
#include "core/globals.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTime>
#include <mutex>

namespace {
std::mutex g_sinkMutex;
std::function<void(const QString&, const QString&)> g_sink;
}

SmsSenderHooks& SmsHooks()
{
    static SmsSenderHooks hooks;
    return hooks;
}

bool InSmsSendWindow()
{
    if (SmsHooks().inSendWindow)
        return SmsHooks().inSendWindow();
    int kind;
    {
        std::lock_guard lock(SmsSettingsMutex);
        kind = SmsGatewayKind;
    }
    if (kind != 0)
        return true;
    const QTime t = Clock::now().time();
    // Both ends are inclusive: 20:00:00 itself is inside, 20:00:01 is not.
    return t >= QTime(8, 0, 0) && t <= QTime(20, 0, 0);
}

void SetSmsStatusSink(std::function<void(const QString&, const QString&)> sink)
{
    std::lock_guard lock(g_sinkMutex);
    g_sink = std::move(sink);
}

void PostSmsStatus(const QString& gatewayText, const QString& balanceText)
{
    auto* app = QCoreApplication::instance();
    // Before the application object exists, the texts are dropped.
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [gatewayText, balanceText] {
            std::function<void(const QString&, const QString&)> sink;
            {
                std::lock_guard lock(g_sinkMutex);
                sink = g_sink;
            }
            if (sink)
                sink(gatewayText, balanceText);
        },
        Qt::QueuedConnection);
}
