// The program's arguments on Windows: split from the command line in UTF-16, given as UTF-8, and
// patterns expanded into the names of the files they match before they are counted.
#include "console/windows/program_arguments_windows.h"

#include <gtest/gtest.h>

#include <windows.h>

// After windows.h, which they need.
#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "harness/whole_file.h"
#include "tests/support/scratch_fixture.h"

namespace {

using Arguments = std::vector<std::string>;

// Gives each test the same small set of files to match patterns against. Their names are relative,
// as the patterns are, so both are looked up from the same current directory.
class ProgramArgumentsTest : public ScratchDirectoryTest {
  protected:
    void SetUp() override {
        ScratchDirectoryTest::SetUp();
        // The order is deliberately not alphabetical for the test of patterns: "b.qzn" is written
        // before "a.qzn", yet the expansion must list "a.qzn" first. The last name has letters
        // outside ASCII, given as UTF-8 bytes.
        for (const char* name :
             {"b.qzn", "a.qzn", "ab.txt", "sub/c.qzn", "\xC5\xBC\xC3\xB3\xC5\x82w.qzn"}) {
            // A bare name has an empty parent path, so "." takes its place; only "sub/c.qzn" makes
            // a new directory.
            std::filesystem::create_directories(utf8Path(name).parent_path().empty()
                                                    ? std::filesystem::path(".")
                                                    : utf8Path(name).parent_path());
            writeFile(name, "1 0 \xBA");
        }
    }
};

TEST_F(ProgramArgumentsTest, SplitsTheCommandLineAsWindowsDoes) {
    struct Case {
        std::wstring commandLine;
        Arguments arguments;
    };
    const Case cases[] = {
        {L"nupo.exe", {"nupo.exe"}},
        {L"nupo.exe notatki", {"nupo.exe", "notatki"}},
        {L"\"C:\\Program Files\\nupo.exe\" \"moje notatki.qzn\"",
         {"C:\\Program Files\\nupo.exe", "moje notatki.qzn"}},
        {L"nupo.exe a b", {"nupo.exe", "a", "b"}},
        {L"nupo.exe za\u017C\u00F3\u0142\u0107",
         {"nupo.exe", "za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87"}},
        {L"nupo.exe \u65E5", {"nupo.exe", "\xE6\x97\xA5"}},
        // A lone surrogate has no UTF-8: the byte 0xFF that stands for it is no name either.
        {L"nupo.exe a\xD800", {"nupo.exe", "a\xFF"}},
    };
    for (const Case& split : cases) {
        // The narrowed copy only labels a failure; characters outside ASCII do not survive in it.
        EXPECT_EQ(programArguments(split.commandLine), split.arguments) << testing::PrintToString(
            std::string(split.commandLine.begin(), split.commandLine.end()));
    }
}

TEST_F(ProgramArgumentsTest, ExpandsPatternsBeforeTheyAreCounted) {
    struct Case {
        std::wstring commandLine;
        Arguments arguments;
    };
    const Case cases[] = {
        {L"nupo.exe *.qzn", {"nupo.exe", "a.qzn", "b.qzn", "\xC5\xBC\xC3\xB3\xC5\x82w.qzn"}},
        {L"nupo.exe ?.qzn", {"nupo.exe", "a.qzn", "b.qzn"}},
        {L"nupo.exe a*", {"nupo.exe", "a.qzn", "ab.txt"}},
        {L"nupo.exe *.txt", {"nupo.exe", "ab.txt"}},
        {L"nupo.exe sub\\*.qzn", {"nupo.exe", "sub\\c.qzn"}},
        {L"nupo.exe sub/*", {"nupo.exe", "sub/c.qzn"}},
        {L"nupo.exe \u017C*", {"nupo.exe", "\xC5\xBC\xC3\xB3\xC5\x82w.qzn"}},
        {L"nupo.exe \"*.txt\"", {"nupo.exe", "ab.txt"}},
        // No match: the pattern stays, and opens nothing.
        {L"nupo.exe *.doc", {"nupo.exe", "*.doc"}},
        {L"nupo.exe brak\\*", {"nupo.exe", "brak\\*"}},
        // The program's own name is never a pattern.
        {L"nupo*.exe a.qzn", {"nupo*.exe", "a.qzn"}},
    };
    for (const Case& split : cases) {
        EXPECT_EQ(programArguments(split.commandLine), split.arguments) << testing::PrintToString(
            std::string(split.commandLine.begin(), split.commandLine.end()));
    }
}

// What CommandLineToArgvW, which the program no longer links, makes of `commandLine`, in UTF-8.
Arguments splitByShell(const std::wstring& commandLine) {
    int count = 0;
    // The result is one block that holds the pointers and the strings, released by the single
    // LocalFree below once every argument has been copied. On failure it is null and the list
    // stays empty.
    LPWSTR* split = CommandLineToArgvW(commandLine.c_str(), &count);
    Arguments arguments;
    for (int index = 0; split != nullptr && index < count; ++index) {
        const std::wstring argument = split[index];
        const int size =
            WideCharToMultiByte(CP_UTF8, 0, argument.data(), static_cast<int>(argument.size()),
                                nullptr, 0, nullptr, nullptr);
        std::string utf8(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, argument.data(), static_cast<int>(argument.size()),
                            utf8.data(), size, nullptr, nullptr);
        arguments.push_back(utf8);
    }
    LocalFree(split);
    return arguments;
}

TEST_F(ProgramArgumentsTest, SplitsAsCommandLineToArgvWDoes) {
    // None of these lines holds * or ?, which programArguments would expand and the shell's
    // function would not. Most try quotes and backslashes: in a\\"b c" the two backslashes before
    // the quote become one and the quote opens a quoted part, giving the single argument a\b c,
    // while backslashes with no quote after them stay as they are.
    const std::wstring lines[] = {
        L"nupo.exe",
        L"nupo.exe  a\tb  ",
        L"\"C:\\Program Files\\nupo.exe\" x",
        L"\"C:\\a b\"c d",
        L"\"nupo.exe",
        L"C:\\nupo\\\"x y\" z",
        L" nupo.exe a",
        L"nupo.exe a\\b c\\\\d",
        L"nupo.exe a\\\"b",
        L"nupo.exe a\\\\\"b c\"",
        L"nupo.exe a\\\\\\\"b",
        L"nupo.exe \"a b\" c",
        L"nupo.exe \"\"",
        L"nupo.exe \"\" \"\"",
        L"nupo.exe \"a\"\"b c\"",
        L"nupo.exe a\"\"\"b c",
        L"nupo.exe \"\"\"\"",
        L"nupo.exe \"\"\"\"\" x",
        L"nupo.exe \\\"\"\" x",
        L"nupo.exe \\\\\"\" x",
        L"nupo.exe \"a\\\\\" b",
        L"nupo.exe \"a\\\" b\"",
        L"nupo.exe a\"b c\"d e",
        L"nupo.exe \"unterminated arg",
        L"nupo.exe trailing\\",
        L"nupo.exe za\u017C\u00F3\u0142\u0107 \"\u65E5 \u672C\"",
    };
    for (const std::wstring& line : lines) {
        EXPECT_EQ(programArguments(line), splitByShell(line))
            << testing::PrintToString(std::string(line.begin(), line.end()));
    }
}

// Wine shows the Unix root as drive Z:, so "/build/nupo.exe" becomes "Z:\build\nupo.exe". The path
// must be absolute and in ASCII, because each byte is widened by itself.
std::wstring windowsPath(const std::string& path) {
    std::wstring wide = L"Z:";
    for (const char byte : path) {
        wide.push_back(byte == '/' ? L'\\' : static_cast<wchar_t>(byte));
    }
    return wide;
}

std::wstring lowerCase(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t character) { return std::towlower(character); });
    return text;
}

