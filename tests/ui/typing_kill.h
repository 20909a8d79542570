// A script that types into a document while the program runs in a pseudo-terminal, a SIGKILL at
// a random moment, and the checks of what the kill leaves: the recovery file is a whole document
// holding one of the texts that the keys led through, and no older than the program promises (the
// text that it showed before a pause of two seconds in the typing, or one at most thirty seconds
// old while the typing goes on, each with a margin for the write itself).
//
// When the program showed a text is noted as the test sees it: the row of the mark on the screen
// where the window shows it; where the mark stands in rows above the window (at the start or in
// the middle of a long document), the moment that the program has read the key and waits for the
// next one.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "harness/terminal_session.h"
#include "tests/support/named_case.h"

// The document that the script types into, in the current directory.
inline const std::string KILLED_DOCUMENT = "doc.qzn";

enum class Place { start, middle, end };

struct KillCase : NamedCase {
    std::size_t size;  // cells of the document
    Place place;
    // Whether the window shows the mark's row: otherwise that row is far above the window, and the
    // program must be the Linux one, whose main thread is watched instead.
    bool markShown;
    // For the write itself, twice over: a copy that is due may wait for the one before it.
    std::chrono::milliseconds writeMargin;
    int kills;
};

// How the keys come: runs of keys a little apart with pauses between them, shorter and longer
// than the program's; and how they end: the kill amid the typing, or a while after it stopped, or
// just as the copy of the last text falls due, each in a third of the runs.
struct Typing {
    std::chrono::milliseconds killAfterAtLeast{300};
    std::chrono::milliseconds killAfterAtMost{8000};
    bool pauses = true;
    // Whether the typing may stop before the kill.
    bool lastPauses = true;
};

// The document and what the keys type into it at `at`.
struct Script {
    std::string original;
    std::size_t at = 0;
    std::string typed;

    // The text after the first `count` keys.
    std::string textAfter(std::size_t count) const;
    // The screen's row of the mark after the first `count` keys, in UTF-8.
    std::string markRowAfter(std::size_t count) const;
};

// The case's document, written as KILLED_DOCUMENT, with a home and a temporary directory of the
// test's own beside it; its typed text is set by each run.
Script writeKilledDocument(const KillCase& test);
// `options` with the test's own home and temporary directory, so that no recovery file elsewhere
// (in the user's /tmp, say) has the program tell of it at the open and wait for a key.
SessionOptions withOwnPlaces(SessionOptions options = {});
// Runs of 10 to 30 letters, each ended by a line break.
std::string typedText(std::mt19937& random, std::size_t length);

// The seed of a test's runs: NUPO_KILL_SEED where set, so that a failure's runs can be repeated,
// else a random one.
unsigned firstSeed();

// The case's runs: test.kills sessions that `start` makes, each of the program on the case's
// document, typed into and killed as typeAndKill does. Stops at the first failure.
void killRepeatedly(const KillCase& test,
                    const std::function<std::unique_ptr<TerminalSession>()>& start);

// `session` runs the program on KILLED_DOCUMENT in the current directory, where no other file is
// (its home and temporary directory those of withOwnPlaces, or elsewhere): types into it as
// `typing` says, at moments that `seed` chooses, kills it, and adds a failure for each promise
// broken. Removes every file but the document afterwards.
void typeAndKill(TerminalSession& session, const Script& script, const KillCase& test,
                 const Typing& typing, unsigned seed);
