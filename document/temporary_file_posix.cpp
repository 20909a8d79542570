#include "document/temporary_file_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr const char* HIDDEN_PREFIX = "/.nupo-save-";
constexpr const char* NAME_LETTERS =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int NAME_LETTER_COUNT = 62;
constexpr int RANDOM_LETTERS = 6;
// Random names are hardly ever taken; this many tries only ends a hopeless search.
constexpr int NAME_ATTEMPTS = 100;

// The name through which a file without a name of its own can be linked in. An unprivileged
// process can link an O_TMPFILE file only through /proc.
std::string procName(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// A file made with O_TMPFILE, or -1 when the file system (or the kernel, or a missing /proc)
// does not let one be made and linked in.
int openAnonymous(const std::string& directory) {
    const int fd = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 && access(procName(fd).c_str(), F_OK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The file: O_TMPFILE where it can be had, else a hidden named one, whose name goes to `name`.
int makeFile(const std::string& directory, std::string& name, int& failure) {
    const int anonymousFd = openAnonymous(directory);
    if (anonymousFd >= 0) {
        return anonymousFd;
    }
    // mkostemp makes the file readable and writable by its owner only, as O_TMPFILE above.
    std::string pattern = directory + HIDDEN_PREFIX + "XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        failure = errno;
    } else {
        name = pattern;
    }
    return fd;
}

std::string randomLetters() {
    unsigned char random[RANDOM_LETTERS] = {};
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // Without randomness the names still differ from try to try, and a taken one is skipped.
        static unsigned counter = static_cast<unsigned>(getpid());
        for (unsigned char& byte : random) {
            byte = static_cast<unsigned char>(++counter * 2654435761u >> 24);
        }
    }
    std::string letters;
    for (const unsigned char byte : random) {
        letters += NAME_LETTERS[byte % NAME_LETTER_COUNT];
    }
    return letters;
}

}  // namespace

// A file made with mkostemp has its name for a moment before it is locked; a save in the same
// folder that takes it for a leftover then, and removes it, makes this save fail, and tell so.
TemporaryFile::TemporaryFile(const std::string& directoryName)
    : directory(directoryName),
      file(makeFile(directoryName, hiddenName, failure)),
      lock(file.isOpen() ? fcntl(file.get(), F_DUPFD_CLOEXEC, 0) : -1) {
    anonymous = file.isOpen() && hiddenName.empty();
    if (lock.isOpen()) {
        flock(lock.get(), LOCK_EX | LOCK_NB);
    }
}

TemporaryFile::~TemporaryFile() {
    file.close();
    if (!hiddenName.empty()) {
        unlink(hiddenName.c_str());
    }
}

bool TemporaryFile::giveHiddenName() {
    if (!hiddenName.empty()) {
        return true;
    }
    if (!anonymous || !file.isOpen()) {
        return false;
    }
    const std::string source = procName(file.get());
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        const std::string name = directory + HIDDEN_PREFIX + randomLetters();
        if (linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            hiddenName = name;
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

bool TemporaryFile::replace(const std::string& target) {
    if (hiddenName.empty() || rename(hiddenName.c_str(), target.c_str()) != 0) {
        return false;
    }
    hiddenName.clear();
    return true;
}

bool TemporaryFile::linkAs(const std::string& target) {
    if (hiddenName.empty()) {
        return anonymous && file.isOpen() &&
               linkat(AT_FDCWD, procName(file.get()).c_str(), AT_FDCWD, target.c_str(),
                      AT_SYMLINK_FOLLOW) == 0;
    }
    if (link(hiddenName.c_str(), target.c_str()) != 0) {
        return false;
    }
    unlink(hiddenName.c_str());
    hiddenName.clear();
    return true;
}

void removeStrayTemporaries(const std::string& directory) {
    DIR* const folder = opendir(directory.c_str());
    if (folder == nullptr) {
        return;
    }
    const std::string prefix = HIDDEN_PREFIX + 1;
    while (const dirent* entry = readdir(folder)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) {
            continue;
        }
        const std::string name = directory + "/" + entry->d_name;
        FileDescriptor file(open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat status {};
        if (file.isOpen() && fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode) &&
            status.st_uid == geteuid() && flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
            unlink(name.c_str());
        }
    }
    closedir(folder);
}
