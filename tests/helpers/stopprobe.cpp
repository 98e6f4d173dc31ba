// Stands in for the program under scripts/startprogram.sh: it writes whether
// it was given a runtime folder of its own account alone (XDG_RUNTIME_DIR,
// 0700), then "started" to LOG, and on SIGINT, SIGTERM or SIGHUP waits a
// second (a display that died of the same Ctrl+C is gone by then), then
// writes whether its X display still takes connections, and ends.
//   stopprobe LOG
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
volatile sig_atomic_t g_signal = 0;
void onSignal(int s) { g_signal = s; }

bool displayAlive()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || display[0] != ':')
        return false;
    const std::string path = "/tmp/.X11-unix/X" + std::string(display + 1, std::strcspn(display + 1, "."));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool alive = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return alive;
}

// XDG_RUNTIME_DIR names a folder of this account, for it alone (as Qt wants it).
bool privateRuntimeFolder()
{
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    struct stat st = {};
    return folder && ::lstat(folder, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 07777) == 0700;
}

void writeLine(const char* file, const std::string& line)
{
    if (FILE* f = std::fopen(file, "a")) {
        std::fputs((line + "\n").c_str(), f);
        std::fclose(f);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(s, &action, nullptr);
    writeLine(argv[1], std::string("runtime folder ") + (privateRuntimeFolder() ? "private" : "missing"));
    writeLine(argv[1], std::string("started, display ") + (displayAlive() ? "alive" : "gone"));
    while (!g_signal)
        ::pause();
    ::sleep(1);
    writeLine(argv[1], "signal " + std::to_string(int(g_signal)) + ", display " + (displayAlive() ? "alive" : "gone"));
    return 0;
}
