/*
 * Converts file names between the program's character set and UTF-8: outward, an unconvertible
 * name passes unchanged; inward, it is refused and `name` stays untouched.
 */
#include "console/code_page.h"
#include "console/console.h"

std::string nameForFileSystem(const std::string& name) {
    std::string converted;
    return convertNameToUtf8(name, converted) ? converted : name;
}

bool nameFromFileSystem(const std::string& fileSystemName, std::string& name) {
    std::string converted;
    if (!convertNameFromUtf8(fileSystemName, converted)) {
        return false;
    }
    name = std::move(converted);
    return true;
}
