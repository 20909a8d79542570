// The real program in a pseudo-terminal, killed with SIGKILL at a random moment while a script
// types into a document: a kill that the program is not told of. Whatever the moment, the recovery
// file that it leaves is a whole document holding one of the texts that the keys led through, and
// no older than the program promises: the text it showed before a pause of two seconds in the
// typing, or one at most thirty seconds old while the typing goes on, each with a margin for the
// write itself.
//
// When the program showed a text is noted as the test sees it: the row of the mark on the screen
// where the window shows it; where the mark stands in rows above the window (at the start or in
// the middle of a long document), the moment the program has read the key and waits for the next.
// Each test kills the program many times at random moments: a failure names the seed, and
// NUPO_KILL_SEED=<seed> runs the same moments again.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "document/document_file.h"
#include "document/text_buffer.h"
#include "end_to_end_fixture.h"
#include "harness/document_writer.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What the program promises: a copy once the keys have paused this long, and at least this often
// while they go on.
constexpr Clock::duration COPY_AFTER_PAUSE = std::chrono::seconds(2);
constexpr Clock::duration COPY_AT_LEAST_EVERY = std::chrono::seconds(30);
// How late the program's timer may see the pause, and a pause of the script's must be longer by
// this to count as one.
constexpr Clock::duration TIMER_SLACK = milliseconds(250);

constexpr std::size_t MEBIBYTE = 1 << 20;
// A load of 64 MiB under the sanitizers, on a loaded machine.
constexpr Clock::duration LOAD_TIMEOUT = std::chrono::seconds(60);
const std::string MARK = "\u2551";
const std::string NAME = "doc.qzn";
const std::string RECOVERY_START = "doc.qzn.save";

// A document of `size` cells: lines of nine letters.
std::string linesOf(std::size_t size) {
    std::string text;
    text.reserve(size);
    while (text.size() + 10 <= size) {
        text += "abcdefghi\n";
    }
    text.resize(size, 'a');
    return text;
}

enum class Place { start, middle, end };

struct KillCase : NamedCase {
    std::size_t size;
    Place place;
    // Whether the window shows the mark's row: otherwise that row is far above the window.
    bool markShown;
    // For the write itself, twice over: a copy that is due may wait for the one before it.
    Clock::duration writeMargin;
    int kills;
};

// Where the keys go: before the first line, in the middle of a line half-way through, at the end.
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

// The typed text: runs of 10 to 30 letters, each ended by a line break.
std::string typedText(std::mt19937& random, std::size_t length) {
    std::string text;
    while (text.size() < length) {
        const int letters = std::uniform_int_distribution<int>(10, 30)(random);
        for (int letter = 0; letter < letters; ++letter) {
            text += static_cast<char>('a' + std::uniform_int_distribution<int>(0, 25)(random));
        }
        text += '\n';
    }
    return text;
}

// The key of a typed byte, as the terminal sends it.
std::string keyOf(char typed) {
    return typed == '\n' ? ENTER : std::string(1, typed);
}

// One key of the script: when it was sent, and when the program was seen to have shown it.
struct Key {
    Clock::time_point sent;
    std::optional<Clock::time_point> shown;
};

// A field of a line of a file in /proc of the program's main thread.
std::string threadFile(pid_t pid, const std::string& name) {
    return readFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/" + name);
}

// The bytes that the program's main thread has read so far (its keys and nothing else while it
// edits).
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

// The document as the script's keys leave it after `count` of them.
struct Script {
    std::string original;
    std::size_t at;
    std::string typed;

    std::string textAfter(std::size_t count) const {
        std::string text;
        text.reserve(original.size() + count);
        text.append(original, 0, at).append(typed, 0, count).append(original, at);
        return text;
    }

    // The screen's row of the mark after `count` keys.
    std::string markRowAfter(std::size_t count) const {
        const std::string typedPart = typed.substr(0, count);
        const std::size_t typedBreak = typedPart.rfind('\n');
        std::string before;
        if (typedBreak != std::string::npos) {
            before = typedPart.substr(typedBreak + 1);
        } else {
            const std::size_t lineStart =
                at == 0 ? std::string::npos : original.rfind('\n', at - 1);
            before = original.substr(lineStart == std::string::npos ? 0 : lineStart + 1,
                                     at - (lineStart == std::string::npos ? 0 : lineStart + 1)) +
                     typedPart;
        }
        const std::size_t lineEnd = original.find('\n', at);
        return before + MARK +
               original.substr(at, lineEnd == std::string::npos ? std::string::npos : lineEnd - at);
    }
};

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

