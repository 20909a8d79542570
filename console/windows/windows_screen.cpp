#include "console/windows/windows_screen.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "console/code_page.h"
#include "console/console_constants.h"
#include "console/control_sequences.h"
#include "console/handing_stream.h"
#include "console/screen_writer.h"
#include "console/windows/screen_tail.h"

namespace {

// Bytes for a file or pipe are written once this many are held, so that memory stays bounded
// however large a document is printed.
constexpr std::size_t MOST_HELD_BACK = 2 << 20;
// Older consoles take at most 64 KiB in one WriteConsoleW.
constexpr std::size_t MOST_WRITTEN_AT_ONCE = 8192;

// A debug build keeps every byte of the screen too, and checks every screen put on the console
// against the whole screen laid out anew and against what the console's buffer then holds.
#ifdef NDEBUG
constexpr bool CHECKED = false;
#else
constexpr bool CHECKED = true;
#endif

// What the console's buffer holds, or is to hold: its cells row by row, the cursor and the
// window's top-left corner.
struct BufferImage {
    SHORT width = 0;
    SHORT height = 0;
    WORD attributes = 0;
    std::vector<CHAR_INFO> cells;
    COORD cursor{0, 0};
    COORD window{0, 0};
};

struct WindowsScreen {
    HANDLE output = INVALID_HANDLE_VALUE;
    bool console = false;
    bool broken = false;
    // Until the first clear, what the program wrote since the last put, as its own bytes, which
    // go on the console after whatever it shows (and for a file or a pipe, always).
    std::string held;
    ScreenWriter writer;
    // From the first clear on: the screen drawn since the last clear and the one before it.
    bool drawing = false;
    ScreenTail screen;
    ScreenTail last;
    // The buffer as the last put left it, when nothing but the program has written to it since.
    BufferImage shown;
    bool shownKnown = false;
    // The rows of the buffer at the last put, which the next screen keeps bytes for.
    int bufferRows = 0;
    // CHECKED: every byte of the screen and of the one before, and the size of the screen when
    // it last took bytes from that one.
    std::string whole;
    std::string lastWhole;
    std::uint64_t keptFrom = 0;
    bool cursorShown = true;
    bool cursorWanted = true;
    std::streambuf* savedCout = nullptr;
};

WindowsScreen& screen() {
    static WindowsScreen* state = new WindowsScreen;
    return *state;
}

void writeFile(WindowsScreen& state, std::string_view bytes) {
    while (!state.broken && !bytes.empty()) {
        DWORD written = 0;
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
        if (WriteFile(state.output, bytes.data(), piece, &written, nullptr) == 0 || written == 0) {
            state.broken = true;
            return;
        }
        bytes.remove_prefix(written);
    }
}

std::wstring wideOf(std::string_view utf8) {
    std::wstring wide;
    if (utf8.empty()) {
        return wide;
    }
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (length > 0) {
        wide.assign(static_cast<std::size_t>(length), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    }
    return wide;
}

// `utf8` is what the screen writer laid out: glyphs and the new rows between them.
void writeConsole(WindowsScreen& state, std::string_view utf8) {
    const std::wstring wide = wideOf(utf8);
    std::wstring_view left = wide;
    while (!state.broken && !left.empty()) {
        DWORD written = 0;
        const auto piece = static_cast<DWORD>(std::min(left.size(), MOST_WRITTEN_AT_ONCE));
        if (WriteConsoleW(state.output, left.data(), piece, &written, nullptr) == 0 ||
            written == 0) {
            state.broken = true;
            return;
        }
        left.remove_prefix(written);
    }
}

// The console's buffer emptied and its window at the top, the cursor in the top-left corner: what
// "cls" leaves.
void emptyConsole(WindowsScreen& state, const CONSOLE_SCREEN_BUFFER_INFO& info) {
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    const COORD origin{0, 0};
    DWORD done = 0;
    FillConsoleOutputCharacterW(state.output, L' ', cells, origin, &done);
    FillConsoleOutputAttribute(state.output, info.wAttributes, cells, origin, &done);
    const SMALL_RECT window{0, 0, static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left),
                            static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top)};
    SetConsoleWindowInfo(state.output, TRUE, &window);
    SetConsoleCursorPosition(state.output, origin);
}

