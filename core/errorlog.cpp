/*
 * Appends entries to the day's error log and builds the texts written there. WriteErrorLog is the
 * one writer: the other functions compose an entry (ErrorLogEntry around placeOf and
 * CaughtErrorText) and hand it to it. A static mutex serialises all writers, so threads may log at
 * once. Every failure on the way (no program folder, no log folder) drops the entry without a
 * word.
 */
#include "core/errorlog.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/globals.h"
#include "core/safefile.h"

#include <QDir>
#include <QFile>
#include <QMutex>

namespace {
// An entry holds at most this many characters; anything longer is cut.
constexpr int kMaxEntryChars = 65278;
}

QString ErrorLogFile(const QString& appPath)
{
    return appPath + QStringLiteral("/ErrorLog/") + DateText(Clock::today()) + QStringLiteral(".txt");
}

void WriteErrorLog(const QString& appPath, const QString& entry)
{
    // With no program folder known there is nowhere to write, so the entry is dropped.
    if (appPath.isEmpty())
        return;
    const QString folder = appPath + QStringLiteral("/ErrorLog");
    // The sender's thread writes here as well as the screens.
    static QMutex writing;
    const QMutexLocker lock(&writing);
    // A log folder that cannot be created loses the entry; nothing is raised.
    if (!QDir().mkpath(folder))
        return;
    // Cut an over-long entry, but never between the two halves of a character.
    qsizetype keep = qMin<qsizetype>(entry.size(), kMaxEntryChars);
    // Example: an entry of 65300 characters whose character at index 65277 is a high surrogate
    // keeps 65277 characters, so no unpaired half is written. keep > 0 guards the index.
    if (keep < entry.size() && keep > 0 && entry.at(keep - 1).isHighSurrogate())
        --keep;
    const QString text = entry.left(keep);
    QByteArray bytes;
    bytes.reserve(2 + text.size() * 2);
    // Each entry gets its own byte-order mark, also when it is appended to an existing file.
    bytes.append(char(0xFF));
    bytes.append(char(0xFE));
    // UTF-16LE by hand, low byte first: U+4E2D becomes 2D 4E.
    for (QChar c : text) {
        const ushort u = c.unicode();
        bytes.append(char(u & 0xFF));
        bytes.append(char(u >> 8));
    }
    AppendToFile(ErrorLogFile(appPath), bytes);   // never through a link planted in its place
}

void WriteErrorLog(const QString& entry) { WriteErrorLog(AppPath, entry); }

QString ErrorLogEntry(int code, const QString& message)
{
    return QStringLiteral("[") + NowStamp() + QStringLiteral("]\t错误代码：") + QString::number(code)
        + QStringLiteral("\t错误信息：") + message + QStringLiteral("\r\n");
}

namespace {
// "folder/file.cpp:line function": enough to find the place.
QString placeOf(const std::source_location& where)
{
    QString place = QString::fromUtf8(where.file_name());
    // Finds the slash before the last one, so "src/core/errorlog.cpp" becomes "core/errorlog.cpp".
    const qsizetype slash = place.lastIndexOf(QLatin1Char('/'), place.lastIndexOf(QLatin1Char('/')) - 1);
    if (slash >= 0)
        place = place.mid(slash + 1);
    return place + QLatin1Char(':') + QString::number(where.line()) + QLatin1Char(' ') + QString::fromUtf8(where.function_name());
}
}

void LogDbFailure(const QString& text, const std::source_location& where)
{
    WriteErrorLog(ErrorLogEntry(kCaughtDbErrorCode, placeOf(where) + QStringLiteral("：") + text));
}

QString CaughtErrorText(const std::exception& e, const QString& context)
{
    QString text = context.isEmpty() ? QString() : context + QStringLiteral("：");
    // A DbError contributes its message and, when it has one, its statement squeezed onto one
    // line. Any other exception contributes what(), read as UTF-8.
    if (const auto* db = dynamic_cast<const DbError*>(&e)) {
        text += db->message();
        if (!db->sql().isEmpty())
            text += QStringLiteral(" [") + db->sql().simplified() + QLatin1Char(']');
    } else {
        text += QString::fromUtf8(e.what());
    }
    return text;
}

void LogCaughtError(const std::exception& e, const QString& context, const std::source_location& where)
{
    LogDbFailure(CaughtErrorText(e, context), where);
}

void LogCaughtErrorIn(const QString& appPath, const std::exception& e, const QString& context,
                      const std::source_location& where)
{
    WriteErrorLog(appPath, ErrorLogEntry(kCaughtDbErrorCode, placeOf(where) + QStringLiteral("：") + CaughtErrorText(e, context)));
}
