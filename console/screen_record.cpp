#include "console/screen_record.h"

#include <cstring>

#include "console/byte_hash.h"
#include "console/console_constants.h"

namespace {

// The column after `count` bytes that are no newline, from `column`; each goes to the next row
// when the one before filled its row.
int columnAfter(int column, std::size_t count, std::uint64_t& rows) {
    if (count == 0) {
        return column;
    }
    const std::uint64_t last = static_cast<std::uint64_t>(column) + count - 1;
    rows += last / SCREEN_WIDTH;
    return static_cast<int>(last % SCREEN_WIDTH) + 1;
}

// The index of the last newline in `bytes`, npos when there is none; many bytes at a time.
std::size_t lastNewline(std::string_view bytes) {
    const void* found = memrchr(bytes.data(), '\n', bytes.size());
    return found == nullptr
               ? std::string_view::npos
               : static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
}

std::string_view keptBytes(const ScreenRecord& record) {
    return std::string_view(record.storage.get(), record.keptSize);
}

void hashWholeBlocks(ScreenRecord& record) {
    const std::uint64_t end = record.keptStart + record.keptSize;
    for (std::uint64_t start = record.blockHashes.size() * SCREEN_BLOCK;
         start + SCREEN_BLOCK <= end; start += SCREEN_BLOCK) {
        record.blockHashes.push_back(
            hashBytes(keptBytes(record).substr(start - record.keptStart, SCREEN_BLOCK)));
    }
}

// Drops whole blocks from the front of the kept bytes, down to SCREEN_KEPT_LEAST or a little more.
void dropOldestBlocks(ScreenRecord& record) {
    const std::size_t dropped = (record.keptSize - SCREEN_KEPT_LEAST) / SCREEN_BLOCK * SCREEN_BLOCK;
    record.keptColumn = columnAt(record, record.keptStart + dropped);
    std::memmove(record.storage.get(), record.storage.get() + dropped, record.keptSize - dropped);
    record.keptSize -= dropped;
    record.keptStart += dropped;
}

}  // namespace

LayoutEnd layOutEnd(std::string_view bytes, int column, std::uint64_t rowLimit) {
    // Every SCREEN_WIDTH + 1 bytes begin a row at least: what lies past the limit's worth is not
    // looked at, even in a long text with no line break.
    const std::uint64_t enough = (rowLimit + 1) * (SCREEN_WIDTH + 1);
    if (bytes.size() > enough) {
        bytes = bytes.substr(0, enough);
    }
    LayoutEnd end{0, column};
    const char* at = bytes.data();
    const char* const stop = at + bytes.size();
    while (at < stop && end.rows < rowLimit) {
        const void* found = std::memchr(at, '\n', static_cast<std::size_t>(stop - at));
        const char* lineEnd = found == nullptr ? stop : static_cast<const char*>(found);
        end.column = columnAfter(end.column, static_cast<std::size_t>(lineEnd - at), end.rows);
        if (lineEnd == stop) {
            break;
        }
        // A newline right after a full row leaves an empty row.
        end.rows += end.column == SCREEN_WIDTH ? 2 : 1;
        end.column = 0;
        at = lineEnd + 1;
    }
    if (end.rows > rowLimit) {
        end.rows = rowLimit;
    }
    return end;
}

void startScreenRecord(ScreenRecord& record) {
    record.size = 0;
    record.keptStart = 0;
    record.keptColumn = 0;
    // Room for the most that is ever kept, made once. Pages that are never written take no memory.
    if (!record.storage) {
        record.storage = std::make_unique_for_overwrite<char[]>(SCREEN_KEPT_MOST + SCREEN_BLOCK);
    }
    record.keptSize = 0;
    record.blockHashes.clear();
    record.lastRow = 0;
    record.column = 0;
}

ScreenRoom roomForScreenBytes(ScreenRecord& record) {
    const std::size_t blockEnd = (record.keptSize / SCREEN_BLOCK + 1) * SCREEN_BLOCK;
    return ScreenRoom{record.storage.get() + record.keptSize, blockEnd - record.keptSize};
}

void takeScreenBytes(ScreenRecord& record, std::size_t count) {
    if (count == 0) {
        return;
    }
    const std::string_view taken(record.storage.get() + record.keptSize, count);
    if (record.lastRow < SCREEN_COUNTED_ROWS) {
        const LayoutEnd end = layOutEnd(taken, record.column, SCREEN_COUNTED_ROWS - record.lastRow);
        record.lastRow += end.rows;
        record.column = end.column;
    }
    record.size += count;
    record.keptSize += count;
    // Each block is hashed as it is finished, while its bytes are still in the cache.
    if (record.keptSize % SCREEN_BLOCK == 0) {
        hashWholeBlocks(record);
        if (record.keptSize > SCREEN_KEPT_MOST) {
            dropOldestBlocks(record);
        }
    }
}

void recordScreenBytes(ScreenRecord& record, std::string_view bytes) {
    // In pieces, so that a long text with no line break is never held whole.
    while (!bytes.empty()) {
        const ScreenRoom room = roomForScreenBytes(record);
        const std::size_t piece = bytes.size() < room.size ? bytes.size() : room.size;
        std::memcpy(room.bytes, bytes.data(), piece);
        takeScreenBytes(record, piece);
        bytes.remove_prefix(piece);
    }
}

bool dropLastScreenByte(ScreenRecord& record) {
    if (record.keptSize == 0) {
        return false;
    }
    if (record.lastRow < SCREEN_COUNTED_ROWS) {
        const int before = columnAt(record, record.size - 1);
        // The byte began its row because the row before was full.
        if (before == SCREEN_WIDTH) {
            --record.lastRow;
        }
        record.column = before;
    }
    --record.keptSize;
    --record.size;
    // The block is not whole any more; its hash is taken again once it is.
    if (record.blockHashes.size() * SCREEN_BLOCK > record.size) {
        record.blockHashes.pop_back();
    }
    return true;
}

std::string_view keptBytesFrom(const ScreenRecord& record, std::uint64_t offset) {
    return keptBytes(record).substr(offset - record.keptStart);
}

int columnAt(const ScreenRecord& record, std::uint64_t offset) {
    const std::string_view before = keptBytes(record).substr(0, offset - record.keptStart);
    const std::size_t lastBreak = lastNewline(before);
    std::uint64_t ignored = 0;
    if (lastBreak == std::string_view::npos) {
        return columnAfter(record.keptColumn, before.size(), ignored);
    }
    return columnAfter(0, before.size() - lastBreak - 1, ignored);
}
