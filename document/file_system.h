// What the document needs of the operating system: a file read front to back, a file written so
// that its old text survives every failure, and pages for large cell arrays.
//
// One implementation per platform, chosen by the build: file_system_posix.cpp and
// file_system_windows.cpp. Names are the file system's (UTF-8 on both); nothing here knows the
// document's format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A regular file opened for reading, closed by the destructor.
class InputFile {
  public:
    // Opens `name` when it names a regular file that may be read; isOpen() tells.
    explicit InputFile(const std::string& name);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool isOpen() const { return handle != CLOSED; }
    // The file's length when it was opened.
    std::int64_t size() const { return length; }
    // Up to `count` bytes at the current place: how many came, 0 at the end, -1 on an error.
    std::int64_t read(unsigned char* destination, std::size_t count);

  private:
    static constexpr std::intptr_t CLOSED = -1;
    std::intptr_t handle = CLOSED;
    std::int64_t length = 0;
};

// The file that a content writer writes into, front to back.
struct OutputFile {
    std::intptr_t handle;
};
// Writes all `count` bytes at the current place; false when the file fails.
bool writeToFile(OutputFile file, const unsigned char* bytes, std::size_t count);

// Whether a file of the name may be saved over, or must not exist yet.
enum class Existing { replace, keep };
// Writes the whole content of a file into the file it is given; false when a write failed.
using ContentWriter = std::function<bool(OutputFile)>;

// Puts what `writeContent` writes under `name`, never over a file that the user may not write.
// The old text stays until the new one is on the disk (see WriteReport). With Existing::keep only
// where nothing has that name yet. True when the whole content is on the disk.
bool writeFileSafely(const std::string& name, Existing existing, const ContentWriter& writeContent);

// How a write ended.
enum class WriteResult {
    // The whole content is under the name, and on the disk.
    written,
    // The whole content is under the name, but the directory that gives it the name did not
    // confirm that it is on the disk: a crash of the system may still bring the old file back.
    writtenFolderUnsure,
    // The name holds what it held before.
    failed,
    // A write in place failed and its old text could not be put back: the file may hold neither
    // text, and the old one is in `oldTextCopy`.
    oldTextAside,
};
struct WriteReport {
    WriteResult result = WriteResult::failed;
    std::string oldTextCopy;
};
// Whether the whole content is under the name, sure to be on the disk or not.
inline bool wholeUnderName(const WriteReport& report) {
    return report.result == WriteResult::written ||
           report.result == WriteResult::writtenFolderUnsure;
}
// writeFileSafely, telling how it ended.
WriteReport writeFileReporting(const std::string& name, Existing existing,
                               const ContentWriter& writeContent);

// Who may read a new file: no more users than may read the file `sameAs` (its permission bits,
// and its group where the user may give a file that group; where no file has that name, what a
// new file gets anyway), or with `ownerOnly` its owner alone.
struct NewFileAccess {
    std::string sameAs;
    bool ownerOnly = false;
};
// writeFileSafely with Existing::keep, the new file readable as `access` says. Where the name
// is taken, by a link too, nothing is written: a link that someone placed is never followed.
bool writeNewFileSafely(const std::string& name, const NewFileAccess& access,
                        const ContentWriter& writeContent);
// writeNewFileSafely, telling how it ended (never with WriteResult::oldTextAside).
WriteReport writeNewFileReporting(const std::string& name, const NewFileAccess& access,
                                  const ContentWriter& writeContent);

// What tells a file apart from another one put under its name, or from itself changed: the file
// (device and number, where the system has them), its size and the time of its last change.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t number = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of the file that `name` stands for; none where there is none, or it cannot be seen.
std::optional<FileStamp> stampOf(const std::string& name);

// The copies of its old text that a write in place of the file `name` left where a crash or a
// failure stopped it: beside the file (named as `name`'s directory names it), else in the
// current, the home or the temporary directory (by their full paths).
std::vector<std::string> oldTextCopiesOf(const std::string& name);

// The user's home directory and the directory for temporary files, as the system names them;
// empty where there is none.
std::string homeDirectory();
std::string temporaryDirectory();

// `bytes` of fresh, writable pages that stay the program's until unmapPages; nullptr when the
// system has none. Large ones are asked for as huge pages where the system gives them.
void* mapPages(std::size_t bytes);
void unmapPages(void* pages, std::size_t bytes);
