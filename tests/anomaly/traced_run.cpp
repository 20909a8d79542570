/*
 * Starts a program in a child process, with or without strace in front of it, feeds it a script
 * through a pipe and gathers what it wrote and how it ended. runTraced fills the pipe first, then
 * has startProgram fork a child that sets up its surroundings and executes the words. From then on
 * the parent polls: waitpid tells whether the child has ended, and /proc whether the program has
 * read its script and sleeps. One deadline covers both polling loops, and a child still there
 * after it is killed with its process group.
 */
#include "tests/anomaly/traced_run.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

#include "harness/whole_file.h"
#include "tests/support/unprivileged_user.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto RUN_LIMIT = std::chrono::seconds(5);
constexpr const char* STRACE = "/usr/bin/strace";

bool dropRights() {
    const std::optional<UserIds> user = unprivilegedUser();
    if (geteuid() != 0) {
        return true;
    }
    // The user id goes last: once it is given up, the process may no longer change its groups.
    // Without a user to change to, the result is false and the child exits.
    return user && setgroups(0, nullptr) == 0 && setgid(user->gid) == 0 && setuid(user->uid) == 0;
}

// In the child: the streams, the directory, the environment and the user, then the program.
[[noreturn]] void runChild(const std::string& program, const TracedRun& run, int input,
                           const std::string& outputName, const std::string& errorsName) {
    // A session of its own makes the child the leader of a new process group, which lets runTraced
    // kill strace and the program together through the negative process id.
    setsid();
    // Opened before the change of directory and of user, so a relative name counts from the
    // caller's directory and the unprivileged user needs no right to create these files.
    const int output = open(outputName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errors = open(errorsName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (output < 0 || errors < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 ||
        dup2(errors, 2) < 0 || chdir(run.directory.c_str()) != 0 ||
        (run.unprivileged && !dropRights())) {
        _exit(127);
    }
    umask(022);
    setenv("HOME", (run.directory + "/home").c_str(), 1);
    setenv("TMPDIR", (run.directory + "/tmp").c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    if (!run.straceArguments.empty()) {
        // LeakSanitizer cannot work in a traced process; the last of the options counts.
        const char* options = getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS",
               (std::string(options != nullptr ? options : "") + ":detect_leaks=0").c_str(), 1);
    }
    std::vector<std::string> words;
    if (!run.straceArguments.empty()) {
        words.push_back(STRACE);
        words.insert(words.end(), run.straceArguments.begin(), run.straceArguments.end());
    }
    words.push_back(program);
    runWords(std::move(words));
}

// The program itself: strace's child where strace runs it.
pid_t programOf(pid_t child, bool traced) {
    if (!traced) {
        return child;
    }
    // The kernel lists the children's process ids here, separated by spaces, and the first is
    // taken. Until strace has forked the list is empty, the read fails and 0 means "not yet".
    std::ifstream children("/proc/" + std::to_string(child) + "/task/" + std::to_string(child) +
                           "/children");
    pid_t program = 0;
    return children >> program ? program : 0;
}

}  // namespace

bool waitsForInput(pid_t program, int scriptPipe) {
    int unread = 0;
    if (ioctl(scriptPipe, FIONREAD, &unread) != 0 || unread != 0) {
        return false;
    }
    // Asleep, not stopped by strace on the way out of the read that took the script.
    std::ifstream status("/proc/" + std::to_string(program) + "/stat");
    std::string line;
    std::getline(status, line);
    // The name stands in parentheses and may hold some itself: in "42 (a) b) S 1" only the last
    // one ends the name, and the state follows it.
    const std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos || line.compare(nameEnd, 3, ") S") != 0) {
        return false;
    }
    // For a sleeping process the line begins with the call's number and its first argument in
    // hexadecimal, so a read on standard input starts "0 0x0". The numbers are those of x86-64.
    std::ifstream call("/proc/" + std::to_string(program) + "/syscall");
    std::string number;
    std::string fd;
    constexpr const char* READ = "0";
    constexpr const char* POLL = "7";
    return call >> number >> fd && ((number == READ && fd == "0x0") || number == POLL);
}