// The modules of the running process `processId`, in lower case.
std::vector<std::wstring> modulesOf(DWORD processId) {
    std::vector<std::wstring> modules;
    const HANDLE snapshot =
        CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, processId);
    // An empty list means that the snapshot failed, not that the process has no modules.
    if (snapshot == INVALID_HANDLE_VALUE) {
        return modules;
    }
    MODULEENTRY32W module{};
    // Module32FirstW fails unless the size is set beforehand.
    module.dwSize = sizeof module;
    for (BOOL more = Module32FirstW(snapshot, &module); more;
         more = Module32NextW(snapshot, &module)) {
        modules.push_back(lowerCase(module.szModule));
    }
    CloseHandle(snapshot);
    return modules;
}

// A console program that has user32 is told no more of a log-off or a shutdown, and loses the
// text there: the program, waiting at its main menu, has neither it nor gdi32.
TEST(ProgramStartTest, LoadsNeitherUser32NorGdi32) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE inputRead = nullptr;
    HANDLE inputWrite = nullptr;
    HANDLE outputRead = nullptr;
    HANDLE outputWrite = nullptr;
    ASSERT_TRUE(CreatePipe(&inputRead, &inputWrite, &inherited, 0));
    ASSERT_TRUE(CreatePipe(&outputRead, &outputWrite, &inherited, 0));
    // The child inherits every inheritable handle, so this test's own ends are taken out. If the
    // child held the writing end of its own input, closing that end here would never give it an
    // end of file.
    SetHandleInformation(inputWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = inputRead;
    start.hStdOutput = outputWrite;
    start.hStdError = outputWrite;
    // Quoted in case the path has spaces, and kept in a string that can be changed, because
    // CreateProcessW may write into its command line.
    std::wstring commandLine = L"\"" + windowsPath(NUPO_EXE) + L"\"";
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                               CREATE_NO_WINDOW, nullptr, nullptr, &start, &process));
    // The child has its own copies by now. While this process kept the writing end of the output
    // open, ReadFile would wait for ever if the child ended before showing its menu.
    CloseHandle(inputRead);
    CloseHandle(outputWrite);
    // The menu on its output: the program has started and waits for an answer.
    std::string shown;
    char bytes[4096];
    DWORD read = 0;
    // The menu may arrive in pieces, so the search runs over all that has been read so far. A
    // failed read also ends the loop, and the assertion below then prints what did arrive.
    while (shown.find("0. Wyjsc") == std::string::npos &&
           ReadFile(outputRead, bytes, sizeof bytes, &read, nullptr) && read > 0) {
        shown.append(bytes, read);
    }
    ASSERT_NE(shown.find("0. Wyjsc"), std::string::npos) << shown;
    const std::vector<std::wstring> modules = modulesOf(process.dwProcessId);
    // Shows that the list was really taken: with an empty one, the two checks for absence below
    // would pass without proving anything.
    EXPECT_NE(std::find(modules.begin(), modules.end(), L"kernel32.dll"), modules.end());
    EXPECT_EQ(std::find(modules.begin(), modules.end(), L"user32.dll"), modules.end());
    EXPECT_EQ(std::find(modules.begin(), modules.end(), L"gdi32.dll"), modules.end());
    DWORD written = 0;
    // Chooses the menu's "0. Wyjsc", and only after the modules have been listed, since the
    // process must still be running for that.
    WriteFile(inputWrite, "0\n", 2, &written, nullptr);
    CloseHandle(inputWrite);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
    // Starts as a failure, so that the check below cannot pass if the exit code is not obtained.
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    EXPECT_EQ(status, 0u);
    CloseHandle(outputRead);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}  // namespace
