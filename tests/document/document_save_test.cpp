#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "document/document_file.h"
#include "document/text_buffer.h"
#include "tests/document/document_test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string MARK(1, static_cast<char>(CURSOR_MARK));
const std::string OLD_FILE = "5 4 old" + MARK + "!";

// A file size limit with SIGXFSZ ignored, so that a write past it fails with EFBIG; both are put
// back when the guard goes.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, saved.rlim_max};
        active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool active = false;

  private:
    rlimit saved{};
    void (*previousHandler)(int) = SIG_DFL;
};

class SaveTest : public testing::Test {
  protected:
    SaveTest() { fill(buffer, "new text" + MARK, 8); }

    ScratchDirectory directory;
    TextBuffer buffer;
};

struct FailedSave : NamedCase {
    // Prepares the directory and gives the name to save to.
    std::function<std::string(const ScratchDirectory&)> prepare;
    rlim_t fileSizeLimit;
    bool saveAsNew;
};

class FailedSaveTest : public SaveTest, public testing::WithParamInterface<FailedSave> {};

// Every failure returns false, leaves the old file exactly as it was and nothing behind.
TEST_P(FailedSaveTest, ReturnsFalseAndChangesNothingOnDisk) {
    writeFile(directory / "old.qzn", OLD_FILE);
    const std::string name = GetParam().prepare(directory);
    const std::set<std::string> before = namesIn(directory.path());
    // Larger than the limit, and than the blocks that save writes in.
    fill(buffer, std::string(600'000, 'x') + MARK, 600'000);

    bool saved = true;
    if (GetParam().fileSizeLimit > 0) {
        FileSizeLimit limit(GetParam().fileSizeLimit);
        ASSERT_TRUE(limit.active);
        saved = GetParam().saveAsNew ? saveAsNewFile(buffer, name) : save(buffer, name);
    } else {
        saved = GetParam().saveAsNew ? saveAsNewFile(buffer, name) : save(buffer, name);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(namesIn(directory.path()), before);
    EXPECT_EQ(readFile(directory / "old.qzn"), OLD_FILE);
}

std::string oldFile(const ScratchDirectory& directory) {
    return directory / "old.qzn";
}
std::string missingDirectory(const ScratchDirectory& directory) {
    return directory / "missing/doc.qzn";
}
std::string aDirectory(const ScratchDirectory& directory) {
    fs::create_directory(directory / "folder");
    writeFile(directory / "folder/inside", "x");
    return directory / "folder";
}
std::string linkToOldFile(const ScratchDirectory& directory) {
    fs::create_symlink("old.qzn", directory / "link");
    return directory / "link";
}
std::string danglingLink(const ScratchDirectory& directory) {
    fs::create_symlink("nowhere", directory / "dangling");
    return directory / "dangling";
}
std::string linkLoop(const ScratchDirectory& directory) {
    fs::create_symlink("loop2", directory / "loop1");
    fs::create_symlink("loop1", directory / "loop2");
    return directory / "loop1";
}
std::string aFifo(const ScratchDirectory& directory) {
    mkfifo((directory / "fifo").c_str(), 0600);
    return directory / "fifo";
}
std::string emptyName(const ScratchDirectory&) {
    return "";
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailedSaveTest,
    testing::Values(FailedSave{"MissingDirectory", missingDirectory, 0, false},
                    FailedSave{"NameIsADirectory", aDirectory, 0, false},
                    FailedSave{"NameIsAFifo", aFifo, 0, false},
                    FailedSave{"EmptyName", emptyName, 0, false},
                    FailedSave{"LinkLoop", linkLoop, 0, false},
                    FailedSave{"WriteFailsPartWay", oldFile, 64 * 1024, false},
                    FailedSave{"WriteFailsPartWayThroughALink", linkToOldFile, 4096, false},
                    FailedSave{"NewFileOverAFile", oldFile, 0, true},
                    FailedSave{"NewFileOverALink", linkToOldFile, 0, true},
                    FailedSave{"NewFileOverADanglingLink", danglingLink, 0, true},
                    FailedSave{"NewFileInAMissingDirectory", missingDirectory, 0, true},
                    FailedSave{"NewFileOverADirectory", aDirectory, 0, true},
                    FailedSave{"NewFileWriteFailsPartWay",
                               [](const ScratchDirectory& d) { return d / "recovery"; }, 64 * 1024,
                               true}),
    CaseName());

TEST_F(SaveTest, SaveAsNewFileWritesTheSameBytesAsSave) {
    ASSERT_TRUE(save(buffer, directory / "saved"));
    ASSERT_TRUE(saveAsNewFile(buffer, directory / "recovery"));
    EXPECT_EQ(readFile(directory / "recovery"),
              "9 8 new\xC7"
              "text" +
                  MARK);
    EXPECT_EQ(readFile(directory / "recovery"), readFile(directory / "saved"));
    EXPECT_EQ(namesIn(directory.path()), (std::set<std::string>{"recovery", "saved"}));
}

struct LinkCase : NamedCase {
    // Links made before the save, each a name and what it points to.
    std::vector<std::pair<std::string, std::string>> links;
    std::string savedName;
    std::string fileThatIsWritten;
    bool fileExists;
};

class SymbolicLinkTest : public SaveTest, public testing::WithParamInterface<LinkCase> {};

TEST_P(SymbolicLinkTest, KeepsTheLinksAndReplacesTheFileTheyPointTo) {
    const LinkCase& linkCase = GetParam();
    fs::create_directory(directory / "sub");
    if (linkCase.fileExists) {
        writeFile(directory / linkCase.fileThatIsWritten, OLD_FILE);
    }
    for (const auto& [name, target] : linkCase.links) {
        const std::string resolvedTarget =
            target.starts_with("ABS/") ? directory / target.substr(4) : target;
        fs::create_symlink(resolvedTarget, directory / name);
    }
    ASSERT_TRUE(save(buffer, directory / linkCase.savedName));
    EXPECT_EQ(readFile(directory / linkCase.fileThatIsWritten),
              "9 8 new\xC7"
              "text" +
                  MARK);
    for (const auto& [name, target] : linkCase.links) {
        EXPECT_TRUE(fs::is_symlink(directory / name)) << name;
    }
    for (const std::string folder : {"", "sub"}) {
        for (const std::string& entry : namesIn(directory.path() / folder)) {
            EXPECT_FALSE(entry.starts_with(".")) << "left behind: " << entry;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, SymbolicLinkTest,
    testing::Values(
        LinkCase{"Relative", {{"link", "doc"}}, "link", "doc", true},
        LinkCase{"IntoASubdirectory", {{"link", "sub/doc"}}, "link", "sub/doc", true},
        LinkCase{"FromASubdirectory", {{"sub/link", "../doc"}}, "sub/link", "doc", true},
        LinkCase{"Absolute", {{"link", "ABS/sub/doc"}}, "link", "sub/doc", true},
        LinkCase{
            "Chain", {{"first", "sub/second"}, {"sub/second", "../doc"}}, "first", "doc", true},
        LinkCase{"Dangling", {{"link", "sub/new"}}, "link", "sub/new", false}),
    CaseName());

class PermissionTest : public SaveTest, public testing::WithParamInterface<fs::perms> {};

TEST_P(PermissionTest, AnExistingFileKeepsItsPermissionBits) {
    const std::string name = directory / "doc";
    writeFile(name, OLD_FILE);
    fs::permissions(name, GetParam());
    ASSERT_TRUE(save(buffer, name));
    EXPECT_EQ(fs::status(name).permissions(), GetParam());
    EXPECT_EQ(readFile(name),
              "9 8 new\xC7"
              "text" +
                  MARK);
}

INSTANTIATE_TEST_SUITE_P(Modes, PermissionTest,
                         testing::Values(fs::perms(0600), fs::perms(0640), fs::perms(0755),
                                         fs::perms(0444), fs::perms(0604)));

TEST_F(SaveTest, ANewFileGetsTheBitsThatTheUmaskAllows) {
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        const mode_t previous = umask(mask);
        const std::string name = directory / ("new" + std::to_string(mask));
        const std::string recovery = directory / ("recovery" + std::to_string(mask));
        const bool saved = save(buffer, name) && saveAsNewFile(buffer, recovery);
        umask(previous);
        ASSERT_TRUE(saved);
        EXPECT_EQ(fs::status(name).permissions(), fs::perms(0666 & ~mask));
        EXPECT_EQ(fs::status(recovery).permissions(), fs::perms(0666 & ~mask));
    }
}

}  // namespace
