#include "core/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString shownName(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).fileName()); }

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
}  // namespace

bool WriteFileReplacing(const QString& path, const QByteArray& bytes, QString* error)
{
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
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == ELOOP && WriteFileReplacing(path, bytes);
    const bool ok = writeAll(fd, bytes);
    return ::close(fd) == 0 && ok;
}

bool LinkLeavesFolder(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return false;
    const QString target = info.canonicalFilePath();   // empty when the link leads nowhere
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return target.isEmpty() || folder.isEmpty() || !target.startsWith(folder + QLatin1Char('/'));
}

QString LinkLeavesFolderMessage(const QString& path)
{
    return QStringLiteral("文件“%1”是指向所在文件夹以外的链接，不能读取！").arg(shownName(path));
}

bool ReadFileInFolder(const QString& path, QByteArray* bytes, QString* error)
{
    if (LinkLeavesFolder(path)) {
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
