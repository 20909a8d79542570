// The POSIX files and pages of the document.
//
// Saving keeps the old text until the new one is on the disk, and never saves over a file that
// the user may not write.
//
// As a rule the new content goes to a temporary file in the same directory, reaches the disk, and
// only then takes the name, so that a failure at any moment leaves either the old file or the new
// one, never a mixture. A file that a new file cannot stand in for (one with more names than one,
// an owner or group that the user cannot give a file, or a directory that takes no new file) is
// written in place instead, and only once a copy of its old text is on the disk under a name that
// the next open finds (beside it, else in the current, home or temporary directory); the copy puts
// the old text back after a failure and keeps it after a crash. Where no copy can be made, the
// file is not written at all.
#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/write_all.h"
#include "document/file_descriptor_posix.h"
#include "document/file_system.h"
#include "document/temporary_file_posix.h"

namespace {

// Large enough that the system calls cost nothing beside the bytes, small enough to stay in cache.
constexpr std::size_t WRITE_BLOCK = 256 * 1024;
// As many links as the kernel itself follows before it gives up with ELOOP.
constexpr int MAX_LINK_HOPS = 40;

// The file that `name` finally stands for. A symbolic link is followed, also when its target does
// not exist yet, so that saving replaces the target and the link stays a link.
bool resolveLinks(const std::string& name, std::filesystem::path& path) {
    path = name;
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) {
            return true;
        }
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) {
            return false;
        }
        path = path.parent_path() / target;
    }
    return false;
}

std::string directoryOf(const std::filesystem::path& path) {
    const std::filesystem::path directory = path.parent_path();
    return directory.empty() ? std::string(".") : directory.string();
}

mode_t currentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Where writing in place can still do: the directory refuses a new file, not the disk.
bool refusedByTheDirectory(int error) {
    return error == EACCES || error == EPERM;
}

// A renamed or linked name is only safe on the disk once its directory is; a file system that
// cannot sync a directory says so with EINVAL and has nothing more to do.
bool syncDirectory(const std::string& directory) {
    FileDescriptor file(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!file.isOpen()) {
        return false;
    }
    return fsync(file.get()) == 0 || errno == EINVAL;
}

// Gives the new file the owner and group of the file it replaces, where it did not get them
// anyway; false where that is not allowed (only root may give a file away).
bool takeOwnerOf(int fd, const struct stat& old) {
    struct stat made {};
    if (fstat(fd, &made) != 0) {
        return false;
    }
    return (made.st_uid == old.st_uid && made.st_gid == old.st_gid) ||
           fchown(fd, old.st_uid, old.st_gid) == 0;
}

// Ends the file where the last write ended and puts it on the disk.
bool endAndFlush(int fd) {
    const off_t length = lseek(fd, 0, SEEK_CUR);
    return length >= 0 && ftruncate(fd, length) == 0 && fsync(fd) == 0;
}

// Puts the whole content of `from` in place of the content of `to`, on the disk.
bool copyContent(int from, int to) {
    const std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[WRITE_BLOCK]);
    if (!block || lseek(from, 0, SEEK_SET) != 0 || lseek(to, 0, SEEK_SET) != 0) {
        return false;
    }
    for (;;) {
        const ssize_t got = read(from, block.get(), WRITE_BLOCK);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return got == 0 && endAndFlush(to);
        }
        if (!writeAll(to, block.get(), static_cast<std::size_t>(got))) {
            return false;
        }
    }
}

// The document over the file's old content. The file is never empty in between: it is cut to
// the new length only after the new content is written.
bool writeInPlace(FileDescriptor& file, const ContentWriter& writeContent) {
    return lseek(file.get(), 0, SEEK_SET) == 0 && writeContent(OutputFile{file.get()}) &&
           endAndFlush(file.get()) && file.close();
}

// A name that took its place in `directory`: whether the directory is on the disk with it.
WriteReport named(const std::string& directory) {
    return WriteReport{
        syncDirectory(directory) ? WriteResult::written : WriteResult::writtenFolderUnsure,
        std::string()};
}

// The temporary file, complete and on the disk, in place of any file of the name `target`.
bool replaceByTemporary(TemporaryFile& temporary, const ContentWriter& writeContent,
                        const std::string& target) {
    return writeContent(OutputFile{temporary.fd()}) && fsync(temporary.fd()) == 0 &&
           temporary.giveHiddenName() && temporary.close() && temporary.replace(target);
}

