#include "tests/ui/typing_kill.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "document/document_file.h"
#include "document/text_buffer.h"
#include "harness/document_writer.h"
#include "harness/whole_file.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What the program promises: a copy once the keys have paused this long, and at least this often
// while they go on.
constexpr Clock::duration COPY_AFTER_PAUSE = std::chrono::seconds(2);
constexpr Clock::duration COPY_AT_LEAST_EVERY = std::chrono::seconds(30);
// How late the program's timer may see the pause; a pause of the script's must be longer by this
// to count as one.
constexpr Clock::duration TIMER_SLACK = milliseconds(250);
// A load of 64 MiB under the sanitizers, or Wine's start, on a loaded machine.
constexpr Clock::duration LOAD_TIMEOUT = std::chrono::seconds(90);

const std::string MARK = "\u2551";
const std::string ENTER = "\r";

// Lines of nine letters, `size` cells in all.
std::string linesOf(std::size_t size) {
    std::string text;
    text.reserve(size);
    while (text.size() + 10 <= size) {
        text += "abcdefghi\n";
    }
    text.resize(size, 'a');
    return text;
}

// Before the first line, in a line half-way through after its fourth letter, or at the end.
std::size_t placeIn(const std::string& text, Place place) {
    switch (place) {
        case Place::start:
            return 0;
        case Place::middle:
            return text.rfind('\n', text.size() / 2) + 5;
        case Place::end:
            break;
    }
    return text.size();
}

// The key of a typed byte, as the terminal sends it.
std::string keyOf(char typed) {
    return typed == '\n' ? ENTER : std::string(1, typed);
}

// A key of the script: when it was sent, and when the program was seen to have shown it.
struct Key {
    Clock::time_point sent;
    std::optional<Clock::time_point> shown;
};

std::string threadFile(pid_t pid, const std::string& name) {
    return readFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/" + name);
}

// The bytes that the program's main thread has read so far: while it edits, its keys alone.
unsigned long long bytesRead(pid_t pid) {
    std::istringstream io(threadFile(pid, "io"));
    std::string field;
    unsigned long long count = 0;
    while (io >> field >> count) {
        if (field == "rchar:") {
            return count;
        }
    }
    return 0;
}

// The main thread sleeps in the wait for a key: in poll, or in a read of standard input.
bool waitsForKeys(pid_t pid) {
    const std::string stat = threadFile(pid, "stat");
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos || stat.compare(nameEnd, 3, ") S") != 0) {
        return false;
    }
    std::istringstream call(threadFile(pid, "syscall"));
    std::string number;
    std::string fd;
    constexpr const char* READ = "0";
    constexpr const char* POLL = "7";
    constexpr const char* PPOLL = "271";
    return call >> number >> fd &&
           ((number == READ && fd == "0x0") || number == POLL || number == PPOLL);
}

std::string markRow(const TerminalSession& session) {
    for (const std::string& row : session.rows()) {
        if (row.find(MARK) != std::string::npos) {
            return row;
        }
    }
    return "";
}

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The files of the current directory whose names start as the document's recovery files do.
std::vector<std::string> recoveryFiles() {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(KILLED_DOCUMENT + ".save", 0) == 0) {
            found.push_back(name);
        }
    }
    return found;
}

// The home and the temporary directory that the runs are given, in the current directory.
const char* const OWN_PLACES[] = {"home", "tmp"};

// Everything but the document, and what the home and the temporary directory hold.
void removeAllButTheDocument() {
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        if (name == OWN_PLACES[0] || name == OWN_PLACES[1]) {
            for (const auto& inside : std::filesystem::directory_iterator(entry.path())) {
                std::filesystem::remove_all(inside.path());
            }
        } else if (name != KILLED_DOCUMENT) {
            std::filesystem::remove_all(entry.path());
        }
    }
}

void pumpUntil(TerminalSession& session, Clock::time_point until) {
    while (Clock::now() < until) {
        session.pump();
        std::this_thread::sleep_for(milliseconds(2));
    }
}

// How a run ends: a kill amid the typing, a while after it stopped, or just as the copy of its last
// text falls due, so that some kills come while that copy is being written.
enum class Ending { amidTyping, afterAPause, asTheCopyFallsDue };

long randomBetween(std::mt19937& random, long first, long last) {
    return std::uniform_int_distribution<long>(first, last)(random);
}

