#include "core/tempfiles.h"

#include "core/safefile.h"
#include "core/startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
        QFile::remove(listFile(programFolder));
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

void removeInto(const QString& file, QStringList* removed)
{
    if (QFile::remove(file))
        removed->append(file);
    for (const char* s : kCompanions)
        if (QFile::remove(file + QLatin1String(s)))
            removed->append(file + QLatin1String(s));
}

void removeOursIn(const QString& folder, QStringList* removed)
{
    const QDir dir(folder);
    if (!dir.exists())
        return;
    const QStringList names = dir.entryList({QStringLiteral("*") + TemporaryFileSuffix(),
                                             QStringLiteral("*") + TemporaryFileSuffix() + QStringLiteral("-*")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        QString base = name;
        for (const char* s : kCompanions)
            if (base.endsWith(QLatin1String(s)))
                base.chop(int(qstrlen(s)));
        if (isOurs(base))
            removeInto(dir.absoluteFilePath(base), removed);
    }
}
}

QString TemporaryFileSuffix() { return QStringLiteral(".qivtmp"); }

QString TemporaryNameFor(const QString& file, const QString& purpose)
{
    return file + QLatin1Char('.') + purpose + TemporaryFileSuffix();
}

void RemoveWithCompanions(const QString& file)
{
    QFile::remove(file);
    for (const char* s : kCompanions)
        QFile::remove(file + QLatin1String(s));
}

void RememberTemporaryFile(const QString& programFolder, const QString& temp)
{
    if (programFolder.isEmpty())
        return;
    const QString name = QFileInfo(temp).absoluteFilePath();
    QStringList names = readList(programFolder);
    if (!names.contains(name)) {
        names.append(name);
        writeList(programFolder, names);
    }
}

void ForgetTemporaryFile(const QString& programFolder, const QString& temp)
{
    RemoveWithCompanions(temp);
    if (programFolder.isEmpty())
        return;
    QStringList names = readList(programFolder);
    if (names.removeAll(QFileInfo(temp).absoluteFilePath()) > 0)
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
    QFile::remove(listFile(programFolder));
    removeOursIn(programFolder, &removed);
    // The daily copies' folder and the other folders the program writes in
    // (a file written there goes under a temporary name first, core/safefile.h).
    for (const char* folder : ProgramFolders())
        removeOursIn(dir.absoluteFilePath(QString::fromUtf8(folder)), &removed);
    // The names earlier versions wrote their restore and compaction files under.
    for (const char* old : {"restore.tmp", "temp.mdb"})
        removeInto(dir.absoluteFilePath(QLatin1String(old)), &removed);
    return removed;
}
