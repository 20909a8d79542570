// Saving never writes into the document file itself: the new content goes to a temporary file in
// the same directory, reaches the disk, and only then takes the name, so that a failure at any
// moment leaves either the old file or the new one, never a mixture.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "console/write_all.h"
#include "document/cell_code.h"
#include "document/document_file.h"
#include "document/file_descriptor.h"

namespace {

// Large enough that the system calls cost nothing beside the bytes, small enough to stay in cache.
constexpr std::size_t WRITE_BLOCK = 256 * 1024;
// As many links as the kernel itself follows before it gives up with ELOOP.
constexpr int MAX_LINK_HOPS = 40;

enum class Existing { replace, keep };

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

// The temporary file that the new content is written to; removed unless it was published.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::string& directory)
        : path(directory + "/.nupo-save-XXXXXX"), file(mkostemp(path.data(), O_CLOEXEC)) {}
    ~TemporaryFile() {
        file.close();
        if (createdFile && !published) {
            unlink(path.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool created() const { return createdFile; }
    int fd() const { return file.get(); }
    const std::string& name() const { return path; }
    bool close() { return file.close(); }
    void markPublished() { published = true; }

  private:
    std::string path;
    FileDescriptor file;
    bool createdFile = file.isOpen();
    bool published = false;
};

// An existing file keeps its owner (as far as we may set it) and its permission bits; a new one
// gets the bits that creating it directly would have given.
bool setOwnerAndMode(int fd, const struct stat* existing) {
    if (existing == nullptr) {
        return fchmod(fd, static_cast<mode_t>(0666) & ~currentUmask()) == 0;
    }
    if (existing->st_uid != geteuid() || existing->st_gid != getegid()) {
        if (fchown(fd, existing->st_uid, existing->st_gid) != 0) {
            // Only root may give a file away: for anyone else the new file stays their own, as
            // any editor that saves through a new file leaves it.
        }
    }
    return fchmod(fd, existing->st_mode & 07777) == 0;
}

std::size_t writeHeader(const TextBuffer& buffer, unsigned char* block) {
    char* const start = reinterpret_cast<char*>(block);
    char* end = std::to_chars(start, start + 16, buffer.size).ptr;
    *end++ = ' ';
    end = std::to_chars(end, end + 16, buffer.cursor).ptr;
    *end++ = ' ';
    return static_cast<std::size_t>(end - start);
}

bool writeDocument(int fd, const TextBuffer& buffer) {
    const std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[WRITE_BLOCK]);
    if (!block) {
        return false;
    }
    std::size_t filled = writeHeader(buffer, block.get());
    std::size_t cell = 0;
    const std::size_t size = static_cast<std::size_t>(buffer.size);
    while (cell < size) {
        const std::size_t count = std::min(size - cell, WRITE_BLOCK - filled);
        encodeCells(buffer.cells.get() + cell, count, block.get() + filled);
        cell += count;
        filled += count;
        if (!writeAll(fd, block.get(), filled)) {
            return false;
        }
        filled = 0;
    }
    return true;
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

// Gives the finished temporary file the name: over an existing file, or only where none exists,
// which link() refuses atomically with EEXIST.
bool publish(TemporaryFile& temporary, const std::filesystem::path& target, Existing existing) {
    if (existing == Existing::replace) {
        if (rename(temporary.name().c_str(), target.c_str()) != 0) {
            return false;
        }
        temporary.markPublished();
        return true;
    }
    if (link(temporary.name().c_str(), target.c_str()) != 0) {
        return false;
    }
    unlink(temporary.name().c_str());
    temporary.markPublished();
    return true;
}

bool saveTo(const TextBuffer& buffer, const std::string& name, Existing existing) {
    if (name.empty() || name.find('\0') != std::string::npos) {
        return false;
    }
    std::filesystem::path target;
    if (existing == Existing::replace) {
        if (!resolveLinks(name, target)) {
            return false;
        }
    } else {
        target = name;
    }

    struct stat old {};
    const bool exists = lstat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) {
        return false;
    }
    // Only a regular file is replaced: renaming over a directory fails anyway, and over a device
    // or a FIFO (think of /dev/null) it would put a plain file in its place.
    if (exists && (!S_ISREG(old.st_mode) || existing == Existing::keep)) {
        return false;
    }

    const std::string directory = directoryOf(target);
    TemporaryFile temporary(directory);
    if (!temporary.created() || !setOwnerAndMode(temporary.fd(), exists ? &old : nullptr) ||
        !writeDocument(temporary.fd(), buffer) || fsync(temporary.fd()) != 0 ||
        !temporary.close() || !publish(temporary, target, existing)) {
        return false;
    }
    return syncDirectory(directory);
}

bool guardedSave(const TextBuffer& buffer, const std::string& name, Existing existing) {
    try {
        return saveTo(buffer, name, existing);
    } catch (const std::bad_alloc&) {
        // Building a path can run out of memory; the temporary file is gone with the unwinding.
        return false;
    }
}

}  // namespace

bool save(const TextBuffer& buffer, const std::string& name) {
    return guardedSave(buffer, name, Existing::replace);
}

bool saveAsNewFile(const TextBuffer& buffer, const std::string& name) {
    return guardedSave(buffer, name, Existing::keep);
}
