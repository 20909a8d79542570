#include "tests/document/document_test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>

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

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << path;
}

std::set<std::string> namesIn(const std::filesystem::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

ScratchDirectory::ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nupo-doc-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a scratch directory";
    }
    root = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code error;
    std::filesystem::permissions(root, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(root, error);
}
