// Gives arbitrary bytes to load as a document file. Whenever load accepts them, the buffer must
// meet its invariant, and saving it and loading the result must give back the same buffer;
// whenever it refuses them, it must have said why and left the buffer alone.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/console.h"
#include "console/memory_console.h"
#include "document/document_file.h"
#include "document/text_buffer.h"

namespace {

// A scratch directory in memory where there is one, so that save's flushes to the disk cost
// nothing; removed when the fuzzer ends.
std::filesystem::path scratch;

void removeScratch() {
    std::error_code error;
    std::filesystem::remove_all(scratch, error);
}

void makeScratch() {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "nupo-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    scratch = pattern;
    std::atexit(removeScratch);
}

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "load_fuzzer: %s\n", what);
        std::abort();
    }
}

bool meetsInvariant(const TextBuffer& buffer) {
    return buffer.size >= 1 && buffer.cursor >= 0 && buffer.cursor < buffer.size &&
           buffer.cells.get()[buffer.cursor].getChar() == CURSOR_MARK;
}

bool sameCells(const TextBuffer& first, const TextBuffer& second) {
    if (first.size != second.size || first.cursor != second.cursor) {
        return false;
    }
    return std::memcmp(first.cells.get(), second.cells.get(),
                       static_cast<std::size_t>(first.size)) == 0;
}

void checkRoundTrip(const TextBuffer& buffer) {
    const std::string saved = (scratch / "saved.qzn").string();
    require(save(buffer, saved), "save of a loaded buffer failed");
    TextBuffer again;
    require(load(again, saved), "a saved buffer did not load");
    require(takeMemoryOutput().empty(), "a good load wrote something");
    require(sameCells(buffer, again), "save then load changed the buffer");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    makeScratch();
    // No keys: the wait after a message returns at once.
    openMemoryConsole("", "");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = (scratch / "input.qzn").string();
    {
        std::ofstream file(input, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        require(file.good(), "cannot write the input file");
    }
    TextBuffer buffer;
    const bool loaded = load(buffer, input);
    const std::string output = takeMemoryOutput();
    if (!loaded) {
        require(output == "Zly format pliku!\n", "a refused file without its message");
        require(buffer.size == 1 && buffer.cursor == 0 && buffer.cells[0].getChar() == CURSOR_MARK,
                "a refused file changed the buffer");
        return 0;
    }
    require(output.empty(), "a good load wrote something");
    require(meetsInvariant(buffer), "load accepted a buffer that breaks the invariant");
    checkRoundTrip(buffer);
    return 0;
}
