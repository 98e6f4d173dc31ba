#include "sms/smsgateway.h"

#include "core/textutil.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QEventLoop>
#include <QIODevice>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

const QString kStatusOk = QStringLiteral("网关状态：正常");
const QString kStatusOutsideHours = QStringLiteral("网关状态：本时间段停止发送短信");
const QString kStatusUnknown = QStringLiteral("网关状态：未知");
const QString kStatusFault = QStringLiteral("网关状态：异常");
const QString kBalanceUnknown = QStringLiteral("剩余条数：未知");

// The gateway's encoders leave "&", "=" and "?" as they are; inside a form
// body they would end the value, so they are escaped after encoding.
QString escapeFormSeparators(QString encoded)
{
    encoded.replace(QLatin1Char('&'), QLatin1String("%26"));
    encoded.replace(QLatin1Char('='), QLatin1String("%3D"));
    encoded.replace(QLatin1Char('?'), QLatin1String("%3F"));
    return encoded;
}

// A field value (account, password, number) in the body: letters, digits and
// "-._~" stay, every other byte of the text in the gateway's character set
// becomes %XX. An ordinary account name therefore goes out exactly as typed.
QString encodeField(const QString& value, SmsGatewayKind kind)
{
    QByteArray bytes;
    if (kind == SmsGatewayKind::Gateway1) {
        bytes = value.toUtf8();
    } else {
        QStringEncoder gbk("GBK");
        bytes = gbk.encode(value);
        if (gbk.hasError())
            bytes = value.toUtf8();
    }
    return QString::fromLatin1(bytes.toPercentEncoding("-._~"));
}

SmsGatewayOutcome success(SmsRequest mode, bool inSendWindow, const QString& balance)
{
    SmsGatewayOutcome o;
    o.ok = true;
    o.accepted = mode != SmsRequest::Balance;
    o.gatewayText = inSendWindow ? kStatusOk : kStatusOutsideHours;
    if (mode == SmsRequest::Balance)
        o.balanceText = QStringLiteral("剩余条数：") + balance;
    return o;
}

SmsGatewayOutcome failure(const QString& gatewayText)
{
    SmsGatewayOutcome o;
    o.gatewayText = gatewayText;
    o.balanceText = kBalanceUnknown;
    return o;
}

// A whole number, blanks around it allowed; false for anything else.
bool wholeNumber(const QString& text, qint64* value)
{
    bool ok = false;
    *value = text.trimmed().toLongLong(&ok);
    return ok;
}

struct MalformedReply {};

