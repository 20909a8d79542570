/*
 * Finds the recovery files of a document by scanning the directories that recoveryPlaces gives and
 * matching file names against the document's own. Both the search for newer files and the removal
 * after a save start from recoveryFilesOf and compare contents through holdsText, so they agree on
 * which files belong to a document. Names arrive in the console's code page and are turned into
 * file system names before the disk is touched; only shownName goes back the other way. File
 * system errors skip an entry or end a scan.
 */
#include "ui/recovery_places.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "base/utf8_path.h"
#include "console/console.h"
#include "document/document_file.h"
#include "ui/recovery_file.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view DOCUMENT_ENDING = ".qzn";
constexpr std::string_view RECOVERY_ENDING = ".save";

bool endsWith(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

// The length of `name` without ".save" or ".save.N" at its end; 0 when it has neither.
std::size_t withoutRecoveryEnding(std::string_view name) {
    // Works backwards: for "a.qzn.save.12" the digits go, then the dot, then ".save", which leaves
    // 5, the length of "a.qzn".
    std::size_t end = name.size();
    while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') {
        --end;
    }
    if (end < name.size()) {
        // Digits need a dot before them, so "a.qzn.save2" gives 0.
        if (end == 0 || name[end - 1] != '.') {
            return 0;
        }
        --end;
    }
    return endsWith(name.substr(0, end), RECOVERY_ENDING) ? end - RECOVERY_ENDING.size() : 0;
}

// The cursor counts too: equal characters with the mark elsewhere are not the same text.
bool sameText(const TextBuffer& one, const TextBuffer& other) {
    if (one.size != other.size || one.cursor != other.cursor) {
        return false;
    }
    for (std::int32_t cell = 0; cell < one.size; ++cell) {
        if (one.cells.get()[cell].getChar() != other.cells.get()[cell].getChar()) {
            return false;
        }
    }
    return true;
}

std::string shownFileSystemName(const std::string& fileSystemName) {
    std::string shown;
    return nameFromFileSystem(fileSystemName, shown) ? shown : fileSystemName;
}

struct Found {
    RecoveryFile file;
    fs::file_time_type modified;
};

// Every regular file of `place` named as a recovery file of the document `base`.
void addRecoveryFilesIn(const RecoveryPlace& place, const std::string& base,
                        std::vector<Found>& found) {
    const fs::path directory = pathOf(place.directory.empty() ? "." : place.directory);
    // With the error code, a directory that cannot be opened or read on ends the loop instead of
    // throwing; what was found before stays.
    std::error_code error;
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string fileName = utf8Of(entry->path().filename());
        std::error_code statusError;
        // The shared start and the equal length together mean that the name is exactly `base` plus
        // a recovery ending. symlink_status does not follow links, so a symbolic link is passed
        // over.
        if (fileName.size() <= base.size() || fileName.compare(0, base.size(), base) != 0 ||
            withoutRecoveryEnding(fileName) != base.size() ||
            !fs::is_regular_file(entry->symlink_status(statusError))) {
            continue;
        }
        std::error_code timeError;
        const fs::file_time_type modified = fs::last_write_time(entry->path(), timeError);
        if (!timeError) {
            found.push_back(
                Found{RecoveryFile{utf8Of(entry->path()),
                                   place.shownDirectory + shownFileSystemName(fileName)},
                      modified});
        }
    }
}

// A file that fails to load holds no text here, so it is still reported when newer and is not
// removed.
bool holdsText(const Found& file, const TextBuffer& text) {
    TextBuffer kept;
    return readDocumentFile(kept, file.file.path) == LoadResult::loaded && sameText(kept, text);
}

std::vector<Found> recoveryFilesOf(const std::string& name) {
    const std::string fileSystemName = nameForFileSystem(name);
    const std::string base = utf8Of(pathOf(fileSystemName).filename());
    std::vector<Found> found;
    if (base.empty()) {
        return found;
    }
    for (const RecoveryPlace& place : recoveryPlaces(name, fileSystemName)) {
        addRecoveryFilesIn(place, base, found);
    }
    return found;
}

}  // namespace

bool isRecoveryFileName(const std::string& name, std::string& documentName) {
    const std::size_t length = withoutRecoveryEnding(name);
    // The bare name ".qzn.save" is refused, as nothing stands before the ending. `documentName` is
    // written only when the result is true.
    if (length <= DOCUMENT_ENDING.size() ||
        !endsWith(std::string_view(name).substr(0, length), DOCUMENT_ENDING)) {
        return false;
    }
    documentName = name.substr(0, length);
    return true;
}

std::string recoveryNameFor(const std::string& name) {
    std::string documentName;
    return isRecoveryFileName(name, documentName) ? documentName : name;
}

std::vector<RecoveryFile> newerRecoveryFiles(const std::string& name) {
    std::error_code error;
    const fs::file_time_type document = fs::last_write_time(pathOf(nameForFileSystem(name)), error);
    TextBuffer text;
    const bool loaded = readDocumentFile(text, nameForFileSystem(name)) == LoadResult::loaded;
    std::vector<Found> found = recoveryFilesOf(name);
    std::erase_if(found, [&](const Found& file) {
        // `error` is set when the document's time cannot be read, and then age rules out no file.
        // A file of the same time as the document is not newer and goes.
        return (!error && file.modified <= document) || (loaded && holdsText(file, text));
    });
    std::sort(found.begin(), found.end(),
              [](const Found& one, const Found& other) { return one.modified > other.modified; });
    std::vector<RecoveryFile> files;
    for (Found& file : found) {
        files.push_back(std::move(file.file));
    }
    return files;
}

void removeRecoveryFilesHolding(const TextBuffer& document, const std::string& name) {
    for (const Found& file : recoveryFilesOf(name)) {
        if (holdsText(file, document)) {
            // A failed removal is ignored and the file stays.
            std::error_code error;
            fs::remove(pathOf(file.file.path), error);
        }
    }
}
