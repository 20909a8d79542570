#include "ui/recovery_file.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "base/utf8_path.h"
#include "console/console.h"
#include "document/document_file.h"
#include "document/file_system.h"

namespace {

namespace fs = std::filesystem;

// The longest file name that file systems take, in bytes: NAME_MAX on Linux; Windows counts
// UTF-16 units, of which a name never has more than it has bytes of UTF-8.
constexpr std::size_t NAME_LIMIT = 255;
constexpr std::string_view ENDING = ".save";
// The recovery file's name where the document's own cannot be made anywhere.
constexpr std::string_view PLAIN_BASE = "nupo.qzn";
// Every taken number is a file that someone left there; this many only ends a hopeless search.
constexpr int MOST_NUMBERS = 1000;

// The recovery file that this run wrote for a document, as it was then, so that a later one can
// tell that it is still that file.
struct Written {
    std::string documentName;
    fs::path path;
    std::string shownName;
    std::uint64_t fingerprint = 0;
    std::uintmax_t size = 0;
    fs::file_time_type modified;
    bool stamped = false;
    // Whether the user was told of it, which keeps it when the user leaves without saving.
    bool named = false;
};

std::vector<Written>& writtenThisRun() {
    static std::vector<Written> files;
    return files;
}

// The editor's thread and the thread that keeps copies behind the typing both write the files;
// one at a time, and a copy not over a newer text (see recoveryGeneration).
std::mutex& filesLock() {
    static std::mutex lock;
    return lock;
}

std::atomic<std::uint64_t>& generation() {
    static std::atomic<std::uint64_t> count{0};
    return count;
}

bool isSeparator(char byte) {
    return byte == '/' || byte == static_cast<char>(fs::path::preferred_separator);
}

// Where the directory part of a name ends: just after its last separator, 0 when it has none.
std::size_t directoryLength(const std::string& name) {
    for (std::size_t end = name.size(); end > 0; --end) {
        if (isSeparator(name[end - 1])) {
            return end;
        }
    }
    return 0;
}

std::string withSeparator(std::string directory) {
    if (!directory.empty() && !isSeparator(directory.back())) {
        directory += '/';
    }
    return directory;
}

std::string shownFileSystemName(const std::string& fileSystemName) {
    std::string shown;
    return nameFromFileSystem(fileSystemName, shown) ? shown : fileSystemName;
}

// The start of `name` in at most `limit` bytes, never cut inside a UTF-8 character.
std::string startOf(const std::string& name, std::size_t limit) {
    if (name.size() <= limit) {
        return name;
    }
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
        --end;
    }
    return name.substr(0, end);
}

// `base` with the ending and its number, the start of `base` only where the whole would not fit
// a file name; a shortened name that another document's shortens to as well is told apart by
// the number, since no file is written over.
std::string candidateName(const std::string& base, int number) {
    std::string ending(ENDING);
    if (number > 0) {
        ending += "." + std::to_string(number);
    }
    return startOf(base, NAME_LIMIT - ending.size()) + ending;
}

bool sameDirectory(const std::string& one, const std::string& other) {
    std::error_code error;
    return fs::equivalent(pathOf(one.empty() ? "." : one), pathOf(other.empty() ? "." : other),
                          error);
}

// saveAsNewFile refuses both a name that is taken and a directory that takes no file; only the
// first is a reason to try the next number.
bool writeIn(const RecoveryPlace& place, const std::string& base, const TextBuffer& document,
             Written& written) {
    for (int number = 0; number < MOST_NUMBERS; ++number) {
        const std::string candidate = candidateName(base, number);
        const std::string path = place.directory + candidate;
        // A file whole under its name is written, whether or not its directory confirmed it:
        // another number would make a second recovery file of the same text.
        if (wholeUnderName(saveAsNewFileReporting(document, path, place.access))) {
            std::error_code error;
            written.path = fs::absolute(pathOf(path), error);
            written.shownName = place.shownDirectory + shownFileSystemName(candidate);
            return true;
        }
        std::error_code error;
        if (!fs::exists(fs::symlink_status(pathOf(path), error))) {
            return false;
        }
    }
    return false;
}

// What tells a file apart from one that someone put in its place or changed since: its size and
// time, where the system told them.
void noteStamp(Written& written) {
    std::error_code sizeError;
    std::error_code timeError;
    written.size = fs::file_size(written.path, sizeError);
    written.modified = fs::last_write_time(written.path, timeError);
    written.stamped = !sizeError && !timeError;
}

void noteAsWritten(Written& written, std::uint64_t fingerprint) {
    written.fingerprint = fingerprint;
    noteStamp(written);
}

// A file whose stamp could not be had when it was written is known by its text instead, and
// stamped once that is found.
bool stillAsWritten(Written& written) {
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(written.path, error))) {
        return false;
    }
    if (!written.stamped) {
        TextBuffer text;
        if (readDocumentFile(text, utf8Of(written.path)) != LoadResult::loaded ||
            fingerprintOf(text) != written.fingerprint) {
            return false;
        }
        noteStamp(written);
        return written.stamped;
    }
    std::error_code sizeError;
    std::error_code timeError;
    return fs::file_size(written.path, sizeError) == written.size && !sizeError &&
           fs::last_write_time(written.path, timeError) == written.modified && !timeError;
}