// The rows that the buffer keeps of a screen of `laidOut`: the last `rows` of them. The rows
// before scroll out of the buffer as they are written, so the buffer ends the same without them.
std::string_view lastRows(std::string_view laidOut, int rows) {
    std::size_t start = laidOut.size();
    for (int found = 0; found < rows; ++found) {
        const std::size_t at =
            start == 0 ? std::string_view::npos : laidOut.rfind(NEW_ROW, start - 1);
        if (at == std::string_view::npos) {
            return laidOut;
        }
        start = at;
    }
    return laidOut.substr(start + NEW_ROW.size());
}

// Rows are broken after the 80th column by the program itself, as the console it is written for
// breaks them; a console as wide or wider must not break them a second time. A narrower one
// still wraps, so that nothing is cut off.
DWORD outputModeFor(SHORT width) {
    return ENABLE_PROCESSED_OUTPUT | (width < SCREEN_WIDTH ? ENABLE_WRAP_AT_EOL_OUTPUT : 0);
}

std::size_t cellIndex(const BufferImage& image, std::uint64_t row, int column) {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(image.width) +
           static_cast<std::size_t>(column);
}

// Each byte's glyph in UTF-16.
const std::vector<WCHAR>& glyphTable() {
    static const std::vector<WCHAR>* table = [] {
        auto* glyphs = new std::vector<WCHAR>(256, L' ');
        for (int byte = 0; byte < 256; ++byte) {
            const Glyph& glyph = glyphOf(static_cast<unsigned char>(byte));
            WCHAR wide[2] = {L' ', 0};
            if (MultiByteToWideChar(CP_UTF8, 0, glyph.bytes, glyph.length, wide, 2) == 1) {
                (*glyphs)[static_cast<std::size_t>(byte)] = wide[0];
            }
        }
        return glyphs;
    }();
    return *table;
}

// The buffer as a clear and the whole screen leave it, from what the tail keeps: the screen's
// last rows from the buffer's top, the cursor after the last byte (on the last column once a row
// is full: rows are not wrapped), the window scrolled down just far enough to show it.
void layOutImage(const ScreenTail& tail, const CONSOLE_SCREEN_BUFFER_INFO& info,
                 BufferImage& image) {
    image.width = info.dwSize.X;
    image.height = info.dwSize.Y;
    image.attributes = info.wAttributes;
    CHAR_INFO blank{};
    blank.Char.UnicodeChar = L' ';
    blank.Attributes = info.wAttributes;
    image.cells.assign(cellIndex(image, static_cast<std::uint64_t>(image.height), 0), blank);
    const LayoutPoint end = screenTailEnd(tail);
    const std::uint64_t height = static_cast<std::uint64_t>(image.height);
    const std::uint64_t firstRow = end.row >= height ? end.row - height + 1 : 0;
    // The tail reaches back past the buffer's first row, since it keeps more bytes than rows need
    // (but for a buffer made taller since the clear, whose first rows then stay empty until the
    // next screen).
    const std::vector<WCHAR>& glyphs = glyphTable();
    std::uint64_t row = tail.start.row;
    int column = tail.start.column;
    for (const char byte : tail.bytes) {
        if (column == SCREEN_WIDTH) {
            ++row;
            column = 0;
        }
        if (byte == '\n') {
            ++row;
            column = 0;
            continue;
        }
        if (row >= firstRow) {
            image.cells[cellIndex(image, row - firstRow, column)].Char.UnicodeChar =
                glyphs[static_cast<unsigned char>(byte)];
        }
        ++column;
    }
    image.cursor.X = static_cast<SHORT>(std::min(end.column, image.width - 1));
    image.cursor.Y = static_cast<SHORT>(end.row - firstRow);
    const SHORT windowWidth = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
    const SHORT windowHeight = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
    image.window.X =
        static_cast<SHORT>(image.cursor.X >= windowWidth ? image.cursor.X - windowWidth + 1 : 0);
    image.window.Y =
        static_cast<SHORT>(image.cursor.Y >= windowHeight ? image.cursor.Y - windowHeight + 1 : 0);
}

