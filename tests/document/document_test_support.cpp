/*
 * Builds a TextBuffer straight from a byte string and reads one back the same way, so a test can
 * start from any layout without going through the edits it checks.
 */
#include "tests/document/document_test_support.h"

#include <gtest/gtest.h>

#include <utility>

#include "document/cell_array.h"

void fill(TextBuffer& buffer, const std::string& cells, std::int32_t cursor) {
    OwnedCells array(allocateCells(static_cast<std::int32_t>(cells.size())));
    ASSERT_NE(array, nullptr);
    for (std::size_t index = 0; index < cells.size(); ++index) {
        array[index] = CharCell(static_cast<unsigned char>(cells[index]));
    }
    buffer.cells = std::move(array);
    buffer.size = static_cast<std::int32_t>(cells.size());
    buffer.cursor = cursor;
}

std::string cellsOf(const TextBuffer& buffer) {
    // Reading the cells as plain chars needs a cell to be exactly one byte; the explicit length
    // keeps zero bytes.
    const char* const bytes = reinterpret_cast<const char*>(buffer.cells.get());
    return std::string(bytes, static_cast<std::size_t>(buffer.size));
}

std::set<std::string> namesIn(const std::filesystem::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}
