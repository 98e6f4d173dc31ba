#include "sms/smsgateway.h"

#include "core/textutil.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTcpSocket>
#include <QXmlStreamReader>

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
QString encodeField(const QString& value, int kind)
{
    QByteArray bytes;
    if (kind == 0) {
        bytes = value.toUtf8();
    } else {
        QStringEncoder gbk("GBK");
        bytes = gbk.encode(value);
        if (gbk.hasError())
            bytes = value.toUtf8();
    }
    return QString::fromLatin1(bytes.toPercentEncoding("-._~"));
}

SmsGatewayOutcome success(int mode, bool inSendWindow, const QString& balance)
{
    SmsGatewayOutcome o;
    o.ok = true;
    o.accepted = mode != SmsGateway::Balance;
    o.gatewayText = inSendWindow ? kStatusOk : kStatusOutsideHours;
    if (mode == SmsGateway::Balance)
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

// Kind 0: an XML document whose element holds "Code" (0 or more: success, the
// balance for a balance query) and "Result" (the error text).
SmsGatewayOutcome readXmlReply(int mode, const QString& reply, bool inSendWindow)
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
    return failure(QStringLiteral("网关状态：") + result);
}

// The error code that follows "error=" (or any six characters) in an item;
// empty when the item is too short to hold one.
QString codeAfterSix(const QString& item) { return item.mid(6).trimmed(); }

// Kind 1: items separated by "&".
SmsGatewayOutcome readItemReply(int mode, const QString& reply, bool inSendWindow)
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
    if (mode != SmsGateway::Balance) {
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
    // An error code too short to read is a failure all the same.
    return failure(QStringLiteral("网关状态：") + SmsGatewayErrorText(code));
}

QByteArray gatewayCharset(const QByteArray& headers)
{
    for (const QByteArray& line : headers.split('\n')) {
        const QByteArray l = line.trimmed().toLower();
        if (!l.startsWith("content-type:"))
            continue;
        const int at = l.indexOf("charset=");
        if (at < 0)
            return {};
        QByteArray cs = l.mid(at + 8);
        const int end = cs.indexOf(';');
        if (end >= 0)
            cs = cs.left(end);
        return cs.trimmed().replace('"', "");
    }
    return {};
}

// Joins the chunks of a chunked body; false while the last chunk is missing.
bool dechunk(const QByteArray& raw, QByteArray* body)
{
    body->clear();
    int pos = 0;
    while (true) {
        const int eol = raw.indexOf("\r\n", pos);
        if (eol < 0)
            return false;
        bool ok = false;
        const qint64 size = raw.mid(pos, eol - pos).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return false;
        if (size == 0)
            return true;
        if (raw.size() < eol + 2 + size)
            return false;
        body->append(raw.mid(eol + 2, size));
        pos = eol + 2 + int(size) + 2;
    }
}

// An HTTP/1.x reply read from raw bytes.
struct HttpReply {
    int status = 0;
    QByteArray charset;
    QByteArray body;

    // True when raw holds the whole reply; closed: the server has closed the
    // connection, so a reply without a length ends here.
    bool parse(const QByteArray& raw, bool closed)
    {
        const int headerEnd = raw.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return false;
        const QByteArray head = raw.left(headerEnd);
        const QList<QByteArray> statusParts = head.left(head.indexOf("\r\n")).split(' ');
        if (statusParts.size() < 2 || !statusParts.at(0).startsWith("HTTP/"))
            return closed;   // not HTTP: status 0 is refused by the caller
        status = statusParts.at(1).toInt();
        qint64 length = -1;
        bool chunked = false;
        for (const QByteArray& line : head.toLower().split('\n')) {
            const QByteArray l = line.trimmed();
            if (l.startsWith("content-length:"))
                length = l.mid(15).trimmed().toLongLong();
            else if (l.startsWith("transfer-encoding:") && l.contains("chunked"))
                chunked = true;
        }
        charset = gatewayCharset(head);
        const QByteArray rest = raw.mid(headerEnd + 4);
        bool whole;
        if (chunked) {
            whole = dechunk(rest, &body);
        } else if (length >= 0) {
            whole = rest.size() >= length;
            body = rest.left(length);
        } else {
            body = rest;
            whole = closed;
        }
        if (!whole && closed)
            status = 0;   // cut short: no reply
        return whole || closed;
    }
};

}   // namespace

