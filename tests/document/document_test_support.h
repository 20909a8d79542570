// Helpers shared by the document tests: buffers made from byte strings, and a scratch directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "document/text_buffer.h"

// Replaces the buffer's cells by `cells`, with the mark expected at `cursor`.
void fill(TextBuffer& buffer, const std::string& cells, std::int32_t cursor);
std::string cellsOf(const TextBuffer& buffer);

std::string readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::string& bytes);
// The names in `directory`, to show that nothing was left behind.
std::set<std::string> namesIn(const std::filesystem::path& directory);

// A fresh directory for each test, removed with everything in it afterwards.
class ScratchDirectory {
  public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return root; }
    std::string operator/(const std::string& name) const { return (root / name).string(); }

  private:
    std::filesystem::path root;
};

// The largest array allocation that asked for nothing but a null pointer on failure since the
// last reset: the form in which a buffer allocates its cells.
std::size_t largestNothrowArrayRequest();
void resetNothrowArrayRequests();