bool sameCell(const CHAR_INFO& one, const CHAR_INFO& other) {
    return one.Char.UnicodeChar == other.Char.UnicodeChar && one.Attributes == other.Attributes;
}

bool sameCoordinates(COORD one, COORD other) {
    return one.X == other.X && one.Y == other.Y;
}

// Writes the cells of `row` from `first` to `last`.
void writeCells(WindowsScreen& state, const BufferImage& image, SHORT row, SHORT first,
                SHORT last) {
    SMALL_RECT area{first, row, last, row};
    const CHAR_INFO* cells =
        image.cells.data() + cellIndex(image, static_cast<std::uint64_t>(row), first);
    if (WriteConsoleOutputW(state.output, cells, COORD{static_cast<SHORT>(last - first + 1), 1},
                            COORD{0, 0}, &area) == 0) {
        state.broken = true;
    }
}

// Writes, of each row, the cells from the first to the last that differ from what the buffer
// holds; every row where what it holds is not known.
void writeChangedRows(WindowsScreen& state, const BufferImage& image, bool known) {
    for (SHORT row = 0; row < image.height && !state.broken; ++row) {
        const std::size_t start = cellIndex(image, static_cast<std::uint64_t>(row), 0);
        SHORT first = 0;
        SHORT last = static_cast<SHORT>(image.width - 1);
        if (known) {
            while (first <= last &&
                   sameCell(image.cells[start + static_cast<std::size_t>(first)],
                            state.shown.cells[start + static_cast<std::size_t>(first)])) {
                ++first;
            }
            while (last >= first &&
                   sameCell(image.cells[start + static_cast<std::size_t>(last)],
                            state.shown.cells[start + static_cast<std::size_t>(last)])) {
                --last;
            }
        }
        if (first <= last) {
            writeCells(state, image, row, first, last);
        }
    }
}

bool sameRow(const BufferImage& one, SHORT row, const BufferImage& other, SHORT otherRow) {
    const auto width = static_cast<std::ptrdiff_t>(one.width);
    const auto first = one.cells.begin() + static_cast<std::ptrdiff_t>(
                                               cellIndex(one, static_cast<std::uint64_t>(row), 0));
    const auto otherFirst =
        other.cells.begin() +
        static_cast<std::ptrdiff_t>(cellIndex(other, static_cast<std::uint64_t>(otherRow), 0));
    return std::equal(first, first + width, otherFirst, otherFirst + width, sameCell);
}

// How many rows the buffer's text moved up (down, when less than 0) from what it holds to
// `image`: a key that adds a row at the bottom of a full buffer moves every row. 0 when no move
// of a row or two keeps more rows than none does.
int rowsKept(const BufferImage& shown, const BufferImage& image, int moved) {
    int kept = 0;
    for (int row = std::max(0, -moved); row < image.height - std::max(0, moved); ++row) {
        kept +=
            sameRow(image, static_cast<SHORT>(row), shown, static_cast<SHORT>(row + moved)) ? 1 : 0;
    }
    return kept;
}

int rowsMoved(const BufferImage& shown, const BufferImage& image) {
    int best = 0;
    int bestKept = rowsKept(shown, image, 0);
    // Most keys change a row or two where they stand and move none.
    if (bestKept + 2 >= image.height) {
        return 0;
    }
    for (const int moved : {1, -1, 2, -2}) {
        const int kept = rowsKept(shown, image, moved);
        if (kept > bestKept) {
            best = moved;
            bestKept = kept;
        }
    }
    return best;
}

