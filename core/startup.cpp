#include "core/startup.h"

#include "core/globals.h"
#include "core/safefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QList>
#include <QLocale>
#include <QLockFile>
#include <QPair>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QTranslator>

#include <atomic>
#include <vector>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Texts of Qt's file dialogs that its Chinese catalogue does not hold.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileIconProvider") != 0)
            return {};
        static const struct {
            const char* source;
            const char* text;
        } texts[] = {{"Folder", "文件夹"}, {"Drive", "驱动器"}, {"File", "文件"}, {"%1 File", "%1 文件"},
                     {"Alias", "别名"},    {"Shortcut", "快捷方式"}, {"Unknown", "未知"}};
        for (const auto& t : texts)
            if (qstrcmp(source, t.source) == 0)
                return QString::fromUtf8(t.text);
        return {};
    }
    bool isEmpty() const override { return false; }
};
}

void UseChineseLocale()
{
    // Qt reads the system locale from the environment once, at its first use:
    // dates, numbers and units in the file dialogs follow its time, number
    // and message categories. They are Chinese while it is read; afterwards
    // the environment is as it was, so that the C library and the programs
    // started from here keep the desktop's own (installed) locale.
    const char* const names[] = {"LC_ALL", "LC_TIME", "LC_NUMERIC", "LC_MESSAGES", "LANG"};
    QList<QPair<const char*, QByteArray>> saved;
    for (const char* name : names)
        if (qEnvironmentVariableIsSet(name))
            saved.append({name, qgetenv(name)});
    qunsetenv("LC_ALL");
    qputenv("LC_TIME", "zh_CN.UTF-8");
    qputenv("LC_NUMERIC", "zh_CN.UTF-8");
    qputenv("LC_MESSAGES", "zh_CN.UTF-8");
    (void)QLocale::system();
    for (const char* name : names)
        qunsetenv(name);
    for (const auto& [name, value] : saved)
        qputenv(name, value);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

bool InstallQtChineseTexts(QCoreApplication* app)
{
    QCoreApplication::installTranslator(new MissingQtTexts(app));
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

void RestrictNewFilesToOwner() { ::umask(S_IRWXG | S_IRWXO); }

namespace {
constexpr mode_t kGroupAndOthers = S_IRWXG | S_IRWXO;

// Clears the group and other bits of the file or folder open as fd.
void ownerOnlyOpen(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || (st.st_mode & kGroupAndOthers) == 0)
        return;
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
        ::fchmod(fd, st.st_mode & 07777 & ~kGroupAndOthers);
}

bool writeAll(int fd, const char* data, ssize_t left)
{
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

// A file with more than one link is a file that has names outside too: its
// rights are never changed in place. Its name in the folder dirFd is given to
// a copy of its own instead (the owner's rights, its times kept), written
// under a temporary name of the program's and renamed over it, so that the
// other names keep the file as it was. Left as it is when it cannot be copied.
void replaceWithOwnCopy(int dirFd, const QByteArray& name, int fd, const struct stat& st)
{
    QByteArray temp;
    int out = -1;
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        temp = name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".qivtmp";
        out = ::openat(dirFd, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & S_IRWXU);
        if (out < 0 && errno != EEXIST)
            return;
    }
    if (out < 0)
        return;
    bool ok = ::lseek(fd, 0, SEEK_SET) == 0;
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = writeAll(out, buffer, n);
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ok = ok && ::futimens(out, times) == 0 && ::fsync(out) == 0;
    ok = ::close(out) == 0 && ok;
    if (!ok || ::renameat(dirFd, temp.constData(), dirFd, name.constData()) != 0)
        ::unlinkat(dirFd, temp.constData(), 0);
}

// The file name in the folder dirFd, open as fd: owner-only, in place when it
// has this one name, else through a copy of its own.
void tightenFile(int dirFd, const QByteArray& name, int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & kGroupAndOthers) == 0)
        return;
    if (st.st_nlink > 1)
        replaceWithOwnCopy(dirFd, name, fd, st);
    else
        ownerOnlyOpen(fd);
}

// Opens name in the folder dirFd (AT_FDCWD: name is a path) for changing its
// rights: never a device or a pipe that would block, and a symbolic link is
// followed only when asked (the database may be one, a folder's entries not).
// The rights are changed on what was opened, so a link put in its place
// meanwhile is not followed either.
int openForRights(int dirFd, const QByteArray& name, bool followLink, int more = 0)
{
    return ::openat(dirFd, name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW) | more);
}

// The database file or a companion of it (a link to it followed). One with
// more than one link is left as it is: a database file is never copied, and
// its rights are not changed under its other names.
void databaseOwnerOnly(const QString& path)
{
    const int fd = openForRights(AT_FDCWD, QFile::encodeName(path), true);
    if (fd < 0)
        return;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_nlink <= 1)
        ownerOnlyOpen(fd);
    ::close(fd);
}

