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
#include <string>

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
// The old text stays until the new one is on the disk (see document_file.h for the rare cases
// where it cannot). With Existing::keep only where nothing has that name yet. True when the whole
// content is on the disk.
bool writeFileSafely(const std::string& name, Existing existing, const ContentWriter& writeContent);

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

// The user's home directory and the directory for temporary files, as the system names them;
// empty where there is none.
std::string homeDirectory();
std::string temporaryDirectory();

// `bytes` of fresh, writable pages that stay the program's until unmapPages; nullptr when the
// system has none. Large ones are asked for as huge pages where the system gives them.
void* mapPages(std::size_t bytes);
void unmapPages(void* pages, std::size_t bytes);
