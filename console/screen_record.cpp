#include "console/screen_record.h"

#include <algorithm>
#include <cstring>

#include "base/byte_hash.h"
#include "base/byte_search.h"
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

std::string_view keptBytes(const ScreenRecord& record) {
    return std::string_view(record.storage.get(), record.keptSize);
}

void hashWholeBlocks(ScreenRecord& record) {
    const std::uint64_t end = record.keptStart + record.keptSize;
    for (std::uint64_t start = record.blockHashes.size() * SCREEN_BLOCK;
         start + SCREEN_BLOCK <= end; start += SCREEN_BLOCK) {
        const std::string_view block =
            keptBytes(record).substr(start - record.keptStart, SCREEN_BLOCK);
        record.blockHashes.push_back(hashBytes(block));
        const std::size_t newline = lastIndexOf(block, '\n');
        std::uint64_t ignored = 0;
        record.blockEndColumns.push_back(
            newline == std::string_view::npos
                ? columnAfter(record.blockEndColumns.empty() ? 0 : record.blockEndColumns.back(),
                              SCREEN_BLOCK, ignored)
                : columnAfter(0, SCREEN_BLOCK - newline - 1, ignored));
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
    record.blockEndColumns.clear();
    record.head.clear();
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
    if (record.head.size() < SCREEN_HEAD && record.head.size() == record.size) {
        record.head.append(taken.substr(0, SCREEN_HEAD - record.head.size()));
    }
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
    if (record.head.size() > record.size) {
        record.head.pop_back();
    }
    // The block is not whole any more; its hash is taken again once it is.
    if (record.blockHashes.size() * SCREEN_BLOCK > record.size) {
        record.blockHashes.pop_back();
        record.blockEndColumns.pop_back();
    }
    return true;
}

std::uint64_t takeFromScreenRecord(ScreenRecord& record, const ScreenRecord& source,
                                   std::uint64_t end) {
    const std::uint64_t from = record.size;
    end = std::min(end, source.size);
    if (from > record.head.size() || from >= end ||
        source.head.compare(0, from, record.head) != 0) {
        return 0;
    }
    // The record must end as the whole screen's record would, whose kept bytes begin where its
    // size alone says (blocks are dropped at the same sizes from the same start). From the source's
    // kept bytes when the whole screen's record of `end` bytes keeps the same ones; else from a
    // start that the whole screen's record reaches too (a multiple of what a drop takes), with only
    // hashes before it and nothing kept yet, which comes to the same record once SCREEN_KEPT_LEAST
    // more bytes are written: the source is long enough that the rest of its text is that much.
    constexpr std::uint64_t DROPPED = SCREEN_KEPT_MOST + SCREEN_BLOCK - SCREEN_KEPT_LEAST;
    std::uint64_t until = end;
    const bool fromKept = source.keptStart == 0 || end >= source.keptStart + SCREEN_KEPT_LEAST;
    if (!fromKept) {
        until = end / DROPPED * DROPPED;
        if (until == 0 || until + 2 * SCREEN_KEPT_LEAST > source.size) {
            return 0;
        }
    }
    if (until <= from) {
        return 0;
    }
    const std::size_t wholeBlocks = until / SCREEN_BLOCK;
    record.blockHashes.assign(
        source.blockHashes.begin(),
        source.blockHashes.begin() + static_cast<std::ptrdiff_t>(wholeBlocks));
    record.blockEndColumns.assign(
        source.blockEndColumns.begin(),
        source.blockEndColumns.begin() + static_cast<std::ptrdiff_t>(wholeBlocks));
    record.head = source.head.substr(0, std::min<std::uint64_t>(until, SCREEN_HEAD));
    if (fromKept) {
        record.keptStart = source.keptStart;
        record.keptColumn = source.keptColumn;
        record.keptSize = until - source.keptStart;
        std::memcpy(record.storage.get(), source.storage.get(), record.keptSize);
    } else {
        record.keptStart = until;
        record.keptColumn = record.blockEndColumns.back();
        record.keptSize = 0;
    }
    record.size = until;
    if (record.keptStart > 0) {
        // More rows than are counted: a drop leaves SCREEN_KEPT_LEAST bytes at least before it.
        record.lastRow = SCREEN_COUNTED_ROWS;
        record.column = 0;
    } else {
        const LayoutEnd rows = layOutEnd(keptBytes(record), 0, SCREEN_COUNTED_ROWS);
        record.lastRow = rows.rows;
        record.column = rows.column;
    }
    return until - from;
}

bool sameScreenRecords(const ScreenRecord& one, const ScreenRecord& other) {
    const bool rowsCounted = one.lastRow < SCREEN_COUNTED_ROWS;
    return one.size == other.size && one.keptStart == other.keptStart &&
           one.keptColumn == other.keptColumn && one.blockHashes == other.blockHashes &&
           one.blockEndColumns == other.blockEndColumns && one.head == other.head &&
           one.lastRow == other.lastRow && (!rowsCounted || one.column == other.column) &&
           keptBytes(one) == keptBytes(other);
}

std::string_view keptBytesFrom(const ScreenRecord& record, std::uint64_t offset) {
    return keptBytes(record).substr(offset - record.keptStart);
}

int columnAt(const ScreenRecord& record, std::uint64_t offset) {
    const std::string_view before = keptBytes(record).substr(0, offset - record.keptStart);
    const std::size_t lastBreak = lastIndexOf(before, '\n');
    std::uint64_t ignored = 0;
    if (lastBreak == std::string_view::npos) {
        return columnAfter(record.keptColumn, before.size(), ignored);
    }
    return columnAfter(0, before.size() - lastBreak - 1, ignored);
}
