// The copy that the keeper thread writes behind the typing, with a fault injected by strace at each
// system call of one copy's write, in turn: each error of a failing disk once and from that call
// on, and a SIGKILL there. The first copy of a run makes the recovery file, a later one replaces
// it; beside the document, or in the current directory where the document's folder takes no file.
// strace is attached to the keeper thread alone, once that thread runs, so that a fault hits
// the keeper's calls and never the main thread's calls of the same name (strace counts the calls
// of each thread apart); the calls are those of a first, clean run.
//
// After every run the recovery file is the copy before or the new one, whole; no hidden file of the
// program is left once the keeper has given the copy up; the program goes on with its text, and a
// save then writes the whole text and removes the copy. After a SIGKILL the next save in the folder
// removes any temporary left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "harness/scratch_directory.h"
#include "harness/whole_file.h"
#include "tests/anomaly/traced_run.h"
#include "tests/support/named_case.h"
#include "tests/support/unprivileged_user.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The hidden files of the program: temporaries, copies of an old text.
const std::string HIDDEN_PREFIX = ".nupo-";
const std::string SAVE_FAILED = "Nie udalo sie zapisac pliku!";

// The document, and the texts that the keys make of it: " X" typed as it opens, then "Y", then
// "Z" before the save.
const std::string OLD_TEXT = "5 4 aaaa\xba";
const std::string FIRST_TEXT = "7 6 aaaa\xc7X\xba";
const std::string SECOND_TEXT = "8 7 aaaa\xc7XY\xba";
const std::string LAST_TEXT_AFTER_FIRST = "8 7 aaaa\xc7XZ\xba";
const std::string LAST_TEXT_AFTER_LATER = "9 8 aaaa\xc7XYZ\xba";
const std::string OPEN_AND_TYPE = "2 d/doc X";
const std::string SECOND_KEY = "Y";
// "Z", then the file menu's save; after a failed save one key is waited for, which takes the first
// space; then leave, no, and leave the main menu.
const std::string LAST_KEY_AND_SAVE =
    "Z\x1b"
    "1  0 n 0";
// Generous, for a loaded machine: a copy comes two seconds after the last key.
constexpr Clock::duration WAIT_LIMIT = std::chrono::seconds(15);
// Runs at once in each piece: each spends most of its time waiting for the program's pause.
constexpr int RUNS_AT_ONCE = 12;

enum class Copy { first, later };

struct CopyCase : NamedCase {
    Copy copy;
    // The document's folder takes no file: the copies go to the current directory.
    bool closedFolder;
};

struct CallShare : NamedCase {
    std::size_t remainder;
};

constexpr std::size_t SHARES = 2;

struct Call {
    std::string name;
    int occurrence;
    // As the clean run's log shows it, for the failures to tell.
    std::string line;
};

bool startsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// Each call in the log of the keeper thread, with which of its calls of that name it is.
std::vector<Call> callsOf(const std::string& log) {
    std::vector<Call> calls;
    std::map<std::string, int> seen;
    std::istringstream stream(log);
    for (std::string line; std::getline(stream, line);) {
        const std::size_t open = line.find('(');
        if (open == std::string::npos || startsWith(line, "---") || startsWith(line, "+++")) {
            continue;
        }
        const std::string name = line.substr(0, open);
        calls.push_back(Call{name, ++seen[name], line.substr(0, 110)});
    }
    return calls;
}

std::string threadFile(pid_t pid, pid_t thread, const std::string& name) {
    return readFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread) + "/" +
                    name);
}

// The program's threads but its main one.
std::vector<pid_t> otherThreads(pid_t pid) {
    std::vector<pid_t> threads;
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        const pid_t thread = std::stoi(entry.path().filename().string());
        if (thread != pid) {
            threads.push_back(thread);
        }
    }
    return threads;
}

// The thread sleeps in a wait of its own (a futex), not stopped by strace nor in a call on files.
bool sleepsInAWait(pid_t pid, pid_t thread) {
    const std::string stat = threadFile(pid, thread, "stat");
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos || stat.compare(nameEnd, 3, ") S") != 0) {
        return false;
    }
    constexpr const char* FUTEX = "202";
    std::istringstream call(threadFile(pid, thread, "syscall"));
    std::string number;
    return call >> number && number == FUTEX;
}

bool tracedNow(pid_t pid, pid_t thread) {
    std::istringstream status(threadFile(pid, thread, "status"));
    for (std::string line; std::getline(status, line);) {
        if (startsWith(line, "TracerPid:")) {
            return std::stoi(line.substr(10)) != 0;
        }
    }
    return false;
}