// The files of the directory whose names start with the recovery file's.
std::vector<std::string> recoveryFiles() {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(RECOVERY_START, 0) == 0) {
            found.push_back(name);
        }
    }
    return found;
}

// Everything but the document, so that each run starts as the first did.
void removeAllBut(const std::string& kept) {
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        if (entry.path().filename() != kept) {
            std::filesystem::remove_all(entry.path());
        }
    }
}

// How the keys come: runs of keys a little apart, pauses between them, shorter and longer than the
// program's, and now and then a last pause before the kill.
struct Typing {
    Clock::duration killAfterAtLeast = milliseconds(300);
    Clock::duration killAfterAtMost = std::chrono::seconds(8);
    // Stop typing at a random moment before the kill, once in two runs.
    bool lastPauses = true;
    bool pauses = true;
};

class KilledWhileTyping : public EndToEnd {
  protected:
    // Runs the program on the document, types as `typing` says and kills it; adds a failure for
    // each broken promise. The run's moments come from `seed`.
    void runAndKill(const Script& script, const KillCase& test, const Typing& typing,
                    unsigned seed) {
        removeAllBut(NAME);
        std::mt19937 random(seed);
        SessionOptions options;
        options.workingDirectory = directory.string();
        TerminalSession session({NUPO_PATH, NAME}, options);
        ASSERT_TRUE(session.started());
        const pid_t pid = session.processId();
        ASSERT_TRUE(waitUntilShown(session, script, test)) << session.screenText();
        const Clock::time_point start = Clock::now();
        const auto killAfter = std::uniform_int_distribution<long>(
            std::chrono::duration_cast<milliseconds>(typing.killAfterAtLeast).count(),
            std::chrono::duration_cast<milliseconds>(typing.killAfterAtMost).count())(random);
        const Clock::time_point killAt = start + milliseconds(killAfter);
        Clock::time_point stopAt = killAt;
        if (typing.lastPauses && std::uniform_int_distribution<int>(0, 1)(random) == 0) {
            const auto longest =
                COPY_AFTER_PAUSE + TIMER_SLACK + test.writeMargin + milliseconds(1500);
            stopAt =
                killAt - milliseconds(std::uniform_int_distribution<long>(
                             0, std::chrono::duration_cast<milliseconds>(longest).count())(random));
        }
        std::vector<Key> keys;
        int runLeft = 0;
        while (Clock::now() < stopAt && keys.size() < script.typed.size()) {
            if (runLeft == 0) {
                runLeft = std::uniform_int_distribution<int>(1, 12)(random);
                if (typing.pauses && !keys.empty()) {
                    pumpUntil(session,
                              std::min(stopAt, Clock::now() +
                                                   milliseconds(std::uniform_int_distribution<long>(
                                                       200, 3500)(random))));
                    continue;
                }
            }
            --runLeft;
            const std::size_t count = keys.size() + 1;
            const unsigned long long readBefore = test.markShown ? 0 : bytesRead(pid);
            const std::string key = keyOf(script.typed[count - 1]);
            keys.push_back(Key{Clock::now(), std::nullopt});
            session.send(key);
            const std::string row = test.markShown ? script.markRowAfter(count) : "";
            while (Clock::now() < killAt) {
                session.pump();
                if (test.markShown
                        ? markRow(session) == row
                        : bytesRead(pid) >= readBefore + key.size() && waitsForKeys(pid)) {
                    keys.back().shown = Clock::now();
                    break;
                }
                std::this_thread::sleep_for(milliseconds(1));
            }
            pumpUntil(
                session,
                std::min(stopAt, Clock::now() + milliseconds(std::uniform_int_distribution<long>(
                                                    40, 150)(random))));
        }
        pumpUntil(session, killAt);
        const Clock::time_point killed = Clock::now();
        session.sendSignal(SIGKILL);
        ASSERT_TRUE(session.waitForExit()) << session.screenText();
        ASSERT_EQ(session.killedBy(), SIGKILL);
        checkRecoveryFile(script, test, keys, start, killed);
    }

    static void pumpUntil(TerminalSession& session, Clock::time_point until) {
        while (Clock::now() < until) {
            session.pump();
            std::this_thread::sleep_for(milliseconds(2));
        }
    }

