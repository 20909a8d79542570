// A save, a failed save and each ending of the program (end of input, SIGTERM, SIGHUP), with a
// fault injected by strace at each system call that the operation makes, in turn: each error of a
// failing disk once and from that call on, and a SIGKILL there. The calls are those of a first,
// clean run. After every run the document is wholly old or wholly new, or the next open names
// where its old text is; a failed save was told; every file that a notice names holds its text
// and is no more readable than the document; there is at most one recovery file; and no hidden
// file of the program is left but a copy of an old text that the next open names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "harness/scratch_directory.h"
#include "harness/whole_file.h"
#include "tests/anomaly/traced_run.h"
#include "tests/support/named_case.h"
#include "tests/support/unprivileged_user.h"

namespace {

namespace fs = std::filesystem;

const std::string MARK = "\xba";
const std::string SAVE_FAILED = "Nie udalo sie zapisac pliku!";
const std::string TEXT_KEPT_IN = "Dokumentu nie zapisano; tekst jest w pliku ";
const std::string OLD_TEXT_IN = "Stary tekst jest w pliku ";
const std::string TEMPORARY_PREFIX = ".nupo-save-";
const std::string COPY_PREFIX = ".nupo-old-";

enum class Layout {
    newFile,         // no file of the name: a new document's first save
    existing,        // a file of the user's with one name
    twoNames,        // a file with a second name, written in place
    readOnly,        // a file that the user may not write: every save fails
    othersWritable,  // another user's file that the user may write, written in place
    closedFolder,    // a file in a folder where the user cannot make files
};

struct DocumentCase : NamedCase {
    Layout layout;
    std::size_t cells;  // of the old text, the mark among them
};

enum class Operation { save, inputEnd, terminated, hungUp };

struct OperationCase : NamedCase {
    Operation operation;
};

// A document of `before` and the mark then `after`, as the file holds it.
std::string documentBytes(const std::string& before, const std::string& after) {
    return std::to_string(before.size() + 1 + after.size()) + " " + std::to_string(before.size()) +
           " " + before + MARK + after;
}

// The text that the scripts type: a space and an X before the mark.
const std::string TYPED = " X";
const std::string TYPED_BYTES = "\xc7X";

struct Texts {
    std::string oldText;  // empty where there is no file
    std::string newText;
};

Texts textsOf(const DocumentCase& document) {
    if (document.layout == Layout::newFile) {
        return {"", documentBytes(TYPED_BYTES, "")};
    }
    const std::string before(document.cells - 1, 'a');
    return {documentBytes(before, ""), documentBytes(before + TYPED_BYTES, "")};
}

std::string scriptOf(const DocumentCase& document, Operation operation) {
    const std::string opening = document.layout == Layout::newFile ? "1 d/doc" : "2 d/doc";
    // After a failed save one key is waited for: it takes the first space.
    return opening + TYPED +
           (operation == Operation::save ? "\x1b"
                                           "1  0 n 0"
                                         : "");
}

Ending endingOf(Operation operation) {
    return operation == Operation::terminated ? Ending::terminated
           : operation == Operation::hungUp   ? Ending::hungUp
                                              : Ending::script;
}

// One call of the operation: its name and which of the run's calls of that name it is.
struct Call {
    std::string name;
    int occurrence;
};

bool startsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// The calls after the program has read its script and loaded the document, except those on
// its standard streams: the operation's, in order.
std::vector<Call> operationCalls(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream stream(log);
    for (std::string line; std::getline(stream, line);) {
        if (line.find('(') != std::string::npos && !startsWith(line, "---") &&
            !startsWith(line, "+++")) {
            lines.push_back(line);
        }
    }
    std::size_t start = 0;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (startsWith(lines[index], "read(0<")) {
            start = index + 1;
            break;
        }
    }
    // The load is the last time the document is opened for reading before it is opened for
    // writing (the open may read it before, to compare it with a recovery file).
    for (std::size_t index = start; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        if (line.find("\"d/doc.qzn\", O_RDWR") != std::string::npos ||
            line.find("\"d/doc.qzn\", O_WRONLY") != std::string::npos) {
            break;
        }
        if (line.find("\"d/doc.qzn\", O_RDONLY") == std::string::npos) {
            continue;
        }
        for (std::size_t close = index; close < lines.size(); ++close) {
            if (startsWith(lines[close], "close(") &&
                lines[close].find("/d/doc.qzn>") != std::string::npos) {
                start = close + 1;
                break;
            }
        }
    }
    std::map<std::string, int> seen;
    std::vector<Call> calls;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string name = lines[index].substr(0, lines[index].find('('));
        const int occurrence = ++seen[name];
        const bool onStreams = startsWith(lines[index], "read(0<") ||
                               startsWith(lines[index], "write(1<") ||
                               startsWith(lines[index], "write(2<");
        // The sanitizers test memory through a pipe of their own.
        const bool onAPipe = lines[index].find("<pipe:[") < lines[index].find(',');
        if (index >= start && !onStreams && !onAPipe) {
            calls.push_back(Call{name, occurrence});
        }
    }
    return calls;
}

