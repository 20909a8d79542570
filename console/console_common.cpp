// The parts of console.h that every console does the same way: the line end, names between the
// program's code page and the file system's UTF-8, and text as the terminal is sent to show it.
#include <iostream>

#include "console/code_page.h"
#include "console/console.h"

void endLine() {
    std::cout << '\n';
    std::cout.flush();
}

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

std::string textAsShown(std::string_view text) {
    std::string shown;
    for (const char byte : text) {
        const Glyph& glyph = glyphOf(static_cast<unsigned char>(byte));
        shown.append(glyph.bytes, glyph.length);
    }
    return shown;
}
