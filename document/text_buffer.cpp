#include "document/text_buffer.h"

#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <utility>

#include "base/byte_hash.h"
#include "document/cell_array.h"

namespace {

// An array of its own with the buffer's cells; null when the memory cannot be had.
OwnedCells copyOfCells(const TextBuffer& buffer) {
    OwnedCells copy(allocateCells(buffer.size));
    if (copy) {
        copyCells(copy.get(), buffer.cells.get(), buffer.size);
    }
    return copy;
}

}  // namespace

TextBuffer::TextBuffer() : cells(allocateCells(1)), size(1), cursor(0) {
    if (!cells) {
        // With not even one cell to be had there is no document to edit: this ends the program
        // as any other allocation failure at start-up does.
        throw std::bad_alloc();
    }
    cells.get()[0] = CharCell(CURSOR_MARK);
}

void TextBuffer::insert(unsigned char byte) {
    if (size == std::numeric_limits<std::int32_t>::max()) {
        return;
    }
    OwnedCells grown(allocateCells(size + 1));
    if (!grown) {
        return;
    }
    copyCells(grown.get(), cells.get(), cursor);
    grown.get()[cursor] = CharCell(byte);
    copyCells(grown.get() + cursor + 1, cells.get() + cursor, size - cursor);
    cells = std::move(grown);
    ++cursor;
    ++size;
}

void TextBuffer::eraseBeforeCursor() {
    if (cursor == 0) {
        return;
    }
    OwnedCells shrunk(allocateCells(size - 1));
    if (!shrunk) {
        return;
    }
    copyCells(shrunk.get(), cells.get(), cursor - 1);
    copyCells(shrunk.get() + cursor - 1, cells.get() + cursor, size - cursor);
    cells = std::move(shrunk);
    --cursor;
    --size;
}

void TextBuffer::move(unsigned char direction) {
    std::int32_t target = 0;
    if (direction == 'L' && cursor > 0) {
        target = cursor - 1;
    } else if (direction == 'P' && cursor < size - 1) {
        target = cursor + 1;
    } else {
        return;
    }
    if (cellsShared(cells.get())) {
        // Another thread is reading these cells: they stay as they are, and the text goes on in a
        // copy.
        OwnedCells own = copyOfCells(*this);
        if (!own) {
            return;
        }
        cells = std::move(own);
    }
    CharCell* const text = cells.get();
    text[cursor] = text[target];
    text[target] = CharCell(CURSOR_MARK);
    cursor = target;
}

bool takeSnapshot(const TextBuffer& buffer, TextBuffer& snapshot) {
    OwnedCells cells(shareCells(buffer.cells.get()));
    if (!cells) {
        cells = copyOfCells(buffer);
    }
    if (!cells) {
        return false;
    }
    snapshot.cells = std::move(cells);
    snapshot.size = buffer.size;
    snapshot.cursor = buffer.cursor;
    snapshot.textOnDisk = buffer.textOnDisk;
    return true;
}

namespace {

// A run of cells without a LINE_BREAK goes to the stream's buffer in one piece; false, with the
// stream marked bad, when the buffer takes fewer.
bool writeCells(std::ostream& stream, std::streambuf& out, const CharCell* cells,
                std::int32_t count) {
    if (out.sputn(reinterpret_cast<const char*>(cells), count) == count) {
        return true;
    }
    stream.setstate(std::ios_base::badbit);
    return false;
}

// A newline and a flush, as the stream's put and flush would do them.
bool endRow(std::ostream& stream, std::streambuf& out) {
    if (out.sputc('\n') != std::streambuf::traits_type::eof() && out.pubsync() != -1) {
        return true;
    }
    stream.setstate(std::ios_base::badbit);
    return false;
}

}  // namespace

// The cells alone do not tell the mark's place: a text may hold the mark's byte too, typed, and
// the mark moved across it leaves the same cells. So the cursor's index is hashed with them.
std::uint64_t fingerprintOf(const TextBuffer& buffer) {
    const std::string_view cells(reinterpret_cast<const char*>(buffer.cells.get()),
                                 static_cast<std::size_t>(buffer.size));
    const std::uint64_t parts[2] = {hashBytes(cells), static_cast<std::uint64_t>(buffer.cursor)};
    return hashBytes(std::string_view(reinterpret_cast<const char*>(parts), sizeof parts));
}

void noteFileOnDisk(TextBuffer& buffer, const std::string& fileSystemName) {
    const std::optional<FileStamp> stamp = stampOf(fileSystemName);
    if (stamp) {
        buffer.fileOnDisk.emplace(fileSystemName, *stamp);
    } else {
        buffer.fileOnDisk.reset();
    }
}

bool fileChangedOnDisk(const TextBuffer& buffer, const std::string& fileSystemName) {
    if (!buffer.fileOnDisk || buffer.fileOnDisk->first != fileSystemName) {
        return false;
    }
    const std::optional<FileStamp> now = stampOf(fileSystemName);
    return now && *now != buffer.fileOnDisk->second;
}

void noteTextOnDisk(TextBuffer& buffer) {
    buffer.textOnDisk = fingerprintOf(buffer);
}

bool differsFromTextOnDisk(const TextBuffer& buffer) {
    return buffer.textOnDisk != fingerprintOf(buffer);
}

std::ostream& print(std::ostream& stream, const TextBuffer& buffer) {
    return printFrom(stream, buffer, 0);
}

std::ostream& printFrom(std::ostream& stream, const TextBuffer& buffer, std::int32_t from) {
    // The whole text is drawn on every key, a large document in a hundred thousand rows and more:
    // one sentry for all of it, the rows handed to the stream's buffer directly rather than
    // through three stream calls a row, each with a sentry of its own, and memchr to find the
    // line breaks many bytes at a time.
    const std::ostream::sentry ready(stream);
    if (!ready) {
        return stream;
    }
    std::streambuf& out = *stream.rdbuf();
    const CharCell* run = buffer.cells.get() + from;
    const CharCell* const end = buffer.cells.get() + buffer.size;
    while (const void* found = std::memchr(run, LINE_BREAK, static_cast<std::size_t>(end - run))) {
        const CharCell* lineBreak = static_cast<const CharCell*>(found);
        if (!writeCells(stream, out, run, static_cast<std::int32_t>(lineBreak - run)) ||
            !endRow(stream, out)) {
            return stream;
        }
        run = lineBreak + 1;
    }
    writeCells(stream, out, run, static_cast<std::int32_t>(end - run));
    return stream;
}