    // The document loaded and shown: the mark's row, or else the document's last row, and the
    // program waiting for keys.
    static bool waitUntilShown(TerminalSession& session, const Script& script,
                               const KillCase& test) {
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

    // The oldest text that the recovery file may hold: the newest text that the program showed
    // before a pause that it had time to copy and write, or long enough ago for its copy during
    // typing. 0, the document as on the disk, asks for no file.
    static std::size_t oldestKept(const std::vector<Key>& keys, const KillCase& test,
                                  Clock::time_point start, Clock::time_point killed,
                                  std::string& why) {
        std::size_t oldest = 0;
        for (std::size_t count = 1; count <= keys.size(); ++count) {
            const Key& key = keys[count - 1];
            if (!key.shown) {
                continue;
            }
            const Clock::time_point next = count < keys.size() ? keys[count].sent : killed;
            const bool pausedAfter = next - *key.shown >= COPY_AFTER_PAUSE + TIMER_SLACK;
            const bool pauseCopied =
                pausedAfter &&
                killed - *key.shown >= COPY_AFTER_PAUSE + TIMER_SLACK + test.writeMargin;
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
        ASSERT_LE(count, keys.size())
            << files[0] << " holds more keys than were sent; " << run.str();
        EXPECT_TRUE(kept == documentBytes(script.textAfter(count), script.at + count))
            << files[0] << " holds the size of the text after " << count
            << " keys, but not that text; " << run.str();
        EXPECT_GE(count, 1u) << files[0] << " holds the text as the disk has it; " << run.str();
        EXPECT_GE(count, oldest) << files[0] << " holds the text after " << count
                                 << " keys, older than the promise: " << why << "; " << run.str();
    }
};

class KilledWhileTypingCases : public KilledWhileTyping,
                               public testing::WithParamInterface<KillCase> {};

unsigned firstSeed() {
    const char* given = std::getenv("NUPO_KILL_SEED");
    return given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                            : std::random_device()();
}

TEST_P(KilledWhileTypingCases, LeavesAWholeTextShownMomentsBefore) {
    const KillCase& test = GetParam();
    const unsigned seed = firstSeed();
    Script script;
    script.original = linesOf(test.size);
    script.at = placeIn(script.original, test.place);
    ASSERT_TRUE(writeDocument(NAME, script.original, script.at));
    for (int kill = 0; kill < test.kills && !HasFailure(); ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill + 1) + " of seed " + std::to_string(seed) +
                     " (NUPO_KILL_SEED=" + std::to_string(seed) + " runs it again)");
        std::mt19937 typing(seed + static_cast<unsigned>(kill));
        script.typed = typedText(typing, 2000);
        runAndKill(script, test, Typing{}, seed + static_cast<unsigned>(kill) + 1000003u);
    }
}

const auto SMALL_MARGIN = milliseconds(1000);
const auto LARGE_MARGIN = milliseconds(2000);

INSTANTIATE_TEST_SUITE_P(
    Documents, KilledWhileTypingCases,
    testing::Values(
        KillCase{"SmallAtTheStart", 50, Place::start, true, SMALL_MARGIN, 12},
        KillCase{"SmallInTheMiddle", 50, Place::middle, true, SMALL_MARGIN, 12},
        KillCase{"SmallAtTheEnd", 50, Place::end, true, SMALL_MARGIN, 12},
        KillCase{"Of64MiBAtTheStart", 64 * MEBIBYTE, Place::start, false, LARGE_MARGIN, 12},
        KillCase{"Of64MiBInTheMiddle", 64 * MEBIBYTE, Place::middle, false, LARGE_MARGIN, 12},
        KillCase{"Of64MiBAtTheEnd", 64 * MEBIBYTE, Place::end, true, LARGE_MARGIN, 12}),
    CaseName());

// Keys a little apart for 33 s, never a pause of two seconds: the copy made during the typing
// holds at least the text shown in its first seconds. Once, since it takes that long.
TEST_F(KilledWhileTyping, TypingWithoutAPauseIsKeptWithinHalfAMinute) {
    const KillCase test{"Steady", 50, Place::end, true, SMALL_MARGIN, 1};
    const unsigned seed = firstSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    Script script;
    script.original = linesOf(test.size);
    script.at = placeIn(script.original, test.place);
    ASSERT_TRUE(writeDocument(NAME, script.original, script.at));
    std::mt19937 random(seed);
    script.typed = typedText(random, 2000);
    Typing typing;
    typing.pauses = false;
    typing.lastPauses = false;
    typing.killAfterAtLeast = std::chrono::seconds(33);
    typing.killAfterAtMost = std::chrono::seconds(33);
    runAndKill(script, test, typing, seed);
}

}  // namespace
