// Another program beside the running one, for the tests: it opens the
// database read-only as a backup tool or a viewer would, or tells which
// process holds SQLite's lock on the database's shared memory.
//
//   outsidereader read FILE      prints the number of receipts
//   outsidereader shmlock FILE   prints the process id holding the lock that
//                                keeps FILE-shm in use (0 when none does)
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {
int readReceipts(const std::string& file)
{
    sqlite3* db = nullptr;
    const std::string uri = "file:" + file + "?mode=ro";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "open: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 2;
    }
    sqlite3_busy_timeout(db, 30000);
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "select count(*) from ss_sale", -1, &st, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
        std::fprintf(stderr, "read: %s\n", sqlite3_errmsg(db));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return 2;
    }
    std::printf("%lld\n", sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return 0;
}

// SQLite's unix VFS: every connection holds a shared lock on byte 128 of the
// -shm file while it uses it; the first connection of a process that finds
// nobody holding it takes the file for unused and resets it.
int shmLockHolder(const std::string& file)
{
    const int fd = ::open((file + "-shm").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror("open");
        return 2;
    }
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 128;
    lock.l_len = 1;
    if (::fcntl(fd, F_GETLK, &lock) != 0) {
        std::perror("fcntl");
        ::close(fd);
        return 2;
    }
    ::close(fd);
    std::printf("%ld\n", lock.l_type == F_UNLCK ? 0L : long(lock.l_pid));
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s read|shmlock FILE\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "read") == 0)
        return readReceipts(argv[2]);
    if (std::strcmp(argv[1], "shmlock") == 0)
        return shmLockHolder(argv[2]);
    std::fprintf(stderr, "unknown command %s\n", argv[1]);
    return 2;
}
