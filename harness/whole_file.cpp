/*
 * Reads and writes files in binary mode, so line ends and zero bytes pass through unchanged.
 */
#include "harness/whole_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

std::filesystem::path utf8Path(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out errors of buffered bytes, which the destructor would drop silently;
    // a failed open also ends up here.
    if (!file.flush()) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        std::abort();
    }
}