// Gateway1: an XML document whose element holds "Code" (0 or more: success, the
// balance for a balance query) and "Result" (the error text).
SmsGatewayOutcome readXmlReply(SmsRequest mode, const QString& reply, bool inSendWindow)
{
    if (reply.isEmpty() || !reply.contains(QLatin1String("</APIResult>")))
        return failure(kStatusUnknown);
    QXmlStreamReader xml(reply);
    QString code, result;
    bool haveCode = false;
    int depth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (depth == 2 && (xml.name() == QLatin1String("Code") || xml.name() == QLatin1String("Result"))) {
                const bool isCode = xml.name() == QLatin1String("Code");
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;   // readElementText consumed the end element
                if (isCode) {
                    code = text;
                    haveCode = true;
                } else {
                    result = text;
                }
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    if (xml.hasError() || !haveCode)
        throw MalformedReply{};
    qint64 n = 0;
    if (!wholeNumber(code, &n))
        throw MalformedReply{};
    if (n >= 0)
        return success(mode, inSendWindow, QString::number(n));
    SmsGatewayOutcome o = failure(QStringLiteral("网关状态：") + result);
    o.refused = true;   // a negative code is this gateway's refusal
    return o;
}

// The error code that follows "error=" (or any six characters) in an item;
// empty when the item is too short to hold one.
QString codeAfterSix(const QString& item) { return item.mid(6).trimmed(); }

// Gateway2: items separated by "&".
SmsGatewayOutcome readItemReply(SmsRequest mode, const QString& reply, bool inSendWindow)
{
    if (reply.isEmpty())
        return failure(kStatusUnknown);
    const QStringList items = reply.split(QLatin1Char('&'));
    auto item = [&items](int i) {
        if (i >= items.size())
            throw MalformedReply{};
        return items.at(i);
    };
    QString code;
    if (mode != SmsRequest::Balance) {
        const QString first = item(0).trimmed();
        if (first == QLatin1String("num=0")) {
            code = codeAfterSix(item(4));
        } else {
            // Only a count of one or more sent messages is an acceptance; a
            // page of any other shape is not.
            qint64 sent = 0;
            if (!first.startsWith(QLatin1String("num=")) || !wholeNumber(first.mid(4), &sent) || sent < 1)
                return failure(kStatusUnknown);
            return success(mode, inSendWindow, QString());
        }
    } else {
        QString count;
        if (item(0).contains(QLatin1String("id=")))
            count = item(0).mid(3).trimmed();
        qint64 n = 0;
        if (!wholeNumber(count, &n))
            code = QStringLiteral("未知");
        else if (n < 0)
            code = codeAfterSix(item(2));
        else
            return success(mode, inSendWindow, count);
    }
    // An error code too short to read is a failure all the same; only a code
    // of the gateway's own table is a refusal.
    SmsGatewayOutcome o = failure(QStringLiteral("网关状态：") + SmsGatewayErrorText(code));
    o.refused = IsSmsGatewayErrorCode(code);
    return o;
}

// The charset named by a Content-Type header value; empty when none.
QByteArray gatewayCharset(const QByteArray& contentType)
{
    const QByteArray l = contentType.toLower();
    const int at = l.indexOf("charset=");
    if (at < 0)
        return {};
    QByteArray cs = l.mid(at + 8);
    const int end = cs.indexOf(';');
    if (end >= 0)
        cs = cs.left(end);
    return cs.trimmed().replace('"', "");
}

// The Gateway2 error codes and their texts.
const QHash<QString, QString>& errorTexts()
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("6002"), QStringLiteral("用户帐号不正确")},
        {QStringLiteral("6008"), QStringLiteral("无效的手机号码")},
        {QStringLiteral("6009"), QStringLiteral("手机号码是黑名单")},
        {QStringLiteral("6010"), QStringLiteral("用户密码不正确")},
        {QStringLiteral("6011"), QStringLiteral("短信内容超过了最大长度限制")},
        {QStringLiteral("6012"), QStringLiteral("该企业用户设置了ip限制")},
        {QStringLiteral("6013"), QStringLiteral("该企业用户余额不足")},
        {QStringLiteral("6014"), QStringLiteral("发送短信内容不能为空")},
        {QStringLiteral("6015"), QStringLiteral("发送内容中含非法字符")},
        {QStringLiteral("6019"), QStringLiteral("账户已停机，请联系客服")},
        {QStringLiteral("6021"), QStringLiteral("扩展号码未备案")},
        {QStringLiteral("6023"), QStringLiteral("发送手机号码超过太长，已超过300个号码")},
        {QStringLiteral("6024"), QStringLiteral("定制时间不正确")},
        {QStringLiteral("6025"), QStringLiteral("扩展号码太长（总长度超过20位）")},
        {QStringLiteral("6080"), QStringLiteral("提交异常，请联系服务商解决")},
        {QStringLiteral("6085"), QStringLiteral("短信内容为空")},
    };
    return texts;
}

// The request body, readable once. Qt Network sends a request again by itself
// when the connection breaks before the reply starts; a body that cannot be
// rewound makes that an error instead, so the gateway never gets it twice.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes) : m_bytes(std::move(bytes)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_read + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return m_read >= m_bytes.size() && QIODevice::bytesAvailable() == 0; }
    qint64 size() const override { return m_bytes.size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (m_read >= m_bytes.size())
            return -1;
        const qint64 n = std::min<qint64>(maxSize, m_bytes.size() - m_read);
        memcpy(data, m_bytes.constData() + m_read, size_t(n));
        m_read += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_read = 0;
};

}   // namespace

QString SmsGatewayPath(SmsGatewayKind kind, SmsRequest mode)
{
    if (kind == SmsGatewayKind::Gateway1)
        return mode == SmsRequest::Balance ? QStringLiteral("/WebAPI/SmsAPI.asmx/GetBalance")
                                           : QStringLiteral("/WebAPI/SmsAPI.asmx/SendSmsExt");
    return mode == SmsRequest::Balance ? QStringLiteral("/send/getfee.aspx?") : QStringLiteral("/send/gsend.aspx?");
}