QString SmsGatewayPath(int kind, int mode)
{
    if (kind == 0)
        return mode == SmsGateway::Balance ? QStringLiteral("/WebAPI/SmsAPI.asmx/GetBalance")
                                           : QStringLiteral("/WebAPI/SmsAPI.asmx/SendSmsExt");
    return mode == SmsGateway::Balance ? QStringLiteral("/send/getfee.aspx?") : QStringLiteral("/send/gsend.aspx?");
}

QString SmsRequestBody(int kind, int mode, const QString& account, const QString& password, const QString& mobile,
                       const QString& content)
{
    const QString acct = encodeField(account, kind);
    const QString pwd = encodeField(password, kind);
    if (kind == 0) {
        if (mode == SmsGateway::Balance)
            return QStringLiteral("user=") + acct + QStringLiteral("&pwd=") + pwd;
        return QStringLiteral("user=") + acct + QStringLiteral("&pwd=") + pwd + QStringLiteral("&mobiles=") +
               encodeField(mobile, kind) + QStringLiteral("&contents=") + escapeFormSeparators(UrlEncodeUtf8(content)) +
               QStringLiteral("&chid=0&sendtime=");
    }
    if (mode == SmsGateway::Balance)
        return QStringLiteral("name=") + acct + QStringLiteral("&pwd=") + pwd;
    return QStringLiteral("name=") + acct + QStringLiteral("&pwd=") + pwd + QStringLiteral("&dst=") + encodeField(mobile, kind) +
           QStringLiteral("&msg=") + escapeFormSeparators(UrlEncodeAnsi(content));
}

QString SmsGatewayPost(const SmsGatewayAddress& address, int kind, int mode, const QString& body, int timeoutMs)
{
    if (address.host.isEmpty())
        return {};
    QTcpSocket socket;
    socket.connectToHost(address.host, quint16(address.port));
    if (!socket.waitForConnected(timeoutMs))
        return {};
    const QByteArray payload = body.toLatin1();   // the body is ASCII after encoding
    QByteArray request = "POST " + SmsGatewayPath(kind, mode).toLatin1() + " HTTP/1.1\r\n";
    request += "Host: " + address.host.toLatin1();
    if (address.port != 80)
        request += ':' + QByteArray::number(address.port);
    request += "\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    request += "Content-Length: " + QByteArray::number(payload.size()) + "\r\n";
    request += "Connection: close\r\n\r\n" + payload;
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMs))
        return {};

    // Read until the reply is whole: by its length, by its last chunk, or (with
    // neither) by the server closing the connection.
    constexpr qsizetype kMaxReply = 1 << 20;
    QByteArray raw;
    HttpReply reply;
    while (!reply.parse(raw, false)) {
        if (!socket.waitForReadyRead(timeoutMs)) {
            if (socket.state() != QAbstractSocket::UnconnectedState)
                return {};   // no answer in time, or a broken connection
            raw += socket.readAll();
            if (!reply.parse(raw, true))
                return {};
            break;
        }
        raw += socket.readAll();
        if (raw.size() > kMaxReply)
            return {};
    }
    if (reply.status < 200 || reply.status > 299)
        return {};
    QStringDecoder decoder(reply.charset.isEmpty() ? QByteArray("UTF-8") : reply.charset);
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(reply.body);
}

SmsGatewayOutcome ReadSmsGatewayReply(int kind, int mode, const QString& reply, bool inSendWindow)
{
    try {
        return kind == 0 ? readXmlReply(mode, reply, inSendWindow) : readItemReply(mode, reply, inSendWindow);
    } catch (const MalformedReply&) {
        return SmsGatewayFault();
    }
}

SmsGatewayOutcome SmsGatewayFault() { return failure(kStatusFault); }

QString SmsGatewayErrorText(const QString& code)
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
    return texts.value(code, QStringLiteral("未知"));
}
