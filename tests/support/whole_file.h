// Files read and written whole, as bytes.
#pragma once

#include <filesystem>
#include <string>

// Empty when the file cannot be read.
std::string readFile(const std::filesystem::path& path);
// Ends the process with a message when the file cannot be written: what needs it cannot go on.
void writeFile(const std::filesystem::path& path, const std::string& bytes);