// The document loaded and shown: the mark's row, or else the document's last row and the program
// waiting for keys.
bool waitUntilShown(TerminalSession& session, const Script& script, const KillCase& test) {
    const std::string lastRow = script.original.substr(script.original.rfind('\n') + 1);
    const auto shown = [&] {
        if (test.markShown) {
            return markRow(session) == script.markRowAfter(0);
        }
        const std::vector<std::string> rows = session.rows();
        return std::find(rows.begin(), rows.end(), lastRow) != rows.end() &&
               waitsForKeys(session.processId());
    };
    const Clock::time_point deadline = Clock::now() + LOAD_TIMEOUT;
    while (!shown()) {
        if (Clock::now() > deadline) {
            return false;
        }
        session.pump();
        std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
}

// Sends the next key and waits until the program shows it, or until `killAt`.
void typeKey(TerminalSession& session, const Script& script, const KillCase& test,
             Clock::time_point killAt, std::vector<Key>& keys) {
    const pid_t pid = session.processId();
    const std::size_t count = keys.size() + 1;
    const unsigned long long readBefore = test.markShown ? 0 : bytesRead(pid);
    const std::string key = keyOf(script.typed[count - 1]);
    const std::string row = test.markShown ? script.markRowAfter(count) : "";
    keys.push_back(Key{Clock::now(), std::nullopt});
    session.send(key);
    while (Clock::now() < killAt) {
        session.pump();
        if (test.markShown ? markRow(session) == row
                           : bytesRead(pid) >= readBefore + key.size() && waitsForKeys(pid)) {
            keys.back().shown = Clock::now();
            return;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
}

// The oldest text that the recovery file may hold, as the number of keys in it: the newest text
// that the program showed before a pause that it had time to copy and write, or long enough ago
// for its copy amid typing. 0, the document as on the disk, asks for no file.
std::size_t oldestKept(const std::vector<Key>& keys, const KillCase& test, Clock::time_point start,
                       Clock::time_point killed, std::string& why) {
    std::size_t oldest = 0;
    for (std::size_t count = 1; count <= keys.size(); ++count) {
        const Key& key = keys[count - 1];
        if (!key.shown) {
            continue;
        }
        const Clock::time_point next = count < keys.size() ? keys[count].sent : killed;
        const bool pausedAfter = next - *key.shown >= COPY_AFTER_PAUSE + TIMER_SLACK;
        const bool pauseCopied =
            pausedAfter && killed - *key.shown >= COPY_AFTER_PAUSE + TIMER_SLACK + test.writeMargin;
        const bool typingCopied =
            killed - *key.shown >= COPY_AT_LEAST_EVERY + TIMER_SLACK + test.writeMargin;
        if (pauseCopied || typingCopied) {
            oldest = count;
            std::ostringstream told;
            told << "key " << count << " was shown at " << secondsBetween(start, *key.shown)
                 << " s, "
                 << (pauseCopied ? "no key followed for " +
                                       std::to_string(secondsBetween(*key.shown, next)) + " s"
                                 : std::string("amid typing"))
                 << ", the kill " << secondsBetween(*key.shown, killed) << " s after it";
            why = told.str();
        }
    }
    return oldest;
}

void checkRecoveryFile(const Script& script, const KillCase& test, const std::vector<Key>& keys,
                       Clock::time_point start, Clock::time_point killed) {
    std::string why;
    const std::size_t oldest = oldestKept(keys, test, start, killed, why);
    std::ostringstream run;
    run << keys.size() << " keys sent, "
        << std::count_if(keys.begin(), keys.end(),
                         [](const Key& key) { return key.shown.has_value(); })
        << " seen shown, killed at " << secondsBetween(start, killed) << " s";
    const std::vector<std::string> files = recoveryFiles();
    ASSERT_LE(files.size(), 1u) << run.str() << "; files: " << files[0] << ", " << files[1];
    if (files.empty()) {
        EXPECT_EQ(oldest, 0u) << "no recovery file, though " << why << "; " << run.str();
        std::cout << run.str() << ": no recovery file, none promised\n";
        return;
    }
    const std::string kept = readFile(files[0]);
    TextBuffer loaded;
    ASSERT_EQ(readDocumentFile(loaded, files[0]), LoadResult::loaded)
        << files[0] << " is no whole document (" << kept.size() << " bytes); " << run.str();
    // Every key puts one cell in: the size tells which text it must be.
    const std::size_t cells = std::strtoull(kept.c_str(), nullptr, 10);
    ASSERT_GE(cells, script.original.size() + 1) << run.str();
    const std::size_t count = cells - script.original.size() - 1;
    ASSERT_LE(count, keys.size()) << files[0] << " holds more keys than were sent; " << run.str();
    EXPECT_TRUE(kept == documentBytes(script.textAfter(count), script.at + count))
        << files[0] << " holds the size of the text after " << count << " keys, but not that text; "
        << run.str();
    EXPECT_GE(count, 1u) << files[0] << " holds the text as the disk has it; " << run.str();
    EXPECT_GE(count, oldest) << files[0] << " holds the text after " << count
                             << " keys, older than the promise: " << why << "; " << run.str();
    std::cout << run.str() << ": the text after " << count << " keys kept, " << oldest
              << " promised\n";
}

}  // namespace

std::string Script::textAfter(std::size_t count) const {
    std::string text;
    text.reserve(original.size() + count);
    text.append(original, 0, at).append(typed, 0, count).append(original, at);
    return text;
}

std::string Script::markRowAfter(std::size_t count) const {
    const std::string typedPart = typed.substr(0, count);
    const std::size_t typedBreak = typedPart.rfind('\n');
    std::string before;
    if (typedBreak != std::string::npos) {
        before = typedPart.substr(typedBreak + 1);
    } else {
        const std::size_t lineStart =
            at == 0 ? 0 : original.rfind('\n', at - 1) + 1;  // npos + 1 is 0
        before = original.substr(lineStart, at - lineStart) + typedPart;
    }
    const std::size_t lineEnd = original.find('\n', at);
    return before + MARK +
           original.substr(at, lineEnd == std::string::npos ? std::string::npos : lineEnd - at);
}

SessionOptions withOwnPlaces(SessionOptions options) {
    const std::filesystem::path here = std::filesystem::current_path();
    options.environment.push_back("HOME=" + (here / OWN_PLACES[0]).string());
    options.environment.push_back("TMPDIR=" + (here / OWN_PLACES[1]).string());
    return options;
}

Script writeKilledDocument(const KillCase& test) {
    for (const char* place : OWN_PLACES) {
        std::filesystem::create_directory(place);
    }
    Script script;
    script.original = linesOf(test.size);
    script.at = placeIn(script.original, test.place);
    EXPECT_TRUE(writeDocument(KILLED_DOCUMENT, script.original, script.at));
    return script;
}

std::string typedText(std::mt19937& random, std::size_t length) {
    std::string text;
    while (text.size() < length) {
        const long letters = randomBetween(random, 10, 30);
        for (long letter = 0; letter < letters; ++letter) {
            text += static_cast<char>('a' + randomBetween(random, 0, 25));
        }
        text += '\n';
    }
    return text;
}

unsigned firstSeed() {
    const char* given = std::getenv("NUPO_KILL_SEED");
    return given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                            : std::random_device()();
}

void killRepeatedly(const KillCase& test,
                    const std::function<std::unique_ptr<TerminalSession>()>& start) {
    const unsigned seed = firstSeed();
    Script script = writeKilledDocument(test);
    for (int kill = 0; kill < test.kills && !testing::Test::HasFailure(); ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill + 1) + " of seed " + std::to_string(seed) +
                     " (NUPO_KILL_SEED=" + std::to_string(seed) + " runs it again)");
        std::mt19937 random(seed + static_cast<unsigned>(kill));
        script.typed = typedText(random, 2000);
        const std::unique_ptr<TerminalSession> session = start();
        ASSERT_TRUE(session->started());
        typeAndKill(*session, script, test, Typing{}, static_cast<unsigned>(random()));
    }
}

