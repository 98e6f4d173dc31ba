// Build helper: writes the import templates into the given folder, leaving
// any template already there as it is.
#include "core/startup.h"
#include "import/importtemplates.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv)
{
    RestrictNewFilesToOwner();
    if (argc != 2) {
        std::fprintf(stderr, "usage: fee-mktemplates <Template folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (const ImportTemplate& t : ImportTemplates()) {
        if (QFileInfo::exists(folder + QLatin1Char('/') + t.fileName))
            continue;
        if (!WriteImportTemplate(t, folder)) {
            std::fprintf(stderr, "cannot write %s\n", t.fileName.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
