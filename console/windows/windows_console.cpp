// The console on Windows: the Windows console, or standard input and output when there is none.
//
// Keys are read as console input records (windows_input.h, windows_keys.h), the screens are
// written in UTF-16 through the console API (windows_screen.h), and the console's ways of asking
// the program to end are taken by a console control handler (windows_ending.h). The console's
// input and output modes and its cursor are taken for the whole run and given back as found on
// every way out; its code pages are never changed, since everything passes in UTF-16.
#include "console/console.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <csignal>
#include <iostream>
#include <system_error>

#include "console/windows/windows_ending.h"
#include "console/windows/windows_error_output.h"
#include "console/windows/windows_input.h"
#include "console/windows/windows_screen.h"

namespace {

// Input with none of the console's own handling: no line editing, no echo, no Ctrl-C as a break,
// no window, mouse or terminal-sequence events; the quick edit and insert settings stay as found.
constexpr DWORD INPUT_MODES_TAKEN = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                    ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT |
                                    ENABLE_VIRTUAL_TERMINAL_INPUT;

struct WindowsConsole {
    bool open = false;
    HANDLE keyInput = nullptr;
    bool ownKeyInput = false;
    DWORD inputMode = 0;
    HANDLE output = nullptr;
    bool outputIsConsole = false;
    DWORD outputMode = 0;
    CONSOLE_CURSOR_INFO cursor{};
};

WindowsConsole& real() {
    static WindowsConsole* console = new WindowsConsole;
    return *console;
}

// Gives the console back when the program ends through exit without closing the console.
struct ConsoleGuard {
    ~ConsoleGuard() { closeConsole(); }
};
ConsoleGuard guard;

bool isConsole(HANDLE handle, DWORD& mode) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetConsoleMode(handle, &mode) != 0;
}

// A program started without a standard handle gets the null device there, so that its reads end
// and its writes go nowhere, as they would with the handle closed on Linux.
HANDLE standardHandle(DWORD which, DWORD access) {
    HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        return handle;
    }
    handle = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         0, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        SetStdHandle(which, handle);
    }
    return handle;
}

// The console's input: standard input when that is the console, else the console's own input
// when the program has one, else none.
void findKeyInput(WindowsConsole& console, HANDLE standardInput, bool& wordsFromKeys) {
    wordsFromKeys = isConsole(standardInput, console.inputMode);
    if (wordsFromKeys) {
        console.keyInput = standardInput;
        return;
    }
    HANDLE own =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (isConsole(own, console.inputMode)) {
        console.keyInput = own;
        console.ownKeyInput = true;
        return;
    }
    if (own != INVALID_HANDLE_VALUE) {
        CloseHandle(own);
    }
    console.keyInput = nullptr;
}

// The console's modes and cursor as found. The console outlives the program, so a program that
// crashes must give them back too, or the shell after it would read no line.
void giveModesBack(const WindowsConsole& console) {
    if (console.outputIsConsole) {
        SetConsoleMode(console.output, console.outputMode);
        SetConsoleCursorInfo(console.output, &console.cursor);
    }
    if (console.keyInput != nullptr) {
        SetConsoleMode(console.keyInput, console.inputMode);
    }
}

// A crash (an access violation, abort) goes on as it would have, the console given back first.
LONG WINAPI onCrash(EXCEPTION_POINTERS*) {
    if (real().open) {
        giveModesBack(real());
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

void onAbort(int signal) {
    onCrash(nullptr);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

void openConsole() {
    WindowsConsole& console = real();
    if (console.open) {
        return;
    }
    HANDLE standardInput = standardHandle(STD_INPUT_HANDLE, GENERIC_READ);
    console.output = standardHandle(STD_OUTPUT_HANDLE, GENERIC_WRITE);
    standardHandle(STD_ERROR_HANDLE, GENERIC_WRITE);
    openErrorOutput();
    bool wordsFromKeys = false;
    findKeyInput(console, standardInput, wordsFromKeys);
    installEndingHandler();
    // From the start: keys typed while a document loads are then keys already.
    if (console.keyInput != nullptr) {
        SetConsoleMode(console.keyInput, console.inputMode & ~INPUT_MODES_TAKEN);
    }
    console.outputIsConsole = isConsole(console.output, console.outputMode);
    if (console.outputIsConsole) {
        GetConsoleCursorInfo(console.output, &console.cursor);
        setScreenOutputMode(console.output);
    }
    openWindowsScreen(console.output, console.outputIsConsole);
    openWindowsInput(console.keyInput, wordsFromKeys);
    SetUnhandledExceptionFilter(onCrash);
    std::signal(SIGABRT, onAbort);
    console.open = true;
}

void closeConsole() {
    WindowsConsole& console = real();
    if (!console.open) {
        return;
    }
    closeWindowsScreen();
    giveModesBack(console);
    if (console.keyInput != nullptr) {
        if (console.ownKeyInput) {
            CloseHandle(console.keyInput);
        }
        console.keyInput = nullptr;
    }
    closeWindowsInput();
    removeEndingHandler();
    console.open = false;
}

void writeNotice(std::string_view text) {
    std::cerr << text << std::flush;
}

int readKey() {
    return readWindowsKey();
}

bool keyWaiting() {
    return real().open && windowsKeyWaiting();
}

bool readWord(std::string& word) {
    return readWindowsWord(word);
}

bool inputEnded() {
    return windowsInputEnded();
}

int endingSignal() {
    return endingNumber();
}

std::uint64_t keepFromLastScreen(std::uint64_t count) {
    return real().open ? keepFromLastWindowsScreen(count) : 0;
}

bool keepEditedScreen(std::uint64_t drawnCells, const TextEdit* edits, std::size_t count) {
    return real().open && keepEditedWindowsScreen(drawnCells, edits, count);
}

bool screenTextIs(std::string_view text) {
    return !real().open || windowsScreenTextIs(text);
}

void clearScreen() {
    if (!real().open) {
        std::cout << '\f';
        return;
    }
    clearWindowsScreen();
}

// Windows calls the console's control handler on a thread of the system's own, and the program
// masks no signal: any thread of the program's is quiet.
bool startQuietThread(std::thread& thread, std::function<void()> work) {
    try {
        thread = std::thread(std::move(work));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}
