#pragma once
// The two web SMS gateways: building a request, one HTTP exchange, and reading
// the reply into the status texts and the sender's next state. Plain logic:
// nothing here touches the database, a widget or a program-wide value.
#include "sms/smssettings.h"

#include <QByteArray>
#include <QString>

namespace SmsGateway {
inline constexpr int Balance = 0;   // mode: ask for the number of messages left
inline constexpr int Send = 1;      // mode: send one message to one number
inline constexpr int DefaultTimeoutMs = 5000;
}

// The request path of a gateway kind and mode (kind 1 keeps its trailing "?").
QString SmsGatewayPath(int kind, int mode);

// The form body of a request. The message text goes through the gateway's
// encoder (UTF-8 for kind 0, GBK for kind 1) and then has "&", "=" and "?"
// escaped; the account, the password and the number have every character but
// letters, digits and "-._~" escaped, so no value can add a parameter.
QString SmsRequestBody(int kind, int mode, const QString& account, const QString& password,
                       const QString& mobile, const QString& content);

// One HTTP POST of the body as a form to the gateway's path. Returns the reply
// text (in the reply's character set), or the empty text when the exchange
// failed: no connection, no answer within timeoutMs (connect and each read),
// an HTTP status other than 2xx. Blocks the calling thread; never throws.
QString SmsGatewayPost(const SmsGatewayAddress& address, int kind, int mode, const QString& body,
                       int timeoutMs = SmsGateway::DefaultTimeoutMs);

// What a reply means.
struct SmsGatewayOutcome {
    bool ok = false;          // the sender state becomes 1 (ok) or 3 (failure)
    bool accepted = false;    // a send the gateway took: book it as sent
    QString gatewayText;      // status panel 2
    QString balanceText;      // status panel 3; empty: leave the panel as it is
};

// Reads a reply (empty: no reply). inSendWindow chooses the text of success.
SmsGatewayOutcome ReadSmsGatewayReply(int kind, int mode, const QString& reply, bool inSendWindow);
// The outcome of an error raised while a request was handled ("网关状态：异常").
SmsGatewayOutcome SmsGatewayFault();

// Error text of gateway kind 1 for an error code ("未知" for any other code).
QString SmsGatewayErrorText(const QString& code);