bool hasEnded(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t nameEnd = stat.rfind(')');
    return nameEnd == std::string::npos || stat.compare(nameEnd, 3, ") Z") == 0;
}

template <typename Condition>
bool waitFor(const Condition& condition) {
    const Clock::time_point deadline = Clock::now() + WAIT_LIMIT;
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
}

// The user that the program runs as, looked up once before the runs' threads start: getpwnam is
// neither safe on several threads at once nor in the child of a fork made while another thread is
// inside it.
const std::optional<UserIds>& runUser() {
    static const std::optional<UserIds> user = unprivilegedUser();
    return user;
}

void own(const std::string& path, mode_t mode) {
    const std::optional<UserIds>& user = runUser();
    if (geteuid() == 0 && user) {
        [[maybe_unused]] const int owned = chown(path.c_str(), user->uid, user->gid);
    }
    fs::permissions(path, fs::perms(mode));
}

// One run of the program in a folder of its own, `base`: the document in base/run/d, the home and
// the temporary directory in base/run.
class CopyRun {
  public:
    explicit CopyRun(std::string folder) : base(std::move(folder)) {}
    ~CopyRun() { end(); }
    CopyRun(const CopyRun&) = delete;
    CopyRun& operator=(const CopyRun&) = delete;

    std::string run() const { return base + "/run"; }
    std::string log() const { return base + "/log"; }

    void prepare(bool closedFolder) {
        end();
        std::error_code error;
        fs::remove_all(run(), error);
        fs::create_directories(base);
        fs::permissions(base, fs::perms(0755));
        for (const char* folder : {"", "/d", "/home", "/tmp"}) {
            fs::create_directory(run() + folder);
            own(run() + folder, 0755);
        }
        writeFile(run() + "/d/doc.qzn", OLD_TEXT);
        own(run() + "/d/doc.qzn", 0600);
        if (closedFolder) {
            own(run() + "/d", 0555);
        }
    }

    bool start(const std::string& input) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            return false;
        }
        TracedRun how;
        how.directory = run();
        program = startProgram(NUPO_PATH, how, ends[0], base + "/output", base + "/errors");
        close(ends[0]);
        script = ends[1];
        return program > 0 && type(input);
    }

    bool type(const std::string& keys) const {
        return write(script, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
    }

    // The keeper thread, once the editor runs it.
    pid_t keeper() const {
        pid_t found = 0;
        waitFor([&] {
            const std::vector<pid_t> threads = otherThreads(program);
            found = threads.size() == 1 ? threads.front() : 0;
            return found != 0 || hasEnded(program);
        });
        return found;
    }

    // strace attached to `thread`, with `arguments` after its own; false when it did not attach.
    bool attach(pid_t thread, const std::vector<std::string>& arguments) {
        tracer = fork();
        if (tracer == 0) {
            std::vector<std::string> words = {"/usr/bin/strace",     "-qq", "-o", log(), "-p",
                                              std::to_string(thread)};
            words.insert(words.end(), arguments.begin(), arguments.end());
            runWords(std::move(words));
        }
        return tracer > 0 &&
               waitFor([&] { return tracedNow(program, thread) || hasEnded(program); }) &&
               !hasEnded(program);
    }

    void detach() {
        if (tracer > 0) {
            kill(tracer, SIGINT);
            waitpid(tracer, nullptr, 0);
            tracer = -1;
        }
    }

    bool ended() const { return hasEnded(program); }
    pid_t pid() const { return program; }
    // What the one recovery file holds; empty while there is none, or more than one.
    std::string recovery() const {
        const std::vector<std::string> files = recoveryFiles();
        return files.size() == 1 ? readFile(files.front()) : "";
    }

    // Closes the program's input and waits for its end: its exit status, -1 after a signal or
    // when it did not end.
    int finish() {
        closeScript();
        int status = 0;
        const bool ended = waitFor([&] { return waitpid(program, &status, WNOHANG) == program; });
        if (!ended) {
            kill(-program, SIGKILL);
            waitpid(program, &status, 0);
        }
        program = -1;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string told() const { return readFile(base + "/output") + readFile(base + "/errors"); }

    // Every file in the run's folders whose name passes `take`.
    template <typename Take>
    std::vector<std::string> filesWhere(const Take& take) const {
        std::vector<std::string> found;
        for (const char* folder : {"", "/d", "/home", "/tmp"}) {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(run() + folder, error)) {
                if (!entry.is_directory(error) && take(entry.path().filename().string())) {
                    found.push_back(entry.path().string());
                }
            }
        }
        return found;
    }

    std::vector<std::string> recoveryFiles() const {
        return filesWhere([](const std::string& name) {
            return name.find(".save") != std::string::npos && !startsWith(name, ".");
        });
    }
    std::vector<std::string> temporaries() const {
        return filesWhere([](const std::string& name) { return startsWith(name, HIDDEN_PREFIX); });
    }

    std::string document() const { return readFile(run() + "/d/doc.qzn"); }

  private:
    void closeScript() {
        if (script >= 0) {
            close(script);
            script = -1;
        }
    }

    void end() {
        detach();
        closeScript();
        if (program > 0) {
            kill(-program, SIGKILL);
            waitpid(program, nullptr, 0);
        }
    }

    std::string base;
    pid_t program = -1;
    pid_t tracer = -1;
    int script = -1;
};

