#include "ui/recovery_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui_test_support.h"

namespace {

const std::string OLD = "1 0 \xba";
const std::string DOCUMENT = "3 2 ab\xba";

struct RecoveryCase : NamedCase {
    std::string name;
    // Files holding OLD; a trailing slash makes a directory, a trailing @ a symbolic link to a
    // file that does not exist.
    std::vector<std::string> existing;
    std::string recoveryName;
    std::string onDisk;  // the recovery file's name in the file system
};

class RecoveryFile : public ScratchDirectoryTest,
                     public testing::WithParamInterface<RecoveryCase> {};

TEST_P(RecoveryFile, GoesNextToTheDocumentOrHereAndNeverOverAFile) {
    const RecoveryCase& recovery = GetParam();
    for (const std::string& path : recovery.existing) {
        if (path.back() == '/') {
            std::filesystem::create_directory(path);
        } else if (path.back() == '@') {
            std::filesystem::create_symlink("nowhere", path.substr(0, path.size() - 1));
        } else {
            writeFile(path, OLD);
        }
    }
    TextBuffer document;
    document.insert('a');
    document.insert('b');
    std::string written;
    ASSERT_TRUE(writeRecoveryFile(document, recovery.name, written));
    EXPECT_EQ(written, recovery.recoveryName);
    EXPECT_EQ(readFile(recovery.onDisk), DOCUMENT);
    for (const std::string& path : recovery.existing) {
        if (path.back() != '/' && path.back() != '@') {
            EXPECT_EQ(readFile(path), OLD) << path;
        }
    }
}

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
        RecoveryCase{
            "HereWhenItsDirectoryIsMissing", "missing/a.qzn", {}, "a.qzn.save", "a.qzn.save"},
        RecoveryCase{
            "HereWhenDirectoriesAreMissing", "brak/glebiej/a.qzn", {}, "a.qzn.save", "a.qzn.save"},
        RecoveryCase{
            "HereAndTaken", "missing/a.qzn", {"a.qzn.save"}, "a.qzn.save.1", "a.qzn.save.1"},
        RecoveryCase{"CodePageName", "\xbe.qzn", {}, "\xbe.qzn.save", "\xc5\xbc.qzn.save"}),
    CaseName());

class RecoveryFileNowhere : public ScratchDirectoryTest {};

// The current directory is gone, and so is the document's.
TEST_F(RecoveryFileNowhere, FailsWhenNeitherPlaceTakesAFile) {
    std::filesystem::remove(directory);
    TextBuffer document;
    std::string written = "untouched";
    EXPECT_FALSE(writeRecoveryFile(document, "missing/a.qzn", written));
    EXPECT_EQ(written, "untouched");
}

}  // namespace
