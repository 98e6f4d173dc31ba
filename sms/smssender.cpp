#include "sms/smssender.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "core/globals.h"
#include "core/smshooks.h"
#include "sms/smsbookkeeping.h"
#include "sms/smsgateway.h"

#include <QMutexLocker>
#include <chrono>

namespace {
const QString kStatusOk = QStringLiteral("网关状态：正常");
const QString kStatusOutsideHours = QStringLiteral("网关状态：本时间段停止发送短信");
const QString kStatusFault = QStringLiteral("网关状态：异常");

enum SenderState { Off = 0, Ready = 1, InHand = 2, AfterError = 3 };
}   // namespace

SmsSender::SmsSender(const QString& databaseFile, SmsSenderTiming timing, QObject* parent)
    : QObject(parent), m_databaseFile(databaseFile), m_timing(std::move(timing))
{
}

SmsSender::~SmsSender() { stop(); }

void SmsSender::setSettings(const SmsSettings& settings)
{
    QMutexLocker lock(&m_settingsMutex);
    m_settings = settings;
}

void SmsSender::start()
{
    if (isRunning())
        return;
    m_thread.reset();
    m_stopRequested = false;
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->setObjectName(QStringLiteral("SmsSender"));
    m_thread->start();
}

void SmsSender::stop()
{
    if (!m_thread)
        return;
    {
        QMutexLocker lock(&m_waitMutex);
        m_stopRequested = true;
        m_wake.wakeAll();
    }
    m_thread->wait();
    m_thread.reset();
}

bool SmsSender::isRunning() const { return m_thread && m_thread->isRunning(); }

void SmsSender::requestBalanceQuery() { m_balanceRequested = true; }

