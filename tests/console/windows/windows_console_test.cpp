// nupo.exe in Wine's own console, as a Windows user meets it: keys go in as console input records
// (WriteConsoleInputW) and the screen is read back cell by cell from the console's buffer
// (ReadConsoleOutputW), so that what the program reads with ReadConsoleInputW and draws through
// the console API is what is tested. The test program needs a console of its own, which Wine
// gives only to a program started on a terminal: it runs through run-under-wine.sh --console.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "harness/whole_file.h"
#include "tests/support/scratch_fixture.h"

namespace {

constexpr auto WAIT_LIMIT = std::chrono::seconds(30);
constexpr wchar_t MARK = L'\u2551';

std::wstring windowsPath(const std::string& path) {
    std::wstring wide = L"Z:";
    for (const char byte : path) {
        wide.push_back(byte == '/' ? L'\\' : static_cast<wchar_t>(byte));
    }
    return wide;
}

// The key of a letter or a digit, as an English keyboard has them; none for the rest, which the
// console gives as a character alone.
WORD virtualKeyOf(wchar_t character) {
    if (character >= L'a' && character <= L'z') {
        return static_cast<WORD>(character - L'a' + 'A');
    }
    if ((character >= L'A' && character <= L'Z') || (character >= L'0' && character <= L'9')) {
        return static_cast<WORD>(character);
    }
    return 0;
}

INPUT_RECORD keyRecord(bool down, WORD virtualKey, wchar_t character) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    record.Event.KeyEvent.dwControlKeyState =
        virtualKey == VK_LEFT || virtualKey == VK_RIGHT ? ENHANCED_KEY : 0;
    return record;
}

// nupo.exe on a screen buffer of its own, `width` by `height` with a window of `windowRows`, and
// the console's input, in a scratch directory.
class WindowsConsole : public ScratchDirectoryTest {
  protected:
    void TearDown() override {
        if (process.hProcess != nullptr) {
            if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) {
                TerminateProcess(process.hProcess, 1);
                WaitForSingleObject(process.hProcess, INFINITE);
            }
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
        if (screen != INVALID_HANDLE_VALUE) {
            CloseHandle(screen);
        }
        if (keys != INVALID_HANDLE_VALUE) {
            CloseHandle(keys);
        }
        ScratchDirectoryTest::TearDown();
    }

