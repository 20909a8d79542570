/*
 * Splits the UTF-16 command line, replaces each wildcard argument after the program's name with
 * the sorted names it matches, and converts everything to UTF-8. Matching is done on the wide
 * strings, and conversion comes last, so no name passes through the ANSI code page. A failed split
 * gives an empty list.
 */
#include "console/program_arguments_windows.h"

#include <windows.h>

// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "console/windows_names.h"

namespace {

// The conversions between the two string types copy unit by unit, which keeps UTF-16 intact only
// if both units have the same size.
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
    // Sorted by code unit, so B.txt comes before a.txt.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expanded;
    for (const std::wstring& name : names) {
        expanded.push_back(utf8Of(name));
    }
    return expanded;
}

}  // namespace

std::vector<std::string> programArguments(const std::wstring& commandLine) {
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(commandLine.c_str(), &count);
    if (split == nullptr) {
        return {};
    }
    std::vector<std::string> arguments;
    for (int index = 0; index < count; ++index) {
        const std::wstring argument = split[index];
        if (index > 0 && isWildcardPattern(std::u16string(argument.begin(), argument.end()))) {
            const std::vector<std::string> names = expand(argument);
            arguments.insert(arguments.end(), names.begin(), names.end());
        } else {
            arguments.push_back(utf8Of(argument));
        }
    }
    // Frees the array and its strings together, so the arguments must have been copied by now.
    LocalFree(split);
    return arguments;
}
