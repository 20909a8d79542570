// The Windows files and pages of the document.
//
// Names arrive as the file system's UTF-8 and meet Windows as UTF-16; a name that Windows cannot
// give a file (a device such as CON or NUL, a trailing dot, a character such as ? or :) is
// refused before anything is opened, as a name that cannot be opened. Files are always binary:
// every byte reaches the disk as it is.
//
// Saving keeps the old text until the new one is on the disk. As a rule the new content goes to
// a temporary file beside the document, is flushed to the disk, and then takes the document's
// place in one step: ReplaceFileW over an existing file, which keeps its attributes, security and
// creation time; MoveFileExW for a new one. A read-only file is not saved over, nor one that
// another program holds open without sharing it. A file with more names than one (hard links)
// keeps them all: it is written in place once a copy of its old text is on the disk beside it,
// and the copy puts the old text back after a failure.
#include <windows.h>

// After windows.h, which it needs.
#include <sddl.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/windows_names.h"
#include "document/file_system.h"
#include "document/file_system_windows_seam.h"

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

// Large enough that the system calls cost nothing beside the bytes, small enough to stay in cache.
constexpr std::size_t COPY_BLOCK = 256 * 1024;
// Random names are hardly ever taken; this many tries only ends a hopeless search.
constexpr int NAME_ATTEMPTS = 100;
constexpr const wchar_t* HIDDEN_PREFIX = L".nupo-save-";
// A virus scanner or an indexer that has just opened a file holds it for a moment: a replace that
// it refuses is tried again after these pauses, about a second in all.
constexpr DWORD RETRY_PAUSES_MS[] = {20, 50, 100, 200, 300, 400};

ReplaceFileCall replaceFileCall = ReplaceFileW;

bool isPassing(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// An open handle that is closed on every path out.
class Handle {
  public:
    explicit Handle(HANDLE opened) : handle(opened) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE get() const { return handle; }
    bool isOpen() const { return handle != INVALID_HANDLE_VALUE; }
    HANDLE release() {
        const HANDLE kept = handle;
        handle = INVALID_HANDLE_VALUE;
        return kept;
    }
    bool close() {
        if (!isOpen()) {
            return false;
        }
        return CloseHandle(release()) != 0;
    }
    void reset(HANDLE opened) {
        close();
        handle = opened;
    }

  private:
    HANDLE handle;
};

// The UTF-16 name Windows is given, or false for a name that it cannot take.
bool windowsName(const std::string& name, std::wstring& wide) {
    std::u16string units;
    if (!windowsCanUseName(name) || !utf16NameOf(name, units)) {
        return false;
    }
    wide.assign(units.begin(), units.end());
    return true;
}

// The name from the root of its drive: ReplaceFileW is not given relative names everywhere
// (Wine's refuses them), and the temporary file's folder is then plain to see. In the form that
// takes paths of any length (\\?\C:\..., \\?\UNC\server\share\...), since a path of 260
// characters or more is refused in the plain one whatever the program's manifest says, unless the
// system allows long paths too; and the temporary beside a document is longer than the document.
// GetFullPathNameW has already made the name what Windows would (no "." or "..", backslashes),
// which the long form does not do.
bool makeFull(std::wstring& name) {
    const DWORD needed = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return false;
    }
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(name.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) {
        return false;
    }
    full.resize(length);
    if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) {
        name = std::move(full);
    } else if (full.rfind(L"\\\\", 0) == 0) {
        name = L"\\\\?\\UNC\\" + full.substr(2);
    } else if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') {
        name = L"\\\\?\\" + full;
    } else {
        name = std::move(full);
    }
    return true;
}

const wchar_t* wide(const std::wstring& name) {
    return name.c_str();
}

// The folder that holds `name`, as a name that a file name can be appended to.
std::wstring directoryOf(const std::wstring& name) {
    const bool drive = name.size() >= 2 && name[1] == L':';
    const std::size_t separator = name.find_last_of(L"/\\");
    if (separator == std::wstring::npos) {
        // "C:name" is a name in the current folder of drive C.
        return drive ? name.substr(0, 2) : std::wstring(L".\\");
    }
    return name.substr(0, separator + 1);
}

