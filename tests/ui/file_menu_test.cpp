#include "ui/file_menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "document/text_buffer.h"
#include "tests/support/fallback_directories.h"
#include "ui_test_support.h"

namespace {

// The document every case edits: "ab" with the mark after it, and the bytes it saves as.
void typeAb(TextBuffer& buffer) {
    buffer.insert('a');
    buffer.insert('b');
}
const std::string SAVED = "3 2 ab\xba";
// What the file held before the menu ran; a case that does not save leaves it.
const std::string BEFORE = "1 0 \xba";

struct AnswerCase : NamedCase {
    std::string words;
    bool ends;  // the menu's result
    bool saves;
    std::string output;
};

class FileMenuAnswers : public ScratchDirectoryTest,
                        public testing::WithParamInterface<AnswerCase> {};

TEST_P(FileMenuAnswers, OnlyTheFirstByteOfEachWordDecides) {
    const AnswerCase& answer = GetParam();
    writeFile("a.qzn", BEFORE);
    TextBuffer buffer;
    typeAb(buffer);
    bool ends = false;
    const std::string output =
        runScripted("", answer.words, [&] { ends = runFileMenu(buffer, "a.qzn"); });
    EXPECT_EQ(output, answer.output);
    EXPECT_EQ(ends, answer.ends);
    EXPECT_EQ(readFile("a.qzn"), answer.saves ? SAVED : BEFORE);
}

const std::string MENU = screen::fileMenu("a.qzn");
const std::string QUESTION = screen::QUESTION;
const std::string RETRY = screen::RETRY;
const std::string LONG_WORD(300, 'x');

INSTANTIATE_TEST_SUITE_P(
    AnswerTables, FileMenuAnswers,
    testing::Values(
        AnswerCase{"TwoGoesBackToTheText", "2", false, false, MENU},
        AnswerCase{"OneSavesAndDrawsTheMenuAgain", "1 2", false, true, MENU + MENU},
        AnswerCase{"OneTwiceSavesOverTheSavedFile", "1 1 2", false, true, MENU + MENU + MENU},
        AnswerCase{"TwelveSaves", "12 20", false, true, MENU + MENU},
        AnswerCase{"UnlistedAnswersRedrawWithNoMessage", "9 a -1 3 2", false, false,
                   MENU + MENU + MENU + MENU + MENU},
        AnswerCase{"ZeroThenLowerNo", "0 n", true, false, MENU + QUESTION},
        AnswerCase{"ZeroThenUpperNo", "0 N", true, false, MENU + QUESTION},
        AnswerCase{"ZeroThenLowerYes", "0 t", true, true, MENU + QUESTION},
        AnswerCase{"ZeroThenUpperYes", "0 T", true, true, MENU + QUESTION},
        AnswerCase{"WrongAnswerAsksAgainWithNoRedraw", "0 x n", true, false,
                   MENU + QUESTION + RETRY + QUESTION},
        AnswerCase{"ZeroAbcThenNie", "0abc nie", true, false, MENU + QUESTION},
        AnswerCase{"Tak", "0 tak", true, true, MENU + QUESTION},
        AnswerCase{"YesIsNotPolish", "0 yes n", true, false, MENU + QUESTION + RETRY + QUESTION},
        AnswerCase{"ALongWordIsCutAndStillDecidesByItsFirstByte",
                   LONG_WORD + " 2" + LONG_WORD + " 0 " + LONG_WORD + " n", false, false,
                   MENU + MENU},
        AnswerCase{"ALongAnswerAtTheQuestion", "0 " + LONG_WORD + " t" + LONG_WORD, true, true,
                   MENU + QUESTION + RETRY + QUESTION}),
    CaseName());

class FileMenu : public ScratchDirectoryTest {};

TEST_F(FileMenu, GreetsWithTheWholeNameAsItIsWithNoExtensionAdded) {
    TextBuffer buffer;
    const std::string name(50, 'n');
    const std::string output = runScripted("", "1 2", [&] { runFileMenu(buffer, name); });
    EXPECT_EQ(output.substr(0, output.find('\f', 1)), screen::fileMenu(name));
    EXPECT_EQ(readFile(name), "1 0 \xba");
}

struct FailedSave : NamedCase {
    std::string words;
    bool ends;
    std::string output;
    // The recovery files in the current directory afterwards; none when it is removed first.
    std::vector<std::string> recoveryFiles;
};

// Where the current directory's full path stands in an expected output.
const std::string HERE = "{here}";

class FileMenuFailedSave : public ScratchDirectoryTest,
                           public testing::WithParamInterface<FailedSave> {
  protected:
    // No home and no temporary directory to fall back on.
    FallbackDirectories fallbacks{(directory / "home").string(), (directory / "tmp").string()};
};

// The directory does not exist, so no save can succeed: the user is told, the text goes to a
// recovery file in the current directory at once and its full path is told too, a key is waited
// for, and the menu comes back with the text still in the editor. Failing again replaces the
// same recovery file.
TEST_P(FileMenuFailedSave, IsToldKeepsACopyAndTheMenuComesBack) {
    const FailedSave& failed = GetParam();
    std::string expected = failed.output;
    for (std::size_t at = expected.find(HERE); at != std::string::npos; at = expected.find(HERE)) {
        expected.replace(at, HERE.size(), directory.string());
    }
    if (failed.recoveryFiles.empty()) {
#ifdef _WIN32
        GTEST_SKIP() << "Windows does not remove the folder that a program works in";
#endif
        std::filesystem::remove(directory);
    }
    TextBuffer buffer;
    typeAb(buffer);
    bool ends = true;
    const std::string output =
        runScripted("kkk", failed.words, [&] { ends = runFileMenu(buffer, "missing/a.qzn"); });
    EXPECT_EQ(output, expected);
    EXPECT_EQ(ends, failed.ends);
    EXPECT_FALSE(std::filesystem::exists("missing"));
    for (const std::string& recovery : failed.recoveryFiles) {
        EXPECT_EQ(readFile(recovery), SAVED) << recovery;
    }
    std::error_code error;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, failed.recoveryFiles);
}

