#include "bench/program_floor.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Room for the keys that a benchmark types, so that the text never moves while it grows.
constexpr std::size_t ROOM = 1 << 16;
constexpr char MARK[] = "\xE2\x95\x91";

void takeKeysRaw() {
    termios mode{};
    tcgetattr(STDIN_FILENO, &mode);
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    // The terminal's own output processing turns each newline into a separate write inside the
    // kernel, which costs more than half again on a large frame; a program that writes CR LF
    // itself avoids it, so the floor does.
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &mode);
}

std::string rule() {
    return std::string(80, '-');
}

std::string screenTop(const std::string& name) {
    std::string top = "\x1b[H\x1b[2J\x1b[3J";
    top += std::string(30, ' ') + "Nupo Information\r\n" + rule() + rule();
    top += std::string(31, ' ') + "Nupo Text 0.2\r\n" + rule();
    top += std::string((80 - name.size()) / 2, ' ') + name + "\r\n" + rule();
    return top;
}

bool writeAll(iovec* pieces, int count) {
    while (count > 0) {
        ssize_t written = writev(STDOUT_FILENO, pieces, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        std::size_t left = static_cast<std::size_t>(written);
        while (count > 0 && left >= pieces->iov_len) {
            left -= pieces->iov_len;
            ++pieces;
            --count;
        }
        if (count > 0) {
            pieces->iov_base = static_cast<char*>(pieces->iov_base) + left;
            pieces->iov_len -= left;
        }
    }
    return true;
}

bool writeFrame(const std::string& top, const char* text, std::size_t length) {
    iovec pieces[3] = {{const_cast<char*>(top.data()), top.size()},
                       {const_cast<char*>(text), length},
                       {const_cast<char*>(MARK), sizeof MARK - 1}};
    return writeAll(pieces, 3);
}

bool readAll(int descriptor, char* into, std::size_t length) {
    std::size_t got = 0;
    while (got < length) {
        ssize_t part = read(descriptor, into + got, length - got);
        if (part <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(part);
    }
    return true;
}

// Puts `byte` at `text[length]` as the terminal takes it; returns the new length.
std::size_t addKey(char* text, std::size_t length, char byte) {
    if (byte == '\n') {
        text[length++] = '\r';
    }
    text[length++] = byte;
    return length;
}

bool keysWaiting() {
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    return poll(&ready, 1, 0) > 0;
}

}  // namespace

int runFloor(const char* path) {
    takeKeysRaw();
    int descriptor = open(path, O_RDONLY);
    struct stat status {};
    if (descriptor < 0 || fstat(descriptor, &status) != 0) {
        return 1;
    }
    std::size_t fileLength = static_cast<std::size_t>(status.st_size);
    std::unique_ptr<char[]> file(new char[fileLength]);
    if (!readAll(descriptor, file.get(), fileLength)) {
        return 1;
    }
    close(descriptor);
    // The text as the terminal takes it: a line break as CR LF, with room for the typed keys.
    std::size_t capacity = 2 * fileLength + ROOM;
    std::unique_ptr<char[]> text(new char[capacity]);
    std::size_t length = 0;
    for (std::size_t at = 0; at < fileLength; ++at) {
        length = addKey(text.get(), length, file[at]);
    }
    file.reset();
    std::string name = path;
    name = name.substr(name.rfind('/') + 1);
    std::string top = screenTop(name);
    writeFrame(top, text.get(), length);

    std::unique_ptr<char[]> copy;
    for (;;) {
        char keys[4096];
        ssize_t count = read(STDIN_FILENO, keys, sizeof keys);
        if (count <= 0) {
            return 0;
        }
        if (!copy) {
            copy.reset(new char[capacity]);
        }
        for (ssize_t at = 0; at < count; ++at) {
            std::memcpy(copy.get(), text.get(), length);
            // The copy is never read: keep the compiler from dropping it.
            asm volatile("" : : "r"(copy.get()) : "memory");
            if (length + 2 <= capacity) {
                length = addKey(text.get(), length, keys[at] == '\r' ? '\n' : keys[at]);
            }
        }
        if (!keysWaiting() && !writeFrame(top, text.get(), length)) {
            return 1;
        }
    }
}