// For 3 the list starts "error=EIO:when=3", "error=EIO:when=3+" and ends "signal=KILL:when=3", ten
// faults in all.
std::vector<std::string> faultsAt(int occurrence) {
    const std::string once = std::to_string(occurrence);
    std::vector<std::string> faults;
    for (const char* error : {"EIO", "ENOSPC", "EDQUOT", "EACCES", "EINTR"}) {
        faults.push_back(std::string("error=") + error + ":when=" + once);
        if (std::string(error) != "EINTR") {
            faults.push_back(std::string("error=") + error + ":when=" + once + "+");
        }
    }
    faults.push_back("signal=KILL:when=" + once);
    return faults;
}

void runWords(std::vector<std::string> words) {
    // The pointers lead into `words`, which must stay unchanged until execv; the null pointer ends
    // the list.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

bool straceAvailable() {
    return access(STRACE, X_OK) == 0;
}

pid_t startProgram(const std::string& program, const TracedRun& run, int input,
                   const std::string& outputName, const std::string& errorsName) {
    const pid_t child = fork();
    if (child == 0) {
        runChild(program, run, input, outputName, errorsName);
    }
    return child;
}

RunResult runTraced(const std::string& program, const TracedRun& run) {
    RunResult result;
    const std::string outputName = run.directory + "/../output";
    const std::string errorsName = run.directory + "/../errors";
    int script[2];
    // Close-on-exec keeps the program from inheriting the writing end, which would hold back its
    // end of input for ever. The copy dup2 makes as descriptor 0 does not carry the flag.
    if (pipe2(script, O_CLOEXEC) != 0) {
        return result;
    }
    // The script is all there before the program starts, so that it reads the same in every run
    // and makes the same calls.
    const bool written =
        write(script[1], run.input.data(), run.input.size()) == ssize_t(run.input.size());
    const pid_t child = startProgram(program, run, script[0], outputName, errorsName);
    close(script[0]);
    if (child < 0) {
        close(script[1]);
        return result;
    }
    const Clock::time_point deadline = Clock::now() + RUN_LIMIT;
    bool laterTyped = true;
    int status = 0;
    pid_t ended = 0;
    if ((run.ending == Ending::script && !run.meanwhile) || !written) {
        close(script[1]);
        script[1] = -1;
    } else {
        // A fault may end the program before it waits.
        pid_t target = 0;
        // waitpid is asked first, and its answer is kept in `ended`: a child can be waited for
        // only once, so the later loop must not ask again.
        while (Clock::now() < deadline && (ended = waitpid(child, &status, WNOHANG)) == 0 &&
               ((target = programOf(child, !run.straceArguments.empty())) <= 0 ||
                !waitsForInput(target, script[1]))) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (ended == 0 && run.ending != Ending::script) {
            kill(target, run.ending == Ending::terminated ? SIGTERM : SIGHUP);
        } else if (ended == 0) {
            // `meanwhile` is set here, as a script run without it took the first branch.
            run.meanwhile();
            laterTyped = write(script[1], run.laterInput.data(), run.laterInput.size()) ==
                         ssize_t(run.laterInput.size());
            close(script[1]);
            script[1] = -1;
        }
    }
    // The child is asked before the clock, so one that ended just at the deadline still counts as
    // ended.
    while (ended == 0 && (ended = waitpid(child, &status, WNOHANG)) == 0 &&
           Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (ended != child) {
        kill(-child, SIGKILL);
        waitpid(child, &status, 0);
    } else {
        result.finished = laterTyped;
        // strace ends as its program did, by the same signal.
        result.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
    // For the endings by signal the pipe stayed open until now, so that the program met the signal
    // and not an end of input.
    if (script[1] >= 0) {
        close(script[1]);
    }
    result.output = readFile(outputName);
    result.errors = readFile(errorsName);
    return result;
}
