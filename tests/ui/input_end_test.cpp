// The end of the input at each read of the program: it ends with status 1, and an editor run that
// holds a text that is not on the disk under its name leaves it in a recovery file first.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fallback_directories.h"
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
    std::string shownName = recoveryName;  // in the notice, in UTF-8; HERE for the directory
};

// Where the current directory's full path stands in a shown name.
const std::string HERE = "{here}";

class InputEndDeathTest : public ScratchDirectoryTest, public testing::WithParamInterface<EndCase> {
  protected:
    // No home and no temporary directory to fall back on.
    FallbackDirectories fallbacks{(directory / "home").string(), (directory / "tmp").string()};
};

std::string stderrFor(std::string shownName, const std::filesystem::path& here) {
    if (shownName.empty()) {
        return "^$";
    }
    if (shownName.rfind(HERE, 0) == 0) {
        shownName.replace(0, HERE.size(), here.string());
    }
    std::string pattern = "^Dokumentu nie zapisano; tekst jest w pliku ";
    for (char byte : shownName) {
        if (byte == '.' || byte == '[' || byte == ']' || byte == '\\') {
            pattern += '\\';
        }
        pattern += byte;
    }
    return pattern + "\n$";
}

TEST_P(InputEndDeathTest, EndsWithStatusOneAndKeepsTheDocument) {
    const EndCase& end = GetParam();
#ifdef _WIN32
    if (end.recoveryName.find_first_of("\x01\x07\x1b") != std::string::npos) {
        GTEST_SKIP() << "Windows gives no file a name with control characters";
    }
#endif
    writeFile("doc", "2 1 x\xba");
    // The mark's byte typed after the mark.
    writeFile("marks", "3 1 x\xba\xba");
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
        testing::ExitedWithCode(EXIT_INPUT_ENDED), stderrFor(end.shownName, directory));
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
        // The failed save wrote a.qzn.save already, with this text: it is the one file.
        EndCase{"AtTheWaitAfterAFailedSave",
                {},
                "ab\x1b",
                "1 missing/a 1",
                "a.qzn.save",
                "3 2 ab\xba",
                HERE + "/a.qzn.save"},
        EndCase{"AtTheWaitAfterAFailedSaveThenTyping",
                {},
                "ab\x1b"
                "kc",
                "1 missing/a 1 2",
                "a.qzn.save",
                "4 3 abc\xba",
                HERE + "/a.qzn.save"},
        EndCase{"NextToTheDocument", {}, "ab", "1 sub/a", "sub/a.qzn.save", "3 2 ab\xba"},
        EndCase{"InADocumentFromTheCommandLine", {"doc"}, "y", "", "doc.save", "3 2 xy\xba"},
        EndCase{"ANewDocumentNeverSaved", {}, "", "1 a", "a.qzn.save", "1 0 \xba"},
        EndCase{"AnOpenedDocumentUnchanged", {"doc"}, "", "", "", ""},
        EndCase{"AnOpenedDocumentTypedAndErased", {"doc"}, "ab\b\b", "", "", ""},
        EndCase{"AnOpenedDocumentWithTheMarkMoved", {"doc"}, "\xe0K", "", "doc.save", "2 0 \xbax"},
        EndCase{
            "TheMarkMovedAcrossATypedMark", {"marks"}, "\xe0M", "", "marks.save", "3 2 x\xba\xba"},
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

class InputEndNowhereDeathTest : public ScratchDirectoryTest {
  protected:
    FallbackDirectories fallbacks{(directory / "home").string(), (directory / "tmp").string()};
};

// Neither the document's directory, nor the current one, nor the home or the temporary one
// takes a file: the user must not be told that the text was kept.
TEST_F(InputEndNowhereDeathTest, SaysThatTheTextCouldNotBeSaved) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows does not remove the folder that a program works in";
#endif
    EXPECT_EXIT(
        {
            std::filesystem::remove(directory);
            openMemoryConsole("ab", "1 missing/a");
            runProgram(1, nullptr);
        },
        testing::ExitedWithCode(EXIT_INPUT_ENDED), "^Nie udalo sie zapisac pliku!\n$");
}

}  // namespace
