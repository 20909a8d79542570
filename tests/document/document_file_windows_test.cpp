// Saving and loading on Windows: what the file system of Windows adds to the rules of a save (the
// read-only attribute, a file that another program holds without sharing it, hard links, the
// attributes that a replaced file keeps) and the names that Windows cannot give a file.
#include <gtest/gtest.h>
#include <windows.h>

// After windows.h, which it needs.
#include <sddl.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_console.h"
#include "document/document_file.h"
#include "document/file_system_windows_seam.h"
#include "document/text_buffer.h"
#include "tests/document/document_test_support.h"
#include "tests/support/named_case.h"

namespace {

using namespace std::string_literals;

const std::string MARK(1, static_cast<char>(CURSOR_MARK));
const std::string OLD_FILE = "8 7 old text" + MARK;
const std::string NEW_FILE =
    "9 8 new\xC7text" + MARK;  // what save writes for the buffer of every test here

std::wstring wide(const std::string& name) {
    return std::filesystem::path(name).wstring();
}

DWORD attributesOf(const std::string& name) {
    return GetFileAttributesW(wide(name).c_str());
}

DWORD linksOf(const std::string& name) {
    HANDLE file = CreateFileW(wide(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known =
        file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &information);
    CloseHandle(file);
    return known ? information.nNumberOfLinks : 0;
}

// Who may do what with the file, in the security descriptor language.
std::string accessOf(const std::string& name) {
    DWORD needed = 0;
    GetFileSecurityW(wide(name).c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<unsigned char> descriptor(needed);
    LPWSTR text = nullptr;
    if (needed == 0 ||
        !GetFileSecurityW(wide(name).c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed,
                          &needed) ||
        !ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        return "unknown";
    }
    const std::wstring access = text;
    LocalFree(text);
    return std::string(access.begin(), access.end());
}

// The owner's SID, as text.
std::string ownerOf(const std::string& name) {
    DWORD needed = 0;
    GetFileSecurityW(wide(name).c_str(), OWNER_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<unsigned char> descriptor(needed);
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    LPWSTR text = nullptr;
    if (needed == 0 ||
        !GetFileSecurityW(wide(name).c_str(), OWNER_SECURITY_INFORMATION, descriptor.data(), needed,
                          &needed) ||
        !GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) || owner == nullptr ||
        !ConvertSidToStringSidW(owner, &text)) {
        return "unknown";
    }
    const std::wstring sid = text;
    LocalFree(text);
    return std::string(sid.begin(), sid.end());
}

// Gives the file `name` the rights `sddl` (a DACL in the security descriptor language).
bool giveRights(const std::string& name, const std::wstring& sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        return false;
    }
    const bool given =
        SetFileSecurityW(wide(name).c_str(), DACL_SECURITY_INFORMATION, descriptor) != 0;
    LocalFree(descriptor);
    return given;
}

class WindowsSaveTest : public testing::Test {
  protected:
    WindowsSaveTest() { fill(buffer, "new text" + MARK, 8); }

    ScratchDirectory directory;
    TextBuffer buffer;
    const std::string name = directory / "doc.qzn";
};

TEST_F(WindowsSaveTest, ANewFileAndAnOldOneGetExactlyTheDocumentsBytes) {
    ASSERT_TRUE(save(buffer, name));
    EXPECT_EQ(readFile(name), NEW_FILE);
    writeFile(name, OLD_FILE + std::string(100, 'x'));
    ASSERT_TRUE(save(buffer, name));
    EXPECT_EQ(readFile(name), NEW_FILE);
    EXPECT_EQ(namesIn(directory.path()), std::set<std::string>{"doc.qzn"});
}

// Text mode would write a byte 10 as 13 10 and stop reading at a byte 26.
TEST_F(WindowsSaveTest, LineFeedsAndByte26PassInBinary) {
    const std::string cells =
        "a\n\x1A"
        "b\r\n" +
        MARK + "\x1A";
    fill(buffer, cells, 6);
    ASSERT_TRUE(save(buffer, name));
    EXPECT_EQ(readFile(name),
              "8 6 a\n\x1A"
              "b\xFF\n" +
                  MARK + "\x1A");
    TextBuffer loaded;
    openMemoryConsole("", "");
    ASSERT_TRUE(load(loaded, name));
    closeMemoryConsole();
    EXPECT_EQ(cellsOf(loaded), cells);
}

TEST_F(WindowsSaveTest, AReadOnlyFileIsNotSavedOver) {
    writeFile(name, OLD_FILE);
    ASSERT_TRUE(SetFileAttributesW(wide(name).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(save(buffer, name));
    EXPECT_EQ(readFile(name), OLD_FILE);
    EXPECT_NE(attributesOf(name) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(namesIn(directory.path()), std::set<std::string>{"doc.qzn"});
}

// Whichever way the other program opened it, only a save that its sharing allows may go on.
TEST_F(WindowsSaveTest, AFileThatAnotherProgramHoldsWithoutSharingIsNotSavedOver) {
    writeFile(name, OLD_FILE);
    for (const DWORD sharing : {DWORD{0}, DWORD{FILE_SHARE_READ}}) {
        HANDLE held = CreateFileW(wide(name).c_str(), GENERIC_READ | GENERIC_WRITE, sharing,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        EXPECT_FALSE(save(buffer, name)) << "sharing " << sharing;
        CloseHandle(held);
        EXPECT_EQ(readFile(name), OLD_FILE) << "sharing " << sharing;
        EXPECT_EQ(namesIn(directory.path()), std::set<std::string>{"doc.qzn"});
    }
}

TEST_F(WindowsSaveTest, AFileWithTwoNamesIsWrittenInPlaceAndKeepsThemBoth) {
    writeFile(name, OLD_FILE + std::string(100, 'x'));
    const std::string second = directory / "second.qzn";
    ASSERT_TRUE(CreateHardLinkW(wide(second).c_str(), wide(name).c_str(), nullptr));
    ASSERT_TRUE(save(buffer, name));
    EXPECT_EQ(readFile(name), NEW_FILE);
    EXPECT_EQ(readFile(second), NEW_FILE);
    EXPECT_EQ(linksOf(name), 2u);
    EXPECT_EQ((namesIn(directory.path())), (std::set<std::string>{"doc.qzn", "second.qzn"}));
}

TEST_F(WindowsSaveTest, AReplacedFileKeepsItsAttributes) {
    writeFile(name, OLD_FILE);
    const DWORD attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(SetFileAttributesW(wide(name).c_str(), attributes));
    ASSERT_TRUE(save(buffer, name));
    EXPECT_EQ(readFile(name), NEW_FILE);
    EXPECT_EQ(attributesOf(name) & (attributes | FILE_ATTRIBUTE_READONLY), attributes);
}

TEST_F(WindowsSaveTest, SaveAsNewFileNeverReplacesAFile) {
    writeFile(name, OLD_FILE);
    EXPECT_FALSE(saveAsNewFile(buffer, name));
    EXPECT_EQ(readFile(name), OLD_FILE);
    const std::string fresh = directory / "fresh.qzn";
    ASSERT_TRUE(saveAsNewFile(buffer, fresh));
    EXPECT_EQ(readFile(fresh), NEW_FILE);
    EXPECT_EQ((namesIn(directory.path())), (std::set<std::string>{"doc.qzn", "fresh.qzn"}));
}

// A file for its owner's eyes only, as a recovery file in a shared folder is made.
TEST_F(WindowsSaveTest, ANewFileForItsOwnerAloneIsMadeAndNeverOverAnother) {
    const std::string own = directory / "own.qzn";
    ASSERT_TRUE(saveAsNewFile(buffer, own, NewFileAccess{std::string(), true}));
    EXPECT_EQ(readFile(own), NEW_FILE);
    // Two entries, the user's and the system's, and nothing from the folder. (Wine keeps them in
    // an order of its own and drops the mark that the folder's entries are not inherited.)
    const std::string access = accessOf(own);
    EXPECT_NE(access.find("(A;;FA;;;SY)"), std::string::npos) << access;
    EXPECT_NE(access.find("(A;;FA;;;S-1-5-"), std::string::npos) << access;
    EXPECT_EQ(std::count(access.begin(), access.end(), '('), 2) << access;
    // Owned by the user whose entry it has.
    const std::size_t user = access.find("(A;;FA;;;S-1-5-") + 9;
    EXPECT_EQ(ownerOf(own), access.substr(user, access.find(')', user) - user));
    writeFile(own, OLD_FILE);
    EXPECT_FALSE(saveAsNewFile(buffer, own, NewFileAccess{std::string(), true}));
    EXPECT_EQ(readFile(own), OLD_FILE);
    EXPECT_EQ(namesIn(directory.path()), std::set<std::string>{"own.qzn"});
}

// Names that Windows would take for a device, or cannot give a file, and names that are no file.
std::vector<std::string> namesThatAreNoFile(const ScratchDirectory& directory) {
    std::filesystem::create_directory(directory / "folder");
    return {directory / "missing\\doc.qzn",
            directory / "folder",
            directory / "CON",
            directory / "con.qzn",
            directory / "NUL",
            directory / "nul .qzn",
            directory / "COM1.qzn",
            directory / "lpt9",
            directory / "AUX.txt",
            directory / "PRN",
            directory / "CONOUT$",
            directory / "doc.qzn.",
            directory / "doc.qzn ",
            directory / "a?b.qzn",
            directory / "a*b.qzn",
            directory / "a<b.qzn",
            directory / "a|b.qzn",
            directory / "a\"b.qzn",
            directory / "ab:c.qzn",
            directory / "a\tb.qzn",
            "\\\\.\\pipe\\nupo",
            "",
            "doc\0.qzn"s};
}

void expectRefusedByLoad(const std::string& name) {
    openMemoryConsole("ky", "");
    TextBuffer loaded;
    fill(loaded, "a" + MARK, 1);
    EXPECT_FALSE(load(loaded, name)) << name;
    EXPECT_EQ(takeMemoryOutput(), "Zla nazwa pliku!\n") << name;
    EXPECT_EQ(readKey(), 'y') << name;
    EXPECT_EQ(cellsOf(loaded), "a" + MARK);
    closeMemoryConsole();
}

TEST_F(WindowsSaveTest, NamesThatWindowsCannotGiveAFileAreNeitherSavedNorLoaded) {
    for (const std::string& refused : namesThatAreNoFile(directory)) {
        EXPECT_FALSE(save(buffer, refused)) << refused;
        EXPECT_FALSE(saveAsNewFile(buffer, refused)) << refused;
        expectRefusedByLoad(refused);
    }
    expectRefusedByLoad(directory / "missing.qzn");
    EXPECT_EQ(namesIn(directory.path()), std::set<std::string>{"folder"});
    EXPECT_TRUE(std::filesystem::is_empty(directory / "folder"));
}

// A document 250 and 300 characters from the root: saved beside a temporary that is longer still,
// and opened again. (Wine does not enforce the limit of 260 that Windows has without the long
// form of a path; the test shows that every call takes that form.)
TEST_F(WindowsSaveTest, ADocumentOfALongPathIsSavedAndOpened) {
    for (const std::size_t length : {std::size_t{250}, std::size_t{300}}) {
        std::wstring folder = L"\\\\?\\" + std::filesystem::absolute(directory.path()).wstring();
        std::string longName = std::filesystem::absolute(directory.path()).string();
        std::vector<std::wstring> folders;
        while (longName.size() + 1 + 20 < length) {
            const std::size_t part = std::min<std::size_t>(40, length - longName.size() - 22);
            folder += L"\\" + std::wstring(part, L'k');
            longName += "\\" + std::string(part, 'k');
            ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) ||
                        GetLastError() == ERROR_ALREADY_EXISTS);
            folders.push_back(folder);
        }
        longName += "\\" + std::string(length - longName.size() - 1 - 4, 'd') + ".qzn";
        ASSERT_EQ(longName.size(), length);
        ASSERT_TRUE(save(buffer, longName)) << longName;
        TextBuffer opened;
        openMemoryConsole("", "");
        ASSERT_TRUE(load(opened, longName)) << longName;
        closeMemoryConsole();
        EXPECT_EQ(cellsOf(opened), "new text" + MARK);
        // The scratch directory's own removal goes no deeper than 260 characters.
        EXPECT_TRUE(DeleteFileW((L"\\\\?\\" + wide(longName)).c_str()));
        for (auto made = folders.rbegin(); made != folders.rend(); ++made) {
            EXPECT_TRUE(RemoveDirectoryW(made->c_str()));
        }
    }
}

// ReplaceFileW failing as Windows documents it may, through the save's seam: the document's name
// holds the old text or the new one after each, nothing else stays beside it, and a refusal that
// passes is waited out.
int refusalsLeft = 0;

BOOL movesTheOldFileAsideAndStops(LPCWSTR replaced, LPCWSTR, LPCWSTR backup, DWORD, LPVOID,
                                  LPVOID) {
    MoveFileExW(replaced, backup, 0);
    SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
    return FALSE;
}

BOOL movesNothing(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) {
    SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    return FALSE;
}

BOOL isSharedForAWhile(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                       LPVOID exclude, LPVOID reserved) {
    if (refusalsLeft > 0) {
        --refusalsLeft;
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    return ReplaceFileW(replaced, replacement, backup, flags, exclude, reserved);
}

BOOL mayNotBeReplaced(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

struct ReplaceCase : NamedCase {
    ReplaceFileCall call;
    int refusals;
    bool saved;
};

class ReplaceFailure : public WindowsSaveTest, public testing::WithParamInterface<ReplaceCase> {
  protected:
    void TearDown() override { replaceFileCallForTests(nullptr); }
};

TEST_P(ReplaceFailure, LeavesTheOldTextOrTheNewUnderTheName) {
    writeFile(name, OLD_FILE);
    refusalsLeft = GetParam().refusals;
    replaceFileCallForTests(GetParam().call);
    EXPECT_EQ(save(buffer, name), GetParam().saved);
    replaceFileCallForTests(nullptr);
    EXPECT_EQ(readFile(name), GetParam().saved ? NEW_FILE : OLD_FILE);
    EXPECT_EQ(namesIn(directory.path()), std::set<std::string>{"doc.qzn"});
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ReplaceFailure,
    testing::Values(
        ReplaceCase{{"OldFileMovedAsideAndLeftThere"}, movesTheOldFileAsideAndStops, 0, true},
        ReplaceCase{{"NeitherFileMoved"}, movesNothing, 0, false},
        ReplaceCase{{"SharedForAWhile"}, isSharedForAWhile, 3, true},
        ReplaceCase{{"SharedForLongerThanASecond"}, isSharedForAWhile, 100, false},
        ReplaceCase{{"WritableButNotReplaceable"}, mayNotBeReplaced, 0, true}),
    CaseName());

// The rights of the temporary while it is one, seen by the seam.
std::string temporaryAccess;

BOOL notesTheTemporarysRights(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                              LPVOID exclude, LPVOID reserved) {
    const std::wstring name = replacement;
    temporaryAccess = accessOf(std::filesystem::path(name).string());
    return ReplaceFileW(replaced, replacement, backup, flags, exclude, reserved);
}

// The temporary of a save and a file made beside the document like it (the recovery file) may be
// read by no more users than the document: they take its entries, not the folder's.
TEST_F(WindowsSaveTest, TheTemporaryAndAFileLikeTheDocumentTakeItsRights) {
    writeFile(name, OLD_FILE);
    const std::string own = ownerOf(name);
    ASSERT_NE(own, "unknown");
    const std::wstring owner(own.begin(), own.end());
    ASSERT_TRUE(giveRights(name, L"D:P(A;;FA;;;" + owner + L")"));
    replaceFileCallForTests(notesTheTemporarysRights);
    const bool saved = save(buffer, name);
    replaceFileCallForTests(nullptr);
    ASSERT_TRUE(saved);
    for (const std::string& access :
         {temporaryAccess, [&] {
              const std::string beside = directory / "beside.qzn";
              EXPECT_TRUE(saveAsNewFile(buffer, beside, NewFileAccess{name, false}));
              return accessOf(beside);
          }()}) {
        EXPECT_NE(access.find("(A;;FA;;;" + own + ")"), std::string::npos) << access;
        // Besides the user's own right to give the temporary's name away, nothing.
        EXPECT_EQ(std::count(access.begin(), access.end(), '('), 2) << access;
        EXPECT_EQ(access.find(";;;BU)"), std::string::npos) << access;
        EXPECT_EQ(access.find(";;;WD)"), std::string::npos) << access;
    }
}

// The temporary is hidden while it is one; the document it becomes is not.
TEST_F(WindowsSaveTest, ANewDocumentIsNotHidden) {
    ASSERT_TRUE(save(buffer, name));
    EXPECT_EQ(attributesOf(name) & FILE_ATTRIBUTE_HIDDEN, 0u);
    ASSERT_TRUE(save(buffer, name));
    EXPECT_EQ(attributesOf(name) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(WindowsSaveTest, ANameWithPolishLettersIsAFileOfThatName) {
    // The file system's UTF-8, as the names reach the document library (a path made of a
    // std::string would take it for the ANSI code page's).
    const std::string polish =
        directory.path().string() + "\\za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87.qzn";
    ASSERT_TRUE(save(buffer, polish));
    EXPECT_TRUE(std::filesystem::exists(directory.path() / L"za\u017C\u00F3\u0142\u0107.qzn"));
    TextBuffer loaded;
    openMemoryConsole("", "");
    ASSERT_TRUE(load(loaded, polish));
    closeMemoryConsole();
    EXPECT_EQ(cellsOf(loaded), "new text" + MARK);
}

}  // namespace