std::wstring randomLetters() {
    static std::mt19937 generator(std::random_device{}() ^ GetCurrentProcessId() ^ GetTickCount());
    constexpr const wchar_t* LETTERS =
        L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<int> pick(0, 61);
    std::wstring letters;
    for (int letter = 0; letter < 6; ++letter) {
        letters += LETTERS[pick(generator)];
    }
    return letters;
}

bool writeAllTo(HANDLE file, const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes, piece, &written, nullptr) || written == 0) {
            return false;
        }
        bytes += written;
        count -= written;
    }
    return true;
}

// Ends the file where the last write ended and puts it on the disk.
bool endAndFlush(HANDLE file) {
    return SetEndOfFile(file) && FlushFileBuffers(file);
}

bool rewind(HANDLE file) {
    LARGE_INTEGER start{};
    return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != 0;
}

// Puts the whole content of `from` in place of the content of `to`, on the disk.
bool copyContent(HANDLE from, HANDLE to) {
    const std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[COPY_BLOCK]);
    if (!block || !rewind(from) || !rewind(to)) {
        return false;
    }
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(from, block.get(), static_cast<DWORD>(COPY_BLOCK), &got, nullptr)) {
            return false;
        }
        if (got == 0) {
            return endAndFlush(to);
        }
        if (!writeAllTo(to, block.get(), got)) {
            return false;
        }
    }
}

// A file beside the document that nothing else has the name of, open for reading and writing.
// Its name stays until it is removed or given to the document.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::wstring& directory, SECURITY_ATTRIBUTES* security = nullptr)
        : file(INVALID_HANDLE_VALUE) {
        for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
            const std::wstring candidate = directory + HIDDEN_PREFIX + randomLetters();
            // Hidden until it takes the document's name, as it is on Linux by its dot.
            const HANDLE made = CreateFileW(wide(candidate), GENERIC_READ | GENERIC_WRITE, 0,
                                            security, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
            if (made != INVALID_HANDLE_VALUE) {
                file.reset(made);
                name = candidate;
                return;
            }
            failure = GetLastError();
            if (failure != ERROR_FILE_EXISTS && failure != ERROR_ALREADY_EXISTS) {
                return;
            }
        }
    }
    ~TemporaryFile() {
        file.close();
        if (!name.empty()) {
            DeleteFileW(wide(name));
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool created() const { return file.isOpen(); }
    DWORD creationError() const { return failure; }
    HANDLE handle() const { return file.get(); }
    bool close() { return file.close(); }
    const std::wstring& path() const { return name; }
    // The name now belongs to the document, or holds what must not be lost: it is not removed.
    void keep() { name.clear(); }

  private:
    Handle file;
    std::wstring name;
    DWORD failure = 0;
};

bool writeTemporary(TemporaryFile& temporary, const ContentWriter& writeContent) {
    return writeContent(OutputFile{reinterpret_cast<std::intptr_t>(temporary.handle())}) &&
           FlushFileBuffers(temporary.handle()) && temporary.close();
}

// The document over the file's old content. The file is never empty in between: it is cut to
// the new length only after the new content is written.
bool writeInPlace(Handle& file, const ContentWriter& writeContent) {
    return rewind(file.get()) &&
           writeContent(OutputFile{reinterpret_cast<std::intptr_t>(file.get())}) &&
           endAndFlush(file.get()) && file.close();
}

// A document where no file of the name exists: made complete, then given the name, in place of
// a file that appeared meanwhile only with Existing::replace.
bool saveNewFile(const std::wstring& target, Existing existing, const ContentWriter& writeContent,
                 SECURITY_ATTRIBUTES* security = nullptr) {
    TemporaryFile temporary(directoryOf(target), security);
    if (!temporary.created() || !writeTemporary(temporary, writeContent)) {
        return false;
    }
    const DWORD flags =
        MOVEFILE_WRITE_THROUGH | (existing == Existing::replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!SetFileAttributesW(wide(temporary.path()), FILE_ATTRIBUTE_NORMAL) ||
        !MoveFileExW(wide(temporary.path()), wide(target), flags)) {
        return false;
    }
    temporary.keep();
    return true;
}

// The old text goes to the copy, on the disk, before the file is touched. After a failure the old
// text is put back and the copy goes; when even that fails, the copy stays.
bool saveInPlaceKeepingACopy(Handle& file, const std::wstring& directory,
                             const ContentWriter& writeContent, SECURITY_ATTRIBUTES* security) {
    TemporaryFile copy(directory, security);
    if (!copy.created() || !copyContent(file.get(), copy.handle())) {
        return false;
    }
    if (writeInPlace(file, writeContent)) {
        return true;
    }
    if (!file.isOpen() || !copyContent(copy.handle(), file.get())) {
        copy.keep();
    }
    return false;
}

// The new file gets the old one's attributes before it takes its place: ReplaceFileW merges them
// on Windows, but not every implementation of it does (Wine's does not).
bool takeAttributes(const TemporaryFile& temporary, DWORD attributes) {
    constexpr DWORD SETTABLE = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                               FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_SYSTEM;
    const DWORD kept = attributes & SETTABLE;
    return SetFileAttributesW(wide(temporary.path()), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
}

// The security identifier of the user that the program runs as, as text ("S-1-5-21-..."); empty
// where it cannot be had.
std::wstring userSid() {
    HANDLE token = INVALID_HANDLE_VALUE;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return L"";
    }
    DWORD needed = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
    std::vector<unsigned char> information(needed);
    std::wstring sid;
    LPWSTR text = nullptr;
    if (needed != 0 && GetTokenInformation(token, TokenUser, information.data(), needed, &needed) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(information.data())->User.Sid,
                               &text)) {
        sid = text;
        LocalFree(text);
    }
    CloseHandle(token);
    return sid;
}