class CopyAnomaly : public testing::TestWithParam<std::tuple<CopyCase, CallShare>> {
  protected:
    void SetUp() override {
        if (!straceAvailable()) {
            GTEST_SKIP() << "strace is not installed (Debian: strace)";
        }
        if (!runUser()) {
            GTEST_SKIP() << "no user without root's rights to run the program as";
        }
        fs::permissions(scratch.path(), fs::perms(0755));
    }

    Copy copy() const { return std::get<0>(GetParam()).copy; }
    // What the recovery file may hold after the faulted copy: the copy before it (none before the
    // first) or the new one.
    std::string earlier() const { return copy() == Copy::first ? "" : FIRST_TEXT; }
    std::string newer() const { return copy() == Copy::first ? FIRST_TEXT : SECOND_TEXT; }

    // Runs the program with strace attached to its keeper thread, as `strace` asks, for the
    // faulted copy, then has it save and leave; what broke a promise. `reached` tells whether the
    // fault was injected (or, with none, the copy written).
    std::vector<std::string> runOnce(CopyRun& run, const std::vector<std::string>& strace,
                                     bool injects, bool& reached) {
        std::vector<std::string> broken;
        run.prepare(std::get<0>(GetParam()).closedFolder);
        if (!run.start(OPEN_AND_TYPE)) {
            return {"the program did not start"};
        }
        const pid_t keeper = run.keeper();
        if (keeper == 0) {
            return {"no keeper thread"};
        }
        if (copy() == Copy::later && !waitFor([&] { return run.recovery() == FIRST_TEXT; })) {
            return {"the first copy did not come"};
        }
        if (copy() == Copy::first && !run.recoveryFiles().empty()) {
            return {"the first copy came before strace could attach"};
        }
        if (!run.attach(keeper, strace)) {
            return {"strace did not attach to the keeper"};
        }
        if (copy() == Copy::later) {
            run.type(SECOND_KEY);
        }
        // The copy given up or done: the keeper back in its wait after the fault (or after the
        // copy, with no fault), or the program ended by it.
        reached = waitFor([&] {
            const bool there = injects ? readFile(run.log()).find("INJECTED") != std::string::npos
                                       : run.recovery() == newer();
            return run.ended() || (there && sleepsInAWait(run.pid(), keeper));
        });
        checkCopy(run, broken);
        run.detach();
        if (run.ended()) {
            run.finish();
            checkStrayTemporaries(run, broken);
            return broken;
        }
        run.type(LAST_KEY_AND_SAVE);
        const int status = run.finish();
        if (status != 0) {
            broken.push_back("the program ended with status " + std::to_string(status));
        }
        if (run.document() !=
            (copy() == Copy::first ? LAST_TEXT_AFTER_FIRST : LAST_TEXT_AFTER_LATER)) {
            broken.push_back("the save after the copy did not write the whole text" +
                             std::string(run.told().find(SAVE_FAILED) != std::string::npos
                                             ? " (it failed)"
                                             : ""));
        }
        for (const std::string& file : run.recoveryFiles()) {
            broken.push_back("the save that succeeded left " + file);
        }
        for (const std::string& file : run.temporaries()) {
            broken.push_back("a temporary is left at the end: " + file);
        }
        return broken;
    }

    // The recovery file, once the keeper has given the copy up: the one before or the new one,
    // whole, and no temporary of the copy left while the program goes on.
    void checkCopy(const CopyRun& run, std::vector<std::string>& broken) const {
        const std::vector<std::string> files = run.recoveryFiles();
        if (files.size() > 1) {
            broken.push_back(std::to_string(files.size()) + " recovery files");
        }
        if (files.empty() && !earlier().empty()) {
            broken.push_back("the copy before is gone, and no new one stands");
        }
        for (const std::string& file : files) {
            const std::string kept = readFile(file);
            if (kept != newer() && (earlier().empty() || kept != earlier())) {
                broken.push_back(file + " holds neither the copy before nor the new one (" +
                                 std::to_string(kept.size()) + " bytes)");
            }
        }
        if (!run.ended()) {
            for (const std::string& file : run.temporaries()) {
                broken.push_back("a temporary is left while the program goes on: " + file);
            }
        }
    }

