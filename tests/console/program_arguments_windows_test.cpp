// The program's arguments on Windows: split from the command line in UTF-16, given as UTF-8, and
// patterns expanded into the names of the files they match before they are counted.
#include "console/program_arguments_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/whole_file.h"
#include "tests/support/scratch_fixture.h"

namespace {

using Arguments = std::vector<std::string>;

class ProgramArgumentsTest : public ScratchDirectoryTest {
  protected:
    void SetUp() override {
        ScratchDirectoryTest::SetUp();
        for (const char* name :
             {"b.qzn", "a.qzn", "ab.txt", "sub/c.qzn", "\xC5\xBC\xC3\xB3\xC5\x82w.qzn"}) {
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

}  // namespace
