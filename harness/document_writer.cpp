/*
 * Builds a document's bytes in memory from plain text, then writes them to the file in one piece.
 */
#include "harness/document_writer.h"

#include <fstream>
#include <string>

namespace {

constexpr char SPACE_CODE = '\xC7';
constexpr char LINE_BREAK_CODE = '\xFF';
constexpr char CURSOR_MARK = '\xBA';

}  // namespace

bool writeDocument(const std::string& path, std::string_view text) {
    return writeDocument(path, text, text.size());
}

bool writeDocument(const std::string& path, std::string_view text, std::size_t cursor) {
    const std::string bytes = documentBytes(text, cursor);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushed before the test, since buffered bytes may fail only here; a failed open shows here
    // too.
    return static_cast<bool>(file.flush());
}

std::string documentBytes(std::string_view text, std::size_t cursor) {
    std::string cells(text);
    for (char& byte : cells) {
        if (byte == ' ') {
            byte = SPACE_CODE;
        } else if (byte == '\n') {
            byte = LINE_BREAK_CODE;
        }
    }
    cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(cursor), CURSOR_MARK);
    // The size counts the mark: "a b" with cursor 1 gives "4 1 ", then a, 0xBA, 0xC7, b.
    return std::to_string(cells.size()) + ' ' + std::to_string(cursor) + ' ' + cells;
}