Written* earlierFile(const std::string& name) {
    for (Written& written : writtenThisRun()) {
        if (written.documentName == name) {
            return &written;
        }
    }
    return nullptr;
}

// The earlier file brought up to this text, in one step as every save replaces a file.
bool updateEarlier(Written& earlier, const TextBuffer& document, std::uint64_t fingerprint) {
    if (!stillAsWritten(earlier)) {
        return false;
    }
    if (earlier.fingerprint == fingerprint) {
        return true;
    }
    if (!wholeUnderName(saveReporting(document, utf8Of(earlier.path)))) {
        return false;
    }
    noteAsWritten(earlier, fingerprint);
    return true;
}

// The document's own name first; then, where no place takes a file of that name (Windows has
// names that no folder takes: CON, a name with a question mark, ...), a plain one, since the
// text must not be lost for its name.
bool writeNew(const TextBuffer& document, std::uint64_t fingerprint, const std::string& name,
              Written& written) {
    const std::string fileSystemName = nameForFileSystem(name);
    const std::vector<RecoveryPlace> places = recoveryPlaces(name, fileSystemName);
    const std::string bases[] = {fileSystemName.substr(directoryLength(fileSystemName)),
                                 std::string(PLAIN_BASE)};
    for (const std::string& base : bases) {
        for (const RecoveryPlace& place : places) {
            if (writeIn(place, base, document, written)) {
                noteAsWritten(written, fingerprint);
                return true;
            }
        }
    }
    return false;
}

// This run's file of the document, where it is still as this run wrote it: another program's
// file of that name is never removed.
void removeFile(const std::string& name, bool evenNamed) {
    Written* const written = earlierFile(name);
    if (written == nullptr || (written->named && !evenNamed)) {
        return;
    }
    if (stillAsWritten(*written)) {
        std::error_code error;
        fs::remove(written->path, error);
    }
    std::erase_if(writtenThisRun(),
                  [&name](const Written& file) { return file.documentName == name; });
}

// An earlier file that could not be brought up to this text still holds an older one of the same
// document. A copy behind the typing tries it again later rather than leave two files; a text that
// must be on the disk now (`named`) goes to a new file, and the older one then goes.
// `fingerprint` is the document's, taken once for all the steps.
Written* writeFile(const TextBuffer& document, std::uint64_t fingerprint, const std::string& name,
                   bool named) {
    Written* const earlier = earlierFile(name);
    if (earlier != nullptr) {
        if (updateEarlier(*earlier, document, fingerprint)) {
            return earlier;
        }
        if (!named && stillAsWritten(*earlier)) {
            return nullptr;
        }
    }
    Written written;
    written.documentName = name;
    if (!writeNew(document, fingerprint, name, written)) {
        return nullptr;
    }
    if (earlier != nullptr) {
        if (stillAsWritten(*earlier)) {
            std::error_code error;
            fs::remove(earlier->path, error);
        }
        written.named = earlier->named;
        *earlier = std::move(written);
        return earlier;
    }
    writtenThisRun().push_back(std::move(written));
    return &writtenThisRun().back();
}

}  // namespace

bool writeRecoveryFile(const TextBuffer& document, const std::string& name,
                       std::string& shownName) {
    ++generation();
    const std::lock_guard<std::mutex> locked(filesLock());
    Written* const written = writeFile(document, fingerprintOf(document), name, true);
    if (written == nullptr) {
        return false;
    }
    written->named = true;
    shownName = written->shownName;
    return true;
}

std::uint64_t recoveryGeneration() {
    return generation();
}

bool keepRecoveryCopy(const TextBuffer& document, const std::string& name,
                      std::uint64_t generationSeen) {
    const std::lock_guard<std::mutex> locked(filesLock());
    if (generationSeen != generation()) {
        return true;
    }
    const std::uint64_t fingerprint = fingerprintOf(document);
    if (document.textOnDisk == fingerprint) {
        removeFile(name, false);
        return true;
    }
    return writeFile(document, fingerprint, name, false) != nullptr;
}

void removeRecoveryFile(const std::string& name, bool evenNamed) {
    ++generation();
    const std::lock_guard<std::mutex> locked(filesLock());
    removeFile(name, evenNamed);
}

// Only in the first two may others read the file, as they may read the document.
std::vector<RecoveryPlace> recoveryPlaces(const std::string& name,
                                          const std::string& fileSystemName) {
    const NewFileAccess likeTheDocument{fileSystemName, false};
    const NewFileAccess ownerOnly{std::string(), true};
    std::vector<RecoveryPlace> places = {
        RecoveryPlace{fileSystemName.substr(0, directoryLength(fileSystemName)),
                      name.substr(0, directoryLength(name)), likeTheDocument}};
    std::error_code error;
    // UTF-8 on every system, as the file system's names are inside the program.
    const std::string current = utf8Of(fs::current_path(error));
    const std::pair<std::string, NewFileAccess> others[] = {
        {error ? std::string() : current, likeTheDocument},
        {homeDirectory(), ownerOnly},
        {temporaryDirectory(), ownerOnly}};
    for (const auto& [directory, access] : others) {
        bool known = directory.empty();
        for (const RecoveryPlace& place : places) {
            known = known || sameDirectory(place.directory, directory);
        }
        if (!known) {
            const std::string full = withSeparator(directory);
            places.push_back(RecoveryPlace{full, shownFileSystemName(full), access});
        }
    }
    return places;
}
