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
// SHA-256 and then run through the open-external seam. Every outcome that
// stops the update is told to the operator.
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

// Checks, asks, downloads, verifies and runs the setup; shows every message
// itself. The download goes into downloadFolder (the system's temporary folder
// when empty).
UpdateResult RunOnlineUpdate(QWidget* parent, const QString& appPath, const QString& downloadFolder = {},
                             int runningVersion = kRunningVersion, int timeoutMs = 30000);