// The folder itself, never followed when it is a link, and the files in it
// (its own entries, read through the folder opened, so that nothing outside it
// is reached).
void folderOwnerOnly(const QString& folder)
{
    const int dirFd = openForRights(AT_FDCWD, QFile::encodeName(folder), false, O_DIRECTORY);
    if (dirFd < 0)
        return;
    ownerOnlyOpen(dirFd);
    const int listFd = ::dup(dirFd);
    DIR* entries = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!entries && listFd >= 0)
        ::close(listFd);
    while (entries) {
        const dirent* entry = ::readdir(entries);
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const int fd = openForRights(dirFd, name, false);
        if (fd < 0)
            continue;
        tightenFile(dirFd, name, fd);
        ::close(fd);
    }
    if (entries)
        ::closedir(entries);
    ::close(dirFd);
}

// The named files in folder (not followed when links), as the files in a
// program folder.
void filesOwnerOnly(const QString& folder, const QStringList& names)
{
    const int dirFd = openForRights(AT_FDCWD, QFile::encodeName(folder), false, O_DIRECTORY);
    if (dirFd < 0)
        return;
    for (const QString& name : names) {
        const QByteArray encoded = QFile::encodeName(name);
        const int fd = openForRights(dirFd, encoded, false);
        if (fd < 0)
            continue;
        tightenFile(dirFd, encoded, fd);
        ::close(fd);
    }
    ::close(dirFd);
}
}  // namespace

const std::vector<const char*>& ProgramFolders()
{
    static const std::vector<const char*> folders{"自动备份数据", "ErrorLog", "PrintOut", "Update", "Print", "Print_bak", "Template"};
    return folders;
}

void TightenProgramFiles(const QString& programFolder, const QString& databaseFile)
{
    if (!databaseFile.isEmpty()) {
        databaseOwnerOnly(databaseFile);
        for (const char* companion : {"-wal", "-shm", "-journal"})
            databaseOwnerOnly(databaseFile + QLatin1String(companion));
    }
    if (programFolder.isEmpty())
        return;
    const QDir dir(programFolder);
    // A folder that passes through a link out of the program folder is not
    // entered (core/safefile.h); the rights of the others are changed through
    // what was opened without following a link.
    for (const char* name : ProgramFolders())
        if (const QString folder = dir.absoluteFilePath(QString::fromUtf8(name)); !PassesThroughLinkOut(folder))
            folderOwnerOnly(folder);
    const QStringList written{QStringLiteral("config.ini"), QStringLiteral("导出数据*.xlsx"), QStringLiteral("导出数据*.csv"),
                              QStringLiteral("InDataSuccess.txt"), QStringLiteral("InDataError.txt")};
    filesOwnerOnly(programFolder, FolderEntries(programFolder, written, QDir::Files | QDir::NoSymLinks));
}

QString LinkedProgramFoldersMessage(const QString& programFolder)
{
    if (programFolder.isEmpty())
        return {};
    // What each folder is for, and so what the program does not do while it is such a link.
    static const struct {
        const char* folder;
        const char* notDone;
    } uses[] = {
        {"自动备份数据", "退出时不保存当天的数据备份"},
        {"ErrorLog", "不记录错误日志"},
        {"PrintOut", "没有打印机时不能打印到文件"},
        {"Update", "不能在线升级"},
        {"Print", "不能打印收据，也不能编辑、新增、恢复、导出或删除打印样式"},
        {"Print_bak", "不能新增样式，也不能恢复默认样式"},
        {"Template", "不能打开导入模板"},
    };
    const QDir dir(programFolder);
    QStringList lines;
    for (const auto& use : uses) {
        const QString folder = dir.absoluteFilePath(QString::fromUtf8(use.folder));
        if (QFileInfo(folder).isSymLink() && PassesThroughLinkOut(folder))
            lines << QStringLiteral("文件夹“%1”是指向程序文件夹以外的链接，程序不读写其中的文件：%2。")
                         .arg(QString::fromUtf8(use.folder), QString::fromUtf8(use.notDone));
    }
    return lines.join(QLatin1Char('\n'));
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

namespace {
int g_signalSocket[2] = {-1, -1};
// Set by the signal handler itself, so that a long operation on the GUI
// thread sees the request at its next safe point without the event loop.
std::atomic<bool> g_terminationRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read and written from a signal handler");
std::function<void()> g_terminationHandler;

void onTerminationSignal(int)
{
    const int saved = errno;
    g_terminationRequested.store(true, std::memory_order_relaxed);
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalSocket[0], &byte, 1);
    errno = saved;
}
}

void WatchTerminationSignals(std::function<void()> handler)
{
    g_terminationHandler = std::move(handler);
    if (g_signalSocket[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalSocket) != 0)
        return;
    // A burst of signals never blocks the handler: what does not fit is one request anyway.
    ::fcntl(g_signalSocket[0], F_SETFL, ::fcntl(g_signalSocket[0], F_GETFL) | O_NONBLOCK);
    auto* notifier = new QSocketNotifier(g_signalSocket[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        notifier->setEnabled(false);
        char bytes[64];
        [[maybe_unused]] const ssize_t n = ::read(g_signalSocket[1], bytes, sizeof bytes);
        if (g_terminationHandler)
            g_terminationHandler();
        notifier->setEnabled(true);
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

bool TerminationRequested() { return g_terminationRequested.load(std::memory_order_relaxed); }

void ClearTerminationRequest() { g_terminationRequested.store(false, std::memory_order_relaxed); }
