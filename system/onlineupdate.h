#pragma once
// The online update. An update-information file of ours, at the address set
// as "UpdateInfoUrl" in section Other of config.ini, names the newest version:
//
//     [Update]
//     Version=26                                   (compared with the running 25)
//     Date=2019-05-20
//     Url=setup-26.run                             (absolute, or relative to the file's address;
//                                                   an http or https address in the end)
//     Sha256=<64 hexadecimal digits of the setup file>
//
// A newer version is downloaded after the operator agrees, into the folder
// Update of the program folder under a name of the program's own
// ("setup-26.run", while it arrives "setup-26.run.part"), checked against its
// SHA-256 and then started as a program. Every outcome that stops the update
// is told to the operator in Chinese, except the operator's own No to the
// question and 取消 of the download.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

inline constexpr int kRunningVersion = 25;
inline constexpr const char* kDefaultUpdateInfoUrl = "https://www.example.com/update/update.ini";

struct UpdateInfo {
    int version = 0;
    QString date;
    QUrl setupUrl;
    QByteArray sha256;   // 32 bytes
};

// Reads an information file; false when a field is missing or malformed, or
// the setup's address is no http or https address of a host.
bool ParseUpdateInfo(const QByteArray& text, const QUrl& base, UpdateInfo* info);
// The configured address of the information file (config.ini in appPath).
QUrl UpdateInfoAddress(const QString& appPath);

enum class UpdateOutcome {
    NoUpdate,
    InfoMissing,
    InfoInvalid,
    Declined,
    DownloadFailed,
    Cancelled,
    HashMismatch,
    SetupFailed,
    Started
};

struct UpdateResult {
    UpdateOutcome outcome = UpdateOutcome::InfoMissing;
    QString setupFile;   // the downloaded setup, when one was kept
};

// How long and how much: a transfer ends after stallMs without data, the
// information file and the setup each within their deadline, and neither
// beyond its size.
struct UpdateLimits {
    int stallMs = 30000;
    int infoDeadlineMs = 60000;
    int setupDeadlineMs = 30 * 60 * 1000;
    qint64 maxInfoBytes = 64 * 1024;
    qint64 maxSetupBytes = 512LL * 1024 * 1024;
};

// Where the setup is downloaded: the folder Update in the program folder.
QString UpdateFolder(const QString& appPath);

// At start: removes from the program's Update folder what an earlier run left
// there - a download that was cut off ("setup-26.run.part") and a setup that
// has run ("setup-26.run"). Other names, and everything outside that folder,
// are left alone; an Update folder that is a link leading out of the program
// folder is not entered (core/safefile.h). Answers the removed files.
QStringList RemoveLeftoverUpdateFiles(const QString& appPath);

// Watches the setup's download: begin when it starts, progress as it arrives
// (total -1 while the size is not known), end when it stops, however it stops.
// Emitting cancelRequested stops the download: the partial file is deleted and
// the update ends as Cancelled, without a message.
class UpdateDownloadMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void begin() {}
    virtual void progress(qint64 received, qint64 total)
    {
        Q_UNUSED(received);
        Q_UNUSED(total);
    }
    virtual void end() {}

signals:
    void cancelRequested();
};

// "已下载 12.3 MB / 228.0 MB（5%）", or "已下载 12.3 MB" while the total is not known.
QString DownloadProgressText(qint64 received, qint64 total);

// Checks, asks, downloads (streamed to disk while its SHA-256 is computed,
// shown to monitor when there is one), verifies and starts the setup as a
// program of its own; shows every message itself. The download goes into
// downloadFolder (UpdateFolder when empty). After Started the caller closes
// the program so that the setup can replace it.
UpdateResult RunOnlineUpdate(QWidget* parent, const QString& appPath, const QString& downloadFolder = {},
                             int runningVersion = kRunningVersion, const UpdateLimits& limits = {},
                             UpdateDownloadMonitor* monitor = nullptr);
