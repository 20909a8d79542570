// The Windows console's share of a key, in process on a screen buffer of Wine's console: a key
// typed at the end, in the middle and at the start of documents of 60 bytes, 1 MiB and 10 MiB,
// each screen drawn as the editor draws it (kept from the one before and the key's edit), timed
// from the key to the screen on the console, beside the buffer's insert of one cell alone; and
// the cells that a key changes, told from the buffer before and after it: of each row, the cells
// from the first to the last that differ, which is what the screen writes when it knows the buffer
// and moves no rows (a key that moves them all changes every row but writes one: count the calls
// with WINEDEBUG=+relay for that, as docs/performance.md does).
// Run through run-under-wine.sh --console (see docs/performance.md).
//
//   windows_screen_bench [KEYS] [ROWS]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "bench/document_samples.h"
#include "console/windows/windows_screen.h"
#include "document/text_buffer.h"
#include "ui/screen_header.h"
#include "ui/text_changes.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::vector<CHAR_INFO> cellsOf(HANDLE buffer, SHORT width, SHORT height) {
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width) *
                                 static_cast<std::size_t>(height));
    const SHORT rowsAtOnce = static_cast<SHORT>(std::max(1, 8000 / width));
    for (SHORT first = 0; first < height; first = static_cast<SHORT>(first + rowsAtOnce)) {
        const SHORT count = std::min<SHORT>(rowsAtOnce, static_cast<SHORT>(height - first));
        SMALL_RECT area{0, first, static_cast<SHORT>(width - 1),
                        static_cast<SHORT>(first + count - 1)};
        ReadConsoleOutputW(
            buffer,
            cells.data() + static_cast<std::size_t>(first) * static_cast<std::size_t>(width),
            COORD{width, count}, COORD{0, 0}, &area);
    }
    return cells;
}

bool sameCell(const CHAR_INFO& one, const CHAR_INFO& other) {
    return one.Char.UnicodeChar == other.Char.UnicodeChar && one.Attributes == other.Attributes;
}

std::size_t cellsChanged(const std::vector<CHAR_INFO>& before, const std::vector<CHAR_INFO>& after,
                         SHORT width) {
    std::size_t changed = 0;
    for (std::size_t start = 0; start < before.size(); start += static_cast<std::size_t>(width)) {
        std::size_t first = 0;
        std::size_t last = static_cast<std::size_t>(width);
        while (first < last && sameCell(before[start + first], after[start + first])) {
            ++first;
        }
        while (last > first && sameCell(before[start + last - 1], after[start + last - 1])) {
            --last;
        }
        changed += last - first;
    }
    return changed;
}

void drawScreen(TextBuffer& buffer, TextChanges& changes, bool afterItsOwn) {
    clearWindowsScreen();
    showHeader();
    showFileBanner("pomiar.qzn");
    if (!afterItsOwn || changes.tooMany ||
        !keepEditedWindowsScreen(static_cast<std::uint64_t>(changes.drawnSize),
                                 changes.edits.data(), changes.edits.size())) {
        const auto taken = afterItsOwn ? static_cast<std::int32_t>(keepFromLastWindowsScreen(
                                             static_cast<std::uint64_t>(changes.unchangedBefore)))
                                       : 0;
        printFrom(std::cout, buffer, taken);
    }
    std::cout.flush();
    noteTextDrawn(changes, buffer);
    putScreenOnConsole();
}

enum class Place { END, MIDDLE, START };

const char* nameOf(Place place) {
    return place == Place::END ? "end" : place == Place::MIDDLE ? "middle" : "start";
}

void placeMark(TextBuffer& buffer, Place place) {
    const std::int32_t target = place == Place::END      ? buffer.size - 1
                                : place == Place::MIDDLE ? buffer.size / 2
                                                         : 0;
    while (buffer.cursor < target) {
        buffer.move('P');
    }
    while (buffer.cursor > target) {
        buffer.move('L');
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int keys = argc > 1 ? std::atoi(argv[1]) : 100;
    const SHORT rows = static_cast<SHORT>(argc > 2 ? std::atoi(argv[2]) : 30);
    const HANDLE console =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (console == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "no console: run through run-under-wine.sh --console\n");
        return 1;
    }
    const SMALL_RECT smallest{0, 0, 0, 0};
    SetConsoleWindowInfo(console, TRUE, &smallest);
    SetConsoleScreenBufferSize(console, COORD{80, rows});
    const SMALL_RECT window{0, 0, 79, static_cast<SHORT>(rows - 1)};
    SetConsoleWindowInfo(console, TRUE, &window);
    openWindowsScreen(console, true);
    std::printf(
        "| Document | Keys | time a key | insert of one cell | cells changed a key (most) |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const std::int64_t size : {std::int64_t{60}, MIB, 10 * MIB}) {
        for (const Place place : {Place::END, Place::MIDDLE, Place::START}) {
            TextBuffer buffer;
            fillWithProse(buffer, size);
            placeMark(buffer, place);
            TextChanges changes;
            drawScreen(buffer, changes, false);
            std::vector<double> keyMs;
            std::vector<double> insertMs;
            std::size_t mostCells = 0;
            for (int key = 0; key < keys; ++key) {
                const std::vector<CHAR_INFO> before = cellsOf(console, 80, rows);
                const auto start = Clock::now();
                const std::int32_t sizeBefore = buffer.size;
                const std::int32_t cursorBefore = buffer.cursor;
                buffer.insert(static_cast<unsigned char>('a' + key % 26));
                insertMs.push_back(millisecondsSince(start));
                noteKey(changes, buffer, sizeBefore, cursorBefore);
                drawScreen(buffer, changes, true);
                keyMs.push_back(millisecondsSince(start));
                mostCells =
                    std::max(mostCells, cellsChanged(before, cellsOf(console, 80, rows), 80));
            }
            std::printf("| %lld B | %s | %.3f ms | %.3f ms | %zu |\n", static_cast<long long>(size),
                        nameOf(place), median(keyMs), median(insertMs), mostCells);
            std::fflush(stdout);
        }
    }
    closeWindowsScreen();
    return 0;
}
