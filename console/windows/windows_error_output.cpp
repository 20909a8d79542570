#include "console/windows/windows_error_output.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <iostream>
#include <streambuf>
#include <string>

#include "base/utf8.h"
#include "console/handing_stream.h"

namespace {

// How much of `utf8` is whole characters: the bytes of an unfinished last one wait for the rest.
std::size_t wholeCharacters(const std::string& utf8) {
    std::size_t last = utf8.size();
    while (last > 0 && utf8.size() - last < 3 &&
           (static_cast<unsigned char>(utf8[last - 1]) & 0xC0) == 0x80) {
        --last;
    }
    if (last == 0) {
        return utf8.size();
    }
    const std::size_t lead = last - 1;
    const bool unfinished = decodeUtf8(std::string_view(utf8).substr(lead)).length == 0;
    return unfinished ? lead : utf8.size();
}

// UTF-16 for the console, each newline as the console's row end.
std::wstring consoleTextOf(const std::string& utf8) {
    std::wstring wide(utf8.size(), L'\0');
    const int length =
        utf8.empty() ? 0
                     : MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                           wide.data(), static_cast<int>(wide.size()));
    std::wstring text;
    for (int at = 0; at < length; ++at) {
        if (wide[static_cast<std::size_t>(at)] == L'\n') {
            text.push_back(L'\r');
        }
        text.push_back(wide[static_cast<std::size_t>(at)]);
    }
    return text;
}

// Standard error's console, and what was written to it and not yet shown.
HANDLE errorConsole = nullptr;
std::string held;

// Whole characters only: an unfinished last one waits for the rest.
bool showHeld() {
    const std::size_t whole = wholeCharacters(held);
    const std::wstring text = consoleTextOf(held.substr(0, whole));
    held.erase(0, whole);
    DWORD written = 0;
    return text.empty() || WriteConsoleW(errorConsole, text.data(), static_cast<DWORD>(text.size()),
                                         &written, nullptr) != 0;
}

// Each row is shown as soon as it is whole.
void holdError(std::string_view bytes) {
    held.append(bytes);
    if (bytes.size() == 1 && bytes[0] == '\n') {
        showHeld();
    }
}

}  // namespace

void openErrorOutput() {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (errorConsole != nullptr || error == nullptr || error == INVALID_HANDLE_VALUE ||
        GetConsoleMode(error, &mode) == 0) {
        return;
    }
    errorConsole = error;
    // Never destroyed, so that std::cerr cannot outlive its buffer at exit.
    static HandingStream* const stream = new HandingStream(holdError, showHeld);
    std::cerr.flush();
    std::cerr.rdbuf(stream);
}
