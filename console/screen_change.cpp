#include "console/screen_change.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/byte_search.h"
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

// How many bytes the shown part of two screens, `shown` and `next`, have in common from their
// start, compared only where `known` does not tell it: typed at the end, only the bytes from the
// change on; typed before them, none, since they are the last bytes of both screens. `start` is
// where both begin in their screens, when they begin at the same offset.
std::size_t sameFromTheStart(std::string_view shown, std::string_view next,
                             std::optional<std::uint64_t> start, const ScreenSame& known) {
    const std::size_t length = std::min(shown.size(), next.size());
    std::size_t from = 0;
    if (start && known.before > *start) {
        from = static_cast<std::size_t>(std::min<std::uint64_t>(known.before - *start, length));
    }
    std::size_t until = length;
    if (shown.size() == next.size()) {
        until -= static_cast<std::size_t>(std::min<std::uint64_t>(known.atTheEnd, length));
    }
    if (from >= until) {
        return length;
    }
    const std::size_t mismatch =
        from + firstMismatch(shown.substr(from, until - from), next.substr(from, until - from));
    return mismatch == until ? length : mismatch;
}

// Where the writer begins the row of a line that starts at `lineStart` (which may lie before the
// kept bytes, as if the line began there), so that `rowsFromEnd` of its `rows` rows follow: a row
// begins every SCREEN_WIDTH bytes; the empty row that a newline right after a full row leaves
// begins at that newline, which the writer, starting there in the first column, takes as a new row.
std::uint64_t rowStart(std::uint64_t lineStart, std::uint64_t rows, std::uint64_t rowsFromEnd,
                       std::uint64_t keptStart) {
    const std::uint64_t start = lineStart + (rows - rowsFromEnd) * SCREEN_WIDTH;
    if (start >= keptStart) {
        return start;
    }
    // Only the rows that begin among the kept bytes can be shown.
    const std::uint64_t skipped = (keptStart - lineStart + SCREEN_WIDTH - 1) / SCREEN_WIDTH;
    return lineStart + skipped * SCREEN_WIDTH;
}

// The offset where the row begins that the whole screen shows at the top of a window of `rows`
// rows; the first kept row when the screen has fewer rows.
std::uint64_t windowStart(const ScreenRecord& screen, std::uint64_t rows) {
    const std::string_view kept = keptBytesFrom(screen, screen.keptStart);
    std::uint64_t lineEnd = screen.size;
    bool lastLine = true;
    for (;;) {
        const std::size_t newline = lastIndexOf(kept.substr(0, lineEnd - screen.keptStart), '\n');
        const bool firstKept = newline == std::string_view::npos;
        // A line whose start was dropped is taken as if it began where its kept bytes' column says.
        const std::uint64_t lineStart =
            firstKept
                ? screen.keptStart - static_cast<std::uint64_t>(columnAt(screen, screen.keptStart))
                : screen.keptStart + newline + 1;
        const std::uint64_t length = lineEnd - lineStart;
        // A last line leaves the cursor after a full row on it; a newline takes it to a new one.
        const std::uint64_t lineRows = lastLine
                                           ? (length == 0 ? 1 : (length - 1) / SCREEN_WIDTH + 1)
                                           : length / SCREEN_WIDTH + 1;
        if (lineRows >= rows || firstKept) {
            return rowStart(lineStart, lineRows, std::min(rows, lineRows), screen.keptStart);
        }
        rows -= lineRows;
        lineEnd = screen.keptStart + newline;
        lastLine = false;
    }
}

// The cursor to `row` and `column` and an erase of the window from there to its end. At the
// top-left corner the erase is of that row and then of the rest from the next one, since tmux takes
// an erase from the corner for a clear, which copies the window into its scrollback.
void appendEraseFrom(int row, int column, int rows, std::string& terminalBytes) {
    if (row == 0 && column == 0) {
        terminalBytes.append(CURSOR_HOME);
        terminalBytes.append(ERASE_RIGHT);
        if (rows > 1) {
            appendCursorMove(1, 0, terminalBytes);
            terminalBytes.append(ERASE_BELOW);
            terminalBytes.append(CURSOR_HOME);
        }
        return;
    }
    appendCursorMove(row, column, terminalBytes);
    terminalBytes.append(ERASE_BELOW);
}

void layOutFrom(const ScreenRecord& screen, std::uint64_t from, int column, ScreenWriter& writer,
                std::string& terminalBytes) {
    writer.column = column;
    layOutBytes(writer, keptBytesFrom(screen, from), terminalBytes);
}

}  // namespace

bool windowTakesRows(TerminalWindow window) {
    return window.columns >= SCREEN_WIDTH && window.rows >= 1 &&
           static_cast<std::uint64_t>(window.rows) < SCREEN_COUNTED_ROWS;
}

