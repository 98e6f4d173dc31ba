/*
 * Small file helpers for tests. readAll turns an unreadable file into empty bytes, writeFile fails
 * the running test through QVERIFY2 and QCOMPARE, and errorLogText decodes the error log as
 * UTF-16LE.
 */
#include "tests/support/files.h"

#include "core/errorlog.h"

#include <QFile>
#include <QTest>

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

QString errorLogText(const QString& appPath)
{
    const QByteArray b = readAll(ErrorLogFile(appPath));
    QString text;
    for (qsizetype i = 0; i + 1 < b.size(); i += 2) {
        // The low byte comes first, so bytes 0x41 0x00 give 'A'; the loop condition i + 1 < size
        // drops a trailing odd byte.
        const QChar c(ushort(uchar(b[i]) | (uchar(b[i + 1]) << 8)));
        // A byte-order mark is dropped wherever it appears, not only at the start.
        if (c != QChar(0xFEFF))
            text.append(c);
    }
    return text;
}
