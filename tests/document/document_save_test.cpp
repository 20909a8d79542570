#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "document/document_file.h"
#include "document/text_buffer.h"
#include "tests/document/document_test_support.h"
#include "tests/support/unprivileged_user.h"

namespace {

namespace fs = std::filesystem;

// One byte as a string, so that it can be joined with +. It must stand above OLD_FILE and
// NEW_FILE, because strings at namespace scope are initialised in the order they are written.
const std::string MARK(1, static_cast<char>(CURSOR_MARK));
// After the two numbers come "old", the mark and "!": 5 bytes with the mark, 4 without it. The
// content differs from what the fixture's buffer saves as, so an untouched file can be told from a
// rewritten one.
const std::string OLD_FILE = "5 4 old" + MARK + "!";

// A file size limit with SIGXFSZ ignored, so that a write past it fails with EFBIG; both are put
// back when the guard goes.
class FileSizeLimit {
  public:
    // SIGXFSZ is ignored before the limit drops, as its default action would end the test process
    // at the first write past the limit.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard one stays at its old value, since a process
        // without privileges could not raise it again in the destructor.
        const rlimit limit{bytes, saved.rlim_max};
        active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Undoes the constructor in reverse: the limit is lifted while the signal is still ignored, so
    // the low limit never meets the default handler.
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
    // The space in this text is the byte 0xC7 in the expected file, so comparing the bytes also
    // checks that translation.
    SaveTest() { fill(buffer, "new text" + MARK, 8); }