// Who may do what with the file `name`, for a file made beside it that no more users may read:
// its entries as entries of the new file's own, none inherited from the folder besides, and the
// user's right to remove or rename what the program made (the temporary's name is given to the
// document). Null where they cannot be read.
class RightsLike {
  public:
    explicit RightsLike(const std::wstring& name) {
        DWORD needed = 0;
        GetFileSecurityW(wide(name), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
        std::vector<unsigned char> found(needed);
        LPWSTR text = nullptr;
        const std::wstring user = userSid();
        if (needed == 0 || user.empty() ||
            !GetFileSecurityW(wide(name), DACL_SECURITY_INFORMATION, found.data(), needed,
                              &needed) ||
            !ConvertSecurityDescriptorToStringSecurityDescriptorW(
                found.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
            return;
        }
        std::wstring entries = text;
        LocalFree(text);
        const std::size_t first = entries.find(L'(');
        if (entries.rfind(L"D:", 0) != 0 || first == std::wstring::npos) {
            return;
        }
        entries = entries.substr(first);
        for (std::size_t at = entries.find(L";ID;"); at != std::wstring::npos;
             at = entries.find(L";ID;", at)) {
            entries.replace(at, 4, L";;");
        }
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(
                (L"D:P" + entries + L"(A;;SD;;;" + user + L")").c_str(), SDDL_REVISION_1,
                &descriptor, nullptr)) {
            attributes.lpSecurityDescriptor = descriptor;
        }
    }
    ~RightsLike() {
        if (descriptor != nullptr) {
            LocalFree(descriptor);
        }
    }
    RightsLike(const RightsLike&) = delete;
    RightsLike& operator=(const RightsLike&) = delete;

    SECURITY_ATTRIBUTES* security() { return descriptor != nullptr ? &attributes : nullptr; }

  private:
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

enum class Replaced { yes, no, notAllowed };

// The temporary file takes the document's place. The old file goes to a backup name meanwhile,
// so that whatever ReplaceFileW's failure, the document's name holds the old text or the new one:
// ERROR_UNABLE_TO_MOVE_REPLACEMENT leaves both files their names;
// ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 leaves the old one at the backup name, where the new one is
// moved into the name or else the old one put back; ERROR_UNABLE_TO_REMOVE_REPLACED and a sharing
// or access failure leave both their names, and are tried again for a while. An access failure that
// lasts says that the user may write the file but not replace it.
Replaced replaceWith(TemporaryFile& temporary, const std::wstring& target) {
    const std::wstring backup = directoryOf(target) + HIDDEN_PREFIX + randomLetters();
    DWORD error = 0;
    for (std::size_t attempt = 0;; ++attempt) {
        if (replaceFileCall(wide(target), wide(temporary.path()), wide(backup),
                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
            temporary.keep();
            DeleteFileW(wide(backup));
            return Replaced::yes;
        }
        error = GetLastError();
        if (!isPassing(error) || attempt == std::size(RETRY_PAUSES_MS)) {
            break;
        }
        Sleep(RETRY_PAUSES_MS[attempt]);
    }
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        if (MoveFileExW(wide(temporary.path()), wide(target), MOVEFILE_WRITE_THROUGH)) {
            temporary.keep();
            DeleteFileW(wide(backup));
            return Replaced::yes;
        }
        if (!MoveFileExW(wide(backup), wide(target), MOVEFILE_WRITE_THROUGH)) {
            temporary.keep();  // neither took the name back: both texts stay where they are
        }
        return Replaced::no;
    }
    return error == ERROR_ACCESS_DENIED ? Replaced::notAllowed : Replaced::no;
}

// Opening the file for writing is what tells whether the user may write it, and whether another
// program holds it without sharing: replacing it would get past both.
bool saveOverFile(const std::wstring& target, DWORD attributes, const ContentWriter& writeContent) {
    Handle file(CreateFileW(wide(target), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file.isOpen() || GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file.get(), &information)) {
        return false;
    }
    const std::wstring directory = directoryOf(target);
    // The temporary and the copy hold the text too: no more users may read them than the file.
    RightsLike rights(target);
    if (information.nNumberOfLinks > 1) {
        return saveInPlaceKeepingACopy(file, directory, writeContent, rights.security());
    }
    TemporaryFile temporary(directory, rights.security());
    if (!temporary.created()) {
        return temporary.creationError() == ERROR_ACCESS_DENIED && writeInPlace(file, writeContent);
    }
    if (!writeTemporary(temporary, writeContent) || !takeAttributes(temporary, attributes)) {
        return false;
    }
    file.close();
    const Replaced replaced = replaceWith(temporary, target);
    if (replaced != Replaced::notAllowed) {
        return replaced == Replaced::yes;
    }
    // Written in place once a copy of the old text is on the disk, as on Linux.
    file.reset(CreateFileW(wide(target), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.isOpen() &&
           saveInPlaceKeepingACopy(file, directory, writeContent, rights.security());
}

}  // namespace

InputFile::InputFile(const std::string& name) {
    std::wstring path;
    if (!windowsName(name, path) || !makeFull(path)) {
        return;
    }
    Handle file(CreateFileW(
        wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER size{};
    if (!file.isOpen() || GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileSizeEx(file.get(), &size)) {
        return;
    }
    length = size.QuadPart;
    handle = reinterpret_cast<std::intptr_t>(file.release());
}

InputFile::~InputFile() {
    if (isOpen()) {
        CloseHandle(reinterpret_cast<HANDLE>(handle));
    }
}

std::int64_t InputFile::read(unsigned char* destination, std::size_t count) {
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    if (!ReadFile(reinterpret_cast<HANDLE>(handle), destination, wanted, &got, nullptr)) {
        return -1;
    }
    return got;
}

bool writeToFile(OutputFile file, const unsigned char* bytes, std::size_t count) {
    return writeAllTo(reinterpret_cast<HANDLE>(file.handle), bytes, count);
}

bool writeFileSafely(const std::string& name, Existing existing,
                     const ContentWriter& writeContent) {
    std::wstring target;
    if (!windowsName(name, target) || !makeFull(target)) {
        return false;
    }
    const DWORD attributes = GetFileAttributesW(wide(target));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return GetLastError() == ERROR_FILE_NOT_FOUND &&
               saveNewFile(target, existing, writeContent);
    }
    // Only a plain file that may be written is saved over; a read-only one is the user's word
    // that it must not change, which replacing it would get past.
    constexpr DWORD NOT_SAVED_OVER =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE;
    if ((attributes & NOT_SAVED_OVER) != 0 || existing == Existing::keep) {
        return false;
    }
    return saveOverFile(target, attributes, writeContent);
}

bool writeNewFileSafely(const std::string& name, const NewFileAccess& access,
                        const ContentWriter& writeContent) {
    if (!access.ownerOnly) {
        std::wstring like;
        if (access.sameAs.empty() || !windowsName(access.sameAs, like) || !makeFull(like) ||
            GetFileAttributesW(wide(like)) == INVALID_FILE_ATTRIBUTES) {
            // A new file gets what its folder gives new files, as the file beside it did.
            return writeFileSafely(name, Existing::keep, writeContent);
        }
        std::wstring target;
        if (!windowsName(name, target) || !makeFull(target)) {
            return false;
        }
        RightsLike rights(like);
        return saveNewFile(target, Existing::keep, writeContent, rights.security());
    }
    std::wstring target;
    if (!windowsName(name, target) || !makeFull(target) ||
        GetFileAttributesW(wide(target)) != INVALID_FILE_ATTRIBUTES ||
        GetLastError() != ERROR_FILE_NOT_FOUND) {
        return false;
    }
    // Owned by the user, full access for the user and the system alone, none inherited from the
    // folder.
    const std::wstring user = userSid();
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (user.empty() || !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                            (L"O:" + user + L"D:P(A;;FA;;;" + user + L")(A;;FA;;;SY)").c_str(),
                            SDDL_REVISION_1, &descriptor, nullptr)) {
        return false;
    }
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
    const bool saved = saveNewFile(target, Existing::keep, writeContent, &security);
    LocalFree(descriptor);
    return saved;
}

namespace {

// A variable of the environment in the file system's UTF-8; empty where it is not set.
std::string environmentVariable(const wchar_t* name) {
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) {
        return "";
    }
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), needed);
    value.resize(length < needed ? length : 0);
    return utf8NameOf(std::u16string(value.begin(), value.end()));
}

}  // namespace

