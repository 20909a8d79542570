// The parts of console.h that every console does the same way: the line end, names between the
// program's code page and the file system's UTF-8, and text as the terminal is sent to show it.
#include <filesystem>
#include <iostream>
#include <system_error>

#include "base/utf8_path.h"
#include "console/code_page.h"
#include "console/composed_letters.h"
#include "console/console.h"

namespace {

namespace fs = std::filesystem;

bool isAscii(const std::string& text) {
    for (const char byte : text) {
        if (static_cast<unsigned char>(byte) >= 0x80) {
            return false;
        }
    }
    return true;
}

// A file that the file system names decomposed (as macOS writes names: a letter and its mark)
// is found by its letters: where no file has the composed name, the name of the entry of its
// directory whose name composes to it, so that it is opened and saved in place, not beside it.
std::string spellingOnDisk(const std::string& utf8) {
    std::error_code error;
    const fs::path path = pathOf(utf8);
    if (isAscii(utf8) || fs::exists(fs::symlink_status(path, error))) {
        return utf8;
    }
    const std::string wantedName = utf8Of(path.filename());
    const std::string directoryPart = utf8.substr(0, utf8.size() - wantedName.size());
    const fs::path directory = directoryPart.empty() ? fs::path(".") : pathOf(directoryPart);
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string foundName = utf8Of(entry->path().filename());
        if (withComposedLetters(foundName) == wantedName) {
            return directoryPart + foundName;
        }
    }
    return utf8;
}

}  // namespace

void endLine() {
    std::cout << '\n';
    std::cout.flush();
}

std::string nameForFileSystem(const std::string& name) {
    std::string converted;
    return convertNameToUtf8(name, converted) ? spellingOnDisk(converted) : name;
}

bool nameFromFileSystem(const std::string& fileSystemName, std::string& name) {
    std::string converted;
    if (!convertNameFromUtf8(withComposedLetters(fileSystemName), converted)) {
        return false;
    }
    name = std::move(converted);
    return true;
}

std::string textAsShown(std::string_view text) {
    std::string shown;
    for (const char byte : text) {
        const Glyph& glyph = glyphOf(static_cast<unsigned char>(byte));
        shown.append(glyph.bytes, glyph.length);
    }
    return shown;
}
