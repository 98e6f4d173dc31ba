/*
 * Finds, makes and opens the benchmark databases, and takes the program's own flag out before
 * Google Benchmark parses the rest. OpenScaleDatabase prefers a kept file under FEE_BENCH_DATA,
 * named by ScaleDatabaseFile, and otherwise falls back to OpenBenchDatabase, which fills a fresh
 * TestDb through GenerateDatabase.
 */
#include "bench/support/benchdb.h"

#include "bench/support/generator.h"
#include "core/database.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int BenchReceipts(int* argc, char** argv)
{
    int receipts = kDefaultReceipts;
    int out = 1;
    for (int i = 1; i < *argc; ++i) {
        // Compacts argv in place, keeping the other arguments in order; e.g. "prog --receipts=5000
        // --benchmark_filter=X" leaves argc 2 and returns 5000. The last such flag wins, and a
        // non-number gives atoi's 0.
        if (std::strncmp(argv[i], "--receipts=", 11) == 0) {
            receipts = std::atoi(argv[i] + 11);
            continue;
        }
        argv[out++] = argv[i];
    }
    *argc = out;
    argv[out] = nullptr;
    return receipts;
}

QString ScaleDatabaseFile(const QString& folder, int receipts)
{
    // The generator's version is part of the name: a changed generator never
    // reads a database made by an older one.
    return QDir(folder).filePath(QStringLiteral("fee-bench-g%1-%2s-%3i-%4l-%5r.mdb")
                                     .arg(kGeneratorVersion)
                                     .arg(kScaleStudents)
                                     .arg(kScaleItems)
                                     .arg(kScaleLines)
                                     .arg(receipts));
}

void BenchFail(const QString& what, const QString& error)
{
    std::fprintf(stderr, "BENCHMARK STATEMENT FAILED: %s\n%s\n", qPrintable(what), qPrintable(error));
    std::fflush(stderr);
    // Status 2 sets a failed statement apart from the status 1 returned when a database cannot be
    // opened.
    std::exit(2);
}

std::unique_ptr<TestDb> OpenBenchDatabase(int students, int items, int receipts, int linesPerReceipt, unsigned seed)
{
    auto db = std::make_unique<TestDb>();
    if (!db->ok()) {
        std::fprintf(stderr, "test database: %s\n", qPrintable(db->error()));
        return nullptr;
    }
    try {
        GenerateDatabase(db->db(), students, items, receipts, linesPerReceipt, seed);
    } catch (const DbError& e) {
        BenchFail(e.sql(), e.message());
    }
    return db;
}

std::unique_ptr<TestDb> OpenScaleDatabase(int receipts)
{
    const QString folder = qEnvironmentVariable("FEE_BENCH_DATA");
    const QString kept = folder.isEmpty() ? QString() : ScaleDatabaseFile(folder, receipts);
    if (kept.isEmpty() || !QFile::exists(kept))
        return OpenBenchDatabase(kScaleStudents, kScaleItems, receipts, kScaleLines);
    auto db = std::make_unique<TestDb>();
    if (!db->ok()) {
        std::fprintf(stderr, "test database: %s\n", qPrintable(db->error()));
        return nullptr;
    }
    // The kept file replaces the fresh one; the benchmark works on its copy.
    const QString file = db->file();
    // The fresh database is closed and its file and -wal and -shm side files removed, so no stale
    // journal pages sit beside the copy.
    db->db().close();
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    if (!QFile::copy(kept, file)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(kept));
        return nullptr;
    }
    // Owner read and write, so the benchmark can write to its copy whatever the kept file's
    // permissions are.
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    try {
        // A failure to reopen is reported and gives null rather than ending the run.
        OpenDatabase();
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return nullptr;
    }
    std::fprintf(stderr, "using %s\n", qPrintable(kept));
    return db;
}
