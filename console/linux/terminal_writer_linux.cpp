/*
 * Sends buffered bytes to a terminal without blocking. Opening picks the descriptor, each write
 * goes on from where the last one stopped, and closing undoes what opening did. O_NONBLOCK belongs
 * to the open file description, which duplicated and inherited descriptors share, so a separate
 * one is tried first.
 */
#include "console/linux/terminal_writer_linux.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A description of the terminal `fd` of the writer's own, non-blocking; -1 when none can be had.
int ownDescription(int fd) {
    struct stat wanted {};
    if (fstat(fd, &wanted) != 0) {
        return -1;
    }
    const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
    for (const char* path : {"/dev/tty", byDescriptor.c_str()}) {
        const int own = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (own < 0) {
            continue;
        }
        struct stat found {};
        // Comparing device numbers keeps the output from going to another device; a path that does
        // not match is closed again.
        if (fstat(own, &found) == 0 && found.st_rdev == wanted.st_rdev) {
            return own;
        }
        close(own);
    }
    return -1;
}

}  // namespace

void openTerminalWriter(TerminalWriter& writer, int fd) {
    writer = TerminalWriter{};
    writer.fd = ownDescription(fd);
    if (writer.fd < 0) {
        writer.fd = fd;
        writer.foundFlags = fcntl(fd, F_GETFL);
        fcntl(fd, F_SETFL, writer.foundFlags | O_NONBLOCK);
    }
}

void closeTerminalWriter(TerminalWriter& writer) {
    // Flags of 0 or more mark a borrowed descriptor: its flags are put back and it stays open for
    // its other users.
    if (writer.foundFlags >= 0) {
        fcntl(writer.fd, F_SETFL, writer.foundFlags);
    } else {
        close(writer.fd);
    }
    writer = TerminalWriter{};
}

bool writeWhatTerminalTakes(TerminalWriter& writer) {
    // If 4 of 10 bytes are taken, the next write offers the 6 from offset 4. EAGAIN leaves `taken`
    // there for a later call, and EINTR just tries again.
    while (writer.taken < writer.pending.size()) {
        const ssize_t written = write(writer.fd, writer.pending.data() + writer.taken,
                                      writer.pending.size() - writer.taken);
        if (written > 0) {
            writer.taken += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EAGAIN) {
            return false;
        } else if (written == 0 || errno != EINTR) {
            writer.broken = true;
            return false;
        }
    }
    writer.pending.clear();
    writer.taken = 0;
    return true;
}

bool terminalHasUntaken(const TerminalWriter& writer) {
    return writer.taken < writer.pending.size();
}

void dropUntaken(TerminalWriter& writer) {
    // tcflush discards what the kernel has queued but not sent; clearing `pending` discards what
    // was never handed over.
    tcflush(writer.fd, TCOFLUSH);
    writer.pending.clear();
    writer.taken = 0;
}

TerminalWindow terminalWindow(const TerminalWriter& writer) {
    winsize size{};
    if (ioctl(writer.fd, TIOCGWINSZ, &size) != 0) {
        return TerminalWindow{};
    }
    return TerminalWindow{size.ws_row, size.ws_col};
}
