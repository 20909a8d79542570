// Loading checks everything that the editor relies on before the buffer is touched: a file that
// is not a document is refused with the buffer exactly as it was.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <limits>
#include <string>
#include <utility>

#include "console/console.h"
#include "document/cell_array.h"
#include "document/cell_code.h"
#include "document/document_file.h"
#include "document/file_system.h"

namespace {

constexpr std::size_t READ_BLOCK = 64 * 1024;
constexpr std::size_t FIRST_READ = 4 * 1024;
constexpr int END_OF_FILE = -1;

// Reads a file front to back through one block, or, for the bulk of the cells, straight into the
// caller's memory. A read error counts as the end of the file: what was read is then too short.
class FileReader {
  public:
    explicit FileReader(InputFile& input) : file(input) {}

    int peek() {
        if (position == end && !refill()) {
            return END_OF_FILE;
        }
        return block[position];
    }
    int next() {
        const int byte = peek();
        if (byte != END_OF_FILE) {
            ++position;
            ++consumedBytes;
        }
        return byte;
    }
    std::int64_t consumed() const { return consumedBytes; }

    // Reads up to `count` bytes into `destination`; fewer only at the end of the file.
    std::size_t readInto(unsigned char* destination, std::size_t count) {
        const std::size_t buffered = std::min(count, end - position);
        std::copy_n(block.data() + position, buffered, destination);
        position += buffered;
        std::size_t done = buffered;
        while (done < count) {
            const std::int64_t got = readSome(destination + done, count - done);
            if (got <= 0) {
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        consumedBytes += static_cast<std::int64_t>(done);
        return done;
    }

  private:
    std::int64_t readSome(unsigned char* destination, std::size_t count) {
        return file.read(destination, count);
    }
    bool refill() {
        // The first read takes little more than a header, so that the cells that follow it go
        // straight to their place instead of through the block; later ones take the whole block.
        const std::size_t wanted = consumedBytes == 0 ? FIRST_READ : block.size();
        const std::int64_t got = readSome(block.data(), wanted);
        position = 0;
        end = got > 0 ? static_cast<std::size_t>(got) : 0;
        return end > 0;
    }

    InputFile& file;
    std::array<unsigned char, READ_BLOCK> block;
    std::size_t position = 0;
    std::size_t end = 0;
    std::int64_t consumedBytes = 0;
};

bool isWhitespace(int byte) {
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}
bool isDigit(int byte) {
    return byte >= '0' && byte <= '9';
}

void skipWhitespace(FileReader& reader) {
    while (isWhitespace(reader.peek())) {
        reader.next();
    }
}

// A decimal number after optional whitespace: an optional sign, then digits, within the range of
// std::int32_t. It ends at the first byte that is not a digit, which stays unread.
bool readNumber(FileReader& reader, std::int32_t& number) {
    skipWhitespace(reader);
    const bool negative = reader.peek() == '-';
    if (negative || reader.peek() == '+') {
        reader.next();
    }
    if (!isDigit(reader.peek())) {
        return false;
    }
    constexpr std::int64_t LIMIT = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    while (isDigit(reader.peek())) {
        magnitude = magnitude * 10 + (reader.next() - '0');
        if (magnitude > LIMIT) {
            return false;
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    number = static_cast<std::int32_t>(value);
    return true;
}

// The cells as save writes them: exactly `count` bytes, whitespace included. They are read
// straight into the cells and decoded a piece at a time, while the piece is still in the cache.
bool readExactCells(FileReader& reader, CharCell* cells, std::int32_t count) {
    constexpr std::size_t PIECE = 256 * 1024;
    const std::size_t wanted = static_cast<std::size_t>(count);
    for (std::size_t done = 0; done < wanted;) {
        const std::size_t piece = std::min(PIECE, wanted - done);
        if (reader.readInto(reinterpret_cast<unsigned char*>(cells + done), piece) != piece) {
            return false;
        }
        decodeCells(cells + done, piece);
        done += piece;
    }
    return true;
}

// The cells by the tolerant rule: whitespace skipped before each one.
bool readSpacedCells(FileReader& reader, CharCell* cells, std::int32_t count) {
    for (std::int32_t index = 0; index < count; ++index) {
        skipWhitespace(reader);
        const int byte = reader.next();
        if (byte == END_OF_FILE) {
            return false;
        }
        cells[index].setChar(decodeCell(static_cast<unsigned char>(byte)));
    }
    return true;
}

// Reads a whole document from `reader`, whose file holds `fileSize` bytes; on success `cells`
// holds exactly `size` cells with CURSOR_MARK at `cursor`.
bool readDocument(FileReader& reader, std::int64_t fileSize, OwnedCells& cells, std::int32_t& size,
                  std::int32_t& cursor) {
    if (!readNumber(reader, size) || !readNumber(reader, cursor)) {
        return false;
    }
    const bool separated = reader.peek() == ' ';
    const std::int64_t cellBytes = fileSize - reader.consumed() - (separated ? 1 : 0);
    // Checked before anything is allocated: no header can ask for more cells than the file holds.
    if (size < 1 || size > cellBytes || cursor < 0 || cursor >= size) {
        return false;
    }
    cells.reset(allocateCells(size));
    if (!cells) {
        return false;
    }
    bool complete = false;
    if (separated && cellBytes == size) {
        reader.next();
        complete = readExactCells(reader, cells.get(), size);
    } else {
        complete = readSpacedCells(reader, cells.get(), size);
    }
    return complete && cells.get()[cursor].getChar() == CURSOR_MARK;
}

// Opens and reads the file; the file is closed again before the user is told anything.
LoadResult readFile(const std::string& name, OwnedCells& cells, std::int32_t& size,
                    std::int32_t& cursor) {
    if (name.find('\0') != std::string::npos) {
        return LoadResult::notOpened;
    }
    InputFile file(name);
    if (!file.isOpen()) {
        return LoadResult::notOpened;
    }
    FileReader reader(file);
    if (!readDocument(reader, file.size(), cells, size, cursor)) {
        return LoadResult::notADocument;
    }
    return LoadResult::loaded;
}

bool refuse(const char* message) {
    std::cout << message;
    endLine();
    readKey();
    return false;
}

}  // namespace

LoadResult readDocumentFile(TextBuffer& buffer, const std::string& name) {
    OwnedCells cells;
    std::int32_t size = 0;
    std::int32_t cursor = 0;
    const LoadResult result = readFile(name, cells, size, cursor);
    if (result == LoadResult::loaded) {
        buffer.cells = std::move(cells);
        buffer.size = size;
        buffer.cursor = cursor;
    }
    return result;
}

bool load(TextBuffer& buffer, const std::string& name) {
    switch (readDocumentFile(buffer, name)) {
        case LoadResult::notOpened:
            return refuse("Zla nazwa pliku!");
        case LoadResult::notADocument:
            return refuse("Zly format pliku!");
        case LoadResult::loaded:
            break;
    }
    return true;
}
