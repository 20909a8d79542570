// The document's bytes as saving writes them; where they go, and how the old text is kept until
// they are on the disk, is the platform's (file_system.h).
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <memory>
#include <new>
#include <string>

#include "document/cell_code.h"
#include "document/document_file.h"
#include "document/file_system.h"

namespace {

// Large enough that the system calls cost nothing beside the bytes, small enough to stay in cache.
constexpr std::size_t WRITE_BLOCK = 256 * 1024;

std::size_t writeHeader(const TextBuffer& buffer, unsigned char* block) {
    char* const start = reinterpret_cast<char*>(block);
    char* end = std::to_chars(start, start + 16, buffer.size).ptr;
    *end++ = ' ';
    end = std::to_chars(end, end + 16, buffer.cursor).ptr;
    *end++ = ' ';
    return static_cast<std::size_t>(end - start);
}

bool writeDocument(OutputFile file, const TextBuffer& buffer) {
    const std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[WRITE_BLOCK]);
    if (!block) {
        return false;
    }
    std::size_t filled = writeHeader(buffer, block.get());
    std::size_t cell = 0;
    const std::size_t size = static_cast<std::size_t>(buffer.size);
    while (cell < size) {
        const std::size_t count = std::min(size - cell, WRITE_BLOCK - filled);
        encodeCells(buffer.cells.get() + cell, count, block.get() + filled);
        cell += count;
        filled += count;
        if (!writeToFile(file, block.get(), filled)) {
            return false;
        }
        filled = 0;
    }
    return true;
}

// Building a path can run out of memory; the temporary file is gone with the unwinding.
template <typename Write>
WriteReport guardedWrite(const std::string& name, const Write& write) {
    if (name.empty() || name.find('\0') != std::string::npos) {
        return WriteReport{};
    }
    try {
        return write();
    } catch (const std::bad_alloc&) {
        return WriteReport{};
    }
}

}  // namespace

WriteReport saveReporting(const TextBuffer& buffer, const std::string& name) {
    return guardedWrite(name, [&] {
        return writeFileReporting(name, Existing::replace, [&buffer](OutputFile file) {
            return writeDocument(file, buffer);
        });
    });
}

bool save(const TextBuffer& buffer, const std::string& name) {
    return saveReporting(buffer, name).result == WriteResult::written;
}

WriteReport saveAsNewFileReporting(const TextBuffer& buffer, const std::string& name,
                                   const NewFileAccess& access) {
    return guardedWrite(name, [&] {
        return writeNewFileReporting(
            name, access, [&buffer](OutputFile file) { return writeDocument(file, buffer); });
    });
}

bool saveAsNewFile(const TextBuffer& buffer, const std::string& name, const NewFileAccess& access) {
    return saveAsNewFileReporting(buffer, name, access).result == WriteResult::written;
}
