#include "sms/smssender.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/errorlog.h"
#include "sms/smsbookkeeping.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <chrono>

namespace {
const QString kStatusOk = QStringLiteral("网关状态：正常");
const QString kStatusOutsideHours = QStringLiteral("网关状态：本时间段停止发送短信");
const QString kStatusFault = QStringLiteral("网关状态：异常");
const QString kStatusUnknown = QStringLiteral("网关状态：未知");
const QString kBalanceUnknown = QStringLiteral("剩余条数：未知");
constexpr int kSenderErrorCode = 40001;   // the sender's entries in the error log
}   // namespace

SmsSender::SmsSender(const QString& databaseFile, SmsSenderTiming timing, QObject* parent)
    : QObject(parent), m_databaseFile(databaseFile), m_timing(std::move(timing))
{
}

SmsSender::~SmsSender() { stop(); }

// The program folder, which holds the database file: the sender's error log.
QString SmsSender::programFolder() const { return QFileInfo(m_databaseFile).absolutePath(); }

// What the sender decided about a message, into the error log of the program folder.
// Caught database errors go through LogCaughtErrorIn like everywhere else.
void SmsSender::logError(const QString& text) const
{
    WriteErrorLog(programFolder(), ErrorLogEntry(kSenderErrorCode, QStringLiteral("短信发送：") + text));
}

void SmsSender::setSettings(const SmsSettings& settings, bool resume)
{
    {
        QMutexLocker lock(&m_settingsMutex);
        m_settings = settings;
    }
    if (!settings.canSend()) {
        m_state = Off;
        emit statusChanged(kStatusUnknown, kBalanceUnknown);
        return;
    }
    if (resume) {
        m_state = Ready;
        requestBalanceQuery();
        return;
    }
    int off = Off;
    m_state.compare_exchange_strong(off, Ready);
}

SmsSettings SmsSender::settings() const
{
    QMutexLocker lock(&m_settingsMutex);
    return m_settings;
}

