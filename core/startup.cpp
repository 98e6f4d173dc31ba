#include "core/startup.h"

#include "core/globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QLockFile>
#include <QSysInfo>
#include <QTranslator>

#include <cerrno>
#include <csignal>

bool InstallQtChineseTexts(QCoreApplication* app)
{
    auto* texts = new QTranslator(app);
    // "qt" is the catalogue that pulls in qtbase and the other modules' texts.
    if (!texts->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete texts;
        return false;
    }
    QCoreApplication::installTranslator(texts);
    return true;
}

QString InstanceLockFile(const QString& programFolder)
{
    return QDir(programFolder).absoluteFilePath(QString::fromUtf8(kAppTitle) + QStringLiteral(".lock"));
}

namespace {
bool processRunning(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}
}  // namespace

std::unique_ptr<QLockFile> TakeInstanceLock(const QString& programFolder)
{
    auto lock = std::make_unique<QLockFile>(InstanceLockFile(programFolder));
    lock->setStaleLockTime(0);   // a running copy holds it however long it runs
    if (lock->tryLock(0))
        return lock;
    if (lock->error() != QLockFile::LockFailedError)
        return lock;   // no lock can be written here: the program runs on unlocked
    qint64 pid = 0;
    QString host, app;
    const bool readable = lock->getLockInfo(&pid, &host, &app);
    const bool here = host.isEmpty() || host == QSysInfo::machineHostName();
    if (!readable || (here && !processRunning(pid))) {
        lock->removeStaleLockFile();
        if (lock->tryLock(0))
            return lock;
    }
    return nullptr;
}
