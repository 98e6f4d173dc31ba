/*
 * Runs pdftotext with -layout, writing to standard output, and returns that output as UTF-8 after
 * waiting up to 30 s.
 */
#include "tests/support/pdftext.h"

#include <QProcess>
#include <QStringList>

QString PdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
