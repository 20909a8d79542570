#include "console/windows/program_arguments_windows.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/windows_names.h"

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::string utf8Of(const std::wstring& wide) {
    return utf8NameOf(std::u16string(wide.begin(), wide.end()));
}

// The folder part of a pattern, which every name that it matches is given back with.
std::wstring folderOf(const std::wstring& pattern) {
    const std::size_t end = pattern.find_last_of(L"\\/:");
    return end == std::wstring::npos ? std::wstring() : pattern.substr(0, end + 1);
}

// The files that `pattern` matches, sorted, or the pattern itself where it matches none.
std::vector<std::string> expand(const std::wstring& pattern) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") {
                names.push_back(folderOf(pattern) + name);
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    if (names.empty()) {
        return {utf8Of(pattern)};
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> expanded;
    for (const std::wstring& name : names) {
        expanded.push_back(utf8Of(name));
    }
    return expanded;
}

bool isBlank(wchar_t character) {
    return character == L' ' || character == L'\t';
}

// The program's name has a rule of its own: inside quotes everything up to the next quote, else
// everything up to the first blank, backslashes and quotes as they are.
std::wstring programName(std::wstring_view line, std::size_t& at) {
    std::wstring name;
    if (at < line.size() && line[at] == L'"') {
        const std::size_t end = line.find(L'"', at + 1);
        name = line.substr(at + 1, end == std::wstring_view::npos ? end : end - at - 1);
        at = end == std::wstring_view::npos ? line.size() : end + 1;
        return name;
    }
    while (at < line.size() && !isBlank(line[at])) {
        name.push_back(line[at++]);
    }
    return name;
}

// One argument after the name, from its first byte on. Backslashes are plain unless a quote
// follows them: then each pair is one backslash, and an odd one left over makes the quote plain
// too. A plain quote begins a quoted part, where blanks belong to the argument, and ends it; two
// quotes inside one are a quote, and end it.
std::wstring nextArgument(std::wstring_view line, std::size_t& at) {
    std::wstring argument;
    bool quoted = false;
    while (at < line.size() && (quoted || !isBlank(line[at]))) {
        if (line[at] == L'\\') {
            const std::size_t end = line.find_first_not_of(L'\\', at);
            const std::size_t count = (end == std::wstring_view::npos ? line.size() : end) - at;
            at += count;
            const bool beforeQuote = at < line.size() && line[at] == L'"';
            argument.append(beforeQuote ? count / 2 : count, L'\\');
            if (beforeQuote && count % 2 == 1) {
                argument.push_back(L'"');
                ++at;
            }
            continue;
        }
        if (line[at] == L'"') {
            if (quoted && at + 1 < line.size() && line[at + 1] == L'"') {
                argument.push_back(L'"');
                ++at;
            }
            quoted = !quoted;
            ++at;
            continue;
        }
        argument.push_back(line[at++]);
    }
    return argument;
}

void skipBlanks(std::wstring_view line, std::size_t& at) {
    while (at < line.size() && isBlank(line[at])) {
        ++at;
    }
}

// Split here rather than by CommandLineToArgvW, which is shell32's: that brings in user32, and a
// console program that has user32 is no longer told of a log-off or a shutdown.
std::vector<std::wstring> splitCommandLine(std::wstring_view line) {
    std::size_t at = 0;
    std::vector<std::wstring> split{programName(line, at)};
    skipBlanks(line, at);
    while (at < line.size()) {
        split.push_back(nextArgument(line, at));
        skipBlanks(line, at);
    }
    return split;
}

// An empty command line names the program by its file.
std::wstring ownFileName() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(name.size() * 2);
    }
}

}  // namespace

std::vector<std::string> programArguments(const std::wstring& commandLine) {
    const std::vector<std::wstring> split = commandLine.empty()
                                                ? std::vector<std::wstring>{ownFileName()}
                                                : splitCommandLine(commandLine);
    std::vector<std::string> arguments;
    for (std::size_t index = 0; index < split.size(); ++index) {
        const std::wstring& argument = split[index];
        if (index > 0 && isWildcardPattern(std::u16string(argument.begin(), argument.end()))) {
            const std::vector<std::string> names = expand(argument);
            arguments.insert(arguments.end(), names.begin(), names.end());
        } else {
            arguments.push_back(utf8Of(argument));
        }
    }
    return arguments;
}
