// A fault fixture for the file calls that saving makes. The link of the document tests wraps each
// of them (see CMakeLists.txt): the wrapper notes every call in order, and can make one chosen
// call fail as a failing disk would, or kill the process there as a user or the system may.
#pragma once

#include <cerrno>
#include <vector>

enum class FileCall {
    makeAnonymousFile,  // open with O_TMPFILE
    flushFile,          // fsync of a regular file
    flushDirectory,     // fsync of a directory
    closeFile,          // close of a regular file
    truncate,           // ftruncate
    hiddenLink,         // linkat: an anonymous file gets a name
    link,
    rename,
};

// Makes the `occurrence`-th call of `call` fail with `error` (counted from 1 since the fixture was
// made), and with `andLater` every later one too. A failing close still releases the descriptor,
// as the kernel's does.
void failFileCall(FileCall call, int occurrence, bool andLater = false, int error = EIO);
// Kills the process with SIGKILL at the `occurrence`-th call of `call`, before it is made.
void killAtFileCall(FileCall call, int occurrence);
// O_TMPFILE refused as on a file system that lacks it (EOPNOTSUPP).
void refuseAnonymousFiles();

// Whether the failure asked for has happened.
bool fileCallFailed();
// The calls since the fixture was made, in order.
const std::vector<FileCall>& fileCallsSeen();

// While one exists, calls are counted and faults can be asked for; every fault and count goes
// with it.
class FileFaultFixture {
  public:
    FileFaultFixture();
    ~FileFaultFixture();
    FileFaultFixture(const FileFaultFixture&) = delete;
    FileFaultFixture& operator=(const FileFaultFixture&) = delete;
};
