#include "system/onlineupdate.h"

#include "core/safefile.h"
#include "core/services.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>

#include <functional>

namespace {
struct Fetched {
    bool ok = false;
    bool cancelled = false;
    QByteArray body;
    QString error;
};

QString sizeText(qint64 bytes)
{
    return bytes >= 1024 * 1024 ? QStringLiteral("%1 MB").arg(bytes / (1024 * 1024)) : QStringLiteral("%1 KB").arg(bytes / 1024);
}

// Why a transfer failed, in the operator's words: by the server's answer when
// there is one, else by what the network reported.
QString failureReason(QNetworkReply::NetworkError error, int status)
{
    if (status >= 400) {
        const char* what = nullptr;
        switch (status) {
        case 400: what = "请求无效"; break;
        case 401:
        case 407: what = "需要身份验证"; break;
        case 403: what = "拒绝访问"; break;
        case 404: what = "服务器上没有这个文件"; break;
        case 408: what = "等待请求超时"; break;
        case 410: what = "文件已被删除"; break;
        case 429: what = "请求过于频繁"; break;
        case 500: what = "服务器内部错误"; break;
        case 502: what = "网关错误"; break;
        case 503: what = "服务暂时不可用"; break;
        case 504: what = "网关超时"; break;
        default: what = status < 500 ? "请求被拒绝" : "服务器出错"; break;
        }
        return QStringLiteral("服务器答复 %1：%2。").arg(status).arg(QString::fromUtf8(what));
    }
    switch (error) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("服务器拒绝连接。");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("服务器中途断开了连接。");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("找不到服务器。");
    case QNetworkReply::TimeoutError: return QStringLiteral("连接服务器超时。");
    case QNetworkReply::SslHandshakeFailedError: return QStringLiteral("无法与服务器建立安全连接。");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return QStringLiteral("网络连接中断。");
    case QNetworkReply::TooManyRedirectsError: return QStringLiteral("服务器转向的次数过多。");
    case QNetworkReply::InsecureRedirectError: return QStringLiteral("服务器转向了不安全的地址。");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError: return QStringLiteral("无法通过代理服务器连接。");
    case QNetworkReply::AuthenticationRequiredError: return QStringLiteral("服务器要求身份验证。");
    case QNetworkReply::ProtocolUnknownError: return QStringLiteral("不支持这个地址的协议。");
    default: return QStringLiteral("网络错误（代码 %1）。").arg(int(error));
    }
}

// Why a transfer was stopped before it ended by itself.
enum class Stop { None, TooBig, Deadline, SinkFailed, Cancelled };

QNetworkRequest updateRequest(const QUrl& url, int stallMs)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(stallMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    return request;
}

// How a transfer ended: ok, or why not in the operator's words.
void describeEnd(Fetched& f, Stop stop, QNetworkReply::NetworkError error, int status, int stallMs, int deadlineMs,
                 qint64 maxBytes)
{
    switch (stop) {
    case Stop::TooBig: f.error = QStringLiteral("文件超过%1，不予下载。").arg(sizeText(maxBytes)); break;
    case Stop::Deadline: f.error = QStringLiteral("下载超时（%1秒内没有完成）。").arg(deadlineMs / 1000); break;
    case Stop::SinkFailed: f.error = QStringLiteral("无法写入下载的文件。"); break;
    case Stop::Cancelled:
        f.cancelled = true;
        f.error = QStringLiteral("下载已取消。");
        break;
    case Stop::None:
        if (error == QNetworkReply::OperationCanceledError)
            // Nobody else cancels here: Qt ends a transfer that stalls past the request's transfer timeout.
            f.error = QStringLiteral("服务器%1秒没有传来数据。").arg(stallMs / 1000);
        else if (error != QNetworkReply::NoError || status >= 400)
            f.error = failureReason(error, status);
        else if (status != 0 && (status < 200 || status >= 300))
            f.error = QStringLiteral("服务器答复 %1。").arg(status);
        else
            f.ok = true;
        break;
    }
}

