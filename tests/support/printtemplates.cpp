/*
 * Copies every file in resources/Print and resources/Print_bak under FEE_SOURCE_DIR into folders
 * of the same names under programDir.
 */
#include "tests/support/printtemplates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void CopyPrintTemplates(const QString& programDir)
{
    for (const QString& folder : {QStringLiteral("Print"), QStringLiteral("Print_bak")}) {
        const QString to = programDir + QLatin1Char('/') + folder;
        QDir().mkpath(to);
        const QDir from(QStringLiteral(FEE_SOURCE_DIR "/resources/") + folder);
        for (const QFileInfo& fi : from.entryInfoList(QDir::Files))
            QFile::copy(fi.absoluteFilePath(), to + QLatin1Char('/') + fi.fileName());
    }
}
