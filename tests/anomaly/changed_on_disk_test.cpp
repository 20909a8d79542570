// Another program changes the document's file while the editor has it open: the save asks before
// it replaces that file, and keeping it puts the text in a recovery file instead. A file that the
// run never read is replaced without a question.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>

#include "harness/scratch_directory.h"
#include "harness/whole_file.h"
#include "tests/anomaly/traced_run.h"
#include "tests/support/named_case.h"

namespace {

namespace fs = std::filesystem;

const std::string OLD_TEXT = "5 3 old\xba!";
// The old text with " X" typed before the mark.
const std::string NEW_TEXT = "7 5 old\xc7X\xba!";
const std::string OTHER_TEXT = "7 6 others\xba";
const std::string QUESTION = "Plik zmienil sie na dysku. Zastapic go? (T/N): ";
const std::string KEPT_NOTICE = "Dokumentu nie zapisano; tekst jest w pliku d/doc.qzn.save";

enum class Change { renamedOver, rewritten, touched, none };

struct ChangeCase : NamedCase {
    Change change;
    std::string opening;  // the script up to the wait, during which the file changes
    std::string rest;     // the script after it
    bool asked;
    std::string document;  // what the document's file holds at the end
    std::string recovery;  // what its recovery file holds, empty where there is none
    // A copy of the old text that a crashed save left, so that the open waits at its notice.
    bool oldTextCopy = false;
};

class ChangedOnDisk : public testing::TestWithParam<ChangeCase> {
  protected:
    std::string path(const std::string& name) const { return scratch / ("run/" + name); }

    void change(Change how) const {
        const std::string document = path("d/doc.qzn");
        switch (how) {
            case Change::renamedOver:
                writeFile(path("d/other"), OTHER_TEXT);
                fs::rename(path("d/other"), document);
                break;
            case Change::rewritten:
                writeFile(document, OTHER_TEXT);
                break;
            case Change::touched: {
                // Same inode and size, only another time of change.
                const fs::file_time_type modified = fs::last_write_time(document);
                fs::last_write_time(document, modified + std::chrono::seconds(10));
                break;
            }
            case Change::none:
                break;
        }
    }

    ScratchDirectory scratch;
};

TEST_P(ChangedOnDisk, IsReplacedOnlyAfterAYes) {
    const ChangeCase& test = GetParam();
    for (const char* folder : {"run", "run/d", "run/home", "run/tmp"}) {
        fs::create_directory(scratch / folder);
    }
    writeFile(path("d/doc.qzn"), OLD_TEXT);
    if (test.oldTextCopy) {
        struct stat file {};
        ASSERT_EQ(stat(path("d/doc.qzn").c_str(), &file), 0);
        writeFile(
            path("d/.nupo-old-" + std::to_string(file.st_dev) + "-" + std::to_string(file.st_ino)),
            OLD_TEXT);
    }
    TracedRun run;
    run.directory = scratch / "run";
    run.input = test.opening;
    run.unprivileged = false;
    run.meanwhile = [&] { change(test.change); };
    run.laterInput = test.rest;
    const RunResult result = runTraced(NUPO_PATH, run);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.output.find(QUESTION) != std::string::npos, test.asked) << result.output;
    EXPECT_EQ(readFile(path("d/doc.qzn")), test.document);
    EXPECT_EQ(readFile(path("d/doc.qzn.save")), test.recovery);
    if (!test.recovery.empty()) {
        EXPECT_NE(result.output.find(KEPT_NOTICE), std::string::npos) << result.output;
    }
}

// After the keep, a key is waited for (it takes the first space), then the menu's answers. A script
// that waits after a word ends it with a line end, which is no key.
const std::string TYPED = "2 d/doc X";
const std::string SAVE =
    "\x1b"
    "1";
const std::string LEAVE = "  0 n 0";

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedOnDisk,
    testing::Values(ChangeCase{"RenamedOverAndKept", Change::renamedOver, TYPED,
                               SAVE + " n" + LEAVE, true, OTHER_TEXT, NEW_TEXT},
                    ChangeCase{"RewrittenAndKept", Change::rewritten, TYPED, SAVE + " n" + LEAVE,
                               true, OTHER_TEXT, NEW_TEXT},
                    ChangeCase{"TouchedAndKept", Change::touched, TYPED, SAVE + " n" + LEAVE, true,
                               OLD_TEXT, NEW_TEXT},
                    ChangeCase{"RenamedOverAndReplaced", Change::renamedOver, TYPED,
                               SAVE + " t 0 n 0", true, NEW_TEXT, ""},
                    ChangeCase{"AWrongAnswerAsksAgain", Change::rewritten, TYPED,
                               SAVE + " x t 0 n 0", true, NEW_TEXT, ""},
                    // Leaving with a save: keeping the other file goes back to the menu.
                    ChangeCase{"LeavingWithASaveAndKept", Change::rewritten, TYPED,
                               "\x1b"
                               "0 t n" +
                                   LEAVE,
                               true, OTHER_TEXT, NEW_TEXT},
                    // The run's own save is what it compares with next.
                    ChangeCase{"ASecondSaveOfTheRun", Change::none,
                               TYPED + "\x1b"
                                       "1 2\n",
                               "Y\x1b"
                               "1 0 n 0",
                               false, "8 6 old\xc7XY\xba!", ""},
                    // A new document's first save: the run never read the file of its name.
                    ChangeCase{"ANewDocumentOverAFile", Change::rewritten, "1 d/doc\n",
                               "X\x1b"
                               "1 0 n 0",
                               false, "2 1 X\xba", ""},
                    // Rewritten while the notice of an old text waits for its key.
                    ChangeCase{"RewrittenDuringTheOldTextNotice", Change::rewritten, "2 d/doc\n",
                               "  X" + SAVE + " n" + LEAVE, true, OTHER_TEXT, NEW_TEXT, true}),
    CaseName());

}  // namespace
