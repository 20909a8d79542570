#include "base/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Whether to go on after a call that `result` ended: only an interruption that nobody stops, or a
// descriptor that will take more once it is writable.
bool goOn(ssize_t result, bool (*stop)()) {
    if (result < 0 && errno == EINTR) {
        return stop == nullptr || !stop();
    }
    return result >= 0;
}

}  // namespace

bool writeAll(int fd, const void* bytes, std::size_t count, bool (*stop)()) {
    const char* next = static_cast<const char*>(bytes);
    while (count > 0) {
        // Asked before every write, not only after an interrupted one: a write that took part of
        // the bytes returns their count, with the signal already handled.
        if (stop != nullptr && stop()) {
            return false;
        }
        const ssize_t written = write(fd, next, count);
        if (written > 0) {
            next += written;
            count -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EAGAIN) {
            pollfd writable{fd, POLLOUT, 0};
            if (!goOn(poll(&writable, 1, -1), stop)) {
                return false;
            }
        } else if (written == 0 || !goOn(written, stop)) {
            return false;
        }
    }
    return true;
}