std::string homeDirectory() {
    return environmentVariable(L"USERPROFILE");
}

std::string temporaryDirectory() {
    wchar_t path[MAX_PATH + 1] = {};
    DWORD length = GetTempPathW(MAX_PATH + 1, path);
    if (length == 0 || length > MAX_PATH) {
        return "";
    }
    // Without the backslash that ends it, as a folder's name is given elsewhere.
    if (length > 3 && path[length - 1] == L'\\') {
        --length;
    }
    return utf8NameOf(std::u16string(path, path + length));
}

void* mapPages(std::size_t bytes) {
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void unmapPages(void* pages, std::size_t) {
    VirtualFree(pages, 0, MEM_RELEASE);
}

void replaceFileCallForTests(ReplaceFileCall call) {
    replaceFileCall = call != nullptr ? call : ReplaceFileW;
}

// Windows tells no more than whether a write succeeded: a name moved with MOVEFILE_WRITE_THROUGH
// is on the disk when the move returns, so there is no folder left unsure, and the copy of a file
// written in place (one with several names) is put back, or kept under its own hidden name beside
// the file, where nothing looks for it.
WriteReport writeFileReporting(const std::string& name, Existing existing,
                               const ContentWriter& writeContent) {
    return WriteReport{
        writeFileSafely(name, existing, writeContent) ? WriteResult::written : WriteResult::failed,
        std::string()};
}

WriteReport writeNewFileReporting(const std::string& name, const NewFileAccess& access,
                                  const ContentWriter& writeContent) {
    return WriteReport{
        writeNewFileSafely(name, access, writeContent) ? WriteResult::written : WriteResult::failed,
        std::string()};
}

// The volume and the file's index stand for the device and the number of a POSIX file.
std::optional<FileStamp> stampOf(const std::string& name) {
    std::wstring target;
    if (!windowsName(name, target) || !makeFull(target)) {
        return std::nullopt;
    }
    Handle file(CreateFileW(wide(target), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file.isOpen() || !GetFileInformationByHandle(file.get(), &information)) {
        return std::nullopt;
    }
    const auto join = [](DWORD high, DWORD low) {
        return (static_cast<std::uint64_t>(high) << 32) | low;
    };
    return FileStamp{
        information.dwVolumeSerialNumber,
        join(information.nFileIndexHigh, information.nFileIndexLow),
        static_cast<std::int64_t>(join(information.nFileSizeHigh, information.nFileSizeLow)),
        static_cast<std::int64_t>(join(information.ftLastWriteTime.dwHighDateTime,
                                       information.ftLastWriteTime.dwLowDateTime))};
}

std::vector<std::string> oldTextCopiesOf(const std::string&) {
    return {};
}
