// The end of the input at each read of the program: it ends with status 1, and an editor run that
// holds a text that is not on the disk under its name leaves it in a recovery file first.
#include <gtest/gtest.h>

#include <vector>

#include "ui/program.h"
#include "ui/program_end.h"
#include "ui_test_support.h"

namespace {

struct EndCase : NamedCase {
    std::vector<std::string> arguments;
    std::string keys;
    std::string words;
    std::string recoveryName;  // empty: no text to keep, nothing is said
    std::string recovered;
    std::string shownName = recoveryName;  // in the notice, in UTF-8
};

class InputEndDeathTest : public ScratchDirectoryTest,
                          public testing::WithParamInterface<EndCase> {};

std::string stderrFor(const std::string& shownName) {
    if (shownName.empty()) {
        return "^$";
    }
    std::string pattern = "^Tekst zapisano w pliku ";
    for (char byte : shownName) {
        if (byte == '.' || byte == '[' || byte == ']') {
            pattern += '\\';
        }
        pattern += byte;
    }
    return pattern + "\n$";
}

TEST_P(InputEndDeathTest, EndsWithStatusOneAndKeepsTheDocument) {
    const EndCase& end = GetParam();
    writeFile("doc", "2 1 x\xba");
    std::filesystem::create_directory("sub");
    std::vector<const char*> argv = {"nupo"};
    for (const std::string& argument : end.arguments) {
        argv.push_back(argument.c_str());
    }
    EXPECT_EXIT(
        {
            openMemoryConsole(end.keys, end.words);
            runProgram(static_cast<int>(argv.size()), argv.data());
        },
        testing::ExitedWithCode(EXIT_INPUT_ENDED), stderrFor(end.shownName));
    if (!end.recoveryName.empty()) {
        EXPECT_EQ(readFile(end.recoveryName), end.recovered);
    } else {
        EXPECT_FALSE(std::filesystem::exists("a.qzn.save") || std::filesystem::exists("doc.save"));
    }
    EXPECT_EQ(readFile("doc"), "2 1 x\xba");
}

INSTANTIATE_TEST_SUITE_P(
    Reads, InputEndDeathTest,
    testing::Values(
        EndCase{"AtTheMainMenu", {}, "", "", "", ""},
        EndCase{"AtTheWaitAfterAWrongAnswer", {}, "", "x", "", ""},
        EndCase{"AtTheNamePrompt", {}, "", "1", "", ""},
        EndCase{"AtTheWaitAfterAFailedOpen", {}, "", "2 a", "", ""},
        EndCase{"AtAKey", {}, "ab", "1 a", "a.qzn.save", "3 2 ab\xba"},
        EndCase{"AtASecondCode", {}, "ab\xe0", "1 a", "a.qzn.save", "3 2 ab\xba"},
        EndCase{"AtTheFileMenu", {}, "ab\x1b", "1 a", "a.qzn.save", "3 2 ab\xba"},
        EndCase{"AtTheSaveQuestion", {}, "ab\x1b", "1 a 0", "a.qzn.save", "3 2 ab\xba"},
        // The failed save wrote a.qzn.save already; the text is still not under its name.
        EndCase{"AtTheWaitAfterAFailedSave",
                {},
                "ab\x1b",
                "1 missing/a 1",
                "a.qzn.save.1",
                "3 2 ab\xba"},
        EndCase{"NextToTheDocument", {}, "ab", "1 sub/a", "sub/a.qzn.save", "3 2 ab\xba"},
        EndCase{"InADocumentFromTheCommandLine", {"doc"}, "y", "", "doc.save", "3 2 xy\xba"},
        EndCase{"ANewDocumentNeverSaved", {}, "", "1 a", "a.qzn.save", "1 0 \xba"},
        EndCase{"AnOpenedDocumentUnchanged", {"doc"}, "", "", "", ""},
        EndCase{"AnOpenedDocumentTypedAndErased", {"doc"}, "ab\b\b", "", "", ""},
        EndCase{"AnOpenedDocumentWithTheMarkMoved", {"doc"}, "\xe0K", "", "doc.save", "2 0 \xbax"},
        EndCase{"ASavedDocument", {}, "ab\x1b", "1 a 1", "", ""},
        EndCase{"ADocumentChangedAfterItsSave",
                {},
                "ab\x1b"
                "c",
                "1 a 1 2",
                "a.qzn.save",
                "4 3 abc\xba"},
        EndCase{"ANameWithControlBytes",
                {},
                "ab",
                "1 x\x1b]2;T\x07",
                "x\x1b]2;T\x07.qzn.save",
                "3 2 ab\xba",
                "x\u2190]2;T\u2022.qzn.save"}),
    CaseName());

class InputEndNowhereDeathTest : public ScratchDirectoryTest {};

// Neither the document's directory nor the current one takes a file: the user must not be told
// that the text was kept.
TEST_F(InputEndNowhereDeathTest, SaysThatTheTextCouldNotBeSaved) {
    EXPECT_EXIT(
        {
            std::filesystem::remove(directory);
            openMemoryConsole("ab", "1 missing/a");
            runProgram(1, nullptr);
        },
        testing::ExitedWithCode(EXIT_INPUT_ENDED), "^Nie udalo sie zapisac pliku!\n$");
}

}  // namespace
