// The reader: drains a program's terminal, as fast as it can or at the rate of a slow link, and
// tells when the program has answered what it was sent.
//
// A program has answered when four things hold at once: it has read every byte that it was sent
// (its rchar in /proc), it is blocked waiting for input, the terminal has no byte left that the
// reader has not taken, and the emulated screen shows what is expected. The first three are
// checked first and cheaply, and only then is what arrived given to libvterm, so that emulating
// never holds the program up and never counts in a time. The answer's time is the moment that
// the first three were seen to hold; a program that sends nothing for a key (a change far above
// the window) is answered when it is done with the key. The check is repeated after a short
// delay, since the terminal hands bytes on from the program to the reader a moment after the
// program's write has returned.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench/program_watch.h"
#include "harness/terminal_emulator.h"

using Clock = std::chrono::steady_clock;

// What the screen shows once the program has answered.
struct Expectation {
    // The editor: the rows that its screen ends with, bottom row last; the window's last rows must
    // be these. Empty: not checked.
    std::vector<std::string> bottomRows;
    // nano: when `atCursor`, the cursor's row holds `line` left of the cursor and nothing right of
    // it, and (when `checkAbove`) the row above holds `above`.
    bool atCursor = false;
    std::string line;
    bool checkAbove = true;
    std::string above;
    // When not empty, a text that some row must show.
    std::string anywhere;
    // Every byte that the program must have read by then (see bytesTaken).
    std::uint64_t taken = 0;
};

// What the window and the scrollback hold after a whole redraw: the rows that the screen ends
// with (as many as the terminal holds, save its top row, which may begin inside a line), and,
// when `rowCount` is not 0, how many rows the terminal holds in all.
struct WholeScreen {
    std::vector<std::string> rows;
    std::size_t rowCount = 0;
};

enum class Arrival { Whole, TimedOut, Ended };

// What a user saw while a resync came in, chunk by chunk as the terminal read it: the chunks after
// which the window showed other rows than the screen's, and the time from the first of them to
// the next chunk after the last (0 when there were none).
struct SeenWhileComing {
    int otherWindows = 0;
    double otherMs = 0;
    // From `since` (see seenWhileComing) to the first of them; -1 when there was none.
    double firstOtherMs = -1;
};

class ScreenReader {
  public:
    // With Scrollback::Kept the rows that scroll off the window are kept, for waitForWhole. The
    // terminal answers the program's question of synchronized output (private mode 2026): that it
    // knows it, when `showsUpdatesWhole`, and then shows what comes between the begin and the end
    // of an update only at its end; otherwise that it does not know it.
    ScreenReader(int master, pid_t pid, Scrollback scrollback, bool showsUpdatesWhole = false);
    ~ScreenReader() = default;
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // Reads until the program has answered with `expected`, or until `deadline`, or until the
    // program has closed the terminal. `answered` gets the time of the answer.
    Arrival waitFor(const Expectation& expected, Clock::time_point deadline,
                    Clock::time_point& answered);
    // Reads until the terminal holds `whole` and the program waits; the time of the last byte
    // that it took (or of `from` when none came since then) goes to `exact`.
    Arrival waitForWhole(const WholeScreen& whole, Clock::time_point from,
                         Clock::time_point deadline, Clock::time_point& exact);
    // Reads what comes until `until`, without telling anything.
    bool readUntil(Clock::time_point until);
    // Keeps every chunk read from now on, with its time, until seenWhileComing, which replays them
    // through an emulator of their own and tells what the window showed between them, held against
    // the window as it is now.
    void keepChunks();
    SeenWhileComing seenWhileComing(Clock::time_point since);

    // Every byte that the program has read so far.
    std::uint64_t bytesTaken() const { return watch.bytesTaken(); }
    std::uint64_t bytesRead() const { return total; }
    // From now on drains the terminal at no more than `bytesPerSecond` (0: as fast as it can).
    void limitRate(std::size_t bytesPerSecond);

    // The time from the last clearing of the screen that came to the last byte, and the bytes in
    // between: what the last whole redraw cost the terminal.
    double lastRedrawMs() const;
    std::uint64_t lastRedrawBytes() const { return total - clearedAtByte; }

    // The window's rows (80 columns, every character beyond ASCII as '?') and the scrollback's,
    // oldest first, as emulated so far.
    std::vector<std::string> windowRows();
    std::vector<std::string> scrollbackRows();
    // The last bytes read, made printable, for telling what went wrong.
    std::string recentOutput() const;
    // The window beside what was expected of it, for telling what went wrong.
    std::string describe(const Expectation& expected);

  private:
    // Takes what the terminal holds, as far as the rate allows; false once the program has
    // closed it. `drained` tells whether nothing is left.
    bool readAvailable(bool& drained);
    void takeChunk(std::string_view bytes, Clock::time_point now);
    // Whether the program has read `taken` bytes, waits, and has left nothing on the terminal.
    bool programWaits(std::uint64_t taken) const;
    bool terminalEmpty() const;
    // Gives the emulator what came since it was last given anything.
    void emulatePending();
    bool shows(const Expectation& expected);
    bool holds(const WholeScreen& whole);
    // Until more can be read or `deadline`; at a limited rate, until the link takes more.
    void pause(Clock::time_point deadline);

    int master;
    ProgramWatch watch;
    TerminalEmulator emulator;
    std::vector<char> chunk;
    std::string pending;
    // The last bytes read, for recentOutput, and to find a clearing that two reads split.
    std::string recent;
    std::uint64_t total = 0;
    std::uint64_t clearedAtByte = 0;
    Clock::time_point clearedAt{};
    Clock::time_point lastByteAt{};
    std::size_t rate = 0;
    bool updatesWhole = false;
    // Bytes of an update that has not ended yet, which the emulator is not given until it has.
    std::string heldUpdate;
    bool inUpdate = false;
    // The chunks kept since keepChunks: their bytes, and where each ends and when it came.
    bool keeping = false;
    std::string keptBytes;
    std::vector<std::pair<std::size_t, Clock::time_point>> keptChunks;
    // When the slow link can take its next read.
    Clock::time_point linkFreeAt{};
};