    ScratchDirectory directory;
    TextBuffer buffer;
};

struct FailedSave : NamedCase {
    // Prepares the directory and gives the name to save to.
    std::function<std::string(const ScratchDirectory&)> prepare;
    // In bytes; 0 means that the save runs with no limit set.
    rlim_t fileSizeLimit;
    // Chooses saveAsNewFile, which must refuse a name that is taken, instead of save.
    bool saveAsNew;
};

class FailedSaveTest : public SaveTest, public testing::WithParamInterface<FailedSave> {};

// Every failure returns false, leaves the old file exactly as it was and nothing behind.
TEST_P(FailedSaveTest, ReturnsFalseAndChangesNothingOnDisk) {
    // Written in every case, even where the save aims at another name, so that the last check
    // always has a neighbour or target to compare.
    writeFile(directory / "old.qzn", OLD_FILE);
    const std::string name = GetParam().prepare(directory);
    // Taken after prepare, or the links, folder or fifo that it makes would count as left behind
    // by the save.
    const std::set<std::string> before = namesIn(directory.path());
    // Larger than the limit, and than the blocks that save writes in.
    fill(buffer, std::string(600'000, 'x') + MARK, 600'000);

    // Starts as the wrong answer, so that only a save that really returned false can pass.
    bool saved = true;
    if (GetParam().fileSizeLimit > 0) {
        // The guard lives in this block alone, so the limit is gone before the checks, also when
        // the assertion leaves the test early.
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
// The file inside keeps a plain remove of the folder from succeeding and clearing the way for the
// save.
std::string aDirectory(const ScratchDirectory& directory) {
    fs::create_directory(directory / "folder");
    writeFile(directory / "folder/inside", "x");
    return directory / "folder";
}
std::string linkToOldFile(const ScratchDirectory& directory) {
    fs::create_symlink("old.qzn", directory / "link");
    return directory / "link";
}
// Nothing exists under the target, yet the link itself takes the name: saveAsNewFile must refuse
// it, while save writes through such a link, as the Dangling case further down shows.
std::string danglingLink(const ScratchDirectory& directory) {
    fs::create_symlink("nowhere", directory / "dangling");
    return directory / "dangling";
}
// The first link is made before its target exists, which symlinks allow. Following either one
// never reaches a file.
std::string linkLoop(const ScratchDirectory& directory) {
    fs::create_symlink("loop2", directory / "loop1");
    fs::create_symlink("loop1", directory / "loop2");
    return directory / "loop1";
}
// A plain blocking open of a fifo for writing waits for a reader, so a save that tried it would
// hang here instead of returning false.
std::string aFifo(const ScratchDirectory& directory) {
    mkfifo((directory / "fifo").c_str(), 0600);
    return directory / "fifo";
}
std::string emptyName(const ScratchDirectory&) {
    return "";
}

// The limits of 65,536 and 4,096 bytes are both far below the 600,000 bytes of text, so the write
// starts and then fails. The last case uses a name that is still free, which leaves the limit as
// the only cause of failure.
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

// Both results are held against fixed bytes as well as against each other, because two equally
// wrong files would pass the second comparison.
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
    // The file at the end of the links, relative to the scratch directory, where the new text must
    // arrive.
    std::string fileThatIsWritten;
    // False for a dangling link, whose target the save has to create.
    bool fileExists;
};

class SymbolicLinkTest : public SaveTest, public testing::WithParamInterface<LinkCase> {};

TEST_P(SymbolicLinkTest, KeepsTheLinksAndReplacesTheFileTheyPointTo) {
    const LinkCase& linkCase = GetParam();
    // Made in every case, as the check for leftovers lists this folder even when no link leads
    // there.
    fs::create_directory(directory / "sub");
    if (linkCase.fileExists) {
        writeFile(directory / linkCase.fileThatIsWritten, OLD_FILE);
    }
    for (const auto& [name, target] : linkCase.links) {
        // The scratch path is not known when the cases are listed, so "ABS/" stands for it:
        // "ABS/sub/doc" loses 4 characters and becomes sub/doc under the scratch directory. Other
        // targets are stored as they are and resolve from the folder of the link, so "../doc" in
        // sub/link means doc at the top.
        const std::string resolvedTarget =
            target.starts_with("ABS/") ? directory / target.substr(4) : target;
        fs::create_symlink(resolvedTarget, directory / name);
    }
    ASSERT_TRUE(save(buffer, directory / linkCase.savedName));
    EXPECT_EQ(readFile(directory / linkCase.fileThatIsWritten),
              "9 8 new\xC7"
              "text" +
                  MARK);
    // Reading through the name cannot show this: a save that replaced the link with a plain file
    // would give the same bytes under that name.
    for (const auto& [name, target] : linkCase.links) {
        EXPECT_TRUE(fs::is_symlink(directory / name)) << name;
    }
    // A temporary file could stay beside the link or beside its target, so both folders are
    // searched. Only names with a leading dot are rejected, since the links and documents belong
    // there.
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

// The last two modes add the set-group-ID and sticky bits. A save that carried over only the nine
// read, write and execute bits would turn 02664 into 0664 and fail.
INSTANTIATE_TEST_SUITE_P(Modes, PermissionTest,
                         testing::Values(fs::perms(0600), fs::perms(0640), fs::perms(0755),
                                         fs::perms(0604), fs::perms(02664), fs::perms(01644)));

// Room for exactly one more open file, as a process that is out of descriptors has; both limits
// are put back when the guard goes.
class DescriptorLimit {
  public:
    // dup gives the lowest free descriptor, and the limit is set just above it. With 0 to 4 open,
    // dup gives 5 and the limit becomes 6: one more open gets 5, the next fails with EMFILE. If
    // dup fails, lowestFree is -1 and active stays false without setrlimit being called.
    DescriptorLimit() {
        getrlimit(RLIMIT_NOFILE, &saved);
        const int lowestFree = dup(0);
        close(lowestFree);
        const rlimit limit{static_cast<rlim_t>(lowestFree) + 1, saved.rlim_max};
        active = lowestFree >= 0 && setrlimit(RLIMIT_NOFILE, &limit) == 0;
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved); }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

    bool active = false;

  private:
    rlimit saved{};
};

// The file itself can be opened, but no temporary file beside it: the directory takes files, so
// the disk or the process is what refuses, and writing in place could leave the file half
// written with nothing to put it back from.
TEST_F(SaveTest, AFileIsNotWrittenInPlaceWhenTheTemporaryFailsForAnotherReasonThanTheDirectory) {
    const std::string name = directory / "doc.qzn";
    writeFile(name, OLD_FILE);
    bool saved = true;
    {
        // Scoped to the save, so that the checks read the file and list the directory with the old
        // limit back.
        const DescriptorLimit limit;
        ASSERT_TRUE(limit.active);
        saved = save(buffer, name);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(name), OLD_FILE);
    EXPECT_EQ(namesIn(directory.path()), std::set<std::string>{"doc.qzn"});
}

TEST_F(SaveTest, ANewFileGetsTheBitsThatTheUmaskAllows) {
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        const mode_t previous = umask(mask);
        // The mask in the name, in decimal, makes each round save to names that do not exist yet:
        // 022 gives new18 and recovery18.
        const std::string name = directory / ("new" + std::to_string(mask));
        const std::string recovery = directory / ("recovery" + std::to_string(mask));
        const bool saved = save(buffer, name) && saveAsNewFile(buffer, recovery);
        // Put back before the assertion, which leaves the test when it fails and would otherwise
        // pass the changed mask on to later tests.
        umask(previous);
        ASSERT_TRUE(saved);
        // For masks 022, 077 and 002 this expects 0644, 0600 and 0664.
        EXPECT_EQ(fs::status(name).permissions(), fs::perms(0666 & ~mask));
        EXPECT_EQ(fs::status(recovery).permissions(), fs::perms(0666 & ~mask));
    }
}

// The fixture's text as saved: 3 bytes, 0xC7, 4 bytes and the mark make 9, or 8 without the mark.
const std::string NEW_FILE = "9 8 new\xC7text" + MARK;

// The user is the one who saves. A file of someoneElse is simply never given away, so it stays
// with the account that runs the tests.
enum class Owner { user, someoneElse, noFile };

struct RightsCase : NamedCase {
    Owner owner;
    fs::perms mode;
    // Becomes mode 0755 or 0555 on a folder that the user owns.
    bool directoryTakesFiles;  // for the user who saves
    bool secondName;           // a hard link to the file beside it
    bool saves;
};

// What a save must keep of a file whatever it does.
struct FileState {
    bool exists;
    mode_t mode;
    uid_t owner;
    gid_t group;
    // Drops from 2 to 1 if a file with two names is replaced by a rename, so comparing it catches
    // a broken hard link.
    nlink_t links;
};

// Uses lstat, so a symlink put in place of the file would show as a change of mode. A missing file
// gives zeros throughout, which makes two missing files compare equal.
FileState stateOf(const std::string& name) {
    struct stat status {};
    if (lstat(name.c_str(), &status) != 0) {
        return FileState{false, 0, 0, 0, 0};
    }
    return FileState{true, status.st_mode, status.st_uid, status.st_gid, status.st_nlink};
}

bool operator==(const FileState& one, const FileState& other) {
    return one.exists == other.exists && one.mode == other.mode && one.owner == other.owner &&
           one.group == other.group && one.links == other.links;
}

// GoogleTest calls this when a comparison fails. The mode holds the file type too, so a regular
// file with 0640 prints as 100640; std::oct lasts until changed, hence std::dec before the owner.
void PrintTo(const FileState& state, std::ostream* stream) {
    *stream << (state.exists ? "" : "no file, ") << "mode " << std::oct << state.mode << std::dec
            << ", owner " << state.owner << ":" << state.group << ", links " << state.links;
}

class UserRightsTest : public SaveTest, public testing::WithParamInterface<RightsCase> {};

// The save runs as a user without root's rights. Whatever happens, the file keeps its mode, its
// owner and its names, and nothing is left beside it: a file that the user may not write is not
// saved over even where the directory would let it be replaced, a writable one is saved in
// place where the directory takes no new file, and a file with two names keeps both.
TEST_P(UserRightsTest, SavesOnlyWhatTheUserMayWriteAndKeepsModeOwnerAndNames) {
    const RightsCase& rights = GetParam();
    const std::optional<UserIds> user = unprivilegedUser();
    if (!user) {
        GTEST_SKIP() << "no user without root's rights to save as (nobody is missing)";
    }
    if (rights.owner == Owner::someoneElse && !canGiveFilesAway()) {
        GTEST_SKIP() << "only root can make a file that belongs to another user";
    }
    // The user must reach the directory; only root can give it to that user, anyone else owns
    // it already.
    fs::permissions(directory.path(), fs::perms(0755));
    const std::string folder = directory / "folder";
    fs::create_directory(folder);
    const std::string name = folder + "/doc.qzn";
    if (rights.owner != Owner::noFile) {
        writeFile(name, OLD_FILE);
        if (rights.owner == Owner::user) {
            ASSERT_EQ(lchown(name.c_str(), user->uid, user->gid), 0);
        }
        fs::permissions(name, rights.mode);
        if (rights.secondName) {
            fs::create_hard_link(name, folder + "/second.qzn");
        }
    }
    ASSERT_EQ(lchown(folder.c_str(), user->uid, user->gid), 0);
    fs::permissions(folder, rights.directoryTakesFiles ? fs::perms(0755) : fs::perms(0555));
    const FileState before = stateOf(name);
    const std::set<std::string> names = namesIn(folder);

    const std::optional<bool> saved = runUnprivileged([&] { return save(buffer, name); });

    ASSERT_TRUE(saved.has_value()) << "the save could not run without root's rights";
    EXPECT_EQ(*saved, rights.saves);
    EXPECT_EQ(stateOf(name), before);
    EXPECT_EQ(namesIn(folder), names);
    // A write-only file can be read back by its owner only once it may read it (root always can).
    if (rights.owner == Owner::user) {
        fs::permissions(name, fs::perms::owner_read, fs::perm_options::add);
    }
    const std::string expected = rights.owner == Owner::noFile ? ""
                                 : rights.saves                ? NEW_FILE
                                                               : OLD_FILE;
    EXPECT_EQ(readFile(name), expected);
    if (rights.secondName) {
        EXPECT_TRUE(fs::equivalent(name, folder + "/second.qzn"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rights, UserRightsTest,
    testing::Values(
        RightsCase{{"OwnFile"}, Owner::user, fs::perms(0644), true, false, true},
        RightsCase{{"OwnReadOnlyFile"}, Owner::user, fs::perms(0444), true, false, false},
        RightsCase{{"OwnWriteOnlyFile"}, Owner::user, fs::perms(0200), true, false, true},
        RightsCase{{"OthersFile"}, Owner::someoneElse, fs::perms(0644), true, false, false},
        RightsCase{
            {"OthersFileWritableByAll"}, Owner::someoneElse, fs::perms(0666), true, false, true},
        RightsCase{{"OwnFileInADirectoryThatTakesNoFile"},
                   Owner::user,
                   fs::perms(0644),
                   false,
                   false,
                   true},
        RightsCase{{"OwnReadOnlyFileInADirectoryThatTakesNoFile"},
                   Owner::user,
                   fs::perms(0444),
                   false,
                   false,
                   false},
        RightsCase{{"NewFileInADirectoryThatTakesNoFile"},
                   Owner::noFile,
                   fs::perms(0),
                   false,
                   false,
                   false},
        RightsCase{{"FileWithTwoNames"}, Owner::user, fs::perms(0640), true, true, true},
        RightsCase{{"FileWithTwoNamesInADirectoryThatTakesNoFile"},
                   Owner::user,
                   fs::perms(0640),
                   false,
                   true,
                   true},
        RightsCase{{"ReadOnlyFileWithTwoNames"}, Owner::user, fs::perms(0444), true, true, false},
        RightsCase{{"OthersFileWithTwoNamesWritableByAll"},
                   Owner::someoneElse,
                   fs::perms(0666),
                   true,
                   true,
                   true}),
    CaseName());

// Root may write any file, and gives the new file the old one's owner and group: another user's
// file, and a file of root's own in a group that is not root's.
TEST_F(SaveTest, RootSavingAFileKeepsItsOwnerAndGroup) {
    const std::optional<UserIds> user = unprivilegedUser();
    if (!canGiveFilesAway() || !user) {
        GTEST_SKIP() << "needs root, and a user besides root to own the file";
    }
    const std::string name = directory / "doc.qzn";
    for (const uid_t owner : {user->uid, getuid()}) {
        SCOPED_TRACE(owner);
        writeFile(name, OLD_FILE);
        ASSERT_EQ(lchown(name.c_str(), owner, user->gid), 0);
        fs::permissions(name, fs::perms(0640));
        const FileState before = stateOf(name);
        ASSERT_TRUE(save(buffer, name));
        const FileState after = stateOf(name);
        EXPECT_EQ(readFile(name), NEW_FILE);
        EXPECT_EQ(after.owner, before.owner);
        EXPECT_EQ(after.group, before.group);
        EXPECT_EQ(after.mode, before.mode);
        EXPECT_EQ(namesIn(directory.path()), std::set<std::string>{"doc.qzn"});
    }
}

}  // namespace