void typeAndKill(TerminalSession& session, const Script& script, const KillCase& test,
                 const Typing& typing, unsigned seed) {
    std::mt19937 random(seed);
    ASSERT_TRUE(waitUntilShown(session, script, test)) << session.screenText();
    const Clock::time_point start = Clock::now();
    Clock::time_point killAt =
        start + milliseconds(randomBetween(random, typing.killAfterAtLeast.count(),
                                           typing.killAfterAtMost.count()));
    Clock::time_point stopAt = killAt;
    const auto ending = static_cast<Ending>(typing.lastPauses ? randomBetween(random, 0, 2) : 0);
    if (ending == Ending::afterAPause) {
        const auto longest = std::chrono::duration_cast<milliseconds>(
            COPY_AFTER_PAUSE + TIMER_SLACK + test.writeMargin + milliseconds(1500));
        stopAt = killAt - milliseconds(randomBetween(random, 0, longest.count()));
    }
    std::vector<Key> keys;
    long runLeft = 0;
    while (Clock::now() < stopAt && keys.size() < script.typed.size()) {
        if (runLeft == 0) {
            runLeft = randomBetween(random, 1, 12);
            if (typing.pauses && !keys.empty()) {
                pumpUntil(session, std::min(stopAt, Clock::now() + milliseconds(randomBetween(
                                                                       random, 200, 3500))));
                continue;
            }
        }
        --runLeft;
        typeKey(session, script, test, killAt, keys);
        pumpUntil(session,
                  std::min(stopAt, Clock::now() + milliseconds(randomBetween(random, 40, 150))));
    }
    if (ending == Ending::asTheCopyFallsDue && !keys.empty() && keys.back().shown) {
        killAt =
            *keys.back().shown + COPY_AFTER_PAUSE + milliseconds(randomBetween(random, -30, 150));
    }
    pumpUntil(session, killAt);
    const Clock::time_point killed = Clock::now();
    session.sendSignal(SIGKILL);
    ASSERT_TRUE(session.waitForExit()) << session.screenText();
    ASSERT_EQ(session.killedBy(), SIGKILL);
    checkRecoveryFile(script, test, keys, start, killed);
    removeAllButTheDocument();
}