// Moves the buffer's rows as the console's own scrolling does, in one call, and what is known of
// them with them, so that only the rows that then still differ are written.
void moveRows(WindowsScreen& state, int moved, WORD attributes) {
    BufferImage& shown = state.shown;
    const SHORT last = static_cast<SHORT>(shown.height - 1);
    const SMALL_RECT area{0, static_cast<SHORT>(moved > 0 ? moved : 0),
                          static_cast<SHORT>(shown.width - 1),
                          static_cast<SHORT>(moved > 0 ? last : last + moved)};
    const COORD to{0, static_cast<SHORT>(moved > 0 ? 0 : -moved)};
    CHAR_INFO blank{};
    blank.Char.UnicodeChar = L' ';
    blank.Attributes = attributes;
    if (ScrollConsoleScreenBufferW(state.output, &area, nullptr, to, &blank) == 0) {
        state.shownKnown = false;
        return;
    }
    const auto shift = static_cast<std::ptrdiff_t>(
        cellIndex(shown, static_cast<std::uint64_t>(std::abs(moved)), 0));
    if (moved > 0) {
        std::move(shown.cells.begin() + shift, shown.cells.end(), shown.cells.begin());
        std::fill(shown.cells.end() - shift, shown.cells.end(), blank);
    } else {
        std::move_backward(shown.cells.begin(), shown.cells.end() - shift, shown.cells.end());
        std::fill(shown.cells.begin(), shown.cells.begin() + shift, blank);
    }
}

void placeCursorAndWindow(WindowsScreen& state, const BufferImage& image,
                          const CONSOLE_SCREEN_BUFFER_INFO& info) {
    const SHORT windowWidth = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
    const SHORT windowHeight = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
    CONSOLE_SCREEN_BUFFER_INFO now = info;
    // Placing the cursor may scroll the window to it.
    if (!sameCoordinates(info.dwCursorPosition, image.cursor) &&
        (SetConsoleCursorPosition(state.output, image.cursor) == 0 ||
         GetConsoleScreenBufferInfo(state.output, &now) == 0)) {
        return;
    }
    if (!sameCoordinates(COORD{now.srWindow.Left, now.srWindow.Top}, image.window)) {
        const SMALL_RECT window{image.window.X, image.window.Y,
                                static_cast<SHORT>(image.window.X + windowWidth - 1),
                                static_cast<SHORT>(image.window.Y + windowHeight - 1)};
        SetConsoleWindowInfo(state.output, TRUE, &window);
    }
}

// Debug builds: the buffer laid out from the tail is the one laid out from the whole screen, and
// the console holds it.
void checkImage(WindowsScreen& state, const BufferImage& image) {
    const LayoutPoint end = screenTailEnd(state.screen);
    const bool reachesBack =
        state.screen.start.offset == 0 ||
        state.screen.start.row + static_cast<std::uint64_t>(image.height) <= end.row;
    if (CHECKED && reachesBack) {
        ScreenTail whole;
        startScreenTail(whole, 0);
        whole.bytes = state.whole;
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (GetConsoleScreenBufferInfo(state.output, &info) == 0) {
            return;
        }
        BufferImage fromWhole;
        layOutImage(whole, info, fromWhole);
        std::vector<CHAR_INFO> held(image.cells.size());
        SMALL_RECT area{0, 0, static_cast<SHORT>(image.width - 1),
                        static_cast<SHORT>(image.height - 1)};
        ReadConsoleOutputW(state.output, held.data(), COORD{image.width, image.height}, COORD{0, 0},
                           &area);
        const auto same = [](const std::vector<CHAR_INFO>& one,
                             const std::vector<CHAR_INFO>& other) {
            return std::equal(one.begin(), one.end(), other.begin(), other.end(), sameCell);
        };
        assert(same(fromWhole.cells, image.cells));
        assert(sameCoordinates(fromWhole.cursor, image.cursor));
        assert(same(held, image.cells));
        assert(sameCoordinates(info.dwCursorPosition, image.cursor));
        assert(sameCoordinates(COORD{info.srWindow.Left, info.srWindow.Top}, image.window));
        (void)same;
    }
}

// A console narrower than the screen wraps its rows, which the program does not lay out: there the
// buffer is emptied and the screen's last rows written whole, as before any screen was kept.
void drawNarrowScreen(WindowsScreen& state, const CONSOLE_SCREEN_BUFFER_INFO& info) {
    SetConsoleMode(state.output, outputModeFor(info.dwSize.X));
    emptyConsole(state, info);
    ScreenWriter writer;
    writer.column = state.screen.start.column;
    std::string laidOut;
    layOutBytes(writer, state.screen.bytes, laidOut);
    writeConsole(state, lastRows(laidOut, info.dwSize.Y));
    state.shownKnown = false;
}

