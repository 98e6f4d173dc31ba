// Makes the kept database of one scale for the benchmarks:
//     makebenchdb FOLDER RECEIPTS
// writes FOLDER/<name for RECEIPTS> (see ScaleDatabaseFile) unless it exists.
// The rows are generated in a temporary program folder and copied out
// compactly (VACUUM INTO) under a temporary name that is renamed at the end,
// so an interrupted run leaves no half-made file under the real name.
#include "bench/support/benchdb.h"
#include "core/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER RECEIPTS\n", argv[0]);
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int receipts = std::atoi(argv[2]);
    const QString target = ScaleDatabaseFile(folder, receipts);
    if (QFileInfo::exists(target)) {
        std::printf("%s exists\n", qPrintable(target));
        return 0;
    }
    QDir().mkpath(folder);
    auto db = OpenBenchDatabase(kScaleStudents, kScaleItems, receipts, kScaleLines);
    if (!db)
        return 1;
    const QString tmp = target + QStringLiteral(".making");
    QFile::remove(tmp);
    try {
        db->db().exec(QStringLiteral("VACUUM INTO ?"), {tmp});
    } catch (const DbError& e) {
        BenchFail(QStringLiteral("VACUUM INTO"), e.message());
    }
    if (!QFile::rename(tmp, target)) {
        std::fprintf(stderr, "cannot rename %s\n", qPrintable(tmp));
        return 1;
    }
    std::printf("%s\n", qPrintable(target));
    return 0;
}