// One GET, waited for in a local event loop: at most stallMs without data and
// deadlineMs in all; a body over maxBytes is refused (by its announced length
// or as it arrives). With a sink the body is handed over piece by piece
// instead of kept, and the reply buffers little, so memory stays small
// whatever the size. A monitor is told the progress and may cancel.
Fetched fetch(const QUrl& url, int stallMs, int deadlineMs, qint64 maxBytes,
              const std::function<bool(const QByteArray&)>& sink = {}, UpdateDownloadMonitor* monitor = nullptr)
{
    Fetched f;
    if (!url.isValid() || url.isRelative()) {
        f.error = QStringLiteral("地址无效：") + url.toString();
        return f;
    }
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(updateRequest(url, stallMs));
    reply->setReadBufferSize(256 * 1024);
    QEventLoop loop;
    Stop stop = Stop::None;
    qint64 received = 0;
    const auto halt = [&](Stop why) {
        if (stop == Stop::None) {
            stop = why;
            reply->abort();
        }
    };
    const auto take = [&] {
        if (stop != Stop::None)
            return;
        const QByteArray piece = reply->read(qMax<qint64>(reply->bytesAvailable(), 0));
        received += piece.size();
        if (received > maxBytes) {
            halt(Stop::TooBig);
            return;
        }
        if (sink) {
            if (!sink(piece))
                halt(Stop::SinkFailed);
        } else {
            f.body += piece;
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes)
            halt(Stop::TooBig);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (monitor) {
        QObject::connect(reply, &QNetworkReply::downloadProgress, &loop,
                         [&](qint64 got, qint64 total) { monitor->progress(got, total); });
        QObject::connect(monitor, &UpdateDownloadMonitor::cancelRequested, &loop, [&] { halt(Stop::Cancelled); });
    }
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { halt(Stop::Deadline); });
    deadline.start(deadlineMs);
    if (!reply->isFinished())
        loop.exec();
    // The loop also ends when the program is told to quit: the transfer is then given up.
    if (!reply->isFinished())
        halt(Stop::Cancelled);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    if (stop == Stop::None && error == QNetworkReply::NoError)
        take();   // what is left after the last readyRead
    describeEnd(f, stop, error, status, stallMs, deadlineMs, maxBytes);
    reply->deleteLater();
    return f;
}

void tell(QWidget* parent, const QString& text) { MsgInfo(parent, text); }
}

bool ParseUpdateInfo(const QByteArray& text, const QUrl& base, UpdateInfo* info)
{
    UpdateInfo r;
    bool haveVersion = false;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('[') || line.startsWith(';') || line.startsWith('#'))
            continue;
        const int eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QString key = QString::fromUtf8(line.left(eq)).trimmed().toLower();
        const QString value = QString::fromUtf8(line.mid(eq + 1)).trimmed();
        if (key == QLatin1String("version")) {
            bool ok = false;
            r.version = value.toInt(&ok);
            haveVersion = ok && r.version > 0;
        } else if (key == QLatin1String("date")) {
            r.date = value;
        } else if (key == QLatin1String("url")) {
            r.setupUrl = base.resolved(QUrl(value));
        } else if (key == QLatin1String("sha256")) {
            const QByteArray hex = value.toLatin1();
            static const QByteArray digits("0123456789abcdefABCDEF");
            bool allHex = hex.size() == 64;
            for (char c : hex)
                allHex = allHex && digits.contains(c);
            r.sha256 = allHex ? QByteArray::fromHex(hex) : QByteArray();
        }
    }
    // The setup is fetched from a web server: an address of another kind
    // (file:, ftp:, ...) would have the reply name a file of this computer.
    const QString scheme = r.setupUrl.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!haveVersion || !r.setupUrl.isValid() || r.setupUrl.isEmpty() || !web || r.setupUrl.host().isEmpty()
        || r.sha256.size() != 32)
        return false;
    if (info)
        *info = r;
    return true;
}

QUrl UpdateInfoAddress(const QString& appPath)
{
    QString value;
    if (const auto ini = OpenConfigIni(appPath))
        value = ini->value(QStringLiteral("Other/UpdateInfoUrl")).toString().trimmed();
    return QUrl(value.isEmpty() ? QString::fromLatin1(kDefaultUpdateInfoUrl) : value);
}

QString UpdateFolder(const QString& appPath) { return appPath + QStringLiteral("/Update"); }

namespace {
// The names the program gives a setup in the Update folder, and to it while it arrives.
QString setupFileName(int version) { return QStringLiteral("setup-%1.run").arg(version); }
constexpr const char* kPartSuffix = ".part";
}

QStringList RemoveLeftoverUpdateFiles(const QString& appPath)
{
    QStringList removed;
    if (appPath.isEmpty())
        return removed;
    static const QRegularExpression ours(QStringLiteral("^setup-[0-9]+\\.run(\\.part)?$"));
    // Update/ as a link out of the program folder is not entered (core/safefile.h).
    const QDir folder(UpdateFolder(appPath));
    for (const QString& name : FolderEntries(folder.path(), {}, QDir::Files)) {
        if (!ours.match(name).hasMatch())
            continue;
        if (const QString file = folder.absoluteFilePath(name); RemoveFromFolder(file))
            removed.append(file);
    }
    return removed;
}

QString DownloadProgressText(qint64 received, qint64 total)
{
    const auto mb = [](qint64 bytes) { return QString::number(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" MB"); };
    if (total <= 0)
        return QStringLiteral("已下载 ") + mb(received);
    const qint64 percent = qBound(qint64(0), received * 100 / total, qint64(100));
    return QStringLiteral("已下载 %1 / %2（%3%）").arg(mb(received), mb(total)).arg(percent);
}

