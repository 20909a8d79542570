// Saving when a file call fails or the process is killed in the middle, through the fault fixture.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "document/document_file.h"
#include "document/text_buffer.h"
#include "tests/document/document_test_support.h"
#include "tests/document/file_faults.h"

namespace {

namespace fs = std::filesystem;

const std::string MARK(1, static_cast<char>(CURSOR_MARK));
const std::string OLD_FILE = "5 4 old" + MARK + "!";
const std::string NEW_FILE = "9 8 new\xC7text" + MARK;
constexpr const char* DOCUMENT = "doc.qzn";
constexpr const char* SECOND_NAME = "second.qzn";

enum class Way {
    replace,          // save over a file with one name
    create,           // save where no file is
    twoNames,         // save over a file with a second name
    createAsNewFile,  // saveAsNewFile, as the recovery file is written
};

enum class Temporary { anonymous, named };

// What the document's name holds after the save.
enum class After { oldText, newText, noFile };

class SaveFaultTest : public testing::Test {
  protected:
    SaveFaultTest() { fill(buffer, "new text" + MARK, 8); }

    // The files of `way` in the scratch directory; gives the names there before the save.
    std::set<std::string> prepare(Way way) {
        if (way == Way::replace || way == Way::twoNames) {
            writeFile(directory / DOCUMENT, OLD_FILE);
        }
        if (way == Way::twoNames) {
            fs::create_hard_link(directory / DOCUMENT, directory / SECOND_NAME);
        }
        return namesIn(directory.path());
    }

    bool saveBy(Way way) {
        return way == Way::createAsNewFile ? saveAsNewFile(buffer, directory / DOCUMENT)
                                           : save(buffer, directory / DOCUMENT);
    }

    std::string expected(After after) const {
        return after == After::oldText ? OLD_FILE : after == After::newText ? NEW_FILE : "";
    }