    // A temporary that the SIGKILL left, where the keeper had named it, goes with the next save
    // in its folder.
    void checkStrayTemporaries(const CopyRun& run, std::vector<std::string>& broken) const {
        std::vector<std::string> folders;
        for (const std::string& file : run.temporaries()) {
            const std::string folder = fs::path(file).parent_path().string();
            if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
                folders.push_back(folder);
            }
        }
        for (const std::string& folder : folders) {
            TracedRun next;
            next.directory = run.run();
            next.input = "1 " + folder +
                         "/z\x1b"
                         "1  0 n 0";
            runTraced(NUPO_PATH, next);
            for (const std::string& file : run.temporaries()) {
                if (fs::path(file).parent_path() == folder) {
                    broken.push_back("the next save in its folder left " + file);
                }
            }
        }
    }

    ScratchDirectory scratch;
};

// One fault: the call, and what strace does there (faultsAt).
struct Fault {
    Call call;
    std::string fault;
};

std::vector<Fault> faultsOf(const std::vector<Call>& calls, std::size_t remainder) {
    std::vector<Fault> faults;
    for (std::size_t index = remainder; index < calls.size(); index += SHARES) {
        for (const std::string& fault : faultsAt(calls[index].occurrence)) {
            faults.push_back(Fault{calls[index], fault});
        }
    }
    return faults;
}

TEST_P(CopyAnomaly, EveryFaultAtEveryCallOfTheCopyKeepsTheText) {
    const auto started = Clock::now();
    CopyRun clean(scratch / "clean");
    bool written = false;
    for (const std::string& broken :
         runOnce(clean, {"-e", "trace=" + FILE_CALLS}, false, written)) {
        ADD_FAILURE() << "clean run: " << broken;
    }
    ASSERT_TRUE(written) << "the clean run wrote no copy";
    const std::vector<Call> calls = callsOf(readFile(clean.log()));
    ASSERT_FALSE(calls.empty()) << "the keeper made no call on the files";

    const std::vector<Fault> faults = faultsOf(calls, std::get<1>(GetParam()).remainder);
    std::atomic<std::size_t> next = 0;
    std::atomic<int> missed = 0;
    std::mutex lock;
    std::vector<std::string> failures;
    std::vector<std::thread> slots;
    for (int slot = 0; slot < RUNS_AT_ONCE; ++slot) {
        slots.emplace_back([&, slot] {
            CopyRun run(scratch / ("slot" + std::to_string(slot)));
            for (std::size_t index = next++; index < faults.size(); index = next++) {
                const Fault& fault = faults[index];
                bool reached = false;
                const std::vector<std::string> broken =
                    runOnce(run,
                            {"-e", "trace=" + fault.call.name, "-e",
                             "inject=" + fault.call.name + ":" + fault.fault},
                            true, reached);
                missed += reached ? 0 : 1;
                const std::lock_guard<std::mutex> locked(lock);
                for (const std::string& sentence : broken) {
                    failures.push_back(fault.call.name + " #" +
                                       std::to_string(fault.call.occurrence) + " " + fault.fault +
                                       ": " + sentence + "\n      at " + fault.call.line);
                }
            }
        });
    }
    for (std::thread& slot : slots) {
        slot.join();
    }
    const auto seconds = std::chrono::duration<double>(Clock::now() - started);
    std::cout << calls.size() << " calls of the copy (every other one here), " << faults.size()
              << " runs, " << missed << " with the fault not reached, " << failures.size()
              << " broken, " << seconds.count() << " s\n";
    std::string shown;
    for (std::size_t index = 0; index < failures.size() && index < 40; ++index) {
        shown += "  " + failures[index] + "\n";
    }
    EXPECT_TRUE(failures.empty()) << failures.size() << " promises broken:\n" << shown;
}

const CopyCase COPIES[] = {
    {"FirstCopy", Copy::first, false},
    {"LaterCopy", Copy::later, false},
    {"FirstCopyOfAClosedFolder", Copy::first, true},
    {"LaterCopyOfAClosedFolder", Copy::later, true},
};
const CallShare CALL_SHARES[] = {{"Even", 0}, {"Odd", 1}};

std::string caseName(const testing::TestParamInfo<std::tuple<CopyCase, CallShare>>& info) {
    return std::string(std::get<0>(info.param).what) + std::get<1>(info.param).what;
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyAnomaly,
                         testing::Combine(testing::ValuesIn(COPIES),
                                          testing::ValuesIn(CALL_SHARES)),
                         caseName);

}  // namespace