void SmsSender::start()
{
    if (isRunning())
        return;
    m_thread.reset();
    m_stopRequested = false;
    m_cancel.reset();
    int inHand = InHand;   // the message in hand was dropped by the stop
    m_state.compare_exchange_strong(inHand, Ready);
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
    m_cancel.cancel();   // a request under way ends now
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
// off meanwhile (SMS off, settings without an account, a stop) stays off.
void SmsSender::endWith(bool ok)
{
    int current = m_state.load();
    const int next = ok ? Ready : AfterError;
    while (current != Off && !m_state.compare_exchange_weak(current, next)) {
    }
}

void SmsSender::run()
{
    m_inHandId = -1;
    m_inHandContent.clear();
    m_inHandMobile.clear();
    m_lastPoll = m_lastBalance = nowMs();
    m_lastPostedGateway.clear();
    m_leftoversBooked = false;
    // Rows a run before this one left in flight are booked first, before any
    // poll could take them.
    try {
        ensureDatabase();
    } catch (const DbError& e) {
        LogCaughtErrorIn(programFolder(), e, QStringLiteral("短信发送"));
    }
    bool messageInHand = false;
    while (!m_stopRequested) {
        const SmsSettings s = settings();
        if (m_balanceRequested.exchange(false)) {
            m_lastBalance = nowMs();
            balanceQuery(s);
        }
        if (m_stopRequested)
            break;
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

// Opens the thread's connection, and on the first open of a run books the
// rows left in flight. Throws DbError.
bool SmsSender::ensureDatabase()
{
    if (!m_db || !m_db->isOpen()) {
        m_db = std::make_unique<Database>(QStringLiteral("SmsSender-%1").arg(quintptr(this), 0, 16));
        QString error;
        if (!m_db->open(m_databaseFile, &error)) {
            m_db.reset();
            throw DbError(error.isEmpty() ? QStringLiteral("database not open") : error);
        }
        // Another writer holds the sender up for a short while only, so that a
        // stop is never kept waiting; what could not be written is written later.
        m_db->scalar(QStringLiteral("pragma busy_timeout=%1").arg(m_timing.busyTimeoutMs));
    }
    // Rows of this object's own requests are settled first: a row left in
    // flight by a run before is booked failed only when none of them is left.
    if (!m_leftoversBooked && settleBookings(settings())) {
        const int left = BookSmsLeftInFlight(*m_db);
        if (left > 0)
            logError(QStringLiteral("%1 条短信在发送中断后记为发送失败").arg(left));
        m_leftoversBooked = true;
    }
    return true;
}

void SmsSender::book(int smsid, Booking booking, const QString& operatorName)
{
    switch (booking) {
    case Booking::Sent: SmsSendResult(*m_db, smsid, operatorName); break;
    case Booking::Refused: SmsSendFailed(*m_db, smsid); break;
    case Booking::Failed: SmsSendImpossible(*m_db, smsid); break;
    case Booking::NotSent: ClearSmsInFlight(*m_db, smsid); break;
    }
}

// Outcomes the gateway gave whose rows could not be written yet; true when
// none is left. A row that still fails stays for the next poll (its in-flight
// mark keeps it from being sent again meanwhile).
bool SmsSender::settleBookings(const SmsSettings& s)
{
    // One failure (mostly another writer holding the database) ends the round,
    // and a stop request ends it too: a stop never waits behind many of them.
    for (auto it = m_unbooked.begin(); it != m_unbooked.end() && !m_stopRequested;) {
        try {
            book(it.key(), it.value(), s.operatorName);
            it = m_unbooked.erase(it);
        } catch (const DbError& e) {
            LogCaughtErrorIn(programFolder(), e, QStringLiteral("短信发送"));
            break;
        }
    }
    return m_unbooked.isEmpty();
}

SmsExchange SmsSender::exchange(const SmsSettings& s, SmsRequest mode, const QString& body)
{
    SmsGatewayLimits limits;
    limits.connectMs = m_timing.connectTimeoutMs;
    limits.replyMs = m_timing.replyTimeoutMs;
    return SmsGatewayExchange(s.gateway(), s.gatewayKind, mode, body, limits, &m_cancel);
}

bool SmsSender::lookTurn(const SmsSettings& s, qint64 now)
{
    const int state = m_state.load();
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
        m_inSendWindow = false;
        // The same text every turn would only flood the screen's event queue:
        // it goes out when it changes and once per poll interval.
        if (m_lastPostedGateway != kStatusOutsideHours || now - m_lastPoll >= m_timing.pollIntervalMs) {
            m_lastPoll = now;
            postStatus(kStatusOutsideHours, QString());
        }
        return false;
    }
    m_inSendWindow = true;
    if (now - m_lastPoll < m_timing.pollIntervalMs)
        return false;
    m_lastPoll = now;
    QueuedSms row;
    bool settled = false;
    try {
        ensureDatabase();
        settled = settleBookings(s);
        if (m_stopRequested)
            return false;
        row = TakeOldestQueuedSms(*m_db);
    } catch (const DbError& e) {
        // Shown, and tried again at the next poll.
        LogCaughtErrorIn(programFolder(), e, QStringLiteral("短信发送"));
        postStatus(kStatusFault, QString());
        return false;
    }
    bool taken = false;
    if (row.smsid >= 0) {
        int expected = Ready;
        taken = m_state.compare_exchange_strong(expected, InHand);
        if (taken) {
            m_inHandId = row.smsid;
            m_inHandContent = row.content;
            m_inHandMobile = row.mobile;
        }
    }
    // An outcome still unwritten is shown as a fault until it is written.
    postStatus(settled ? kStatusOk : kStatusFault, QString());
    return taken;
}

void SmsSender::sendTurn(const SmsSettings& s)
{
    const int id = m_inHandId;
    const QString content = m_inHandContent, mobile = m_inHandMobile;
    m_inHandId = -1;
    m_inHandContent.clear();
    m_inHandMobile.clear();
    if (m_state.load() != InHand || m_stopRequested)
        return;
    if (content.isEmpty() || mobile.isEmpty()) {
        // Such a row can never go out: it is marked failed instead of holding
        // up every message behind it.
        try {
            ensureDatabase();
            SmsSendImpossible(*m_db, id);
        } catch (const DbError& e) {
            LogCaughtErrorIn(programFolder(), e, QStringLiteral("短信发送"));
            postStatus(kStatusFault, QString());
        }
        endWith(true);
        return;
    }
    if (!SmsSendWindowOpen(s.gatewayKind, Clock::now())) {
        m_inSendWindow = false;
        postStatus(kStatusOutsideHours, QString());
        return;   // stays queued; sending resumes after the next good balance query
    }
    m_inSendWindow = true;

    // The mark goes in before the request goes out: from here on the row is
    // never taken again by a poll, this run's or a later one's.
    try {
        ensureDatabase();
        if (!MarkSmsInFlight(*m_db, id)) {
            endWith(true);   // gone, or another sender has it
            return;
        }
    } catch (const DbError& e) {
        LogCaughtErrorIn(programFolder(), e, QStringLiteral("短信发送"));
        postStatus(kStatusFault, QString());
        endWith(true);   // nothing was sent: taken again at the next poll
        return;
    }

    const SmsExchange x =
        exchange(s, SmsRequest::Send, SmsRequestBody(s.gatewayKind, SmsRequest::Send, s.accountName, s.accountPassword, mobile, content));
    SmsGatewayOutcome outcome = ReadSmsGatewayReply(s.gatewayKind, SmsRequest::Send, x.reply, m_inSendWindow);
    Booking booking;
    if (!x.mayHaveArrived) {
        booking = Booking::NotSent;       // never handed over, or no connection made: stays queued
    } else if (!x.answered) {
        booking = Booking::Failed;        // it may have arrived (a stop or a deadline too); nobody can tell
        logError(QStringLiteral("第 %1 条短信的网关没有答复（%2），记为发送失败").arg(id).arg(x.failure));
    } else if (outcome.accepted) {
        booking = Booking::Sent;
    } else if (outcome.refused) {
        booking = Booking::Refused;       // the gateway says it sent nothing: may be tried again
    } else {
        booking = Booking::Failed;        // an answer nobody can read
        logError(QStringLiteral("第 %1 条短信的网关答复无法识别，记为发送失败").arg(id));
    }
    try {
        book(id, booking, s.operatorName);
    } catch (const DbError& e) {
        // Written at the next poll (the mark keeps the row from being sent again).
        m_unbooked.insert(id, booking);
        LogCaughtErrorIn(programFolder(), e, QStringLiteral("短信发送"));
        if (booking == Booking::Sent)
            outcome = SmsGatewayFault();
    }
    postStatus(outcome.gatewayText, outcome.balanceText);
    endWith(outcome.ok);
}

void SmsSender::balanceQuery(const SmsSettings& s)
{
    if (!s.canSend())
        return;
    m_inSendWindow = SmsSendWindowOpen(s.gatewayKind, Clock::now());
    const SmsExchange x = exchange(
        s, SmsRequest::Balance, SmsRequestBody(s.gatewayKind, SmsRequest::Balance, s.accountName, s.accountPassword, QString(), QString()));
    if (m_stopRequested && !x.answered)
        return;   // ended by the stop: nothing to show
    const SmsGatewayOutcome outcome = ReadSmsGatewayReply(s.gatewayKind, SmsRequest::Balance, x.reply, m_inSendWindow);
    postStatus(outcome.gatewayText, outcome.balanceText);
    endWith(outcome.ok);
}
