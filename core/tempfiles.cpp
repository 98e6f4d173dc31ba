#include "core/tempfiles.h"

#include "core/safefile.h"
#include "core/startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const char* const kCompanions[] = {"-journal", "-wal", "-shm"};

QString listFile(const QString& programFolder)
{
    return QDir(programFolder).absoluteFilePath(QStringLiteral("temporary-files.qivtmp.list"));
}

QStringList readList(const QString& programFolder)
{
    QByteArray bytes;
    if (!ReadFileInFolder(listFile(programFolder), &bytes))
        return {};
    QStringList out;
    for (const QByteArray& line : bytes.split('\n')) {
        const QString name = QString::fromUtf8(line).trimmed();
        if (!name.isEmpty())
            out.append(name);
    }
    return out;
}

void writeList(const QString& programFolder, const QStringList& names)
{
    if (names.isEmpty()) {
        RemoveFromFolder(listFile(programFolder));
        return;
    }
    WriteFileReplacing(listFile(programFolder), names.join(QLatin1Char('\n')).toUtf8() + '\n');
}

bool isOurs(const QString& file) { return file.endsWith(TemporaryFileSuffix()); }

// A name as the program lists it: absolute, without "." or ".." parts, a
// doubled or trailing separator, a backslash or a control character. The list
// is a file in the program folder; an entry of any other form was not written
// by the program and names nothing it removes.
bool isWholeAbsolutePath(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')) || QDir::cleanPath(path) != path)
        return false;
    for (const QChar c : path)
        if (c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

bool isFolder(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A private folder of MakeTemporaryPlace: its files (a link among them
// removed itself), then the folder. A folder that passes through a link out
// is not entered (core/safefile.h), and rmdir() removes no link.
bool removePlace(const QString& folder)
{
    const QDir dir(folder);
    for (const QString& name : FolderEntries(folder, {}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        RemoveFromFolder(dir.absoluteFilePath(name));
    return !InFolderLeadingOut(folder) && ::rmdir(QFile::encodeName(folder).constData()) == 0;
}

// The folder of a file that MakeTemporaryPlace answered, else the file.
QString placeOf(const QString& temp)
{
    const QFileInfo info(temp);
    return info.absolutePath().endsWith(TemporaryFileSuffix()) ? info.absolutePath() : info.absoluteFilePath();
}

void removeInto(const QString& file, QStringList* removed)
{
    if (isFolder(file)) {
        if (removePlace(file))
            removed->append(file);
        return;
    }
    if (RemoveFromFolder(file))
        removed->append(file);
    for (const char* s : kCompanions)
        if (RemoveFromFolder(file + QLatin1String(s)))
            removed->append(file + QLatin1String(s));
}

// The files and private folders of ours in folder; a folder that passes
// through a link out of the program folder is not entered (core/safefile.h).
void removeOursIn(const QString& folder, QStringList* removed)
{
    const QDir dir(folder);
    const QStringList names = FolderEntries(folder,
                                            {QStringLiteral("*") + TemporaryFileSuffix(),
                                             QStringLiteral("*") + TemporaryFileSuffix() + QStringLiteral("-*")},
                                            QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        QString base = name;
        for (const char* s : kCompanions)
            if (base.endsWith(QLatin1String(s)))
                base.chop(int(qstrlen(s)));
        if (isOurs(base))
            removeInto(dir.absoluteFilePath(base), removed);
    }
}

// The lock file QSettings writes config.ini under (QLockFile), left behind by
// a run killed while it wrote: removed when it is a plain file whose writer
// is gone (QLockFile's own test of a stale lock), or whose content the kill
// cut off before it named a writer (QLockFile would wait for it to age). A
// lock a running writer holds stays; a link of that name, or anything else,
// is not the program's and stays too.
void removeStaleLock(const QString& lockFile, QStringList* removed)
{
    struct stat st;
    if (::lstat(QFile::encodeName(lockFile).constData(), &st) != 0 || !S_ISREG(st.st_mode) || InFolderLeadingOut(lockFile))
        return;
    QLockFile lock(lockFile);
    qint64 pid = 0;
    QString host, app;
    if (lock.tryLock(0))
        lock.unlock();
    else if (lock.getLockInfo(&pid, &host, &app) || !lock.removeStaleLockFile())
        return;
    removed->append(lockFile);
}

// The files QSettings writes config.ini through (QSaveFile: the name, a dot
// and six random letters, renamed over config.ini when whole), left behind by
// a run killed while it wrote: removed when each is a plain file of this
// user's with no other name. A link, a folder, a file with another name
// elsewhere or of any other name stays.
void removeSettingsLeftovers(const QString& programFolder, QStringList* removed)
{
    const QString prefix = QFileInfo(ConfigIniFile(programFolder)).fileName() + QLatin1Char('.');
    const QDir dir(programFolder);
    for (const QString& name :
         FolderEntries(programFolder, {prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        if (!name.startsWith(prefix) || name.size() != prefix.size() + 6)
            continue;
        bool random = true;
        for (const QChar c : QStringView(name).mid(prefix.size()))
            random = random && c.unicode() < 0x80 && c.isLetter();
        const QString file = dir.absoluteFilePath(name);
        struct stat st;
        if (!random || ::lstat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1
            || st.st_uid != ::geteuid())
            continue;
        if (RemoveFromFolder(file))
            removed->append(file);
    }
}
}

QString TemporaryFileSuffix() { return QStringLiteral(".qivtmp"); }

QString TemporaryNameFor(const QString& file, const QString& purpose)
{
    return file + QLatin1Char('.') + purpose + TemporaryFileSuffix();
}

QString MakeTemporaryPlace(const QString& file, const QString& purpose)
{
    const QString folder = TemporaryNameFor(file, purpose);
    if (InFolderLeadingOut(folder))
        return {};
    const QByteArray name = QFile::encodeName(folder);
    // A file or link a killed run left under the name goes (unlink() removes a
    // link itself); mkdir() then makes a new folder or fails, never following
    // a link of the name.
    ::unlink(name.constData());
    if (::mkdir(name.constData(), 0700) != 0)
        return {};
    return folder + QLatin1Char('/') + QFileInfo(file).fileName();
}

QString TemporaryPlaceFailure(const QString& file, const QString& purpose)
{
    const QString folder = TemporaryNameFor(file, purpose);
    if (InFolderLeadingOut(folder))
        return LinkLeavesFolderMessage(file);
    return QStringLiteral("无法创建临时文件：%1").arg(QDir::toNativeSeparators(folder));
}

void RemoveTemporaryPlace(const QString& temp)
{
    const QString folder = placeOf(temp);
    if (folder != QFileInfo(temp).absoluteFilePath())
        removePlace(folder);
}

void RemoveWithCompanions(const QString& file)
{
    RemoveFromFolder(file);
    for (const char* s : kCompanions)
        RemoveFromFolder(file + QLatin1String(s));
}

void RememberTemporaryFile(const QString& programFolder, const QString& temp)
{
    if (programFolder.isEmpty())
        return;
    const QString name = placeOf(temp);
    QStringList names = readList(programFolder);
    if (!names.contains(name)) {
        names.append(name);
        writeList(programFolder, names);
    }
}

void ForgetTemporaryFile(const QString& programFolder, const QString& temp)
{
    const QString name = placeOf(temp);
    if (name == QFileInfo(temp).absoluteFilePath())
        RemoveWithCompanions(temp);
    else
        removePlace(name);
    if (programFolder.isEmpty())
        return;
    QStringList names = readList(programFolder);
    if (names.removeAll(name) > 0)
        writeList(programFolder, names);
}

QStringList RemoveLeftoverTemporaryFiles(const QString& programFolder)
{
    QStringList removed;
    if (programFolder.isEmpty())
        return removed;
    const QDir dir(programFolder);
    // Files outside the folder, listed while they were written. Only names of
    // ours, each a whole absolute path, are removed, whatever the list says.
    for (const QString& name : readList(programFolder))
        if (isWholeAbsolutePath(name) && isOurs(name))
            removeInto(name, &removed);
    RemoveFromFolder(listFile(programFolder));
    removeOursIn(programFolder, &removed);
    // The daily copies' folder and the other folders the program writes in
    // (a file written there goes under a temporary name first, core/safefile.h).
    for (const char* folder : ProgramFolders())
        removeOursIn(dir.absoluteFilePath(QString::fromUtf8(folder)), &removed);
    // The names earlier versions wrote their restore and compaction files under.
    for (const char* old : {"restore.tmp", "temp.mdb"})
        removeInto(dir.absoluteFilePath(QLatin1String(old)), &removed);
    removeStaleLock(ConfigIniFile(programFolder) + QStringLiteral(".lock"), &removed);
    removeSettingsLeftovers(programFolder, &removed);
    return removed;
}