// The temporary file, complete and on the disk, under the name `target`, which nothing had. The
// file is linked straight from no name to `target` where it has none, so that a crash can leave
// no hidden name behind.
bool linkTemporary(TemporaryFile& temporary, const ContentWriter& writeContent,
                   const std::string& target) {
    if (!writeContent(OutputFile{temporary.fd()}) || fsync(temporary.fd()) != 0 ||
        !temporary.linkAs(target)) {
        return false;
    }
    if (!temporary.close()) {
        unlink(target.c_str());
        return false;
    }
    return true;
}

// Opens a new file, until then its owner's alone, to the readers that `access` allows, before
// anything is written into it. Giving the file the group of the file it is like is allowed only
// for a group that the user is in; without that group the file's own group gets nothing.
bool grantAccess(int fd, const NewFileAccess& access) {
    constexpr mode_t OWNER = S_IRUSR | S_IWUSR;
    if (access.ownerOnly) {
        return fchmod(fd, OWNER) == 0;
    }
    struct stat like {};
    if (access.sameAs.empty() || stat(access.sameAs.c_str(), &like) != 0) {
        const bool none = access.sameAs.empty() || errno == ENOENT || errno == ENOTDIR;
        return fchmod(fd, none ? static_cast<mode_t>(0666) & ~currentUmask() : OWNER) == 0;
    }
    // The owner, who is the user, may always read and write it: that lets no one else in.
    mode_t mode = (like.st_mode & 0666) | OWNER;
    struct stat made {};
    if (fstat(fd, &made) != 0) {
        return false;
    }
    if (made.st_gid != like.st_gid && fchown(fd, static_cast<uid_t>(-1), like.st_gid) != 0) {
        mode &= ~static_cast<mode_t>(S_IRWXG);
    }
    return fchmod(fd, mode) == 0;
}

// A document where no file of the name exists: made complete, then given the name.
WriteReport saveNewFile(const ContentWriter& writeContent, const std::string& target,
                        const std::string& directory, Existing existing,
                        const NewFileAccess& access) {
    TemporaryFile temporary(directory);
    if (!temporary.created() || !grantAccess(temporary.fd(), access) ||
        !(existing == Existing::replace ? replaceByTemporary(temporary, writeContent, target)
                                        : linkTemporary(temporary, writeContent, target))) {
        return WriteReport{};
    }
    return named(directory);
}

// The copy of an old text is named after the file that it belongs to, its device and number,
// which every name of the file shares and a write in place keeps; .1, .2, ... follow where a
// copy that an earlier crash left has the name.
constexpr const char* COPY_PREFIX = ".nupo-old-";
constexpr int MOST_COPIES = 100;

std::string copyName(const struct stat& file, int number) {
    std::string name =
        COPY_PREFIX + std::to_string(file.st_dev) + "-" + std::to_string(file.st_ino);
    return number == 0 ? name : name + "." + std::to_string(number);
}

std::string withSeparator(const std::string& directory) {
    return directory.empty() || directory.back() == '/' ? directory : directory + "/";
}

// Where a copy of the file `target`'s old text may go, each as the start of a name there: beside
// the file (as `target` names its directory), then the current directory, the home directory and
// the temporary directory by their full paths, each once.
std::vector<std::string> copyPlaces(const std::filesystem::path& target) {
    std::vector<std::string> places = {withSeparator(target.parent_path().string())};
    std::vector<std::pair<dev_t, ino_t>> seen;
    struct stat folder {};
    if (stat(directoryOf(target).c_str(), &folder) == 0) {
        seen.emplace_back(folder.st_dev, folder.st_ino);
    }
    std::error_code error;
    const std::string current = std::filesystem::current_path(error).string();
    for (const std::string& other :
         {error ? std::string() : current, homeDirectory(), temporaryDirectory()}) {
        if (other.empty() || stat(other.c_str(), &folder) != 0) {
            continue;
        }
        const std::pair<dev_t, ino_t> identity(folder.st_dev, folder.st_ino);
        if (std::find(seen.begin(), seen.end(), identity) == seen.end()) {
            seen.push_back(identity);
            places.push_back(withSeparator(other));
        }
    }
    return places;
}