// The names that the notices of `text` give after `lead`, each to the end of its line.
std::vector<std::string> namesAfter(const std::string& text, const std::string& lead) {
    std::vector<std::string> names;
    for (std::size_t at = text.find(lead); at != std::string::npos; at = text.find(lead, at + 1)) {
        const std::size_t start = at + lead.size();
        const std::size_t end = text.find_first_of("\r\n", start);
        names.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    }
    return names;
}

// Whether a fault hit a write to standard output or standard error.
bool streamsFaulted(const std::string& log) {
    std::istringstream stream(log);
    for (std::string line; std::getline(stream, line);) {
        if ((startsWith(line, "write(1,") || startsWith(line, "write(2,")) &&
            line.find("INJECTED") != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool isRecoveryName(const std::string& name) {
    const std::size_t at = name.rfind(".save");
    if (at == std::string::npos || startsWith(name, ".")) {
        return false;
    }
    const std::string rest = name.substr(at + 5);
    return rest.empty() || (rest[0] == '.' && rest.size() > 1 &&
                            rest.find_first_not_of("0123456789", 1) == std::string::npos);
}

// Each case's calls in two shares, every other call, so that ctest runs the halves side by side.
struct CallShare : NamedCase {
    std::size_t remainder;
};

class SaveAnomaly
    : public testing::TestWithParam<std::tuple<DocumentCase, OperationCase, CallShare>> {
  protected:
    void SetUp() override {
        if (!straceAvailable()) {
            GTEST_SKIP() << "strace is not installed (Debian: strace)";
        }
        if (layout() == Layout::othersWritable && !canGiveFilesAway()) {
            GTEST_SKIP() << "only root can make a file of another user's";
        }
        if (!unprivilegedUser()) {
            GTEST_SKIP() << "no user without root's rights to run the program as";
        }
        fs::permissions(scratch.path(), fs::perms(0755));
        fs::create_directory(scratch / "log");
        own(scratch / "log", 0755);
        texts = textsOf(document());
    }

    const DocumentCase& document() const { return std::get<0>(GetParam()); }
    Operation operation() const { return std::get<1>(GetParam()).operation; }
    Layout layout() const { return document().layout; }
    std::string runDirectory() const { return scratch / "run"; }
    std::string documentPath() const { return scratch / "run/d/doc.qzn"; }

    void own(const std::string& path, mode_t mode) {
        const std::optional<UserIds> user = unprivilegedUser();
        if (geteuid() == 0 && chown(path.c_str(), user->uid, user->gid) != 0) {
            FAIL() << "cannot give " << path << " away";
        }
        fs::permissions(path, fs::perms(mode));
    }

    // The run's directory as the case has it, with nothing left of an earlier run.
    void prepare() {
        const std::string run = runDirectory();
        std::error_code error;
        fs::permissions(run + "/d", fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(run, error);
        for (const char* folder : {"", "/d", "/home", "/tmp"}) {
            fs::create_directory(run + folder);
            own(run + folder, 0755);
        }
        if (layout() != Layout::newFile) {
            writeFile(documentPath(), texts.oldText);
            if (layout() == Layout::othersWritable) {
                fs::permissions(documentPath(), fs::perms(documentMode()));
            } else {
                own(documentPath(), documentMode());
            }
        }
        if (layout() == Layout::twoNames) {
            fs::create_hard_link(documentPath(), run + "/d/other.qzn");
        }
        if (layout() == Layout::closedFolder) {
            own(run + "/d", 0555);
        }
    }

    RunResult runProgram(const std::string& input, Ending ending,
                         const std::vector<std::string>& strace = {}) {
        TracedRun run;
        run.directory = runDirectory();
        run.input = input;
        run.ending = ending;
        run.straceArguments = strace;
        return runTraced(NUPO_PATH, run);
    }

    // The document's permissions: only its owner may read it, so that a notice's file that more
    // users may read shows; another user's must let the user write it.
    mode_t documentMode() const {
        switch (layout()) {
            case Layout::newFile:
                return 0666 & ~022;
            case Layout::readOnly:
                return 0400;
            case Layout::othersWritable:
                return 0666;
            default:
                return 0600;
        }
    }

    // Whether one of the names that the program showed is the file `path`.
    bool anyNames(const std::vector<std::string>& shown, const std::string& path) const {
        std::error_code error;
        return std::any_of(shown.begin(), shown.end(), [&](const std::string& name) {
            return fs::equivalent(pathOf(name), path, error);
        });
    }

    std::string pathOf(const std::string& shown) const {
        return shown.empty() || shown[0] == '/' ? shown : runDirectory() + "/" + shown;
    }

    std::vector<std::string> folders() const {
        const std::string run = runDirectory();
        return {run, run + "/d", run + "/home", run + "/tmp"};
    }

    // Every file in the run's folders whose name passes `take`.
    template <typename Take>
    std::vector<std::string> filesWhere(const Take& take) const {
        std::vector<std::string> found;
        for (const std::string& folder : folders()) {
            std::error_code error;
            for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
                if (take(entry.path().filename().string())) {
                    found.push_back(entry.path().string());
                }
            }
        }
        return found;
    }

    // What the run left that breaks a promise, as sentences; none when all is kept.
    std::vector<std::string> violations(const RunResult& result, bool streamsFailed = false) {
        std::vector<std::string> broken;
        if (!result.finished) {
            return {"the run did not end"};
        }
        const std::string told = result.output + result.errors;
        std::error_code error;
        const bool exists = fs::exists(documentPath(), error);
        const std::string now = exists ? readFile(documentPath()) : "";
        const bool isOld = layout() == Layout::newFile ? !exists : exists && now == texts.oldText;
        const bool isNew = exists && now == texts.newText;
        const std::vector<std::string> oldTextNamed =
            streamsFailed ? std::vector<std::string>() : namesAfter(told, OLD_TEXT_IN);
        const bool canTell = !result.killed && !streamsFailed;
        if (operation() == Operation::save && canTell && !isNew &&
            told.find(SAVE_FAILED) == std::string::npos) {
            broken.push_back("the save failed and nothing said so");
        }
        if (operation() == Operation::save && canTell && isNew &&
            told.find(SAVE_FAILED) != std::string::npos && oldTextNamed.empty()) {
            broken.push_back("the save was told as failed, but the document holds the new text");
        }
        if (layout() == Layout::twoNames &&
            !fs::equivalent(documentPath(), runDirectory() + "/d/other.qzn", error)) {
            broken.push_back("the document lost its second name");
        }
        // A notice cut short names nothing.
        const std::vector<std::string> kept =
            streamsFailed ? std::vector<std::string>() : namesAfter(told, TEXT_KEPT_IN);
        for (const std::string& shown : kept) {
            struct stat status {};
            if (stat(pathOf(shown).c_str(), &status) != 0) {
                broken.push_back("the notice names " + shown + ", which does not exist");
            } else if (readFile(pathOf(shown)) != texts.newText) {
                broken.push_back("the notice names " + shown + ", which does not hold the text");
            } else if ((status.st_mode & 0044 & ~documentMode()) != 0) {
                broken.push_back(shown + " is more readable than the document");
            }
        }
        for (const std::string& shown : oldTextNamed) {
            if (readFile(pathOf(shown)) != texts.oldText) {
                broken.push_back("the notice names " + shown + " for the old text, which it lacks");
            }
        }
        const std::vector<std::string> recovery = filesWhere(isRecoveryName);
        if (recovery.size() > 1) {
            broken.push_back(std::to_string(recovery.size()) + " recovery files");
        }
        if (canTell) {
            for (const std::string& file : recovery) {
                if (!anyNames(kept, file)) {
                    broken.push_back("no notice names the recovery file " + file);
                }
            }
        }
        checkHiddenFiles(result, broken);
        const std::vector<std::string> copies =
            filesWhere([](const std::string& name) { return startsWith(name, COPY_PREFIX); });
        if (!(isOld || isNew) || !copies.empty()) {
            checkNextOpen(isOld || isNew, copies, broken);
        }
        return broken;
    }

    // A temporary of the program's may outlive only a SIGKILL, and then the next save in its
    // folder removes it.
    void checkHiddenFiles(const RunResult& result, std::vector<std::string>& broken) {
        const auto isTemporary = [](const std::string& name) {
            return startsWith(name, TEMPORARY_PREFIX);
        };
        const std::vector<std::string> temporaries = filesWhere(isTemporary);
        if (temporaries.empty()) {
            return;
        }
        if (!result.killed) {
            broken.push_back("a hidden file is left: " + temporaries.front());
            return;
        }
        std::set<std::string> strayFolders;
        for (const std::string& file : temporaries) {
            strayFolders.insert(fs::path(file).parent_path().string());
        }
        for (const std::string& folder : strayFolders) {
            runProgram("1 " + folder +
                           "/z\x1b"
                           "1  0 n 0",
                       Ending::script);
            for (const std::string& file : filesWhere(isTemporary)) {
                if (fs::path(file).parent_path() == folder) {
                    broken.push_back("the next save in its folder left " + file);
                }
            }
        }
    }

    // The next open of the document names where its old text is.
    void checkNextOpen(bool whole, const std::vector<std::string>& copies,
                       std::vector<std::string>& broken) {
        // Escapes for the waits after the notices at open (the key taken from the one that comes
        // first), and for the editor a way into its file menu, which changes nothing.
        const RunResult next = runProgram("2 d/doc\n\x1b\x1b\x1b", Ending::script);
        const std::vector<std::string> named = namesAfter(next.output, OLD_TEXT_IN);
        bool oldTextNamed = false;
        for (const std::string& shown : named) {
            oldTextNamed = oldTextNamed || readFile(pathOf(shown)) == texts.oldText;
        }
        if (!whole && !oldTextNamed) {
            broken.push_back(
                "the document is neither old nor new, and the next open names no "
                "file with the old text");
        }
        for (const std::string& copy : copies) {
            if (!anyNames(named, copy)) {
                broken.push_back("the next open does not name the copy " + copy);
            }
        }
    }

    ScratchDirectory scratch;
    Texts texts;
};

TEST_P(SaveAnomaly, EveryFaultAtEveryCallKeepsTheText) {
    const std::string script = scriptOf(document(), operation());
    const Ending ending = endingOf(operation());
    const auto started = std::chrono::steady_clock::now();

    prepare();
    const std::string log = scratch / "log/clean";
    const RunResult clean =
        runProgram(script, ending, {"-qq", "-y", "-o", log, "-e", "trace=" + FILE_CALLS});
    for (const std::string& broken : violations(clean)) {
        ADD_FAILURE() << "clean run: " << broken;
    }
    const std::vector<Call> calls = operationCalls(readFile(log));
    ASSERT_FALSE(calls.empty()) << "the clean run made no call on the files";

    std::vector<std::string> failures;
    int runs = 0;
    const std::string faultLog = scratch / "log/fault";
    const auto tryFault = [&](const Call& call, const std::string& fault) {
        prepare();
        ++runs;
        const RunResult result = runProgram(script, ending,
                                            {"-qq", "-o", faultLog, "-e", "trace=" + call.name,
                                             "-e", "inject=" + call.name + ":" + fault});
        // A fault from a write on fails the program's screen and its notices as well: then there
        // is no telling the user anything.
        const bool streamsFailed = streamsFaulted(readFile(faultLog));
        for (const std::string& broken : violations(result, streamsFailed)) {
            failures.push_back(call.name + " #" + std::to_string(call.occurrence) + " " + fault +
                               ": " + broken);
        }
    };
    for (std::size_t index = std::get<2>(GetParam()).remainder; index < calls.size(); index += 2) {
        for (const std::string& fault : faultsAt(calls[index].occurrence)) {
            tryFault(calls[index], fault);
        }
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
    std::cout << calls.size() << " calls (every other one here), " << runs << " runs, "
              << failures.size() << " broken, " << seconds.count() << " s\n";
    std::string shown;
    for (std::size_t index = 0; index < failures.size() && index < 40; ++index) {
        shown += "  " + failures[index] + "\n";
    }
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << runs << " runs broke a promise:\n"
                                  << shown;
}

const DocumentCase DOCUMENTS[] = {
    {"NewFile", Layout::newFile, 0},
    {"Existing", Layout::existing, 5},
    {"TwoNames", Layout::twoNames, 5},
    {"ReadOnly", Layout::readOnly, 5},
    {"OthersWritable", Layout::othersWritable, 5},
    {"ClosedFolder", Layout::closedFolder, 5},
    // Written in place in two blocks of 256 KiB, so that a fault or a crash can come between them.
    {"TwoNamesLarge", Layout::twoNames, 260 * 1024 + 1},
    {"ClosedFolderLarge", Layout::closedFolder, 260 * 1024 + 1},
};

const OperationCase OPERATIONS[] = {
    {"Save", Operation::save},
    {"InputEnd", Operation::inputEnd},
    {"Sigterm", Operation::terminated},
    {"Sighup", Operation::hungUp},
};

const CallShare SHARES[] = {{"Even", 0}, {"Odd", 1}};

std::string caseName(
    const testing::TestParamInfo<std::tuple<DocumentCase, OperationCase, CallShare>>& info) {
    return std::string(std::get<0>(info.param).what) + std::get<1>(info.param).what +
           std::get<2>(info.param).what;
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveAnomaly,
                         testing::Combine(testing::ValuesIn(DOCUMENTS),
                                          testing::ValuesIn(OPERATIONS), testing::ValuesIn(SHARES)),
                         caseName);

}  // namespace
