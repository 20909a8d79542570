// The wrappers of the file calls, named as the linker's --wrap wants them: the code under test
// calls __wrap_fsync for fsync, and __real_fsync is the C library's.
#include "tests/document/file_faults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdarg>

extern "C" {
int __real_open(const char* path, int flags, ...);
int __real_fsync(int fd);
int __real_close(int fd);
int __real_ftruncate(int fd, off_t length);
int __real_linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags);
int __real_link(const char* from, const char* to);
int __real_rename(const char* from, const char* to);
}

namespace {

// Counts the kinds from the last enumerator: rename is 7, so there are 8. A kind added after
// rename would index past the end of counts.
constexpr std::size_t CALL_KINDS = static_cast<std::size_t>(FileCall::rename) + 1;

struct Faults {
    bool active = false;
    std::vector<FileCall> seen;
    std::array<int, CALL_KINDS> counts{};
    FileCall chosen = FileCall::flushFile;
    int occurrence = 0;  // 0: no call is chosen
    bool andLater = false;
    bool kill = false;
    int error = 0;
    bool failed = false;
    bool refuseAnonymous = false;
};

// Never deleted, so a wrapped call made while the program exits still finds its state.
Faults& faults() {
    static Faults* state = new Faults;
    return *state;
}

bool isDirectory(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

bool isRegularFile(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// Notes the call; true, with errno set, when it is to fail.
bool fails(FileCall call) {
    Faults& state = faults();
    if (!state.active) {
        return false;
    }
    // Noted before the choice is made, so a call that is then made to fail also appears in the
    // list.
    state.seen.push_back(call);
    const int count = ++state.counts[static_cast<std::size_t>(call)];
    // With occurrence 2, only the second call of the kind fails; with andLater, the third and
    // later ones do too. Occurrence 0 never matches, as it must be above zero.
    const bool chosen = state.occurrence > 0 && call == state.chosen &&
                        (count == state.occurrence || (state.andLater && count > state.occurrence));
    if (!chosen) {
        return false;
    }
    if (state.kill) {
        raise(SIGKILL);
    }
    state.failed = true;
    errno = state.error;
    return true;
}

void choose(FileCall call, int occurrence, bool andLater, bool kill, int error) {
    Faults& state = faults();
    state.chosen = call;
    state.occurrence = occurrence;
    state.andLater = andLater;
    state.kill = kill;
    state.error = error;
}

}  // namespace

extern "C" int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    // open has a mode argument only with these flags, and reading it otherwise is undefined.
    // O_TMPFILE shares a bit with O_DIRECTORY, so all its bits are compared; a plain directory
    // open would pass a nonzero test.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        if (fails(FileCall::makeAnonymousFile)) {
            return -1;
        }
        // The refused call is already counted and listed, but does not set failed.
        if (faults().active && faults().refuseAnonymous) {
            errno = EOPNOTSUPP;
            return -1;
        }
    }
    return __real_open(path, flags, mode);
}

extern "C" int __wrap_fsync(int fd) {
    if (fails(isDirectory(fd) ? FileCall::flushDirectory : FileCall::flushFile)) {
        return -1;
    }
    return __real_fsync(fd);
}

extern "C" int __wrap_close(int fd) {
    // Other descriptors, such as directories and pipes, are closed for real and not counted, as
    // the type is tested first.
    if (!isRegularFile(fd) || !fails(FileCall::closeFile)) {
        return __real_close(fd);
    }
    // The real close may change errno, so the chosen error is kept across it.
    const int error = errno;
    __real_close(fd);
    errno = error;
    return -1;
}

extern "C" int __wrap_ftruncate(int fd, off_t length) {
    if (fails(FileCall::truncate)) {
        return -1;
    }
    return __real_ftruncate(fd, length);
}

extern "C" int __wrap_linkat(int fromDirectory, const char* from, int toDirectory, const char* to,
                             int flags) {
    if (fails(FileCall::hiddenLink)) {
        return -1;
    }
    return __real_linkat(fromDirectory, from, toDirectory, to, flags);
}

extern "C" int __wrap_link(const char* from, const char* to) {
    if (fails(FileCall::link)) {
        return -1;
    }
    return __real_link(from, to);
}

extern "C" int __wrap_rename(const char* from, const char* to) {
    if (fails(FileCall::rename)) {
        return -1;
    }
    return __real_rename(from, to);
}

// One choice is held at a time: a second call here or of killAtFileCall replaces the first.
void failFileCall(FileCall call, int occurrence, bool andLater, int error) {
    choose(call, occurrence, andLater, false, error);
}

void killAtFileCall(FileCall call, int occurrence) {
    choose(call, occurrence, false, true, 0);
}

void refuseAnonymousFiles() {
    faults().refuseAnonymous = true;
}

bool fileCallFailed() {
    return faults().failed;
}

const std::vector<FileCall>& fileCallsSeen() {
    return faults().seen;
}

// Starts from a fresh state, so a fault asked for before the fixture exists is lost; ask after
// making it.
FileFaultFixture::FileFaultFixture() {
    faults() = Faults{};
    faults().active = true;
}

FileFaultFixture::~FileFaultFixture() {
    faults() = Faults{};
}