QString SmsRequestBody(SmsGatewayKind kind, SmsRequest mode, const QString& account, const QString& password, const QString& mobile,
                       const QString& content)
{
    const QString acct = encodeField(account, kind);
    const QString pwd = encodeField(password, kind);
    if (kind == SmsGatewayKind::Gateway1) {
        if (mode == SmsRequest::Balance)
            return QStringLiteral("user=") + acct + QStringLiteral("&pwd=") + pwd;
        return QStringLiteral("user=") + acct + QStringLiteral("&pwd=") + pwd + QStringLiteral("&mobiles=") +
               encodeField(mobile, kind) + QStringLiteral("&contents=") + escapeFormSeparators(UrlEncodeUtf8(content)) +
               QStringLiteral("&chid=0&sendtime=");
    }
    if (mode == SmsRequest::Balance)
        return QStringLiteral("name=") + acct + QStringLiteral("&pwd=") + pwd;
    return QStringLiteral("name=") + acct + QStringLiteral("&pwd=") + pwd + QStringLiteral("&dst=") + encodeField(mobile, kind) +
           QStringLiteral("&msg=") + escapeFormSeparators(UrlEncodeAnsi(content));
}

void SmsRequestCancel::cancel()
{
    QMutexLocker lock(&m_mutex);
    m_cancelled = true;
    if (m_waiting)
        QMetaObject::invokeMethod(m_waiting, "quit", Qt::QueuedConnection);
}

bool SmsRequestCancel::cancelled() const
{
    QMutexLocker lock(&m_mutex);
    return m_cancelled;
}

void SmsRequestCancel::reset()
{
    QMutexLocker lock(&m_mutex);
    m_cancelled = false;
}

// Hands the request's event loop to a canceller for as long as it runs.
class SmsRequestCancelScope {
public:
    SmsRequestCancelScope(SmsRequestCancel* cancel, QObject* loop) : m_cancel(cancel)
    {
        if (!m_cancel)
            return;
        QMutexLocker lock(&m_cancel->m_mutex);
        m_cancel->m_waiting = loop;
        m_cancelledAlready = m_cancel->m_cancelled;
    }
    ~SmsRequestCancelScope()
    {
        if (!m_cancel)
            return;
        QMutexLocker lock(&m_cancel->m_mutex);
        m_cancel->m_waiting = nullptr;
    }
    bool cancelled() const { return m_cancel && (m_cancelledAlready || m_cancel->cancelled()); }

private:
    SmsRequestCancel* m_cancel;
    bool m_cancelledAlready = false;
};

namespace {

// The gateway's URL for the kind and mode; empty with *failure set when the
// address cannot make one.
QUrl gatewayUrl(const SmsGatewayAddress& address, SmsGatewayKind kind, SmsRequest mode, QString* failure)
{
    if (address.host.isEmpty()) {
        *failure = QStringLiteral("no gateway host configured");
        return QUrl();
    }
    QString path = SmsGatewayPath(kind, mode);
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(address.host);
    url.setPort(address.port);
    if (path.endsWith(QLatin1Char('?'))) {
        path.chop(1);
        url.setQuery(QStringLiteral(""));   // the "?" stays on the request line
    }
    url.setPath(path);
    if (!url.isValid()) {
        *failure = QStringLiteral("invalid gateway address: ") + address.host;
        return QUrl();
    }
    return url;
}

// A form post on a connection of its own: no proxy, redirect, HTTP/2 or cache.
QNetworkRequest gatewayRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Connection", "close");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    return request;
}

