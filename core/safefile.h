#pragma once
// Reading and writing files inside the program's own folders (Print/,
// Print_bak/, Template/, ErrorLog/, the program folder itself) without going
// through a symbolic link planted there. A write goes to a new file of its
// own (created exclusively, never through a link) and is renamed over the
// name, so that a link standing there is replaced by a file of the folder and
// what it pointed to stays as it was. A read refuses a link whose target lies
// outside the link's folder, with a message for the operator. One of the
// program's folders (ProgramFolders(), core/startup.h) that is itself a link
// leading out of the program folder is neither written in, read from, listed
// nor swept; a folder of such a name outside the program folder (AppPath) is
// not the program's and is used as any other.
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

// Writes bytes as the whole content of path (owner-only, 0600), replacing a
// file or link of that name in one step. False, with a message naming the
// file, when it cannot be written; a file that stood there is kept then.
bool WriteFileReplacing(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// A symbolic link at path inside its folder becomes a file of the folder
// holding what the link led to, so that a writer that follows links
// (QSettings) writes that file. False, nothing changed, for a link leading
// out of its folder or when the file cannot be written.
bool ReplaceLinkWithFile(const QString& path);

// Appends bytes to path, creating it (0600) when missing. A symbolic link of
// that name, a file with more than one link (a hard link) or anything else
// than a plain file is not written through: it is replaced by a file holding
// bytes, and the file it named stays as it was.
bool AppendToFile(const QString& path, const QByteArray& bytes);

// The one check of every read, write and walk in the program's folders: true
// when reaching path passes through a symbolic link that leads out of the
// folder the link lies in - path itself is such a link (its target, followed
// to the end, is not inside that folder; a link that cannot be resolved counts
// as leaving), or path lies in one of the program's folders (ProgramFolders())
// that is one. Such a file is not read, such a folder not entered or listed.
bool PassesThroughLinkOut(const QString& path);

// True when path lies in one of the program's folders (named as in
// ProgramFolders(), in the program folder AppPath) that is itself a symbolic
// link leading out of the program folder: nothing is written, read, listed or
// removed in it.
bool InFolderLeadingOut(const QString& path);

// The operator's message for a path refused by PassesThroughLinkOut.
QString LinkLeavesFolderMessage(const QString& path);

// Reads the whole of path. A path that passes through a link out is refused with
// LinkLeavesFolderMessage and nothing is read; a missing or unreadable file
// answers false with a message naming it.
bool ReadFileInFolder(const QString& path, QByteArray* bytes, QString* error = nullptr);

// Copies source to target: source read as ReadFileInFolder reads it, target
// written as WriteFileReplacing writes it.
bool CopyFileReplacing(const QString& source, const QString& target, QString* error = nullptr);

// config.ini in the program folder appPath.
QString ConfigIniFile(const QString& appPath);

// config.ini opened for reading, the one way every reader of it takes: null
// when there is none, or when it is a link leading out of the program folder;
// then nothing of it is read and the error log says so.
std::unique_ptr<QSettings> OpenConfigIni(const QString& appPath);

// The walks of the program's folders (the sweeps at start, the search for a
// free name, a private folder emptied) list and remove through these two, so
// that they make the same check as the reads and writes.
//
// The names in folder that QDir lists with those filters; none, the folder not
// entered, when it passes through a link out (PassesThroughLinkOut).
QStringList FolderEntries(const QString& folder, const QStringList& nameFilters, QDir::Filters filters);
// Removes the file (a symbolic link itself, never what it points to) unless it
// lies in a program folder leading out (InFolderLeadingOut); true when it was removed.
bool RemoveFromFolder(const QString& path);
