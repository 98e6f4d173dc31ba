#include "system/onlineupdate.h"

#include "core/services.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTimer>

#include <functional>

namespace {
struct Fetched {
    bool ok = false;
    QByteArray body;
    QString error;
};

// One GET, waited for in a local event loop; at most timeoutMs without data.
// With a sink the body is handed over piece by piece instead of kept.
Fetched fetch(const QUrl& url, int timeoutMs, const std::function<bool(const QByteArray&)>& sink = {})
{
    Fetched f;
    if (!url.isValid() || url.isRelative()) {
        f.error = QStringLiteral("地址无效：") + url.toString();
        return f;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    bool sinkFailed = false;
    if (sink) {
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
            if (!sinkFailed && !sink(reply->readAll())) {
                sinkFailed = true;
                reply->abort();
            }
        });
    }
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && (status == 0 || (status >= 200 && status < 300)) && !sinkFailed) {
        const QByteArray rest = reply->readAll();
        if (sink) {
            f.ok = sink(rest);
            if (!f.ok)
                f.error = QStringLiteral("无法写入下载的文件。");
        } else {
            f.ok = true;
            f.body = rest;
        }
    } else {
        f.error = sinkFailed ? QStringLiteral("无法写入下载的文件。") : reply->errorString();
    }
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
    if (!haveVersion || !r.setupUrl.isValid() || r.setupUrl.isEmpty() || r.sha256.size() != 32)
        return false;
    if (info)
        *info = r;
    return true;
}

QUrl UpdateInfoAddress(const QString& appPath)
{
    QString value;
    const QString file = appPath + QStringLiteral("/config.ini");
    if (QFile::exists(file))
        value = QSettings(file, QSettings::IniFormat).value(QStringLiteral("Other/UpdateInfoUrl")).toString().trimmed();
    return QUrl(value.isEmpty() ? QString::fromLatin1(kDefaultUpdateInfoUrl) : value);
}

UpdateResult RunOnlineUpdate(QWidget* parent, const QString& appPath, const QString& downloadFolder, int runningVersion,
                             int timeoutMs)
{
    UpdateResult r;
    const QUrl infoUrl = UpdateInfoAddress(appPath);
    const Fetched info = fetch(infoUrl, timeoutMs);
    if (!info.ok || info.body.trimmed().isEmpty()) {
        r.outcome = UpdateOutcome::InfoMissing;
        tell(parent, QStringLiteral("找不到升级信息文件，请稍后再试！\n") + infoUrl.toString()
                         + (info.error.isEmpty() ? QString() : QStringLiteral("\n") + info.error));
        return r;
    }
    UpdateInfo u;
    if (!ParseUpdateInfo(info.body, infoUrl, &u)) {
        r.outcome = UpdateOutcome::InfoInvalid;
        tell(parent, QStringLiteral("升级信息文件的内容不正确，无法升级！\n") + infoUrl.toString());
        return r;
    }
    if (u.version <= runningVersion) {
        r.outcome = UpdateOutcome::NoUpdate;
        tell(parent, QStringLiteral("当前已是最新版本，无需升级！"));
        return r;
    }
    if (!MsgAsk(parent, QStringLiteral("发现新版本（版本号：%1，发布日期：%2），是否立即下载并升级？").arg(u.version).arg(u.date))) {
        r.outcome = UpdateOutcome::Declined;
        return r;
    }

    const QString folder = downloadFolder.isEmpty() ? QDir::tempPath() : downloadFolder;
    QString name = QFileInfo(u.setupUrl.path()).fileName();
    if (name.isEmpty())
        name = QStringLiteral("setup-%1").arg(u.version);
    const QString target = QDir(folder).absoluteFilePath(name);
    const QString part = target + QStringLiteral(".part");
    QFile out(part);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    Fetched got;
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        got.error = out.errorString();
    } else {
        got = fetch(u.setupUrl, timeoutMs, [&](const QByteArray& piece) {
            hash.addData(piece);
            return out.write(piece) == piece.size();
        });
        out.close();
    }
    if (!got.ok) {
        QFile::remove(part);
        r.outcome = UpdateOutcome::DownloadFailed;
        tell(parent, QStringLiteral("下载升级文件失败，请稍后再试！\n") + got.error);
        return r;
    }
    if (hash.result() != u.sha256) {
        QFile::remove(part);
        r.outcome = UpdateOutcome::HashMismatch;
        tell(parent, QStringLiteral("下载的升级文件校验不符，已删除，请稍后再试！"));
        return r;
    }
    QFile::remove(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        r.outcome = UpdateOutcome::DownloadFailed;
        tell(parent, QStringLiteral("下载升级文件失败，请稍后再试！\n无法写入：") + QDir::toNativeSeparators(target));
        return r;
    }
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    r.setupFile = target;
    if (!Ui().openExternal(target)) {
        r.outcome = UpdateOutcome::SetupFailed;
        tell(parent, QStringLiteral("无法运行升级程序：") + QDir::toNativeSeparators(target));
        return r;
    }
    r.outcome = UpdateOutcome::Started;
    return r;
}
