// The recovery file where POSIX decides: its mode and group beside the document's, the home and
// the temporary directory of a user who may not write the current one, one file a run told apart
// from one that someone changed, removed or linked, and no place at all once the current
// directory is removed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>

#include "recovery_file_fixture.h"
#include "tests/support/unprivileged_user.h"
#include "ui/recovery_file.h"

namespace {

struct ModeCase : NamedCase {
    int documentMode;  // -1: no document on the disk yet
    int recoveryMode;
};

class RecoveryFileMode : public RecoveryFileTest, public testing::WithParamInterface<ModeCase> {};

// Never readable by more users than the document: the owner, who is the user, may always read
// and write it, so that a later recovery file of the run can replace it.
TEST_P(RecoveryFileMode, LetsNoMoreUsersReadItThanTheDocument) {
    const ModeCase& mode = GetParam();
    const mode_t oldMask = umask(022);
    if (mode.documentMode >= 0) {
        writeFile("a.qzn", OLD);
        std::filesystem::permissions("a.qzn",
                                     static_cast<std::filesystem::perms>(mode.documentMode));
    }
    TextBuffer document;
    std::string shown;
    const bool written = writeRecoveryFile(typed(document, "ab"), "a.qzn", shown);
    umask(oldMask);
    ASSERT_TRUE(written);
    struct stat status {};
    ASSERT_EQ(stat("a.qzn.save", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, static_cast<mode_t>(mode.recoveryMode));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RecoveryFileMode,
    testing::Values(ModeCase{"OwnerOnly", 0600, 0600}, ModeCase{"ReadOnly", 0400, 0600},
                    ModeCase{"GroupReads", 0640, 0640}, ModeCase{"EveryoneReads", 0644, 0644},
                    ModeCase{"OthersButNotTheGroup", 0604, 0604},
                    ModeCase{"Executable", 0755, 0644}, ModeCase{"NotOnTheDiskYet", -1, 0644}),
    CaseName());

struct FallbackCase : NamedCase {
    bool homeTakesFiles;
    std::string place;  // where the file goes: "home" or "tmp"
};

class RecoveryFileFallback : public RecoveryFileTest,
                             public testing::WithParamInterface<FallbackCase> {};

// As a user without root's rights, who cannot write the current directory, for a document whose
// own directory is missing: the file goes to the home directory, else the temporary one, and
// only its owner may read it there, whatever the document's mode.
TEST_P(RecoveryFileFallback, GoesHomeOrToTheTemporaryDirectory) {
    const FallbackCase& fallback = GetParam();
    const std::optional<UserIds> user = unprivilegedUser();
    if (!user) {
        GTEST_SKIP() << "no user without root's rights";
    }
    std::filesystem::permissions("tmp", static_cast<std::filesystem::perms>(01777));
    if (fallback.homeTakesFiles) {
        ASSERT_EQ(chown("home", user->uid, user->gid), 0);
    } else {
        std::filesystem::remove("home");
    }
    std::filesystem::permissions(directory, static_cast<std::filesystem::perms>(0555));
    const std::string expected = directory.string() + "/" + fallback.place + "/a.qzn.save";
    const std::optional<bool> wentThere = runUnprivileged([&] {
        TextBuffer document;
        std::string shown;
        return writeRecoveryFile(typed(document, "ab"), "missing/a.qzn", shown) &&
               shown == expected;
    });
    ASSERT_TRUE(wentThere.has_value());
    EXPECT_TRUE(*wentThere);
    EXPECT_EQ(readFile(expected), DOCUMENT);
    struct stat status {};
    ASSERT_EQ(stat(expected.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_FALSE(std::filesystem::exists("a.qzn.save"));
}

INSTANTIATE_TEST_SUITE_P(Places, RecoveryFileFallback,
                         testing::Values(FallbackCase{"Home", true, "home"},
                                         FallbackCase{"TemporaryWithoutAHome", false, "tmp"}),
                         CaseName());

std::uintmax_t fileNumber(const std::string& name) {
    struct stat status {};
    return stat(name.c_str(), &status) == 0 ? status.st_ino : 0;
}

std::set<std::string> recoveryFiles() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("a.qzn.save", 0) == 0) {
            names.insert(name);
        }
    }
    return names;
}

// One recovery file a document and a run: the same text writes nothing, a newer one replaces the
// file (a new file under the same name, in one step) as often as it comes, and a file that is no
// longer the one written (removed, changed by someone, also to the same size, or a link put in
// its place) is not written over: a new one is written, and from then on it is the run's file.
TEST_F(RecoveryFileTest, OneFileADocumentReplacedByTheNewerText) {
    TextBuffer document;
    std::string shown;
    const auto write = [&](const std::string& more) {
        return writeRecoveryFile(typed(document, more), "missing/a.qzn", shown);
    };
    ASSERT_TRUE(write("ab"));
    const std::uintmax_t first = fileNumber("a.qzn.save");
    for (int again = 0; again < 2; ++again) {
        ASSERT_TRUE(write(""));
    }
    EXPECT_EQ(fileNumber("a.qzn.save"), first);
    EXPECT_EQ(shown, directory.string() + "/a.qzn.save");

    ASSERT_TRUE(write("c"));
    EXPECT_NE(fileNumber("a.qzn.save"), first);
    ASSERT_TRUE(write("d"));
    EXPECT_EQ(readFile("a.qzn.save"), "5 4 abcd\xba");
    EXPECT_EQ(recoveryFiles(), std::set<std::string>{"a.qzn.save"});

    std::filesystem::remove("a.qzn.save");
    ASSERT_TRUE(write("e"));
    ASSERT_TRUE(write("f"));
    EXPECT_EQ(readFile("a.qzn.save"), "7 6 abcdef\xba");
    EXPECT_EQ(recoveryFiles(), std::set<std::string>{"a.qzn.save"});

    // Changed to bytes of the same length, at another time.
    const std::string changed = "7 6 ABCDEF\xba";
    const auto written = std::filesystem::last_write_time("a.qzn.save");
    writeFile("a.qzn.save", changed);
    std::filesystem::last_write_time("a.qzn.save", written - std::chrono::hours(1));
    ASSERT_TRUE(write("g"));
    EXPECT_EQ(readFile("a.qzn.save"), changed);
    EXPECT_EQ(readFile("a.qzn.save.1"), "8 7 abcdefg\xba");
    EXPECT_EQ(shown, directory.string() + "/a.qzn.save.1");

    // A link to a file of the same length and time.
    const std::string other(readFile("a.qzn.save.1").size(), 'x');
    writeFile("other", other);
    std::filesystem::last_write_time("other", std::filesystem::last_write_time("a.qzn.save.1"));
    std::filesystem::remove("a.qzn.save.1");
    std::filesystem::create_symlink("other", "a.qzn.save.1");
    ASSERT_TRUE(write("h"));
    EXPECT_EQ(readFile("other"), other);
    EXPECT_EQ(readFile("a.qzn.save.2"), "9 8 abcdefgh\xba");
    EXPECT_EQ(shown, directory.string() + "/a.qzn.save.2");
}

// A user outside the document's group cannot give the recovery file that group: the group, which
// is then the user's own, gets nothing.
TEST_F(RecoveryFileTest, WithoutTheDocumentsGroupTheGroupGetsNothing) {
    const std::optional<UserIds> user = unprivilegedUser();
    if (!user || !canGiveFilesAway()) {
        GTEST_SKIP() << "needs root, to give the document to a user outside its group";
    }
    const gid_t rootGroup = 0;
    writeFile("a.qzn", OLD);
    ASSERT_EQ(chown("a.qzn", user->uid, rootGroup), 0);
    std::filesystem::permissions("a.qzn", static_cast<std::filesystem::perms>(0640));
    ASSERT_EQ(chown(directory.c_str(), user->uid, user->gid), 0);
    const std::optional<bool> written = runUnprivileged([] {
        TextBuffer document;
        std::string shown;
        return writeRecoveryFile(typed(document, "ab"), "a.qzn", shown);
    });
    ASSERT_TRUE(written.has_value());
    EXPECT_TRUE(*written);
    struct stat status {};
    ASSERT_EQ(stat("a.qzn.save", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(status.st_gid, user->gid);
}

// The current directory is gone, and so are the document's, the home and the temporary one.
TEST_F(RecoveryFileTest, FailsWhenNoPlaceTakesAFile) {
    std::filesystem::remove_all(directory);
    TextBuffer document;
    std::string shown = "untouched";
    EXPECT_FALSE(writeRecoveryFile(document, "missing/a.qzn", shown));
    EXPECT_EQ(shown, "untouched");
}

}  // namespace
