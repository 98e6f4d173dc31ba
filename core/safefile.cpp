#include "core/safefile.h"

#include "core/errorlog.h"
#include "core/globals.h"
#include "core/startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString shownName(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).fileName()); }

// A link whose target (followed to the end) is not inside the folder the link
// lies in; a link that cannot be resolved counts as leaving.
bool linkLeaves(const QFileInfo& link)
{
    const QString target = link.canonicalFilePath();   // empty when the link leads nowhere
    const QString folder = QFileInfo(link.absolutePath()).canonicalFilePath();
    return target.isEmpty() || folder.isEmpty() || !target.startsWith(folder + QLatin1Char('/'));
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

// A new file beside path, created exclusively (a link or file of the chosen
// name makes it try another): its descriptor, or -1.
int createBeside(const QString& path, QByteArray* tempName)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = path + QStringLiteral(".%1.qivtmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        *tempName = QFile::encodeName(name);
        const int fd = ::open(tempName->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Whether folder lies in the program folder (AppPath): only there is a folder
// of a program folder's name the program's. A folder of that name elsewhere
// (one the clerk chose for a backup or an export) is the clerk's own. AppPath
// is set at start before any other thread runs (the sender writes the error
// log through here) and stays as it is while they run.
bool inProgramFolder(const QFileInfo& folder)
{
    const QString program = AppPath;
    if (program.isEmpty())
        return false;
    const QString parent = QFileInfo(folder.absolutePath()).canonicalFilePath();
    return !parent.isEmpty() && parent == QFileInfo(program).canonicalFilePath();
}

// The folder path lies in, when it is one of the program's folders (named as
// in ProgramFolders(), in the program folder) and a symbolic link leading out
// of the program folder: nothing is written or read in it. Empty otherwise.
QString leavingProgramFolder(const QString& path)
{
    const QFileInfo folder(QFileInfo(path).absolutePath());
    for (const char* name : ProgramFolders())
        if (folder.fileName() == QString::fromUtf8(name))
            return folder.isSymLink() && linkLeaves(folder) && inProgramFolder(folder) ? folder.absoluteFilePath() : QString();
    return {};
}
}  // namespace

bool WriteFileReplacing(const QString& path, const QByteArray& bytes, QString* error)
{
    if (InFolderLeadingOut(path)) {
        if (error)
            *error = LinkLeavesFolderMessage(path);
        return false;
    }
    QByteArray temp;
    const int fd = createBeside(path, &temp);
    bool ok = fd >= 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
    // rename() replaces a link of that name itself, never what it points to.
    ok = ok && std::rename(temp.constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok) {
        if (fd >= 0)
            ::unlink(temp.constData());
        if (error)
            *error = QStringLiteral("无法写入文件“%1”。").arg(shownName(path));
    }
    return ok;
}

bool ReplaceLinkWithFile(const QString& path)
{
    if (!QFileInfo(path).isSymLink())
        return true;
    QByteArray bytes;
    return ReadFileInFolder(path, &bytes) && WriteFileReplacing(path, bytes);
}

bool AppendToFile(const QString& path, const QByteArray& bytes)
{
    if (InFolderLeadingOut(path))
        return false;
    // Never blocks on a pipe planted under the name; what was opened is looked at first.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return (errno == ELOOP || errno == ENXIO) && WriteFileReplacing(path, bytes);
    // A file with another name elsewhere (a hard link) or no plain file is not
    // written through: a file of the folder takes its name.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        ::close(fd);
        return WriteFileReplacing(path, bytes);
    }
    const bool ok = writeAll(fd, bytes);
    return ::close(fd) == 0 && ok;
}

bool PassesThroughLinkOut(const QString& path)
{
    const QFileInfo info(path);
    return (info.isSymLink() && linkLeaves(info)) || InFolderLeadingOut(path);
}

bool InFolderLeadingOut(const QString& path) { return !leavingProgramFolder(path).isEmpty(); }

QString LinkLeavesFolderMessage(const QString& path)
{
    const QString folder = leavingProgramFolder(path);
    if (!folder.isEmpty())
        return QStringLiteral("文件夹“%1”是指向程序文件夹以外的链接，不能读写其中的文件“%2”！").arg(shownName(folder), shownName(path));
    return QStringLiteral("文件“%1”是指向所在文件夹以外的链接，不能读取！").arg(shownName(path));
}

bool ReadFileInFolder(const QString& path, QByteArray* bytes, QString* error)
{
    if (PassesThroughLinkOut(path)) {
        if (error)
            *error = LinkLeavesFolderMessage(path);
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取文件“%1”：%2").arg(shownName(path), f.errorString());
        return false;
    }
    *bytes = f.readAll();
    return true;
}

bool CopyFileReplacing(const QString& source, const QString& target, QString* error)
{
    QByteArray bytes;
    return ReadFileInFolder(source, &bytes, error) && WriteFileReplacing(target, bytes, error);
}

QString ConfigIniFile(const QString& appPath) { return appPath + QStringLiteral("/config.ini"); }

std::unique_ptr<QSettings> OpenConfigIni(const QString& appPath)
{
    const QString file = ConfigIniFile(appPath);
    if (!QFileInfo(file).isSymLink() && !QFile::exists(file))
        return nullptr;
    if (PassesThroughLinkOut(file)) {
        WriteErrorLog(appPath, ErrorLogEntry(kLinkOutCode, LinkLeavesFolderMessage(file)));
        return nullptr;
    }
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

QStringList FolderEntries(const QString& folder, const QStringList& nameFilters, QDir::Filters filters)
{
    if (PassesThroughLinkOut(folder))
        return {};
    return QDir(folder).entryList(nameFilters, filters);
}

bool RemoveFromFolder(const QString& path)
{
    // unlink() of a link removes the link itself.
    return !InFolderLeadingOut(path) && QFile::remove(path);
}