qint64 SmsSender::nowMs() const
{
    if (m_timing.monotonicMs)
        return m_timing.monotonicMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SmsSender::postStatus(const QString& gatewayText, const QString& balanceText)
{
    if (!gatewayText.isEmpty())
        m_lastPostedGateway = gatewayText;
    emit statusChanged(gatewayText, balanceText);
}

// Every gateway call ends by setting the state, except that a sender switched
// off meanwhile (SMS off, settings without an account) stays off.
void SmsSender::setState(int state)
{
    int current = SmsSenderState.load();
    while (current != Off && !SmsSenderState.compare_exchange_weak(current, state)) {
    }
}

void SmsSender::run()
{
    m_inHandId = -1;
    m_inHandContent.clear();
    m_inHandMobile.clear();
    m_lastPoll = m_lastBalance = nowMs();
    m_lastPostedGateway.clear();
    bool messageInHand = false;
    while (!m_stopRequested) {
        SmsSettings s;
        {
            QMutexLocker lock(&m_settingsMutex);
            s = m_settings;
        }
        if (m_balanceRequested.exchange(false)) {
            m_lastBalance = nowMs();
            balanceQuery(s);
        }
        if (messageInHand) {
            sendTurn(s);
            messageInHand = false;
        } else {
            messageInHand = lookTurn(s, nowMs());
        }
        QMutexLocker lock(&m_waitMutex);
        if (!m_stopRequested)
            m_wake.wait(&m_waitMutex, m_timing.turnWaitMs);
    }
    m_db.reset();   // the connection belongs to this thread: closed here
}

bool SmsSender::ensureDatabase()
{
    if (m_db && m_db->isOpen())
        return true;
    m_db = std::make_unique<Database>(QStringLiteral("SmsSender-%1").arg(quintptr(this), 0, 16));
    if (m_db->open(m_databaseFile))
        return true;
    m_db.reset();
    return false;
}

// Messages the gateway took but whose row could not be marked yet: marked
// first, so that none of them is taken and sent again.
void SmsSender::bookPending(const SmsSettings& s)
{
    for (auto it = m_acceptedUnbooked.begin(); it != m_acceptedUnbooked.end();) {
        SmsSendResult(*m_db, *it, s.operatorName);   // throws DbError: kept for the next poll
        it = m_acceptedUnbooked.erase(it);
    }
}

bool SmsSender::lookTurn(const SmsSettings& s, qint64 now)
{
    const int state = SmsSenderState.load();
    if (state == InHand || state == AfterError) {
        if (now - m_lastBalance >= m_timing.balanceIntervalMs) {
            m_lastBalance = now;
            balanceQuery(s);
        }
        return false;
    }
    if (state != Ready)
        return false;
    if (!SmsSendWindowOpen(s.gatewayKind, Clock::now())) {
        SmsInSendWindow = 0;
        // The same text every turn would only flood the screen's event queue:
        // it goes out when it changes and once per poll interval.
        if (m_lastPostedGateway != kStatusOutsideHours || now - m_lastPoll >= m_timing.pollIntervalMs) {
            m_lastPoll = now;
            postStatus(kStatusOutsideHours, QString());
        }
        return false;
    }
    SmsInSendWindow = 1;
    if (now - m_lastPoll < m_timing.pollIntervalMs)
        return false;
    m_lastPoll = now;
    QueuedSms row;
    try {
        if (!ensureDatabase())
            throw DbError(QStringLiteral("database not open"));
        bookPending(s);
        row = TakeOldestQueuedSms(*m_db);
    } catch (const DbError& e) {
        LogCaughtError(e);
        // Shown, and tried again at the next poll.
        postStatus(kStatusFault, QString());
        return false;
    }
    bool taken = false;
    if (row.smsid >= 0) {
        int expected = Ready;
        taken = SmsSenderState.compare_exchange_strong(expected, InHand);
        if (taken) {
            m_inHandId = row.smsid;
            m_inHandContent = row.content;
            m_inHandMobile = row.mobile;
        }
    }
    postStatus(kStatusOk, QString());
    return taken;
}

void SmsSender::sendTurn(const SmsSettings& s)
{
    const int id = m_inHandId;
    const QString content = m_inHandContent, mobile = m_inHandMobile;
    m_inHandId = -1;
    m_inHandContent.clear();
    m_inHandMobile.clear();
    if (SmsSenderState.load() != InHand)
        return;
    if (content.isEmpty() || mobile.isEmpty()) {
        // Such a row can never go out: it is marked failed instead of holding
        // up every message behind it.
        try {
            if (!ensureDatabase())
                throw DbError(QStringLiteral("database not open"));
            SmsSendImpossible(*m_db, id);
        } catch (const DbError& e) {
            LogCaughtError(e);
            postStatus(kStatusFault, QString());
        }
        setState(Ready);
        return;
    }
    if (!SmsSendWindowOpen(s.gatewayKind, Clock::now())) {
        SmsInSendWindow = 0;
        postStatus(kStatusOutsideHours, QString());
        return;   // stays queued; sending resumes after the next good balance query
    }
    SmsInSendWindow = 1;
    const QString reply = SmsGatewayPost(s.gateway(), s.gatewayKind, SmsGateway::Send,
                                         SmsRequestBody(s.gatewayKind, SmsGateway::Send, s.accountName,
                                                        s.accountPassword, mobile, content),
                                         m_timing.requestTimeoutMs);
    SmsGatewayOutcome outcome = ReadSmsGatewayReply(s.gatewayKind, SmsGateway::Send, reply, SmsInSendWindow == 1);
    if (outcome.accepted) {
        m_acceptedUnbooked.insert(id);
        try {
            if (!ensureDatabase())
                throw DbError(QStringLiteral("database not open"));
            SmsSendResult(*m_db, id, s.operatorName);
            m_acceptedUnbooked.remove(id);
        } catch (const DbError& e) {
            LogCaughtError(e);
            outcome = SmsGatewayFault();
        }
    } else {
        try {
            if (ensureDatabase())
                SmsSendFailed(*m_db, id);
        } catch (const DbError& e) {
            LogCaughtError(e);
            // The try is not counted; the row stays as it was.
        }
    }
    postStatus(outcome.gatewayText, outcome.balanceText);
    setState(outcome.ok ? Ready : AfterError);
}

void SmsSender::balanceQuery(const SmsSettings& s)
{
    const QString reply = SmsGatewayPost(s.gateway(), s.gatewayKind, SmsGateway::Balance,
                                         SmsRequestBody(s.gatewayKind, SmsGateway::Balance, s.accountName,
                                                        s.accountPassword, QString(), QString()),
                                         m_timing.requestTimeoutMs);
    const SmsGatewayOutcome outcome = ReadSmsGatewayReply(s.gatewayKind, SmsGateway::Balance, reply, SmsInSendWindow == 1);
    postStatus(outcome.gatewayText, outcome.balanceText);
    setState(outcome.ok ? Ready : AfterError);
}
