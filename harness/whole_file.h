// Files read and written whole, as bytes.
#pragma once

#include <filesystem>
#include <string>

// The path of a name in the file system's UTF-8, as the program hands names to it. (A path made
// straight from a std::string takes it for the ANSI code page's on Windows.)
std::filesystem::path utf8Path(const std::string& name);

// Empty when the file cannot be read.
std::string readFile(const std::filesystem::path& path);
// Ends the process with a message when the file cannot be written: what needs it cannot go on.
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// The same for names in UTF-8.
inline std::string readFile(const std::string& name) {
    return readFile(utf8Path(name));
}
inline std::string readFile(const char* name) {
    return readFile(utf8Path(name));
}
inline void writeFile(const std::string& name, const std::string& bytes) {
    writeFile(utf8Path(name), bytes);
}
inline void writeFile(const char* name, const std::string& bytes) {
    writeFile(utf8Path(name), bytes);
}
