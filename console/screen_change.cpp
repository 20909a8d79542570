#include "console/screen_change.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "console/console_constants.h"
#include "console/control_sequences.h"

namespace {

constexpr std::size_t COMPARED_AT_ONCE = 4096;

// The index of the first byte where `one` and `other` differ; the shorter size when one begins
// the other.
std::size_t firstMismatch(std::string_view one, std::string_view other) {
    const std::size_t length = std::min(one.size(), other.size());
    std::size_t at = 0;
    while (at + COMPARED_AT_ONCE <= length &&
           std::memcmp(one.data() + at, other.data() + at, COMPARED_AT_ONCE) == 0) {
        at += COMPARED_AT_ONCE;
    }
    while (at < length && one[at] == other[at]) {
        ++at;
    }
    return at;
}

// The offset of the first byte where the two screens differ (the shorter one's size when one
// begins the other); nothing when it cannot be told, since it lies where one of them kept only
// the hash of a block. Whole blocks are told apart by their hashes, which both records have for
// every whole block, kept or not: the bytes are compared only from the first block whose hashes
// differ.
std::optional<std::uint64_t> firstDifference(const ScreenRecord& shown, const ScreenRecord& next) {
    const std::uint64_t common = std::min(shown.size, next.size);
    std::size_t block = 0;
    while ((block + 1) * SCREEN_BLOCK <= common &&
           shown.blockHashes[block] == next.blockHashes[block]) {
        ++block;
    }
    const std::uint64_t from = block * SCREEN_BLOCK;
    if (from < std::max(shown.keptStart, next.keptStart)) {
        return std::nullopt;
    }
    const std::uint64_t length = common - from;
    return from + firstMismatch(keptBytesFrom(shown, from).substr(0, length),
                                keptBytesFrom(next, from).substr(0, length));
}

// Where the bytes of a screen that is shown whole begin: of a long one, its last
// SCREEN_KEPT_LEAST bytes.
std::uint64_t shownFrom(const ScreenRecord& screen, std::uint64_t from) {
    return screen.size - from > SCREEN_KEPT_LEAST ? screen.size - SCREEN_KEPT_LEAST : from;
}

// Lays out `screen` from `from` on, after spaces up to the column where its row has got to: the
// rows that follow stand as they would after the bytes before.
void layOutFrom(const ScreenRecord& screen, std::uint64_t from, ScreenWriter& writer,
                std::string& terminalBytes) {
    const int column = columnAt(screen, from);
    terminalBytes.append(static_cast<std::size_t>(column), ' ');
    writer.column = column;
    layOutBytes(writer, keptBytesFrom(screen, from), terminalBytes);
}

}  // namespace

bool appendScreenChange(const ScreenRecord& shown, const ScreenRecord& next, TerminalWindow window,
                        ScreenWriter& writer, std::string& terminalBytes) {
    if (!shown.cleared || !next.cleared || window.columns < SCREEN_WIDTH || window.rows < 1 ||
        static_cast<std::uint64_t>(window.rows) >= SCREEN_COUNTED_ROWS) {
        return false;
    }
    const std::optional<std::uint64_t> difference = firstDifference(shown, next);
    if (!difference) {
        return false;
    }
    std::uint64_t at = *difference;
    if (at == shown.size && at == next.size) {
        return true;
    }
    int column = columnAt(next, at);
    if (column == SCREEN_WIDTH) {
        // The cursor cannot stand past a full row: the row's last byte is written again.
        if (at == std::max(shown.keptStart, next.keptStart)) {
            return false;
        }
        --at;
        --column;
    }
    const auto rows = static_cast<std::uint64_t>(window.rows);
    const LayoutEnd shownRest = layOutEnd(keptBytesFrom(shown, at), column, rows);
    if (shownRest.rows >= rows) {
        return false;
    }
    const bool tall = shown.lastRow >= rows;
    if (tall && layOutEnd(keptBytesFrom(next, at), column, shownRest.rows).rows < shownRest.rows) {
        return false;
    }
    const std::uint64_t row = (tall ? rows - 1 : shown.lastRow) - shownRest.rows;
    appendCursorMove(static_cast<int>(row), column, terminalBytes);
    terminalBytes.append(ERASE_BELOW);
    writer.column = column;
    layOutBytes(writer, keptBytesFrom(next, at), terminalBytes);
    return true;
}

void appendWholeScreen(const ScreenRecord& screen, ScreenWriter& writer,
                       std::string& terminalBytes) {
    terminalBytes.append(CLEAR_SCREEN);
    writer = ScreenWriter{};
    layOutFrom(screen, shownFrom(screen, screen.keptStart), writer, terminalBytes);
}

bool appendScreenBytes(const ScreenRecord& screen, std::uint64_t from, ScreenWriter& writer,
                       std::string& terminalBytes) {
    const std::uint64_t start = shownFrom(screen, from);
    if (start == from) {
        layOutBytes(writer, keptBytesFrom(screen, from), terminalBytes);
        return true;
    }
    if (writer.column != 0) {
        terminalBytes.append(NEW_ROW);
    }
    layOutFrom(screen, start, writer, terminalBytes);
    return false;
}