const std::string MISSING_MENU = screen::fileMenu("missing/a.qzn");
const std::string SAVE_FAILED = screen::SAVE_FAILED;
const std::string KEPT = "Dokumentu nie zapisano; tekst jest w pliku " + HERE + "/a.qzn.save\n";

INSTANTIATE_TEST_SUITE_P(
    Answers, FileMenuFailedSave,
    testing::Values(FailedSave{"AtOne",
                               "1 2",
                               false,
                               MISSING_MENU + SAVE_FAILED + KEPT + MISSING_MENU,
                               {"a.qzn.save"}},
                    FailedSave{"AtZeroThenYes",
                               "0 t 2",
                               false,
                               MISSING_MENU + QUESTION + SAVE_FAILED + KEPT + MISSING_MENU,
                               {"a.qzn.save"}},
                    FailedSave{
                        "AtZeroThenYesThenLeavingWithNo",
                        "0 t 0 n",
                        true,
                        MISSING_MENU + QUESTION + SAVE_FAILED + KEPT + MISSING_MENU + QUESTION,
                        {"a.qzn.save"}},
                    FailedSave{"ThreeTimesLeavingOneRecoveryFile",
                               "1 1 1 2",
                               false,
                               MISSING_MENU + SAVE_FAILED + KEPT + MISSING_MENU + SAVE_FAILED +
                                   KEPT + MISSING_MENU + SAVE_FAILED + KEPT + MISSING_MENU,
                               {"a.qzn.save"}},
                    FailedSave{"WhereNoCopyCanBeWrittenEither",
                               "1 2",
                               false,
                               MISSING_MENU + SAVE_FAILED + MISSING_MENU,
                               {}}),
    CaseName());

}  // namespace
