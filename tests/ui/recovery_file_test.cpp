#include "ui/recovery_file.h"

#include <gtest/gtest.h>

#include <system_error>
#include <vector>

#include "recovery_file_fixture.h"

namespace {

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

#ifdef _WIN32
// No folder takes a file named after a device or with a question mark, so the document's own name
// cannot be had anywhere: the text is kept under a plain name beside it all the same.
TEST_F(RecoveryFileTest, TakesAPlainNameWhereNoFolderTakesTheDocumentsOwn) {
    for (const std::string name : {"con.qzn", "a?b.qzn"}) {
        TextBuffer document;
        std::string shown;
        ASSERT_TRUE(writeRecoveryFile(typed(document, "ab"), name, shown)) << name;
        EXPECT_EQ(shown, "nupo.qzn.save") << name;
        EXPECT_EQ(readFile("nupo.qzn.save"), DOCUMENT) << name;
        std::filesystem::remove("nupo.qzn.save");
    }
}
#endif

}  // namespace