void drawScreen(WindowsScreen& state) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(state.output, &info) == 0) {
        state.broken = true;
        return;
    }
    state.bufferRows = info.dwSize.Y;
    if (info.dwSize.X < SCREEN_WIDTH) {
        drawNarrowScreen(state, info);
        return;
    }
    if (!state.shownKnown) {
        // The console may have been narrower before, with its rows wrapped.
        SetConsoleMode(state.output, outputModeFor(info.dwSize.X));
    }
    BufferImage image;
    layOutImage(state.screen, info, image);
    // What the buffer holds is known only while it is as the last put left it.
    const bool known = state.shownKnown && state.shown.width == image.width &&
                       state.shown.height == image.height &&
                       sameCoordinates(info.dwCursorPosition, state.shown.cursor);
    if (known) {
        const int moved = rowsMoved(state.shown, image);
        if (moved != 0) {
            moveRows(state, moved, info.wAttributes);
        }
    }
    writeChangedRows(state, image, known && state.shownKnown);
    placeCursorAndWindow(state, image, info);
    checkImage(state, image);
    state.shown = std::move(image);
    state.shownKnown = !state.broken;
}

// Before the first clear: the bytes go on after whatever the console shows.
void writeHeld(WindowsScreen& state) {
    std::string laidOut;
    layOutBytes(state.writer, state.held, laidOut);
    writeConsole(state, laidOut);
    state.held.clear();
    state.shownKnown = false;
}

void setCursor(WindowsScreen& state) {
    if (state.cursorWanted == state.cursorShown) {
        return;
    }
    CONSOLE_CURSOR_INFO cursor{};
    if (GetConsoleCursorInfo(state.output, &cursor) != 0) {
        cursor.bVisible = state.cursorWanted ? TRUE : FALSE;
        SetConsoleCursorInfo(state.output, &cursor);
    }
    state.cursorShown = state.cursorWanted;
}

void addToScreen(WindowsScreen& state, std::string_view bytes) {
    addToScreenTail(state.screen, bytes);
    if constexpr (CHECKED) {
        state.whole.append(bytes);
    }
}

void hold(WindowsScreen& state, std::string_view bytes) {
    if (state.console && state.drawing) {
        addToScreen(state, bytes);
        return;
    }
    state.held.append(bytes);
    // A file gets every byte; a console only the screen that the next put shows.
    if (!state.console && state.held.size() > MOST_HELD_BACK) {
        writeFile(state, state.held);
        state.held.clear();
    }
}

void holdWritten(std::string_view bytes) {
    hold(screen(), bytes);
}

HandingStream& stream() {
    static HandingStream* screenStream = new HandingStream(holdWritten);
    return *screenStream;
}

}  // namespace

void setScreenOutputMode(void* output) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const SHORT width =
        GetConsoleScreenBufferInfo(output, &info) != 0 ? info.dwSize.X : SCREEN_WIDTH;
    SetConsoleMode(output, outputModeFor(width));
}

void openWindowsScreen(void* output, bool console) {
    WindowsScreen& state = screen();
    state.output = output;
    state.console = console;
    state.broken = false;
    state.held.clear();
    state.writer = ScreenWriter{};
    state.drawing = false;
    state.shownKnown = false;
    state.bufferRows = 0;
    startScreenTail(state.screen, 0);
    startScreenTail(state.last, 0);
    state.whole.clear();
    state.lastWhole.clear();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (console && GetConsoleScreenBufferInfo(output, &info) != 0) {
        state.bufferRows = info.dwSize.Y;
    }
    state.cursorShown = true;
    state.cursorWanted = true;
    if (state.savedCout == nullptr) {
        state.savedCout = std::cout.rdbuf(&stream());
    }
}

void closeWindowsScreen() {
    WindowsScreen& state = screen();
    if (state.savedCout == nullptr) {
        return;
    }
    showConsoleCursor(true);
    putScreenOnConsole();
    // Whatever the console shows next (the prompt, a word on where the text went) starts on a row
    // of its own.
    if (state.console && state.drawing && screenTailEnd(state.screen).column != 0) {
        addToScreen(state, "\n");
        putScreenOnConsole();
    } else if (state.console && !state.drawing && state.writer.column != 0) {
        writeConsole(state, NEW_ROW);
        state.writer.column = 0;
    }
    std::cout.rdbuf(state.savedCout);
    state.savedCout = nullptr;
}

