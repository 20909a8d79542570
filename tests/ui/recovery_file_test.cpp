#include "ui/recovery_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <system_error>
#include <vector>

#include "tests/support/fallback_directories.h"
#include "tests/support/unprivileged_user.h"
#include "ui_test_support.h"

namespace {

const std::string OLD = "1 0 \xba";
const std::string DOCUMENT = "3 2 ab\xba";
// Where a shown name stands for the current directory's full path.
const std::string HERE = "{here}";

// The home and the temporary directory are the test's own, "home" and "tmp" in its directory.
class RecoveryFileTest : public ScratchDirectoryTest {
  protected:
    void SetUp() override {
        ScratchDirectoryTest::SetUp();
        std::filesystem::create_directory(directory / "home");
        std::filesystem::create_directory(directory / "tmp");
    }

    static TextBuffer& typed(TextBuffer& document, const std::string& text) {
        for (const char byte : text) {
            document.insert(static_cast<unsigned char>(byte));
        }
        return document;
    }

    std::string withHere(const std::string& shown) const {
        return shown.rfind(HERE, 0) == 0 ? directory.string() + shown.substr(HERE.size()) : shown;
    }

    FallbackDirectories fallbacks{(directory / "home").string(), (directory / "tmp").string()};
};

struct RecoveryCase : NamedCase {
    std::string name;
    // Files holding OLD; a trailing slash makes a directory, a trailing @ a symbolic link to a
    // file that does not exist.
    std::vector<std::string> existing;
    std::string shownName;  // in the code page; HERE at its start for the current directory
    std::string onDisk;     // the recovery file's name in the file system
};

class RecoveryFile : public RecoveryFileTest, public testing::WithParamInterface<RecoveryCase> {};

TEST_P(RecoveryFile, GoesNextToTheDocumentOrHereAndNeverOverAFile) {
    const RecoveryCase& recovery = GetParam();
    for (const std::string& path : recovery.existing) {
        if (path.back() == '/') {
            std::filesystem::create_directory(path);
        } else if (path.back() == '@') {
            std::error_code error;
            std::filesystem::create_symlink("nowhere", path.substr(0, path.size() - 1), error);
            if (error) {
                GTEST_SKIP() << "no symbolic link can be made here: " << error.message();
            }
        } else {
            writeFile(path, OLD);
        }
    }
    TextBuffer document;
    std::string shown;
    ASSERT_TRUE(writeRecoveryFile(typed(document, "ab"), recovery.name, shown));
    EXPECT_EQ(shown, withHere(recovery.shownName));
    EXPECT_EQ(readFile(recovery.onDisk), DOCUMENT);
    for (const std::string& path : recovery.existing) {
        if (path.back() != '/' && path.back() != '@') {
            EXPECT_EQ(readFile(path), OLD) << path;
        }
    }
    EXPECT_FALSE(std::filesystem::exists("nowhere"));
}

const std::string LONGEST(251, 'x');    // with ".qzn", a name of 255 bytes
const std::string LONG(246, 'y');       // with ".qzn", 250 bytes: ".save" fits, ".save.1" not
const std::string POLISH(124, '\xa5');  // a with ogonek, two bytes each in UTF-8
const std::string POLISH_UTF8 = [] {
    std::string text;
    for (int letter = 0; letter < 124; ++letter) {
        text += "\xc4\x85";
    }
    return text;
}();

INSTANTIATE_TEST_SUITE_P(
    Names, RecoveryFile,
    testing::Values(
        RecoveryCase{"Plain", "a.qzn", {}, "a.qzn.save", "a.qzn.save"},
        RecoveryCase{"Taken", "a.qzn", {"a.qzn.save"}, "a.qzn.save.1", "a.qzn.save.1"},
        RecoveryCase{
            "TakenTwice", "a.qzn", {"a.qzn.save", "a.qzn.save.1"}, "a.qzn.save.2", "a.qzn.save.2"},
        RecoveryCase{"TakenByADirectory", "a.qzn", {"a.qzn.save/"}, "a.qzn.save.1", "a.qzn.save.1"},
        RecoveryCase{
            "TakenByADanglingLink", "a.qzn", {"a.qzn.save@"}, "a.qzn.save.1", "a.qzn.save.1"},
        RecoveryCase{
            "NextToTheDocument", "sub/a.qzn", {"sub/"}, "sub/a.qzn.save", "sub/a.qzn.save"},
        RecoveryCase{"HereWhenItsDirectoryIsMissing",
                     "missing/a.qzn",
                     {},
                     HERE + "/a.qzn.save",
                     "a.qzn.save"},
        RecoveryCase{"HereWhenDirectoriesAreMissing",
                     "brak/glebiej/a.qzn",
                     {},
                     HERE + "/a.qzn.save",
                     "a.qzn.save"},
        RecoveryCase{"HereAndTaken",
                     "missing/a.qzn",
                     {"a.qzn.save"},
                     HERE + "/a.qzn.save.1",
                     "a.qzn.save.1"},
        RecoveryCase{"CodePageName", "\xbe.qzn", {}, "\xbe.qzn.save", "\xc5\xbc.qzn.save"},
        RecoveryCase{"ANameOf255Bytes",
                     LONGEST + ".qzn",
                     {},
                     std::string(250, 'x') + ".save",
                     std::string(250, 'x') + ".save"},
        RecoveryCase{"ANameOf250BytesWhoseSaveIsTaken",
                     LONG + ".qzn",
                     {LONG + ".qzn.save"},
                     LONG + ".q.save.1",
                     LONG + ".q.save.1"},
        RecoveryCase{"ShortenedBetweenCharacters",
                     "a" + POLISH + "\xa5.qz",
                     {},
                     "a" + POLISH + ".save",
                     "a" + POLISH_UTF8 + ".save"}),
    CaseName());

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

// One recovery file a document and a run: the same text writes nothing, a new one replaces the
// file (a new file under the same name, in one step), and a file that is no longer the one
// written (removed, or changed by someone) is not written over but stands beside a new one.
TEST_F(RecoveryFileTest, OneFileADocumentReplacedByTheNewerText) {
    TextBuffer document;
    std::string shown;
    ASSERT_TRUE(writeRecoveryFile(typed(document, "ab"), "missing/a.qzn", shown));
    const std::uintmax_t first = fileNumber("a.qzn.save");
    for (int again = 0; again < 2; ++again) {
        ASSERT_TRUE(writeRecoveryFile(document, "missing/a.qzn", shown));
    }
    EXPECT_EQ(fileNumber("a.qzn.save"), first);
    EXPECT_EQ(shown, directory.string() + "/a.qzn.save");

    ASSERT_TRUE(writeRecoveryFile(typed(document, "c"), "missing/a.qzn", shown));
    EXPECT_EQ(readFile("a.qzn.save"), "4 3 abc\xba");
    EXPECT_NE(fileNumber("a.qzn.save"), first);
    EXPECT_FALSE(std::filesystem::exists("a.qzn.save.1"));

    writeFile("a.qzn.save", OLD);
    ASSERT_TRUE(writeRecoveryFile(typed(document, "d"), "missing/a.qzn", shown));
    EXPECT_EQ(readFile("a.qzn.save"), OLD);
    EXPECT_EQ(readFile("a.qzn.save.1"), "5 4 abcd\xba");
    EXPECT_EQ(shown, directory.string() + "/a.qzn.save.1");

    std::filesystem::remove("a.qzn.save.1");
    ASSERT_TRUE(writeRecoveryFile(document, "missing/a.qzn", shown));
    EXPECT_EQ(readFile("a.qzn.save.1"), "5 4 abcd\xba");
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
