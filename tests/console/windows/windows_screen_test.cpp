// The Windows console's screen, in process, on a screen buffer of Wine's console: after every one
// of many random edits, drawn as the editor draws it (the text before the first changed cell taken
// from the screen before), the buffer holds exactly what a clear and the whole screen leave in a
// second buffer of the same size (its last rows, the window at their bottom, the cursor after
// them), at several heights of the buffer and the window. Runs through run-under-wine.sh --console.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "console/console_constants.h"
#include "console/screen_writer.h"
#include "console/windows/windows_screen.h"
#include "document/text_buffer.h"
#include "tests/console/editor_screens.h"
#include "ui/text_changes.h"

namespace {

struct Sizes {
    SHORT bufferRows;
    SHORT windowRows;
    SHORT width;
    // A text of so many cells to begin with, the mark in its middle (keys far above the rows that
    // the buffer holds) or near its end (keys in a screen's kept bytes that do not begin it).
    int startCells = 0;
    bool markNearTheEnd = false;
};

void PrintTo(const Sizes& sizes, std::ostream* out) {
    *out << sizes.width << "x" << sizes.bufferRows << ", window of " << sizes.windowRows << ", "
         << sizes.startCells << " cells" << (sizes.markNearTheEnd ? ", the mark near the end" : "");
}

// What the console holds: every cell, the cursor and the window's corner.
struct Held {
    std::vector<std::wstring> rows;
    std::vector<std::vector<WORD>> attributes;
    COORD cursor{};
    SMALL_RECT window{};
};

Held heldBy(HANDLE buffer) {
    Held held;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(buffer, &info);
    held.cursor = info.dwCursorPosition;
    held.window = info.srWindow;
    // Some rows at a time: an older console reads at most 64 KiB in one call.
    const SHORT rowsAtOnce = static_cast<SHORT>(std::max(1, 8000 / info.dwSize.X));
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(info.dwSize.X) *
                                 static_cast<std::size_t>(rowsAtOnce));
    for (SHORT first = 0; first < info.dwSize.Y; first = static_cast<SHORT>(first + rowsAtOnce)) {
        const SHORT count = std::min<SHORT>(rowsAtOnce, static_cast<SHORT>(info.dwSize.Y - first));
        SMALL_RECT area{0, first, static_cast<SHORT>(info.dwSize.X - 1),
                        static_cast<SHORT>(first + count - 1)};
        ReadConsoleOutputW(buffer, cells.data(), COORD{info.dwSize.X, count}, COORD{0, 0}, &area);
        for (SHORT row = 0; row < count; ++row) {
            std::wstring text;
            std::vector<WORD> attributes;
            for (SHORT column = 0; column < info.dwSize.X; ++column) {
                const CHAR_INFO& cell =
                    cells[static_cast<std::size_t>(row * info.dwSize.X + column)];
                text.push_back(cell.Char.UnicodeChar);
                attributes.push_back(cell.Attributes);
            }
            held.rows.push_back(text);
            held.attributes.push_back(attributes);
        }
    }
    return held;
}

std::string describe(const Held& held) {
    std::string text =
        "cursor " + std::to_string(held.cursor.X) + "," + std::to_string(held.cursor.Y) +
        " window " + std::to_string(held.window.Left) + "," + std::to_string(held.window.Top) +
        ".." + std::to_string(held.window.Right) + "," + std::to_string(held.window.Bottom) + "\n";
    for (const std::wstring& row : held.rows) {
        for (const wchar_t character : row) {
            text.push_back(character < 0x80 ? static_cast<char>(character) : '?');
        }
        text.erase(text.find_last_not_of(' ') + 1);
        text.push_back('\n');
    }
    return text;
}

bool same(const Held& one, const Held& other) {
    return one.rows == other.rows && one.attributes == other.attributes &&
           one.cursor.X == other.cursor.X && one.cursor.Y == other.cursor.Y &&
           one.window.Left == other.window.Left && one.window.Top == other.window.Top &&
           one.window.Right == other.window.Right && one.window.Bottom == other.window.Bottom;
}

// The whole screen drawn as "cls" and the console's own writing leave it: the buffer emptied, the
// window at its top and the cursor in the corner, then the screen's rows (their last ones, as
// many as the buffer has) written from there with WriteConsoleW, which scrolls the window to the
// cursor.
//
// But for the cursor after a last row that is full, on a console as wide as the screen: Windows
// documents that a console which does not wrap keeps it on the last column, where the program
// puts it; Wine moves it to the row's first column.
void drawWhole(HANDLE buffer, const std::string& screen) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(buffer, &info);
    SetConsoleMode(buffer, ENABLE_PROCESSED_OUTPUT);
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done = 0;
    FillConsoleOutputCharacterW(buffer, L' ', cells, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(buffer, info.wAttributes, cells, COORD{0, 0}, &done);
    const SMALL_RECT top{0, 0, static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left),
                         static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top)};
    SetConsoleWindowInfo(buffer, TRUE, &top);
    SetConsoleCursorPosition(buffer, COORD{0, 0});
    ScreenWriter writer;
    std::string laidOut;
    layOutBytes(writer, screen, laidOut);
    std::wstring wide(laidOut.size(), L'\0');
    wide.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CP_UTF8, 0, laidOut.data(), static_cast<int>(laidOut.size()),
                            wide.data(), static_cast<int>(wide.size()))));
    std::size_t start = wide.size();
    for (SHORT found = 0; found < info.dwSize.Y && start != std::wstring::npos; ++found) {
        start = start == 0 ? std::wstring::npos : wide.rfind(L"\r\n", start - 1);
    }
    const std::wstring last = start == std::wstring::npos ? wide : wide.substr(start + 2);
    for (std::size_t at = 0; at < last.size(); at += 4096) {
        const std::wstring piece = last.substr(at, 4096);
        WriteConsoleW(buffer, piece.data(), static_cast<DWORD>(piece.size()), &done, nullptr);
    }
    GetConsoleScreenBufferInfo(buffer, &info);
    if (writer.column == SCREEN_WIDTH && info.dwSize.X == SCREEN_WIDTH) {
        SetConsoleCursorPosition(buffer, COORD{SCREEN_WIDTH - 1, info.dwCursorPosition.Y});
    }
}

