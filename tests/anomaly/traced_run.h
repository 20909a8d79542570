// The real program run under strace, which can make one of its system calls fail or kill it there:
// the anomaly tests' way of treating the program as a failing disk or a crash would.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// How a run ends once its script is read.
enum class Ending {
    script,      // the script leads out of the program, or its end of input does
    terminated,  // a SIGTERM while the program waits for more input
    hungUp,      // a SIGHUP then
};

struct TracedRun {
    std::string directory;  // the current directory; HOME and TMPDIR are its home/ and tmp/
    std::string input;      // standard input, the words and keys of the script
    Ending ending = Ending::script;
    // strace's own arguments before the program: the calls traced, the fault injected.
    std::vector<std::string> straceArguments;
    // Run as the user of tests/support/unprivileged_user.h.
    bool unprivileged = true;
    // With Ending::script: once the program waits for more input, `meanwhile` is done and then
    // `laterInput` typed, the end of input after it.
    std::function<void()> meanwhile;
    std::string laterInput;
};

struct RunResult {
    bool finished = false;  // ended by itself or by the signal sent; false on a timeout
    bool killed = false;    // ended by SIGKILL
    std::string output;
    std::string errors;
};

// Every call that can touch a file: a first, clean run traces these to find an operation's calls.
inline const std::string FILE_CALLS =
    "openat,open,creat,read,write,pread64,pwrite64,lseek,fsync,fdatasync,ftruncate,close,linkat,"
    "link,rename,renameat,renameat2,unlink,unlinkat,fchmod,fchmodat,chmod,fchown,fchownat,chown,"
    "newfstatat,fstat,lstat,stat,statx,readlink,readlinkat,getdents64,access,faccessat,faccessat2,"
    "flock,mkdir,mkdirat";

// The faults for the `occurrence`-th call of a name, as strace's inject= takes them after the
// name: each error of a failing disk once and from that call on, and a SIGKILL there. (EINTR says
// "try again": from a call on, every try would fail, and a program that rightly tries again would
// never end; it is injected once only.)
std::vector<std::string> faultsAt(int occurrence);

// Whether strace is there to be run.
bool straceAvailable();

// Runs the program `program` as `run` says, without strace where `straceArguments` is empty.
RunResult runTraced(const std::string& program, const TracedRun& run);

// The parts of a run, for a test that drives the program itself. Starts `program` as runTraced
// does, with `input` as its standard input and its output and errors to the files named; the
// child's process id, or -1.
pid_t startProgram(const std::string& program, const TracedRun& run, int input,
                   const std::string& outputName, const std::string& errorsName);
// Runs `words`, the first a program's path, in place of this process; _exit(127) where it cannot.
[[noreturn]] void runWords(std::vector<std::string> words);
// The program has read all that `scriptPipe` (the writing end of its standard input) held and
// waits for more: asleep in read() on standard input, or in poll() with it among the descriptors.
bool waitsForInput(pid_t program, int scriptPipe);
