/*
 * Checks a file name taken from data before it is joined to a folder, refusing separators, "." and
 * "..", control characters and a drive prefix, and words the message shown for a refused name.
 */
#include "core/filenames.h"

bool IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    // A drive letter ("C:...") would make the name absolute where such names are read.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return false;
    return true;
}

QString FileInFolder(const QString& folder, const QString& name)
{
    // A refused name gives an empty text, not a path: "../x" or "C:x" both yield an empty result.
    return IsPlainFileName(name) ? folder + QLatin1Char('/') + name : QString();
}

QString RefusedFileNameMessage(const QString& name)
{
    return QStringLiteral("文件名“%1”不是本程序文件夹中的文件名，已拒绝使用，未读写或删除任何文件！").arg(name);
}