// The wait for a reply: until it finishes, outgrows its limit, a deadline
// passes or a cancel quits the loop. It watches the reply for as long as it
// lives, so that what the reply tells while it is given up still counts.
class ReplyWait {
public:
    ReplyWait(QNetworkReply* reply, QEventLoop& loop, const SmsGatewayLimits& limits) : m_reply(reply), m_loop(loop)
    {
        m_deadline.setSingleShot(true);
        QObject::connect(&m_deadline, &QTimer::timeout, &loop, [this] {
            late = true;
            m_loop.quit();
        });
        // The notice only moves the deadline: from now on the reply's own time.
        QObject::connect(reply, &QNetworkReply::requestSent, &loop, [this, &limits] {
            if (seenSent)
                return;
            seenSent = true;
            m_deadline.start(limits.replyMs);
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [this, &limits](qint64 received, qint64 total) {
            if (received > limits.maxReplyBytes || total > limits.maxReplyBytes) {
                tooLong = true;
                m_loop.quit();
            }
        });
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        m_deadline.start(limits.connectMs);
    }
    void run()
    {
        if (!m_reply->isFinished())
            m_loop.exec();
    }

    bool seenSent = false;   // the request was noticed going out
    bool tooLong = false;    // the reply outgrew its limit
    bool late = false;       // a deadline passed

private:
    QNetworkReply* m_reply;
    QEventLoop& m_loop;
    QTimer m_deadline;
};

// Reads a reply that ended by itself: a 2xx status and a whole body within
// the limit, decoded by its charset (UTF-8 when it names none or an unknown one).
void readWholeReply(QNetworkReply* reply, const SmsGatewayLimits& limits, SmsExchange& x)
{
    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (error != QNetworkReply::NoError && (status < 200 || status > 299)) {
        x.failure = reply->errorString();
        return;
    }
    if (status < 200 || status > 299) {
        x.failure = QStringLiteral("HTTP status %1").arg(status);
        return;
    }
    if (error != QNetworkReply::NoError) {
        x.failure = reply->errorString();   // cut short after the status line
        return;
    }
    const QByteArray bytes = reply->readAll();
    if (bytes.size() > limits.maxReplyBytes) {
        x.failure = QStringLiteral("reply longer than %1 bytes").arg(limits.maxReplyBytes);
        return;
    }
    const QByteArray charset = gatewayCharset(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
    QStringDecoder decoder(charset.isEmpty() ? QByteArray("UTF-8") : charset);
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    x.answered = true;
    x.reply = decoder.decode(bytes);
}

}  // namespace

SmsExchange SmsGatewayExchange(const SmsGatewayAddress& address, SmsGatewayKind kind, SmsRequest mode, const QString& body,
                               const SmsGatewayLimits& limits, SmsRequestCancel* cancel)
{
    SmsExchange x;
    const QUrl url = gatewayUrl(address, kind, mode, &x.failure);
    if (url.isEmpty())
        return x;

    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request = gatewayRequest(url);

    QEventLoop loop;
    SmsRequestCancelScope cancelScope(cancel, &loop);
    if (cancelScope.cancelled()) {
        x.failure = QStringLiteral("cancelled before the request");
        return x;   // nothing was handed to the network: it cannot have arrived
    }
    // The body is ASCII after encoding; it goes out as built, no form encoding added.
    OneShotBody payload(body.toLatin1());
    request.setHeader(QNetworkRequest::ContentLengthHeader, payload.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    std::unique_ptr<QNetworkReply> reply(manager.post(request, &payload));
    // From here on Qt Network's own thread connects and writes the request
    // while this one waits, and its notices of what it has done reach this
    // thread later, if at all before the exchange ends. Whether the request
    // may have arrived is therefore never read from them: it may have, unless
    // the exchange ends with an error that proves that no connection was made.
    x.mayHaveArrived = true;
    ReplyWait wait(reply.get(), loop, limits);
    wait.run();
    // A reply that has come in whole is read even when the deadline or a
    // cancel came at the same time; any other is given up.
    const bool endedByItself = reply->isFinished();
    if (!endedByItself)
        reply->abort();   // nothing more is read; the connection is closed
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::ConnectionRefusedError || error == QNetworkReply::HostNotFoundError)
        x.mayHaveArrived = false;

    if (wait.tooLong) {
        x.failure = QStringLiteral("reply longer than %1 bytes").arg(limits.maxReplyBytes);
        return x;
    }
    if (!endedByItself) {
        if (wait.late)
            x.failure = wait.seenSent ? QStringLiteral("no whole reply within %1 ms").arg(limits.replyMs)
                                      : QStringLiteral("request not seen going out within %1 ms").arg(limits.connectMs);
        else
            x.failure = QStringLiteral("cancelled");
        return x;
    }
    readWholeReply(reply.get(), limits, x);
    return x;
}

SmsGatewayOutcome ReadSmsGatewayReply(SmsGatewayKind kind, SmsRequest mode, const QString& reply, bool inSendWindow)
{
    try {
        return kind == SmsGatewayKind::Gateway1 ? readXmlReply(mode, reply, inSendWindow) : readItemReply(mode, reply, inSendWindow);
    } catch (const MalformedReply&) {
        return SmsGatewayFault();
    }
}

SmsGatewayOutcome SmsGatewayFault() { return failure(kStatusFault); }

QString SmsGatewayErrorText(const QString& code) { return errorTexts().value(code, QStringLiteral("未知")); }

bool IsSmsGatewayErrorCode(const QString& code) { return errorTexts().contains(code); }