bool appendScreenChange(const ScreenRecord& shown, const ScreenRecord& next, TerminalWindow window,
                        ScreenWriter& writer, std::string& terminalBytes, const ScreenSame& known) {
    if (!windowTakesRows(window)) {
        return false;
    }
    // Where the two differ, in each of them. Of a long screen the terminal holds only what the
    // whole screen shows: a change before that (typed in the middle or at the start of a large
    // document) changes nothing there unless the bytes shown differ.
    const std::uint64_t shownStart = wholeScreenStart(shown);
    const std::uint64_t nextStart = wholeScreenStart(next);
    const std::size_t same =
        sameFromTheStart(keptBytesFrom(shown, shownStart), keptBytesFrom(next, nextStart),
                         shownStart == nextStart ? std::optional(shownStart) : std::nullopt, known);
    const std::uint64_t atShown = shownStart + same;
    const std::uint64_t atNext = nextStart + same;
    if (atShown == shown.size && atNext == next.size) {
        return true;
    }
    const int column = columnAt(next, atNext);
    const auto rows = static_cast<std::uint64_t>(window.rows);
    // The rows from the cursor's, after the byte before the difference, to the end of the shown
    // screen; one more than the window has tells that its row is just above the window.
    const LayoutEnd shownRest = layOutEnd(keptBytesFrom(shown, atShown), column, rows + 1);
    const bool tall = shown.lastRow >= rows;
    if (tall &&
        layOutEnd(keptBytesFrom(next, atNext), column, shownRest.rows).rows < shownRest.rows) {
        return false;
    }
    const std::uint64_t bottom = tall ? rows - 1 : shown.lastRow;
    if (shownRest.rows <= bottom) {
        const int row = static_cast<int>(bottom - shownRest.rows);
        if (column < SCREEN_WIDTH) {
            appendEraseFrom(row, column, window.rows, terminalBytes);
            layOutFrom(next, atNext, column, writer, terminalBytes);
            return true;
        }
        // The cursor cannot stand past a full row: the row's last byte is written again.
        if (atNext == nextStart) {
            return false;
        }
        appendEraseFrom(row, column - 1, window.rows, terminalBytes);
        layOutFrom(next, atNext - 1, column - 1, writer, terminalBytes);
        return true;
    }
    // The difference begins the window's first row, after a full row above the window.
    if (column == SCREEN_WIDTH && shownRest.rows == bottom + 1 && atNext < next.size) {
        appendEraseFrom(0, 0, window.rows, terminalBytes);
        layOutFrom(next, atNext, 0, writer, terminalBytes);
        return true;
    }
    return false;
}

void appendWindow(const ScreenRecord& screen, TerminalWindow window, ScreenWriter& writer,
                  std::string& terminalBytes) {
    appendEraseFrom(0, 0, window.rows, terminalBytes);
    layOutFrom(screen, windowStart(screen, static_cast<std::uint64_t>(window.rows)), 0, writer,
               terminalBytes);
}

void appendWindowChange(const ScreenRecord& shown, const ScreenRecord& next, TerminalWindow window,
                        ScreenWriter& writer, std::string& terminalBytes) {
    const auto rows = static_cast<std::uint64_t>(window.rows);
    const std::uint64_t shownStart = windowStart(shown, rows);
    const std::uint64_t nextStart = windowStart(next, rows);
    const std::size_t same =
        firstMismatch(keptBytesFrom(shown, shownStart), keptBytesFrom(next, nextStart));
    if (shownStart + same == shown.size && nextStart + same == next.size) {
        return;
    }
    // The rows before the difference are the same in both windows, from the top.
    const LayoutEnd before = layOutEnd(keptBytesFrom(next, nextStart).substr(0, same), 0, rows);
    std::uint64_t at = nextStart + same;
    int column = before.column;
    if (column == SCREEN_WIDTH) {
        // The cursor cannot stand past a full row: the row's last byte is written again.
        --at;
        --column;
    }
    appendEraseFrom(static_cast<int>(before.rows), column, window.rows, terminalBytes);
    layOutFrom(next, at, column, writer, terminalBytes);
}

void appendWholeScreen(const ScreenRecord& screen, ScreenWriter& writer,
                       std::string& terminalBytes) {
    terminalBytes.append(CLEAR_SCREEN);
    layOutFrom(screen, wholeScreenStart(screen), 0, writer, terminalBytes);
}

bool appendScreenBytes(const ScreenRecord& screen, std::uint64_t from, ScreenWriter& writer,
                       std::string& terminalBytes) {
    const std::uint64_t start = wholeScreenStart(screen);
    if (start <= from) {
        layOutBytes(writer, keptBytesFrom(screen, from), terminalBytes);
        return true;
    }
    if (writer.column != 0) {
        terminalBytes.append(NEW_ROW);
    }
    layOutFrom(screen, start, 0, writer, terminalBytes);
    return false;
}
