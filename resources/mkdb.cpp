// Build helper: creates the delivered database at the given path unless a
// file is already there (an existing database is never touched). What it
// creates is its user's alone.
#include "core/schema.h"
#include "core/startup.h"

#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv)
{
    RestrictNewFilesToOwner();
    if (argc != 2) {
        std::fprintf(stderr, "usage: fee-mkdb <database file>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (QFileInfo::exists(path)) {
        std::printf("kept existing %s\n", argv[1]);
        return 0;
    }
    QString error;
    if (!CreateDeliveredDatabase(path, &error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::printf("created %s\n", argv[1]);
    return 0;
}