    ScratchDirectory directory;
    TextBuffer buffer;
};

// Whether `calls` holds `milestones` in this order, other calls between them allowed.
bool inOrder(const std::vector<FileCall>& calls, const std::vector<FileCall>& milestones) {
    auto next = calls.begin();
    for (const FileCall milestone : milestones) {
        next = std::find(next, calls.end(), milestone);
        if (next == calls.end()) {
            return false;
        }
        ++next;
    }
    return true;
}

struct OrderCase : NamedCase {
    Way way;
    Temporary temporary;
    // The calls that make the save safe, in the order that they must come.
    std::vector<FileCall> milestones;
};

class SaveFlushOrder : public SaveFaultTest, public testing::WithParamInterface<OrderCase> {};

// A save that returns true has put the new text on the disk before it took the name, and the
// name on the disk after; in place, the old text's copy and its name are on the disk before the
// file is touched, and the file itself after.
TEST_P(SaveFlushOrder, EveryFlushComesBeforeTrueAndInItsPlace) {
    const OrderCase& order = GetParam();
    const std::set<std::string> before = prepare(order.way);
    FileFaultFixture fixture;
    if (order.temporary == Temporary::named) {
        refuseAnonymousFiles();
    }
    ASSERT_TRUE(saveBy(order.way));
    EXPECT_TRUE(inOrder(fileCallsSeen(), order.milestones));
    EXPECT_EQ(readFile(directory / DOCUMENT), NEW_FILE);
    std::set<std::string> after = before;
    after.insert(DOCUMENT);
    EXPECT_EQ(namesIn(directory.path()), after);
}

using enum FileCall;

INSTANTIATE_TEST_SUITE_P(
    Ways, SaveFlushOrder,
    testing::Values(
        OrderCase{{"Replace"},
                  Way::replace,
                  Temporary::anonymous,
                  {flushFile, hiddenLink, closeFile, rename, flushDirectory}},
        OrderCase{
            {"ReplaceNamed"}, Way::replace, Temporary::named, {flushFile, rename, flushDirectory}},
        OrderCase{{"Create"},
                  Way::create,
                  Temporary::anonymous,
                  {flushFile, hiddenLink, closeFile, rename, flushDirectory}},
        OrderCase{{"CreateAsNewFile"},
                  Way::createAsNewFile,
                  Temporary::anonymous,
                  {flushFile, hiddenLink, closeFile, flushDirectory}},
        OrderCase{{"CreateAsNewFileNamed"},
                  Way::createAsNewFile,
                  Temporary::named,
                  {flushFile, link, closeFile, flushDirectory}},
        OrderCase{{"InPlaceWithTwoNames"},
                  Way::twoNames,
                  Temporary::anonymous,
                  {flushFile, hiddenLink, flushDirectory, truncate, flushFile, closeFile}},
        OrderCase{{"InPlaceWithTwoNamesNamed"},
                  Way::twoNames,
                  Temporary::named,
                  {flushFile, flushDirectory, truncate, flushFile, closeFile}}),
    CaseName());

struct FaultCase : NamedCase {
    Way way;
    Temporary temporary;
    FileCall call;
    int occurrence;
    After after;
    // Every later call too: a copy of an old text that one directory refuses goes to the next.
    bool andLater = false;
};

class SaveFault : public SaveFaultTest, public testing::WithParamInterface<FaultCase> {};

// A failing call makes the save false, with the document as it was and nothing left beside it.
// Only a failing flush of the directory comes when the new text has the name already.
TEST_P(SaveFault, ReturnsFalseAndLeavesTheOldFileAndNothingElse) {
    const FaultCase& fault = GetParam();
    const std::set<std::string> before = prepare(fault.way);
    FileFaultFixture fixture;
    if (fault.temporary == Temporary::named) {
        refuseAnonymousFiles();
    }
    failFileCall(fault.call, fault.occurrence, fault.andLater);
    EXPECT_FALSE(saveBy(fault.way));
    EXPECT_TRUE(fileCallFailed()) << "the save never made the call";
    EXPECT_EQ(readFile(directory / DOCUMENT), expected(fault.after));
    std::set<std::string> after = before;
    if (fault.after == After::newText) {
        after.insert(DOCUMENT);
    }
    EXPECT_EQ(namesIn(directory.path()), after);
    if (fault.way == Way::twoNames) {
        EXPECT_TRUE(fs::equivalent(directory / DOCUMENT, directory / SECOND_NAME));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, SaveFault,
    testing::Values(
        FaultCase{
            {"ReplaceFlush"}, Way::replace, Temporary::anonymous, flushFile, 1, After::oldText},
        FaultCase{{"ReplaceHiddenName"},
                  Way::replace,
                  Temporary::anonymous,
                  hiddenLink,
                  1,
                  After::oldText},
        FaultCase{
            {"ReplaceClose"}, Way::replace, Temporary::anonymous, closeFile, 1, After::oldText},
        FaultCase{{"ReplaceRename"}, Way::replace, Temporary::anonymous, rename, 1, After::oldText},
        FaultCase{{"ReplaceDirectoryFlush"},
                  Way::replace,
                  Temporary::anonymous,
                  flushDirectory,
                  1,
                  After::newText},
        FaultCase{
            {"ReplaceNamedFlush"}, Way::replace, Temporary::named, flushFile, 1, After::oldText},
        FaultCase{
            {"ReplaceNamedClose"}, Way::replace, Temporary::named, closeFile, 1, After::oldText},
        FaultCase{
            {"ReplaceNamedRename"}, Way::replace, Temporary::named, rename, 1, After::oldText},
        FaultCase{{"CreateFlush"}, Way::create, Temporary::anonymous, flushFile, 1, After::noFile},
        FaultCase{{"CreateRename"}, Way::create, Temporary::anonymous, rename, 1, After::noFile},
        FaultCase{{"NewFileFlush"},
                  Way::createAsNewFile,
                  Temporary::anonymous,
                  flushFile,
                  1,
                  After::noFile},
        FaultCase{{"NewFileClose"},
                  Way::createAsNewFile,
                  Temporary::anonymous,
                  closeFile,
                  1,
                  After::noFile},
        FaultCase{{"NewFileLink"},
                  Way::createAsNewFile,
                  Temporary::anonymous,
                  hiddenLink,
                  1,
                  After::noFile},
        FaultCase{
            {"NewFileNamedLink"}, Way::createAsNewFile, Temporary::named, link, 1, After::noFile},
        FaultCase{{"TwoNamesCopyFlush"},
                  Way::twoNames,
                  Temporary::anonymous,
                  flushFile,
                  1,
                  After::oldText,
                  true},
        FaultCase{{"TwoNamesCopyName"},
                  Way::twoNames,
                  Temporary::anonymous,
                  hiddenLink,
                  1,
                  After::oldText,
                  true},
        FaultCase{{"TwoNamesDirectoryFlush"},
                  Way::twoNames,
                  Temporary::anonymous,
                  flushDirectory,
                  1,
                  After::oldText,
                  true},
        FaultCase{{"TwoNamesInPlaceTruncate"},
                  Way::twoNames,
                  Temporary::anonymous,
                  truncate,
                  2,
                  After::oldText},
        FaultCase{{"TwoNamesInPlaceFlush"},
                  Way::twoNames,
                  Temporary::anonymous,
                  flushFile,
                  2,
                  After::oldText},
        FaultCase{{"TwoNamesInPlaceClose"},
                  Way::twoNames,
                  Temporary::anonymous,
                  closeFile,
                  3,
                  After::oldText},
        FaultCase{{"TwoNamesNamedInPlaceFlush"},
                  Way::twoNames,
                  Temporary::named,
                  flushFile,
                  2,
                  After::oldText}),
    CaseName());

// The in-place write fails, and so does every later flush: the old text cannot be put back, and
// its copy stays beside the file under the name that the save tells.
TEST_F(SaveFaultTest, AnOldTextThatCannotBePutBackStaysInItsCopy) {
    const std::set<std::string> before = prepare(Way::twoNames);
    FileFaultFixture fixture;
    failFileCall(flushFile, 2, true);
    const WriteReport report = saveReporting(buffer, directory / DOCUMENT);
    EXPECT_EQ(report.result, WriteResult::oldTextAside);
    std::vector<std::string> added;
    for (const std::string& name : namesIn(directory.path())) {
        if (!before.contains(name)) {
            added.push_back(name);
        }
    }
    ASSERT_EQ(added.size(), 1u);
    EXPECT_TRUE(added[0].starts_with(".nupo-old-")) << added[0];
    EXPECT_EQ(report.oldTextCopy, directory / added[0]);
    EXPECT_EQ(readFile(directory / added[0]), OLD_FILE);
}

// The copy of a document that only its owner may read is no one else's to read either, whatever
// the umask would allow a new file.
TEST_F(SaveFaultTest, TheCopyOfAnOldTextIsReadableByNoMoreUsersThanTheDocument) {
    const std::set<std::string> before = prepare(Way::twoNames);
    fs::permissions(directory / DOCUMENT, fs::perms(0600));
    const mode_t savedMask = umask(022);
    {
        FileFaultFixture fixture;
        failFileCall(flushFile, 2, true);
        EXPECT_FALSE(save(buffer, directory / DOCUMENT));
    }
    umask(savedMask);
    std::vector<std::string> added;
    for (const std::string& name : namesIn(directory.path())) {
        if (!before.contains(name)) {
            added.push_back(name);
        }
    }
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(fs::status(directory / added[0]).permissions() &
                  (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
}

struct KillCase : NamedCase {
    Way way;
    Temporary temporary;
    FileCall call;
    int occurrence;
    After after;
    bool leavesAHiddenFile;
};

class SaveKilled : public SaveFaultTest, public testing::WithParamInterface<KillCase> {};

// Killed while the new text is written, a save leaves the old file and, where the file system
// has anonymous files, nothing else. Only a kill in the last step, between the hidden name and
// the rename, leaves a complete file under a hidden name; so does a named temporary file.
TEST_P(SaveKilled, LeavesTheOldFileAndAHiddenOneOnlyWhereItMust) {
    const KillCase& kill = GetParam();
    const std::set<std::string> before = prepare(kill.way);
    EXPECT_EXIT(
        {
            FileFaultFixture fixture;
            if (kill.temporary == Temporary::named) {
                refuseAnonymousFiles();
            }
            killAtFileCall(kill.call, kill.occurrence);
            saveBy(kill.way);
            std::exit(0);
        },
        testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(readFile(directory / DOCUMENT), expected(kill.after));
    std::size_t hidden = 0;
    for (const std::string& name : namesIn(directory.path())) {
        if (!before.contains(name)) {
            EXPECT_TRUE(name.starts_with(".nupo-save-")) << name;
            ++hidden;
        }
    }
    EXPECT_EQ(hidden, kill.leavesAHiddenFile ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Moments, SaveKilled,
                         testing::Values(KillCase{{"WhileTheNewTextIsFlushed"},
                                                  Way::replace,
                                                  Temporary::anonymous,
                                                  flushFile,
                                                  1,
                                                  After::oldText,
                                                  false},
                                         KillCase{{"BeforeTheRename"},
                                                  Way::replace,
                                                  Temporary::anonymous,
                                                  rename,
                                                  1,
                                                  After::oldText,
                                                  true},
                                         KillCase{{"WhileANewFileIsFlushed"},
                                                  Way::create,
                                                  Temporary::anonymous,
                                                  flushFile,
                                                  1,
                                                  After::noFile,
                                                  false},
                                         KillCase{{"WhileTheCopyIsFlushed"},
                                                  Way::twoNames,
                                                  Temporary::anonymous,
                                                  flushFile,
                                                  1,
                                                  After::oldText,
                                                  false},
                                         KillCase{{"WhileTheNamedTemporaryIsFlushed"},
                                                  Way::replace,
                                                  Temporary::named,
                                                  flushFile,
                                                  1,
                                                  After::oldText,
                                                  true}),
                         CaseName());

}  // namespace