std::string folderOf(const std::string& place) {
    return place.empty() ? std::string(".") : place;
}

// The old text of the open file `fd`, whole and on the disk under a name that oldTextCopiesOf
// finds, in the first of `places` that takes it: that name, or empty where none does.
std::string keepOldText(int fd, const struct stat& file, const std::vector<std::string>& places) {
    for (const std::string& place : places) {
        TemporaryFile copy(folderOf(place));
        if (!copy.created() || !copyContent(fd, copy.fd())) {
            continue;
        }
        for (int number = 0; number < MOST_COPIES; ++number) {
            const std::string name = place + copyName(file, number);
            if (copy.linkAs(name)) {
                if (syncDirectory(folderOf(place))) {
                    return name;
                }
                unlink(name.c_str());
                break;
            }
            if (errno != EEXIST) {
                break;
            }
        }
    }
    return std::string();
}

// The old text from its copy back into the file, which must still be the one written.
bool putBack(const std::string& copy, const std::string& target, const struct stat& file) {
    FileDescriptor from(open(copy.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    FileDescriptor to(open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat reopened {};
    return from.isOpen() && to.isOpen() && fstat(to.get(), &reopened) == 0 &&
           reopened.st_dev == file.st_dev && reopened.st_ino == file.st_ino &&
           copyContent(from.get(), to.get()) && to.close();
}

// The file written over its old content, which is first on the disk under a name of its own
// (see keepOldText). The copy goes once the file holds its new text on the disk, so that a copy
// that stands means a write that a crash stopped; after a failure the old text is put back, and
// where even that fails the copy stays and is told.
WriteReport saveInPlace(FileDescriptor& file, const struct stat& opened, const std::string& target,
                        const ContentWriter& writeContent) {
    const std::string copy = keepOldText(file.get(), opened, copyPlaces(target));
    if (copy.empty()) {
        return WriteReport{};
    }
    if (writeInPlace(file, writeContent)) {
        unlink(copy.c_str());
        return WriteReport{WriteResult::written, std::string()};
    }
    file.close();
    if (putBack(copy, target, opened)) {
        unlink(copy.c_str());
        return WriteReport{};
    }
    return WriteReport{WriteResult::oldTextAside, copy};
}

// The file opened for writing, and for reading too where the user may read it. Opening it is
// what tells whether the user may write the file itself: replacing a file takes only the
// directory's permission, and would put a file of the user's own in place of one that is
// read-only or someone else's.
int openForWriting(const std::string& target, bool& readable) {
    constexpr int FLAGS = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    const int fd = open(target.c_str(), O_RDWR | FLAGS);
    readable = fd >= 0;
    if (fd < 0 && errno == EACCES) {
        return open(target.c_str(), O_WRONLY | FLAGS);
    }
    return fd;
}

// A file that a new file cannot stand in for (one with more names than one, an owner or group
// that the user cannot give a file, or a directory that takes no new file) is written in place,
// and only where its old text can be read and kept first.
WriteReport saveOverFile(const ContentWriter& writeContent, const std::string& target,
                         const std::string& directory, const struct stat& old) {
    bool readable = false;
    FileDescriptor file(openForWriting(target, readable));
    struct stat opened {};
    if (!file.isOpen() || fstat(file.get(), &opened) != 0 || opened.st_dev != old.st_dev ||
        opened.st_ino != old.st_ino) {
        return WriteReport{};
    }
    TemporaryFile temporary(directory);
    const bool inPlace = temporary.created()
                             ? opened.st_nlink > 1 || !takeOwnerOf(temporary.fd(), opened)
                             : refusedByTheDirectory(temporary.creationError());
    if (inPlace) {
        return readable ? saveInPlace(file, opened, target, writeContent) : WriteReport{};
    }
    if (!temporary.created() || fchmod(temporary.fd(), opened.st_mode & 07777) != 0 ||
        !replaceByTemporary(temporary, writeContent, target)) {
        return WriteReport{};
    }
    return named(directory);
}

WriteReport saveTo(const std::string& name, Existing existing, const ContentWriter& writeContent,
                   const NewFileAccess& access) {
    std::filesystem::path target;
    if (existing == Existing::replace) {
        if (!resolveLinks(name, target)) {
            return WriteReport{};
        }
    } else {
        target = name;
    }
    const std::string directory = directoryOf(target);
    removeStrayTemporaries(directory);

    struct stat old {};
    if (lstat(target.c_str(), &old) != 0) {
        return errno == ENOENT ? saveNewFile(writeContent, target, directory, existing, access)
                               : WriteReport{};
    }
    // Only a regular file is saved over: renaming over a directory fails anyway, and over a
    // device or a FIFO (think of /dev/null) it would put a plain file in its place.
    if (!S_ISREG(old.st_mode) || existing == Existing::keep) {
        return WriteReport{};
    }
    return saveOverFile(writeContent, target, directory, old);
}

}  // namespace

// O_NONBLOCK only so that a FIFO cannot hold the open up; such a name is refused here.
InputFile::InputFile(const std::string& name) {
    FileDescriptor file(open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (!file.isOpen() || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return;
    }
    length = status.st_size;
    handle = file.release();
}

InputFile::~InputFile() {
    if (isOpen()) {
        close(static_cast<int>(handle));
    }
}

std::int64_t InputFile::read(unsigned char* destination, std::size_t count) {
    // read() moves at most about 2 GiB at once whatever it is asked for.
    constexpr std::size_t MOST = std::size_t{1} << 30;
    ssize_t got = 0;
    do {
        got = ::read(static_cast<int>(handle), destination, std::min(count, MOST));
    } while (got < 0 && errno == EINTR);
    return got;
}

bool writeToFile(OutputFile file, const unsigned char* bytes, std::size_t count) {
    return writeAll(static_cast<int>(file.handle), bytes, count);
}

WriteReport writeFileReporting(const std::string& name, Existing existing,
                               const ContentWriter& writeContent) {
    return saveTo(name, existing, writeContent, NewFileAccess{});
}

WriteReport writeNewFileReporting(const std::string& name, const NewFileAccess& access,
                                  const ContentWriter& writeContent) {
    return saveTo(name, Existing::keep, writeContent, access);
}

bool writeFileSafely(const std::string& name, Existing existing,
                     const ContentWriter& writeContent) {
    return writeFileReporting(name, existing, writeContent).result == WriteResult::written;
}

bool writeNewFileSafely(const std::string& name, const NewFileAccess& access,
                        const ContentWriter& writeContent) {
    return writeNewFileReporting(name, access, writeContent).result == WriteResult::written;
}

std::optional<FileStamp> stampOf(const std::string& name) {
    struct stat status {};
    if (stat(name.c_str(), &status) != 0) {
        return std::nullopt;
    }
    constexpr std::int64_t NANOSECONDS = 1000000000;
    return FileStamp{
        static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
        static_cast<std::int64_t>(status.st_size),
        static_cast<std::int64_t>(status.st_mtim.tv_sec) * NANOSECONDS + status.st_mtim.tv_nsec};
}

// Copies are numbered from the lowest free number on, so the search ends at the first missing.
std::vector<std::string> oldTextCopiesOf(const std::string& name) {
    std::vector<std::string> copies;
    std::filesystem::path target;
    struct stat file {};
    if (!resolveLinks(name, target) || stat(target.c_str(), &file) != 0) {
        return copies;
    }
    for (const std::string& place : copyPlaces(target)) {
        for (int number = 0; number < MOST_COPIES; ++number) {
            const std::string copy = place + copyName(file, number);
            struct stat status {};
            if (lstat(copy.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
                break;
            }
            copies.push_back(copy);
        }
    }
    return copies;
}

std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return home;
    }
    const struct passwd* user = getpwuid(getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

std::string temporaryDirectory() {
    const char* temporary = std::getenv("TMPDIR");
    return temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
}

void* mapPages(std::size_t bytes) {
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) {
        return nullptr;
    }
    // Huge pages where the system gives them on request: a document of many MiB then faults
    // its array in a few dozen times instead of once every 4 KiB, which is most of the time
    // that opening it takes, and the copy of every key misses the TLB far less. Advice only:
    // without them the block works as it is.
    madvise(pages, bytes, MADV_HUGEPAGE);
    return pages;
}

void unmapPages(void* pages, std::size_t bytes) {
    munmap(pages, bytes);
}
