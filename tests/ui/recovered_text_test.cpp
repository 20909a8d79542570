// Recovery files that an earlier run left, as a user finds them: the notice when their document
// is opened, and a recovery file opened from the main menu and written back under its
// document's name.
#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fallback_directories.h"
#include "ui/program.h"
#include "ui_test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string ESC = "\x1b";
const std::string OLD_TEXT = "2 1 a\xba";
const std::string NEW_TEXT = "3 2 ab\xba";

// Runs the program with `arguments` on the keys and words; its output.
std::string runWith(const std::vector<std::string>& arguments, const std::string& keys,
                    const std::string& words) {
    std::vector<const char*> argv = {"nupo"};
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    return runScripted(keys, words,
                       [&] { runProgram(static_cast<int>(argv.size()), argv.data()); });
}

// A file written an hour before now, so that every file written later is newer.
void writeOldFile(const std::string& name, const std::string& bytes) {
    writeFile(name, bytes);
    fs::last_write_time(name, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

class RecoveredText : public ScratchDirectoryTest {
  protected:
    void SetUp() override {
        ScratchDirectoryTest::SetUp();
        fs::create_directory("home");
        fs::create_directory("temporary");
        home = fs::absolute("home").string();
        fallbacks.emplace(home, fs::absolute("temporary").string());
    }
    void TearDown() override {
        fallbacks.reset();
        ScratchDirectoryTest::TearDown();
    }

    std::string home;
    std::optional<FallbackDirectories> fallbacks;
};

struct NoticeCase : NamedCase {
    std::vector<std::string> recoveryFiles;  // written after the document, so newer
    std::vector<std::string> olderFiles;     // written before it
    std::string document = "sub/d.qzn";
    // What comes before the editor's screen, each file as shown ("HOME/" and "CWD/" for the full
    // paths of the home and the current directory).
    std::string notice;
    // What the newer files hold.
    std::string text = NEW_TEXT;
};

class RecoveryNotice : public RecoveredText, public testing::WithParamInterface<NoticeCase> {};

// The notice comes before the editor's screen, and a key ends its wait.
TEST_P(RecoveryNotice, TellsWhereTheNewerTextIsBeforeTheEditorStarts) {
    const NoticeCase& notice = GetParam();
    fs::create_directory("sub");
    for (const std::string& file : notice.olderFiles) {
        writeOldFile(file, NEW_TEXT);
    }
    writeFile(notice.document, OLD_TEXT);
    fs::last_write_time(notice.document,
                        fs::file_time_type::clock::now() - std::chrono::minutes(30));
    for (const std::string& file : notice.recoveryFiles) {
        writeFile(file, notice.text);
        fs::last_write_time(file, fs::file_time_type::clock::now() -
                                      std::chrono::minutes(&file - notice.recoveryFiles.data()));
    }
    const std::string output = runWith({notice.document}, "k" + ESC, "0 n 0");
    std::string expected = notice.notice;
    for (const auto& [placeholder, path] : {std::pair<std::string, std::string>{"HOME", home},
                                            {"CWD", fs::current_path().string()}}) {
        for (std::size_t at = expected.find(placeholder + "/"); at != std::string::npos;
             at = expected.find(placeholder + "/")) {
            expected.replace(at, placeholder.size(), path);
        }
    }
    EXPECT_EQ(output.substr(0, output.find('\f')), expected);
    EXPECT_EQ(readFile(notice.document), OLD_TEXT);
    for (const std::string& file : notice.recoveryFiles) {
        EXPECT_EQ(readFile(file), notice.text) << file;
    }
}

const std::string HOW =
    "Aby go odzyskac, otworz ten plik (w menu: 2 i cala nazwa) i zapisz w miejsce\ndokumentu.\n";

INSTANTIATE_TEST_SUITE_P(
    Places, RecoveryNotice,
    testing::Values(
        NoticeCase{"BesideTheDocument",
                   {"sub/d.qzn.save"},
                   {},
                   "sub/d.qzn",
                   "Dokument sub/d.qzn nie zostal zapisany: nowszy tekst jest w pliku\n"
                   "    sub/d.qzn.save\n" +
                       HOW},
        NoticeCase{"AtHomeByItsFullPath",
                   {"home/d.qzn.save"},
                   {},
                   "sub/d.qzn",
                   "Dokument sub/d.qzn nie zostal zapisany: nowszy tekst jest w pliku\n"
                   "    HOME/d.qzn.save\n" +
                       HOW},
        NoticeCase{"TwoNewestFirstAndAnOlderOneLeftOut",
                   {"sub/d.qzn.save.1", "d.qzn.save"},
                   {"sub/d.qzn.save"},
                   "sub/d.qzn",
                   "Dokument sub/d.qzn nie zostal zapisany: nowszy tekst jest w plikach\n"
                   "    sub/d.qzn.save.1\n    CWD/d.qzn.save\n" +
                       HOW},
        NoticeCase{"NoneWhenOnlyAnOlderOneStands", {}, {"sub/d.qzn.save"}, "sub/d.qzn", ""},
        NoticeCase{"NoneForANewerOneThatHoldsTheDocumentsText",
                   {"sub/d.qzn.save"},
                   {},
                   "sub/d.qzn",
                   "",
                   OLD_TEXT},
        NoticeCase{"NoneForAnotherDocumentsFile",
                   {"sub/d.qzn.saved", "sub/e.qzn.save"},
                   {},
                   "sub/d.qzn",
                   ""}),
    CaseName());

struct PutBackCase : NamedCase {
    std::string answer;
    std::string keys;
    std::string document;  // d.qzn afterwards
    bool recoveryFileStays;
};

class PutBack : public RecoveredText, public testing::WithParamInterface<PutBackCase> {};

// Opened from the main menu by the name that the notice gave, the recovery file's first save
// asks where the text goes; the answer holds for the later saves of the run. Keys: Escape, the
// wait after the text went back (for a yes), "c" typed, Escape; words: 1 saves, the answer, 2
// back to the text, 1 saves again, 0 and n leave.
TEST_P(PutBack, TheFirstSaveAsksWhetherTheTextGoesBackUnderTheDocumentsName) {
    const PutBackCase& putBack = GetParam();
    writeOldFile("d.qzn", OLD_TEXT);
    writeFile("d.qzn.save", NEW_TEXT);
    const std::string output =
        runWith({}, putBack.keys, "2 d.qzn.save 1 " + putBack.answer + " 2 1 0 n 0");
    const std::string question =
        "To plik odzyskany. T zapisze tekst w pliku d.qzn i usunie ten plik,\nN zapisze go w "
        "tym pliku.\nZapisac w pliku d.qzn? (T/N): ";
    EXPECT_NE(output.find(screen::editor("d.qzn.save", "ab\xba")), std::string::npos) << output;
    const std::size_t asked = output.find(question);
    ASSERT_NE(asked, std::string::npos) << output;
    EXPECT_EQ(output.find(question, asked + 1), std::string::npos) << "asked twice";
    const std::string told = "Tekst wrocil do pliku d.qzn, a plik d.qzn.save usunieto.\n";
    EXPECT_EQ(output.find(told) != std::string::npos, !putBack.recoveryFileStays) << output;
    EXPECT_EQ(readFile("d.qzn"), putBack.document);
    EXPECT_EQ(fs::exists("d.qzn.save"), putBack.recoveryFileStays);
    if (putBack.recoveryFileStays) {
        EXPECT_EQ(readFile("d.qzn.save"), "4 3 abc\xba");
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, PutBack,
                         testing::Values(PutBackCase{"YesPutsItBackAndRemovesTheRecoveryFile", "T",
                                                     ESC + "kc" + ESC, "4 3 abc\xba", false},
                                         PutBackCase{"NoKeepsSavingTheRecoveryFile", "n",
                                                     ESC + "c" + ESC, OLD_TEXT, true}),
                         CaseName());

// The main menu takes a recovery file's name as it is and adds .qzn to every other.
TEST_F(RecoveredText, TheMainMenuOpensARecoveryFileByItsName) {
    writeFile("d.qzn.save.2", NEW_TEXT);
    writeFile("d.save.qzn", OLD_TEXT);
    const std::string output = runWith({}, ESC + ESC, "2 d.qzn.save.2 0 n 2 d.save 0 n 0");
    EXPECT_NE(output.find(screen::editor("d.qzn.save.2", "ab\xba")), std::string::npos) << output;
    EXPECT_NE(output.find(screen::editor("d.save.qzn", "a\xba")), std::string::npos) << output;
}

// A save of the document removes a recovery file that holds exactly the saved text, and leaves
// one that holds another text.
TEST_F(RecoveredText, ASaveRemovesARecoveryFileThatHoldsExactlyItsText) {
    writeOldFile("home/d.qzn.save", NEW_TEXT);
    writeOldFile("d.qzn.save.1", "4 3 abc\xba");
    writeOldFile("d.qzn", OLD_TEXT);
    runWith({"d.qzn"}, "b" + ESC, "1 0 n 0");
    EXPECT_EQ(readFile("d.qzn"), NEW_TEXT);
    EXPECT_FALSE(fs::exists("home/d.qzn.save"));
    EXPECT_EQ(readFile("d.qzn.save.1"), "4 3 abc\xba");
}

}  // namespace