    void start(const std::wstring& arguments, SHORT width = 80, SHORT height = 25,
               SHORT windowRows = 25, HANDLE standardInput = nullptr) {
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        keys =
            CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        &inherited, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(keys, INVALID_HANDLE_VALUE) << "no console: run through run-under-wine.sh "
                                                 "--console";
        FlushConsoleInputBuffer(keys);
        screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                           CONSOLE_TEXTMODE_BUFFER, nullptr);
        ASSERT_NE(screen, INVALID_HANDLE_VALUE);
        const SMALL_RECT smallest{0, 0, 0, 0};
        SetConsoleWindowInfo(screen, TRUE, &smallest);
        ASSERT_TRUE(SetConsoleScreenBufferSize(screen, COORD{width, height}));
        const SMALL_RECT window{0, 0, static_cast<SHORT>(width - 1),
                                static_cast<SHORT>(windowRows - 1)};
        ASSERT_TRUE(SetConsoleWindowInfo(screen, TRUE, &window));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = standardInput != nullptr ? standardInput : keys;
        startup.hStdOutput = screen;
        startup.hStdError = screen;
        std::wstring commandLine = L"\"" + windowsPath(NUPO_EXE) + L"\" " + arguments;
        ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   nullptr, &startup, &process));
    }

    // The rows of the buffer, as the console holds them.
    std::vector<std::wstring> rows() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        std::vector<std::wstring> shown;
        if (GetConsoleScreenBufferInfo(screen, &info) == 0) {
            return shown;
        }
        std::vector<CHAR_INFO> cells(static_cast<std::size_t>(info.dwSize.X));
        for (SHORT row = 0; row < info.dwSize.Y; ++row) {
            SMALL_RECT area{0, row, static_cast<SHORT>(info.dwSize.X - 1), row};
            ReadConsoleOutputW(screen, cells.data(), COORD{info.dwSize.X, 1}, COORD{0, 0}, &area);
            std::wstring text;
            for (const CHAR_INFO& cell : cells) {
                text.push_back(cell.Char.UnicodeChar);
            }
            text.erase(text.find_last_not_of(L' ') + 1);
            shown.push_back(text);
        }
        return shown;
    }

    std::string screenText() const {
        std::string text;
        for (const std::wstring& row : rows()) {
            for (const wchar_t character : row) {
                text.push_back(character < 0x80 ? static_cast<char>(character) : '?');
            }
            text.push_back('\n');
        }
        return text;
    }

    bool showsRow(const std::wstring& wanted) const {
        for (const std::wstring& row : rows()) {
            if (row == wanted) {
                return true;
            }
        }
        return false;
    }

    bool waitForRow(const std::wstring& wanted) const {
        const auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
        while (!showsRow(wanted)) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    bool waitForText(const std::wstring& wanted) const {
        const auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
        for (;;) {
            for (const std::wstring& row : rows()) {
                if (row.find(wanted) != std::wstring::npos) {
                    return true;
                }
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void press(WORD virtualKey, wchar_t character = 0) {
        const INPUT_RECORD records[] = {keyRecord(true, virtualKey, character),
                                        keyRecord(false, virtualKey, character)};
        DWORD written = 0;
        ASSERT_TRUE(WriteConsoleInputW(keys, records, 2, &written));
    }

    void type(const std::wstring& text) {
        for (const wchar_t character : text) {
            press(virtualKeyOf(character), character);
        }
    }

    void answer(const std::wstring& prompt, const std::wstring& word) {
        ASSERT_TRUE(waitForText(prompt)) << screenText();
        type(word);
        press(VK_RETURN, L'\r');
    }

    DWORD waitForExit() const {
        if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
            return STILL_ACTIVE;
        }
        DWORD status = STILL_ACTIVE;
        GetExitCodeProcess(process.hProcess, &status);
        return status;
    }

    HANDLE keys = INVALID_HANDLE_VALUE;
    HANDLE screen = INVALID_HANDLE_VALUE;
    PROCESS_INFORMATION process{};
};

// Letters beside the mark, the arrows moving it one cell a press, the file menu behind Escape and
// the saved document.
TEST_F(WindowsConsole, TypesBesideTheMarkMovesItWithTheArrowsAndSaves) {
    start(L"");
    answer(L"0. Wyjsc", L"1");
    answer(L"Podaj nazwe pliku:", L"list");
    ASSERT_TRUE(waitForRow(std::wstring(1, MARK))) << screenText();
    type(L"abc");
    ASSERT_TRUE(waitForRow(L"abc" + std::wstring(1, MARK))) << screenText();
    press(VK_LEFT);
    press(VK_LEFT);
    type(L"X");
    ASSERT_TRUE(waitForRow(L"aX" + std::wstring(1, MARK) + L"bc")) << screenText();
    press(VK_RIGHT);
    type(L"\u0105");
    ASSERT_TRUE(waitForRow(L"aXb\u0105" + std::wstring(1, MARK) + L"c")) << screenText();
    press(VK_ESCAPE, L'\x1b');
    answer(L"Co chcesz zrobic?", L"0");
    answer(L"Czy chcesz zapisac? (T/N):", L"t");
    answer(L"Witaj w Nupo Text 0.2!", L"0");
    EXPECT_EQ(waitForExit(), 0u) << screenText();
    EXPECT_EQ(readFile("list.qzn"),
              "6 4 aXb\xa5\xba"
              "c");
}

// A document longer than the console's buffer: its last rows, the window at their bottom, and a
// key in the middle of it that changes one of the rows the buffer holds.
TEST_F(WindowsConsole, ShowsTheLastRowsOfALongDocumentAndTheChangeOfAKey) {
    std::string cells;
    for (int line = 0; line < 60; ++line) {
        cells += "wiersz " + std::to_string(line) + "\r";
    }
    cells += "\xba";
    writeFile("dlugi.qzn",
              std::to_string(cells.size()) + " " + std::to_string(cells.size() - 1) + " " + cells);
    start(L"dlugi.qzn", 80, 40, 20);
    ASSERT_TRUE(waitForRow(std::wstring(1, MARK))) << screenText();
    std::vector<std::wstring> shown = rows();
    ASSERT_EQ(shown.size(), 40u);
    EXPECT_EQ(shown[38], L"wiersz 59");
    EXPECT_EQ(shown[0], L"wiersz 21");
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
    EXPECT_EQ(info.srWindow.Bottom, 39);
    EXPECT_EQ(info.dwCursorPosition.Y, 39);
    press(VK_LEFT);
    press(VK_LEFT);
    type(L"Q");
    ASSERT_TRUE(waitForRow(L"wiersz 5Q" + std::wstring(1, MARK) + L"9")) << screenText();
    shown = rows();
    EXPECT_EQ(shown[37], L"wiersz 58");
    EXPECT_EQ(shown[0], L"wiersz 21");
}

BOOL WINAPI letTheEventPass(DWORD event) {
    return event == CTRL_C_EVENT ? TRUE : FALSE;
}

// A console event (Ctrl-C sent as one) while the file menu waits for its answer on a pipe that
// stays open, some milliseconds after its question is on the screen: the read of standard input
// is cut short wherever the event comes, just before the read or in it, and the program ends as
// SIGINT ends the Linux one, with the text kept.
class ConsoleEvent : public WindowsConsole, public testing::WithParamInterface<int> {};

TEST_P(ConsoleEvent, EndsAReadOfAnOpenPipeWhereverItComes) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE answersRead = nullptr;
    HANDLE answersWrite = nullptr;
    ASSERT_TRUE(CreatePipe(&answersRead, &answersWrite, &inherited, 0));
    SetHandleInformation(answersWrite, HANDLE_FLAG_INHERIT, 0);
    writeFile("list.qzn", "3 2 ab\xba");
    start(L"list.qzn", 80, 25, 25, answersRead);
    CloseHandle(answersRead);
    ASSERT_TRUE(waitForRow(L"ab" + std::wstring(1, MARK))) << screenText();
    type(L"x");
    ASSERT_TRUE(waitForRow(L"abx" + std::wstring(1, MARK))) << screenText();
    press(VK_ESCAPE, L'\x1b');
    ASSERT_TRUE(waitForText(L"Co chcesz zrobic?")) << screenText();
    Sleep(static_cast<DWORD>(GetParam()));
    // Wine sends Ctrl-Break to no process and Ctrl-C only to every process of the console at
    // once, this one too, which lets it pass.
    SetConsoleCtrlHandler(letTheEventPass, TRUE);
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    EXPECT_EQ(waitForExit(), 130u) << screenText();
    CloseHandle(answersWrite);
    bool kept = false;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        kept = kept || (entry.path().filename() != "list.qzn" &&
                        readFile(entry.path()).find("abx\xba") != std::string::npos);
    }
    EXPECT_TRUE(kept) << "no recovery file with the text";
}

INSTANTIATE_TEST_SUITE_P(MillisecondsAfterTheQuestion, ConsoleEvent,
                         testing::Values(0, 0, 1, 2, 3, 5, 8, 13, 20, 50));

}  // namespace
