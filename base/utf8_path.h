// Paths from the program's names of the file system and back: UTF-8 on every system, where
// std::filesystem would take a plain string in the system's own narrow set (Windows' ANSI page).
#pragma once

#include <filesystem>
#include <string>

inline std::filesystem::path pathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}
