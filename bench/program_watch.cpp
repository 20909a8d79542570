#include "bench/program_watch.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int openProcFile(pid_t pid, const char* name) {
    const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
    return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

// A file of /proc made anew on every read from its start.
std::string readAgain(int file) {
    char text[512];
    const ssize_t length = pread(file, text, sizeof text - 1, 0);
    return length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

bool isWaitForInput(long call) {
    switch (call) {
        case SYS_read:
        case SYS_poll:
        case SYS_ppoll:
        case SYS_select:
        case SYS_pselect6:
        case SYS_epoll_wait:
        case SYS_epoll_pwait:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The main thread's own figures (task/PID/io): the process's (PID/io) add up every thread's, and
// a thread beside the one that reads the keys may read files of its own meanwhile.
ProgramWatch::ProgramWatch(pid_t pid)
    : syscallFile(openProcFile(pid, "syscall")),
      ioFile(openProcFile(pid, ("task/" + std::to_string(pid) + "/io").c_str())) {}

ProgramWatch::~ProgramWatch() {
    if (syscallFile >= 0) {
        close(syscallFile);
    }
    if (ioFile >= 0) {
        close(ioFile);
    }
}

std::uint64_t ProgramWatch::bytesTaken() const {
    const std::string text = readAgain(ioFile);
    const std::size_t field = text.find("rchar: ");
    return field == std::string::npos ? 0 : std::strtoull(text.c_str() + field + 7, nullptr, 10);
}

// The file holds "running" while the program runs or waits for a processor, else the number of
// the call that it is blocked in and its arguments.
bool ProgramWatch::waiting() const {
    const std::string text = readAgain(syscallFile);
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return false;
    }
    return isWaitForInput(std::strtol(text.c_str(), nullptr, 10));
}
