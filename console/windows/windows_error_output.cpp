#include "console/windows/windows_error_output.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <iostream>
#include <streambuf>
#include <string>

#include "base/utf8.h"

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

class ErrorConsole : public std::streambuf {
  public:
    explicit ErrorConsole(HANDLE errorConsole) : console(errorConsole) {}

  protected:
    int_type overflow(int_type byte) override {
        if (!traits_type::eq_int_type(byte, traits_type::eof())) {
            held.push_back(traits_type::to_char_type(byte));
            if (held.back() == '\n') {
                sync();
            }
        }
        return traits_type::not_eof(byte);
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        held.append(bytes, static_cast<std::size_t>(count));
        return count;
    }
    int sync() override {
        const std::size_t whole = wholeCharacters(held);
        const std::wstring text = consoleTextOf(held.substr(0, whole));
        held.erase(0, whole);
        DWORD written = 0;
        const bool shown =
            text.empty() || WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()),
                                          &written, nullptr) != 0;
        return shown ? 0 : -1;
    }

  private:
    HANDLE console;
    std::string held;
};

}  // namespace

void openErrorOutput() {
    static ErrorConsole* errorConsole = nullptr;
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (errorConsole != nullptr || error == nullptr || error == INVALID_HANDLE_VALUE ||
        GetConsoleMode(error, &mode) == 0) {
        return;
    }
    // Never destroyed, so that std::cerr cannot outlive its buffer at exit.
    errorConsole = new ErrorConsole(error);
    std::cerr.flush();
    std::cerr.rdbuf(errorConsole);
}
