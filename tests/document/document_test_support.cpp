#include "tests/document/document_test_support.h"

#include <gtest/gtest.h>

#include "document/cell_array.h"

void fill(TextBuffer& buffer, const std::string& cells, std::int32_t cursor) {
    CharCell* array = allocateCells(static_cast<std::int32_t>(cells.size()));
    ASSERT_NE(array, nullptr);
    for (std::size_t index = 0; index < cells.size(); ++index) {
        array[index] = CharCell(static_cast<unsigned char>(cells[index]));
    }
    releaseCells(buffer.cells);
    buffer.cells = array;
    buffer.size = static_cast<std::int32_t>(cells.size());
    buffer.cursor = cursor;
}

std::string cellsOf(const TextBuffer& buffer) {
    std::string bytes;
    for (std::int32_t index = 0; index < buffer.size; ++index) {
        bytes.push_back(static_cast<char>(buffer.cells[index].getChar()));
    }
    return bytes;
}

std::set<std::string> namesIn(const std::filesystem::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}
