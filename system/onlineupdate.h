#pragma once
// The online update. An update-information file of ours, at the address set
// as "UpdateInfoUrl" in section Other of config.ini, names the newest version:
//
//     [Update]
//     Version=26                                   (compared with the running 25)
//     Date=2019-05-20
//     Url=setup-26.run                             (absolute, or relative to the file's address)
//     Sha256=<64 hexadecimal digits of the setup file>
//
// A newer version is downloaded after the operator agrees, checked against its
// SHA-256 and then started as a program. Every outcome that stops the update
// is told to the operator.
#include <QByteArray>
#include <QString>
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

// Reads an information file; false when a field is missing or malformed.
bool ParseUpdateInfo(const QByteArray& text, const QUrl& base, UpdateInfo* info);
// The configured address of the information file (config.ini in appPath).
QUrl UpdateInfoAddress(const QString& appPath);

enum class UpdateOutcome { NoUpdate, InfoMissing, InfoInvalid, Declined, DownloadFailed, HashMismatch, SetupFailed, Started };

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

// Checks, asks, downloads (streamed to disk while its SHA-256 is computed),
// verifies and starts the setup as a program of its own; shows every message
// itself. The download goes into downloadFolder (UpdateFolder when empty).
// After Started the caller closes the program so that the setup can replace it.
UpdateResult RunOnlineUpdate(QWidget* parent, const QString& appPath, const QString& downloadFolder = {},
                             int runningVersion = kRunningVersion, const UpdateLimits& limits = {});