void clearWindowsScreen() {
    WindowsScreen& state = screen();
    if (!state.console) {
        hold(state, "\f");
        return;
    }
    state.held.clear();
    state.drawing = true;
    std::swap(state.last, state.screen);
    startScreenTail(state.screen, tailBytesFor(state.bufferRows));
    if constexpr (CHECKED) {
        std::swap(state.lastWhole, state.whole);
        state.whole.clear();
        state.keptFrom = 0;
    }
}

std::uint64_t keepFromLastWindowsScreen(std::uint64_t count) {
    WindowsScreen& state = screen();
    if (!state.console || !state.drawing) {
        return 0;
    }
    const std::uint64_t size = screenTailSize(state.screen);
    const std::uint64_t taken = takeFromLastTail(state.screen, state.last, size + count) - size;
    if constexpr (CHECKED) {
        state.keptFrom = size;
        state.whole = state.lastWhole.substr(0, static_cast<std::size_t>(size + taken));
    }
    return taken;
}

bool keepEditedWindowsScreen(std::uint64_t drawnCells, const TextEdit* edits, std::size_t count) {
    WindowsScreen& state = screen();
    if (!state.console || !state.drawing) {
        return false;
    }
    const std::uint64_t size = screenTailSize(state.screen);
    if (!editLastTail(state.screen, state.last, drawnCells, edits, count)) {
        return false;
    }
    if constexpr (CHECKED) {
        state.keptFrom = size;
        state.whole = state.lastWhole;
        for (std::size_t index = 0; index < count; ++index) {
            applyEdit(state.whole, size, edits[index]);
        }
    }
    return true;
}

bool windowsScreenTextIs(std::string_view text) {
    const WindowsScreen& state = screen();
    if (!CHECKED || !state.console || !state.drawing) {
        return true;
    }
    return state.whole.size() == state.keptFrom + text.size() &&
           std::string_view(state.whole).substr(static_cast<std::size_t>(state.keptFrom)) == text;
}

void showConsoleCursor(bool shown) {
    screen().cursorWanted = shown;
}

void putScreenOnConsole() {
    WindowsScreen& state = screen();
    if (!state.console) {
        writeFile(state, state.held);
        state.held.clear();
        return;
    }
    if (state.drawing) {
        drawScreen(state);
    } else if (!state.held.empty()) {
        writeHeld(state);
    }
    setCursor(state);
}

void echoTypedBytes(std::string_view bytes) {
    WindowsScreen& state = screen();
    if (!state.console) {
        return;
    }
    if (state.drawing) {
        addToScreen(state, bytes);
        putScreenOnConsole();
        return;
    }
    putScreenOnConsole();
    std::string laidOut;
    layOutBytes(state.writer, bytes, laidOut);
    writeConsole(state, laidOut);
}

void eraseTypedByte() {
    WindowsScreen& state = screen();
    if (!state.console) {
        return;
    }
    if (state.drawing) {
        if (dropLastOfScreenTail(state.screen) && CHECKED) {
            state.whole.pop_back();
        }
        putScreenOnConsole();
        return;
    }
    putScreenOnConsole();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(state.output, &info) == 0) {
        return;
    }
    COORD at = info.dwCursorPosition;
    // The byte before a row's first column is the last of the row above, which was full; after a
    // row's last column the cursor stays on that column.
    if (state.writer.column == 0) {
        if (at.Y == 0) {
            return;
        }
        --at.Y;
        state.writer.column = SCREEN_WIDTH;
    }
    --state.writer.column;
    at.X = static_cast<SHORT>(state.writer.column);
    DWORD done = 0;
    FillConsoleOutputCharacterW(state.output, L' ', 1, at, &done);
    SetConsoleCursorPosition(state.output, at);
}

void ringBell() {
    WindowsScreen& state = screen();
    // The console's own bell: MessageBeep would bring in user32, and a console program that
    // has it is told no more of a log-off or a shutdown.
    if (state.console) {
        putScreenOnConsole();
        writeConsole(state, "\a");
    }
}

bool screenFailed() {
    return screen().broken;
}