HANDLE newBuffer(const Sizes& sizes) {
    const HANDLE buffer =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    const SMALL_RECT smallest{0, 0, 0, 0};
    SetConsoleWindowInfo(buffer, TRUE, &smallest);
    SetConsoleScreenBufferSize(buffer, COORD{sizes.width, sizes.bufferRows});
    const SMALL_RECT window{0, 0, static_cast<SHORT>(SCREEN_WIDTH - 1),
                            static_cast<SHORT>(sizes.windowRows - 1)};
    SetConsoleWindowInfo(buffer, TRUE, &window);
    return buffer;
}

class WindowsScreenAfterEveryKey : public testing::TestWithParam<Sizes> {
  protected:
    void SetUp() override {
        ours = newBuffer(GetParam());
        whole = newBuffer(GetParam());
        ASSERT_NE(ours, INVALID_HANDLE_VALUE) << "no console: run through run-under-wine.sh "
                                                 "--console";
        CONSOLE_SCREEN_BUFFER_INFO info{};
        ASSERT_TRUE(GetConsoleScreenBufferInfo(ours, &info));
        ASSERT_EQ(info.dwSize.Y, GetParam().bufferRows);
        ASSERT_EQ(info.srWindow.Bottom - info.srWindow.Top + 1, GetParam().windowRows);
        openWindowsScreen(ours, true);
    }
    void TearDown() override {
        closeWindowsScreen();
        CloseHandle(ours);
        CloseHandle(whole);
    }

    // The editor's screen of `buffer` as the editor draws it after its own: the text taken from
    // the screen before and the keys' changes, or where that cannot be the text before the first
    // cell that changed taken and the rest written.
    static void drawTaking(TextBuffer& buffer, TextChanges& changes, const std::string& screen) {
        clearWindowsScreen();
        std::cout << screen.substr(0, screen.size() - static_cast<std::size_t>(buffer.size));
        if (changes.tooMany ||
            !keepEditedWindowsScreen(static_cast<std::uint64_t>(changes.drawnSize),
                                     changes.edits.data(), changes.edits.size())) {
            const auto taken = static_cast<std::int32_t>(
                keepFromLastWindowsScreen(static_cast<std::uint64_t>(changes.unchangedBefore)));
            printFrom(std::cout, buffer, taken);
        }
        std::cout.flush();
        EXPECT_TRUE(windowsScreenTextIs(
            screen.substr(screen.size() - static_cast<std::size_t>(buffer.size))));
        noteTextDrawn(changes, buffer);
        putScreenOnConsole();
    }

    HANDLE ours = INVALID_HANDLE_VALUE;
    HANDLE whole = INVALID_HANDLE_VALUE;
};

TEST_P(WindowsScreenAfterEveryKey, HoldsWhatAClearAndTheWholeScreenLeave) {
    std::minstd_rand random(static_cast<unsigned>(GetParam().bufferRows * 131 +
                                                  GetParam().windowRows + GetParam().width));
    TextBuffer buffer;
    const std::string name = "lista.qzn";
    for (int cell = 0; cell < GetParam().startCells; ++cell) {
        buffer.insert(cell % 57 == 56 ? LINE_BREAK : static_cast<unsigned char>('a' + cell % 26));
    }
    const int back = GetParam().markNearTheEnd ? 30 : GetParam().startCells / 2;
    for (int cell = 0; cell < back; ++cell) {
        buffer.move('L');
    }
    TextChanges changes;
    noteTextDrawn(changes, buffer);
    for (int step = 0; step < 400; ++step) {
        pressRandomKey(buffer, random, &changes);
        std::string screen = editorScreen(buffer, name);
        drawTaking(buffer, changes, screen);
        // Now and then an answer typed after the screen and taken back in part, as a prompt
        // echoes it.
        if (random() % 10 == 0) {
            const std::string typed(1 + random() % 90, 'k');
            echoTypedBytes(typed);
            const std::size_t erased = random() % (typed.size() + 1);
            for (std::size_t count = 0; count < erased; ++count) {
                eraseTypedByte();
            }
            screen += typed.substr(0, typed.size() - erased);
            putScreenOnConsole();
        }
        drawWhole(whole, screen);
        const Held drawn = heldBy(ours);
        const Held expected = heldBy(whole);
        ASSERT_TRUE(same(drawn, expected))
            << "after key " << step << ", " << buffer.size << " cells\n"
            << describe(drawn) << "instead of\n"
            << describe(expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, WindowsScreenAfterEveryKey,
                         testing::Values(Sizes{25, 25, 80}, Sizes{40, 20, 80}, Sizes{30, 10, 80},
                                         Sizes{150, 30, 80}, Sizes{300, 25, 80}, Sizes{60, 20, 100},
                                         Sizes{40, 20, 80, 300000},
                                         Sizes{40, 20, 80, 300000, true}));

}  // namespace