namespace {
// Reads the information file and offers its version when it is newer. False
// when there is nothing to download: r tells why (the operator has been told,
// unless the program is ending or he declined).
bool offerNewerVersion(QWidget* parent, const QString& appPath, int runningVersion, const UpdateLimits& limits,
                       UpdateInfo* u, UpdateResult& r)
{
    const QUrl infoUrl = UpdateInfoAddress(appPath);
    const Fetched info = fetch(infoUrl, limits.stallMs, limits.infoDeadlineMs, limits.maxInfoBytes);
    if (info.cancelled) {   // the program is ending: nothing to tell
        r.outcome = UpdateOutcome::Cancelled;
        return false;
    }
    if (!info.ok || info.body.trimmed().isEmpty()) {
        r.outcome = UpdateOutcome::InfoMissing;
        tell(parent, QStringLiteral("找不到升级信息文件，请稍后再试！\n") + infoUrl.toString()
                         + (info.error.isEmpty() ? QString() : QStringLiteral("\n") + info.error));
        return false;
    }
    if (!ParseUpdateInfo(info.body, infoUrl, u)) {
        r.outcome = UpdateOutcome::InfoInvalid;
        tell(parent, QStringLiteral("升级信息文件的内容不正确，无法升级！\n") + infoUrl.toString());
        return false;
    }
    if (u->version <= runningVersion) {
        r.outcome = UpdateOutcome::NoUpdate;
        tell(parent, QStringLiteral("当前已是最新版本，无需升级！"));
        return false;
    }
    if (!MsgAsk(parent, QStringLiteral("发现新版本（版本号：%1，发布日期：%2），是否立即下载并升级？").arg(u->version).arg(u->date))) {
        r.outcome = UpdateOutcome::Declined;
        return false;
    }
    return true;
}

// Downloads the setup into the file part of the folder (made the owner's
// alone), hashing it as it arrives.
Fetched downloadSetup(const UpdateInfo& u, const QString& folder, const QString& part, const UpdateLimits& limits,
                      UpdateDownloadMonitor* monitor, QCryptographicHash& hash)
{
    Fetched got;
    // Update/ as a link out of the program folder is not written in (nor made the owner's).
    if (InFolderLeadingOut(part)) {
        got.error = LinkLeavesFolderMessage(part);
        return got;
    }
    if (!QDir().mkpath(folder)
        || !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        got.error = QStringLiteral("无法创建文件夹：") + QDir::toNativeSeparators(folder);
        return got;
    }
    // A new file: never one, or a link, that stands under the name already.
    RemoveFromFolder(part);
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        got.error = QStringLiteral("无法创建文件：") + QDir::toNativeSeparators(part);
        return got;
    }
    if (monitor)
        monitor->begin();
    got = fetch(
        u.setupUrl, limits.stallMs, limits.setupDeadlineMs, limits.maxSetupBytes,
        [&](const QByteArray& piece) {
            hash.addData(piece);
            return out.write(piece) == piece.size();
        },
        monitor);
    if (monitor)
        monitor->end();
    if (!out.flush() && got.ok)
        got = Fetched{false, false, {}, QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(part)};
    out.close();
    return got;
}

// Gives the checked download its name and starts it as a program.
void startSetup(QWidget* parent, const QString& part, const QString& target, const QString& folder, UpdateResult& r)
{
    RemoveFromFolder(target);
    if (!QFile::rename(part, target)) {
        RemoveFromFolder(part);
        r.outcome = UpdateOutcome::DownloadFailed;
        tell(parent, QStringLiteral("下载升级文件失败，请稍后再试！\n无法写入：") + QDir::toNativeSeparators(target));
        return;
    }
    r.setupFile = target;
    // The setup is a program: executable by its owner, started on its own so it outlives this one.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!QProcess::startDetached(target, {}, folder)) {
        r.outcome = UpdateOutcome::SetupFailed;
        tell(parent, QStringLiteral("无法运行升级程序：") + QDir::toNativeSeparators(target));
        return;
    }
    r.outcome = UpdateOutcome::Started;
}
}  // namespace

UpdateResult RunOnlineUpdate(QWidget* parent, const QString& appPath, const QString& downloadFolder, int runningVersion,
                             const UpdateLimits& limits, UpdateDownloadMonitor* monitor)
{
    UpdateResult r;
    UpdateInfo u;
    if (!offerNewerVersion(parent, appPath, runningVersion, limits, &u, r))
        return r;

    // The program's own folder, readable by its user alone; not a name anyone could prepare in the temp folder.
    const QString folder = downloadFolder.isEmpty() ? UpdateFolder(appPath) : downloadFolder;
    // A name of the program's own, whatever the address calls the file: the next start knows it as a leftover.
    const QString target = QDir(folder).absoluteFilePath(setupFileName(u.version));
    const QString part = target + QLatin1String(kPartSuffix);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const Fetched got = downloadSetup(u, folder, part, limits, monitor, hash);
    if (got.cancelled) {
        RemoveFromFolder(part);
        r.outcome = UpdateOutcome::Cancelled;
        return r;
    }
    if (!got.ok) {
        RemoveFromFolder(part);
        r.outcome = UpdateOutcome::DownloadFailed;
        tell(parent, QStringLiteral("下载升级文件失败，请稍后再试！\n") + got.error);
        return r;
    }
    if (hash.result() != u.sha256) {
        RemoveFromFolder(part);
        r.outcome = UpdateOutcome::HashMismatch;
        tell(parent, QStringLiteral("下载的升级文件校验不符，已删除，请稍后再试！"));
        return r;
    }
    startSetup(parent, part, target, folder, r);
    return r;
}
