#include "console/windows/windows_screen.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <iostream>
#include <streambuf>
#include <string>

#include "console/console_constants.h"
#include "console/control_sequences.h"
#include "console/screen_writer.h"

namespace {

// Bytes for a file or pipe are written once this many are held, so that memory stays bounded
// however large a document is printed.
constexpr std::size_t MOST_HELD_BACK = 2 << 20;
// Older consoles take at most 64 KiB in one WriteConsoleW.
constexpr std::size_t MOST_WRITTEN_AT_ONCE = 8192;

struct WindowsScreen {
    HANDLE output = INVALID_HANDLE_VALUE;
    bool console = false;
    bool broken = false;
    // What the program wrote since the last put, as its own bytes.
    std::string held;
    // A clear came since the last put: `held` is a whole new screen.
    bool cleared = false;
    ScreenWriter writer;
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

void drawWholeScreen(WindowsScreen& state) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(state.output, &info) == 0) {
        state.broken = true;
        return;
    }
    // The console may have been made narrower or wider since the last screen.
    SetConsoleMode(state.output, outputModeFor(info.dwSize.X));
    emptyConsole(state, info);
    state.writer = ScreenWriter{};
    std::string laidOut;
    layOutBytes(state.writer, state.held, laidOut);
    writeConsole(state, lastRows(laidOut, info.dwSize.Y));
}

void writeHeld(WindowsScreen& state) {
    if (state.cleared) {
        drawWholeScreen(state);
    } else {
        std::string laidOut;
        layOutBytes(state.writer, state.held, laidOut);
        writeConsole(state, laidOut);
    }
    state.held.clear();
    state.cleared = false;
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

void hold(WindowsScreen& state, std::string_view bytes) {
    state.held.append(bytes);
    // A file gets every byte; a console only the screen that the next put shows.
    if (!state.console && state.held.size() > MOST_HELD_BACK) {
        writeFile(state, state.held);
        state.held.clear();
    }
}

class ScreenStream : public std::streambuf {
  protected:
    int_type overflow(int_type byte) override {
        if (!traits_type::eq_int_type(byte, traits_type::eof())) {
            const char character = traits_type::to_char_type(byte);
            hold(screen(), std::string_view(&character, 1));
        }
        return traits_type::not_eof(byte);
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        hold(screen(), std::string_view(bytes, static_cast<std::size_t>(count)));
        return count;
    }
};

ScreenStream& stream() {
    static ScreenStream* screenStream = new ScreenStream;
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
    state.cleared = false;
    state.writer = ScreenWriter{};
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
    if (state.console && state.writer.column != 0) {
        writeConsole(state, NEW_ROW);
        state.writer.column = 0;
    }
    std::cout.rdbuf(state.savedCout);
    state.savedCout = nullptr;
}

bool screenIsConsole() {
    return screen().console;
}

void clearWindowsScreen() {
    WindowsScreen& state = screen();
    if (!state.console) {
        hold(state, "\f");
        return;
    }
    state.held.clear();
    state.cleared = true;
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
    writeHeld(state);
    setCursor(state);
}

void echoTypedBytes(std::string_view bytes) {
    WindowsScreen& state = screen();
    if (!state.console) {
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
