#pragma once
// The two web SMS gateways: building a request, one HTTP exchange, and reading
// the reply into the status texts and the sender's next state. Plain logic:
// nothing here touches the database, a widget or a program-wide value.
#include "sms/smssettings.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

class QObject;

// What a request asks of a gateway.
enum class SmsRequest {
    Balance,   // the number of messages left
    Send,      // one message to one number
};

namespace SmsGateway {
inline constexpr int DefaultTimeoutMs = 5000;
}

// The request path of a gateway kind and request (Gateway2 keeps its trailing "?").
QString SmsGatewayPath(SmsGatewayKind kind, SmsRequest mode);

// The form body of a request. The message text goes through the gateway's
// encoder (UTF-8 for Gateway1, GBK for Gateway2) and then has "&", "=" and "?"
// escaped; the account, the password and the number have every character but
// letters, digits and "-._~" escaped, so no value can add a parameter.
QString SmsRequestBody(SmsGatewayKind kind, SmsRequest mode, const QString& account, const QString& password,
                       const QString& mobile, const QString& content);

// How long one request may take. The connection must be open and the request
// written within connectMs; from then on (once this thread has heard that the
// request went out) the whole reply must be in within replyMs. A reply longer
// than maxReplyBytes is no reply. Either way an exchange that runs out of
// time may have reached the gateway.
struct SmsGatewayLimits {
    int connectMs = SmsGateway::DefaultTimeoutMs;
    int replyMs = SmsGateway::DefaultTimeoutMs;
    qint64 maxReplyBytes = 1 << 20;
};

// Lets another thread end a request under way (the sender's stop). cancel()
// may be called from any thread, before or during the request; the request
// then ends at once, as if its deadline had passed. A request cancelled
// before it was handed to Qt Network never goes out; one cancelled later may
// have reached the gateway.
class SmsRequestCancel {
public:
    void cancel();
    bool cancelled() const;
    void reset();   // a new request may run

private:
    friend class SmsRequestCancelScope;
    mutable QMutex m_mutex;
    bool m_cancelled = false;
    QObject* m_waiting = nullptr;   // the event loop of the request under way
};

// What one HTTP exchange came to.
struct SmsExchange {
    // The request may have reached the gateway. True once the request has
    // been handed to Qt Network, whatever ended the exchange (an answer or
    // none, the deadline, a cancel), unless its error proves that no
    // connection was made (refused, no such host). False also when the
    // exchange never started (no address, cancelled before the request).
    bool mayHaveArrived = false;
    // A whole reply with an HTTP status 2xx came within the deadlines.
    bool answered = false;
    QString reply;      // its text in the reply's character set (empty when not answered)
    QString failure;    // why there is no reply, for the error log (empty when answered)
};

// One HTTP POST of the body as a form to the gateway's path, through Qt
// Network on the calling thread (a local event loop runs until the exchange
// ends). No redirect is followed and no proxy is used. Never throws.
SmsExchange SmsGatewayExchange(const SmsGatewayAddress& address, SmsGatewayKind kind, SmsRequest mode, const QString& body,
                               const SmsGatewayLimits& limits = {}, SmsRequestCancel* cancel = nullptr);

// What a reply means.
struct SmsGatewayOutcome {
    bool ok = false;          // the sender state becomes 1 (ok) or 3 (failure)
    bool accepted = false;    // a send the gateway took: book it as sent
    bool refused = false;     // the gateway answered with one of its error codes: nothing was sent
    QString gatewayText;      // status panel 2
    QString balanceText;      // status panel 3; empty: leave the panel as it is
};

// Reads a reply (empty: no reply). inSendWindow chooses the text of success.
SmsGatewayOutcome ReadSmsGatewayReply(SmsGatewayKind kind, SmsRequest mode, const QString& reply, bool inSendWindow);
// The outcome of an error raised while a request was handled ("网关状态：异常").
SmsGatewayOutcome SmsGatewayFault();

// Error text of Gateway2 for an error code ("未知" for any other code).
QString SmsGatewayErrorText(const QString& code);
// Is code one of Gateway2's error codes (its refusals)?
bool IsSmsGatewayErrorCode(const QString& code);
