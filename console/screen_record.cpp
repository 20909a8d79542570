#include "console/screen_record.h"

#include <algorithm>
#include <cstring>

#include "base/byte_search.h"
#include "console/console_constants.h"

namespace {

constexpr std::size_t STORAGE_SIZE = SCREEN_KEPT_MOST + SCREEN_BLOCK;
// A row holds SCREEN_WIDTH bytes and a newline at most, so a change after this many bytes leaves
// every counted row where it was.
constexpr std::uint64_t COUNTED_BYTES = (SCREEN_COUNTED_ROWS + 1) * (SCREEN_WIDTH + 1);

// The column after `count` bytes that are no newline, from `column`; each goes to the next row
// when the one before filled its row.
int columnAfter(int column, std::uint64_t count, std::uint64_t& rows) {
    if (count == 0) {
        return column;
    }
    const std::uint64_t last = static_cast<std::uint64_t>(column) + count - 1;
    rows += last / SCREEN_WIDTH;
    return static_cast<int>(last % SCREEN_WIDTH) + 1;
}

int columnInLine(std::uint64_t lineStart, std::uint64_t offset) {
    std::uint64_t ignored = 0;
    return columnAfter(0, offset - lineStart, ignored);
}

std::string_view keptBytes(const ScreenRecord& record) {
    return std::string_view(record.storage.get(), record.keptSize);
}

// Drops whole blocks from the front of the kept bytes, down to SCREEN_KEPT_LEAST or a little more.
void dropOldestBlocks(ScreenRecord& record) {
    const std::size_t dropped = (record.keptSize - SCREEN_KEPT_LEAST) / SCREEN_BLOCK * SCREEN_BLOCK;
    const std::size_t newline = lastIndexOf(keptBytes(record).substr(0, dropped), '\n');
    if (newline != std::string_view::npos) {
        record.keptLineStart = record.keptStart + newline + 1;
    }
    std::memmove(record.storage.get(), record.storage.get() + dropped, record.keptSize - dropped);
    record.keptSize -= dropped;
    record.keptStart += dropped;
    if (record.fixedStart && *record.fixedStart < record.keptStart) {
        record.fixedStart.reset();
    }
}

void countRows(ScreenRecord& record) {
    if (record.keptStart > 0) {
        // More rows than are counted: a drop leaves SCREEN_KEPT_LEAST bytes at least before it.
        record.lastRow = SCREEN_COUNTED_ROWS;
        record.column = 0;
        return;
    }
    const LayoutEnd rows = layOutEnd(keptBytes(record), 0, SCREEN_COUNTED_ROWS);
    record.lastRow = rows.rows;
    record.column = rows.column;
}

// The start of a screen of its size written whole.
std::uint64_t startBySize(const ScreenRecord& record) {
    if (record.size <= SCREEN_KEPT_LEAST && record.keptStart == 0) {
        return 0;
    }
    const std::uint64_t from = record.size > SCREEN_KEPT_LEAST
                                   ? (record.size - SCREEN_KEPT_LEAST) / SCREEN_BLOCK * SCREEN_BLOCK
                                   : 0;
    return rowStartFrom(record, std::max(from, record.keptStart));
}

// Whether the whole screen can begin at `start`, a row of the record's: with the bytes from there
// kept, and as many of them as a long screen shows.
bool startFits(const ScreenRecord& record, std::uint64_t start) {
    if (start < record.keptStart || start > record.size) {
        return false;
    }
    const std::uint64_t shown = record.size - start;
    return shown <= SCREEN_SHOWN_MOST && (start == 0 || shown >= SCREEN_SHOWN_LEAST);
}

bool beginsRow(const ScreenRecord& record, std::uint64_t offset) {
    const int column = columnAt(record, offset);
    return column == 0 || column == SCREEN_WIDTH;
}

// An edit of the kept bytes, at `index` among them.
void editKeptBytes(ScreenRecord& record, std::size_t index, const TextEdit& edit) {
    char* const bytes = record.storage.get();
    switch (edit.kind) {
        case TextEdit::INSERTED:
            std::memmove(bytes + index + 1, bytes + index, record.keptSize - index);
            bytes[index] = edit.bytes[0];
            ++record.keptSize;
            break;
        case TextEdit::ERASED:
            std::memmove(bytes + index, bytes + index + 1, record.keptSize - index - 1);
            --record.keptSize;
            break;
        case TextEdit::SWAPPED:
            bytes[index] = edit.bytes[0];
            bytes[index + 1] = edit.bytes[1];
            break;
    }
}

// Where the line of the first kept byte begins after an edit wholly before that byte; false when
// it cannot be told (the newline before that line was erased, and the one before it is gone).
bool moveKeptLineStart(ScreenRecord& record, const TextEdit& edit) {
    const std::uint64_t at = edit.at;
    std::uint64_t& lineStart = record.keptLineStart;
    switch (edit.kind) {
        case TextEdit::INSERTED:
            if (at < lineStart) {
                ++lineStart;
            } else if (edit.bytes[0] == '\n') {
                lineStart = at + 1;
            }
            return true;
        case TextEdit::ERASED:
            if (at + 1 < lineStart) {
                --lineStart;
                return true;
            }
            return at + 1 > lineStart;
        case TextEdit::SWAPPED:
            // Only a swap with the newline before the line can move it.
            if (at + 2 < lineStart || at >= lineStart) {
                return true;
            }
            if (edit.bytes[1] == '\n') {
                lineStart = at + 2;
            } else if (edit.bytes[0] == '\n') {
                lineStart = at + 1;
            } else {
                return false;
            }
            return true;
    }
    return false;
}

void editHead(ScreenRecord& record, const TextEdit& edit) {
    std::string& head = record.head;
    if (record.keptStart == 0) {
        head.assign(keptBytes(record).substr(0, SCREEN_HEAD));
        return;
    }
    if (edit.at >= head.size()) {
        return;
    }
    switch (edit.kind) {
        case TextEdit::INSERTED:
            head.insert(edit.at, 1, edit.bytes[0]);
            if (head.size() > SCREEN_HEAD) {
                head.pop_back();
            }
            break;
        case TextEdit::ERASED:
            head.erase(edit.at, 1);  // one shorter: the byte after the head is not kept
            break;
        case TextEdit::SWAPPED:
            head[edit.at] = edit.bytes[0];
            if (edit.at + 1 < head.size()) {
                head[edit.at + 1] = edit.bytes[1];
            }
            break;
    }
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
    record.keptLineStart = 0;
    // Room for the most that is ever kept, made once. Pages that are never written take no memory.
    if (!record.storage) {
        record.storage = std::make_unique_for_overwrite<char[]>(STORAGE_SIZE);
    }
    record.keptSize = 0;
    record.head.clear();
    record.lastRow = 0;
    record.column = 0;
    record.fixedStart.reset();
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
    if (record.keptSize % SCREEN_BLOCK == 0 && record.keptSize > SCREEN_KEPT_MOST) {
        dropOldestBlocks(record);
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
    if (record.fixedStart && *record.fixedStart > record.size) {
        record.fixedStart.reset();
    }
    return true;
}

namespace {

// Whether `record` holds only the first bytes of a screen, in its head, and `source` begins
// with them.
bool beginsWith(const ScreenRecord& source, const ScreenRecord& record) {
    return record.size <= record.head.size() && record.size <= source.head.size() &&
           source.head.compare(0, record.size, record.head) == 0;
}

void copyKeptBytes(ScreenRecord& record, const ScreenRecord& source, std::uint64_t end) {
    record.keptStart = source.keptStart;
    record.keptLineStart = source.keptLineStart;
    record.keptSize = end - source.keptStart;
    std::memcpy(record.storage.get(), source.storage.get(), record.keptSize);
    record.size = end;
}

}  // namespace

std::uint64_t takeFromScreenRecord(ScreenRecord& record, const ScreenRecord& source,
                                   std::uint64_t end) {
    const std::uint64_t from = record.size;
    end = std::min(end, source.size);
    if (from >= end || !beginsWith(source, record)) {
        return 0;
    }
    // The bytes after `end` are written anew, and the whole screen must find at least
    // SCREEN_SHOWN_LEAST of them kept; of a long screen the bytes before its kept ones are gone.
    if (source.keptStart > 0 && end < source.keptStart + SCREEN_SHOWN_LEAST) {
        return 0;
    }
    record.head = source.head.substr(0, std::min<std::uint64_t>(end, source.head.size()));
    copyKeptBytes(record, source, end);
    countRows(record);
    // The row that the shown screen starts at stays, when it lies among the bytes taken.
    const std::uint64_t start = wholeScreenStart(source);
    if (start < end) {
        record.fixedStart = start;
    }
    return end - from;
}

bool copyScreenRecord(ScreenRecord& record, const ScreenRecord& source) {
    if (!beginsWith(source, record)) {
        return false;
    }
    record.head = source.head;
    // Of a long screen only the bytes from the whole screen's start on are ever sent again, and
    // copying no more is most of what a key costs beside the text's own copy.
    const std::uint64_t start = wholeScreenStart(source);
    const std::size_t before = static_cast<std::size_t>(start - source.keptStart);
    const std::size_t newline = lastIndexOf(keptBytes(source).substr(0, before), '\n');
    record.keptStart = start;
    record.keptLineStart =
        newline == std::string_view::npos ? source.keptLineStart : source.keptStart + newline + 1;
    record.keptSize = source.keptSize - before;
    std::memcpy(record.storage.get(), source.storage.get() + before, record.keptSize);
    record.size = source.size;
    record.lastRow = source.lastRow;
    record.column = source.column;
    record.fixedStart = start;
    return true;
}

bool applyScreenEdit(ScreenRecord& record, const TextEdit& edit) {
    const std::uint64_t at = edit.at;
    const std::uint64_t cellsBefore = cellsReplacedBy(edit);
    if (at + cellsBefore > record.size) {
        return false;
    }
    const std::uint64_t start = wholeScreenStart(record);
    const int grows = edit.kind == TextEdit::INSERTED ? 1 : edit.kind == TextEdit::ERASED ? -1 : 0;
    if (at >= record.keptStart) {
        editKeptBytes(record, static_cast<std::size_t>(at - record.keptStart), edit);
    } else if (at + cellsBefore <= record.keptStart) {
        if (!moveKeptLineStart(record, edit)) {
            return false;
        }
        record.keptStart += static_cast<std::uint64_t>(static_cast<std::int64_t>(grows));
    } else {
        return false;  // a swap with the first kept byte
    }
    record.size += static_cast<std::uint64_t>(static_cast<std::int64_t>(grows));
    if (record.keptSize > SCREEN_KEPT_MOST) {
        dropOldestBlocks(record);
    }
    editHead(record, edit);
    if (record.keptStart > 0 || record.lastRow < SCREEN_COUNTED_ROWS || at < COUNTED_BYTES) {
        countRows(record);
    }
    // The start moves with the bytes before it, and stays at a row: a change in its own line before
    // it moves its row's bytes, and then the next row is the start.
    std::uint64_t next =
        at < start ? start + static_cast<std::uint64_t>(static_cast<std::int64_t>(grows)) : start;
    if (next >= record.keptStart && next <= record.size && !beginsRow(record, next)) {
        next = rowStartFrom(record, next);
    }
    if (!startFits(record, next)) {
        next = startBySize(record);
    }
    if (!startFits(record, next)) {
        return false;
    }
    record.fixedStart = next;
    return true;
}

std::uint64_t cellsReplacedBy(const TextEdit& edit) {
    switch (edit.kind) {
        case TextEdit::INSERTED:
            return 0;
        case TextEdit::ERASED:
            return 1;
        case TextEdit::SWAPPED:
            return 2;
    }
    return 0;
}

std::uint64_t wholeScreenStart(const ScreenRecord& record) {
    if (record.fixedStart && startFits(record, *record.fixedStart)) {
        return *record.fixedStart;
    }
    return startBySize(record);
}

bool screenRecordIs(const ScreenRecord& record, std::string_view bytes) {
    if (record.size != bytes.size() || record.keptStart > record.size ||
        record.head.size() > SCREEN_HEAD || bytes.substr(0, record.head.size()) != record.head ||
        keptBytes(record) != bytes.substr(record.keptStart)) {
        return false;
    }
    const std::size_t lineBreak = lastIndexOf(bytes.substr(0, record.keptStart), '\n');
    if (record.keptLineStart != (lineBreak == std::string_view::npos ? 0 : lineBreak + 1)) {
        return false;
    }
    const LayoutEnd rows = layOutEnd(bytes, 0, SCREEN_COUNTED_ROWS);
    if (rows.rows != record.lastRow ||
        (record.lastRow < SCREEN_COUNTED_ROWS && rows.column != record.column)) {
        return false;
    }
    const std::uint64_t start = wholeScreenStart(record);
    return start >= record.keptStart && record.size - start <= SCREEN_SHOWN_MOST &&
           (start == record.size || beginsRow(record, start));
}

std::string_view keptBytesFrom(const ScreenRecord& record, std::uint64_t offset) {
    return keptBytes(record).substr(offset - record.keptStart);
}

int columnAt(const ScreenRecord& record, std::uint64_t offset) {
    const std::string_view before = keptBytes(record).substr(0, offset - record.keptStart);
    const std::size_t lastBreak = lastIndexOf(before, '\n');
    if (lastBreak == std::string_view::npos) {
        return columnInLine(record.keptLineStart, offset);
    }
    return columnInLine(record.keptStart + lastBreak + 1, offset);
}

std::uint64_t rowStartFrom(const ScreenRecord& record, std::uint64_t offset) {
    const int column = columnAt(record, offset);
    if (column == 0 || column == SCREEN_WIDTH) {
        return offset;
    }
    const std::string_view row =
        keptBytesFrom(record, offset).substr(0, static_cast<std::size_t>(SCREEN_WIDTH - column));
    const std::size_t newline = row.find('\n');
    if (newline != std::string_view::npos) {
        return offset + newline + 1;
    }
    return std::min(record.size, offset + static_cast<std::uint64_t>(SCREEN_WIDTH - column));
}
