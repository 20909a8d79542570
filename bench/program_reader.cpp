#include "bench/program_reader.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "bench/program_edit.h"
#include "bench/program_terminal.h"

namespace {

constexpr std::size_t CHUNK = 1 << 20;
// What one read takes at a limited rate: 4 ms worth at 1 MB/s.
constexpr std::size_t SLOW_CHUNK = 4096;
constexpr std::size_t RECENT = 512;
// How the editor and the floor begin a whole screen: the cursor home, then the screen erased.
constexpr std::string_view CLEAR = "\x1b[H\x1b[2J";
// The editor's question whether the terminal shows updates whole, the two answers, and the begin
// and the end of an update (synchronized output, private mode 2026).
constexpr std::string_view ASK_SYNCHRONIZED = "\x1b[?2026$p";
constexpr std::string_view KNOWS_SYNCHRONIZED = "\x1b[?2026;2$y";
constexpr std::string_view LACKS_SYNCHRONIZED = "\x1b[?2026;0$y";
constexpr std::string_view BEGIN_UPDATE = "\x1b[?2026h";
constexpr std::string_view END_UPDATE = "\x1b[?2026l";
// How often the program is looked at while the terminal is silent: the resolution of the time of
// a key that sends nothing.
constexpr auto LOOK_AGAIN = std::chrono::microseconds(20);
// The terminal hands a program's bytes on to the reader a moment after its write returned: an
// answer counts once it still holds this much later.
constexpr auto CONFIRM = std::chrono::microseconds(200);

// The emulator's row (UTF-8) with every character beyond ASCII as '?'.
std::string asciiOf(std::string_view row) {
    std::string text;
    for (const char letter : row) {
        const auto byte = static_cast<unsigned char>(letter);
        if (byte < 0x80) {
            text += letter;
        } else if (byte >= 0xC0) {
            text += MARK_IN_ROWS;
        }
    }
    // A blank that was written shows as the character that it is; at the end of a row it counts
    // as no more than a blank that was never written.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

ScreenReader::ScreenReader(int terminal, pid_t pid, Scrollback scrollback, bool showsUpdatesWhole)
    : master(terminal),
      watch(pid),
      emulator(TERMINAL_ROWS, TERMINAL_COLUMNS, scrollback),
      chunk(CHUNK),
      updatesWhole(showsUpdatesWhole) {}

void ScreenReader::limitRate(std::size_t bytesPerSecond) {
    rate = bytesPerSecond;
    linkFreeAt = Clock::now();
}

bool ScreenReader::readAvailable(bool& drained) {
    drained = false;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (rate != 0 && now < linkFreeAt) {
            return true;
        }
        const ssize_t length = read(master, chunk.data(), rate == 0 ? CHUNK : SLOW_CHUNK);
        if (length > 0) {
            takeChunk(std::string_view(chunk.data(), static_cast<std::size_t>(length)), now);
            continue;
        }
        if (length < 0 && errno == EINTR) {
            continue;
        }
        if (length == 0 || errno != EAGAIN) {
            return false;
        }
        drained = true;
        return true;
    }
}

void ScreenReader::takeChunk(std::string_view bytes, Clock::time_point now) {
    if (bytes.find(ASK_SYNCHRONIZED) != std::string_view::npos) {
        const std::string_view answer = updatesWhole ? KNOWS_SYNCHRONIZED : LACKS_SYNCHRONIZED;
        if (write(master, answer.data(), answer.size()) < 0) {
            std::perror("answer");
        }
    }
    pending.append(bytes);
    const std::size_t clear = bytes.rfind(CLEAR);
    if (clear != std::string_view::npos) {
        clearedAt = now;
        clearedAtByte = total + clear;
    }
    recent.append(bytes.substr(bytes.size() > RECENT ? bytes.size() - RECENT : 0));
    if (recent.size() > RECENT) {
        recent.erase(0, recent.size() - RECENT);
    }
    total += bytes.size();
    lastByteAt = Clock::now();
    if (rate != 0) {
        // The bytes are in only once the link has carried them.
        linkFreeAt = std::max(linkFreeAt, now) +
                     std::chrono::microseconds(static_cast<std::int64_t>(bytes.size()) * 1000000 /
                                               static_cast<std::int64_t>(rate));
        lastByteAt = linkFreeAt;
    }
    if (keeping) {
        keptBytes.append(bytes);
        keptChunks.emplace_back(keptBytes.size(), lastByteAt);
    }
}

bool ScreenReader::terminalEmpty() const {
    int waiting = 0;
    return ioctl(master, FIONREAD, &waiting) == 0 && waiting == 0;
}

bool ScreenReader::programWaits(std::uint64_t taken) const {
    return watch.bytesTaken() >= taken && watch.waiting() && terminalEmpty();
}

// What a terminal that shows updates whole is given of `bytes`, after what it held: everything
// outside an update, and an update once it has ended; also into `given`, when there is one.
void giveOutsideUpdates(TerminalEmulator& emulator, std::string_view bytes, bool updatesWhole,
                        std::string& held, bool& inUpdate, std::string* given = nullptr) {
    const auto give = [&](std::string_view part) {
        emulator.feed(part);
        if (given != nullptr) {
            given->append(part);
        }
    };
    if (!updatesWhole) {
        give(bytes);
        return;
    }
    held.append(bytes);
    for (;;) {
        const std::string_view marker = inUpdate ? END_UPDATE : BEGIN_UPDATE;
        const std::size_t at = held.find(marker);
        if (at == std::string::npos) {
            if (!inUpdate) {
                // The start of a marker that two reads split stays for the next.
                std::size_t keep = std::min(held.size(), marker.size() - 1);
                while (keep > 0 && std::string_view(held).substr(held.size() - keep) !=
                                       marker.substr(0, keep)) {
                    --keep;
                }
                give(std::string_view(held).substr(0, held.size() - keep));
                held.erase(0, held.size() - keep);
            }
            return;
        }
        give(std::string_view(held).substr(0, at));
        held.erase(0, at + marker.size());
        inUpdate = !inUpdate;
    }
}

void ScreenReader::emulatePending() {
    giveOutsideUpdates(emulator, pending, updatesWhole, heldUpdate, inUpdate);
    pending.clear();
}

void ScreenReader::keepChunks() {
    keeping = true;
    keptBytes.clear();
    keptChunks.clear();
}

SeenWhileComing ScreenReader::seenWhileComing(Clock::time_point since) {
    keeping = false;
    const std::vector<std::string> right = windowRows();
    TerminalEmulator seen(TERMINAL_ROWS, TERMINAL_COLUMNS);
    std::string held;
    bool inSeenUpdate = false;
    SeenWhileComing figures;
    // Until a clear has reached the window it shows what it showed before the chunks: the screen.
    bool cleared = false;
    std::string given;
    bool showingOther = false;
    Clock::time_point otherSince{};
    std::size_t from = 0;
    for (const auto& [end, at] : keptChunks) {
        given.erase(0, given.size() > CLEAR.size() ? given.size() - CLEAR.size() : 0);
        giveOutsideUpdates(seen, std::string_view(keptBytes).substr(from, end - from), updatesWhole,
                           held, inSeenUpdate, &given);
        from = end;
        cleared = cleared || given.find(CLEAR) != std::string::npos;
        if (!cleared) {
            continue;
        }
        std::vector<std::string> rows;
        for (const std::string& row : seen.window()) {
            rows.push_back(asciiOf(row));
        }
        const bool other = rows != right;
        figures.otherWindows += other ? 1 : 0;
        if (other && !showingOther) {
            otherSince = at;
            if (figures.firstOtherMs < 0) {
                figures.firstOtherMs =
                    std::chrono::duration<double, std::milli>(at - since).count();
            }
        } else if (!other && showingOther) {
            figures.otherMs += std::chrono::duration<double, std::milli>(at - otherSince).count();
        }
        showingOther = other;
    }
    keptBytes.clear();
    keptChunks.clear();
    return figures;
}

bool ScreenReader::shows(const Expectation& expected) {
    emulatePending();
    const std::vector<std::string> rows = windowRows();
    if (!expected.bottomRows.empty() && !sameLastRows(rows, expected.bottomRows, TERMINAL_ROWS)) {
        return false;
    }
    if (expected.atCursor) {
        const CursorPosition cursor = emulator.cursor();
        std::string line = expected.line;
        line.erase(line.find_last_not_of(' ') + 1);
        if (cursor.column != static_cast<int>(expected.line.size()) || cursor.row < 1 ||
            cursor.row >= TERMINAL_ROWS || rows[static_cast<std::size_t>(cursor.row)] != line) {
            return false;
        }
        if (expected.checkAbove &&
            rows[static_cast<std::size_t>(cursor.row - 1)] != expected.above) {
            return false;
        }
    }
    if (!expected.anywhere.empty()) {
        return std::any_of(rows.begin(), rows.end(), [&](const std::string& row) {
            return row.find(expected.anywhere) != std::string::npos;
        });
    }
    return true;
}

bool ScreenReader::holds(const WholeScreen& whole) {
    emulatePending();
    std::vector<std::string> rows = scrollbackRows();
    const std::vector<std::string> window = windowRows();
    rows.insert(rows.end(), window.begin(), window.end());
    if (whole.rowCount != 0 && rows.size() != whole.rowCount) {
        return false;
    }
    // The top row held may begin inside a line of the text.
    return rows.size() >= 2 && sameLastRows(rows, whole.rows, rows.size() - 1);
}

void ScreenReader::pause(Clock::time_point deadline) {
    const Clock::time_point until = std::min(deadline, Clock::now() + LOOK_AGAIN);
    // While the slow link is busy, a byte that can be read does not end the pause.
    pollfd ready{master, static_cast<short>(rate != 0 && linkFreeAt > until ? 0 : POLLIN), 0};
    const auto left = std::max<Clock::duration>(until - Clock::now(), Clock::duration::zero());
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timespec timeout{static_cast<time_t>(nanoseconds / 1000000000),
                     static_cast<long>(nanoseconds % 1000000000)};
    ppoll(&ready, 1, &timeout, nullptr);
}

Arrival ScreenReader::waitFor(const Expectation& expected, Clock::time_point deadline,
                              Clock::time_point& answered) {
    Clock::time_point seenWaiting{};
    std::uint64_t seenAt = 0;
    // A screen that was told not to show what is expected is looked at again only once more
    // bytes have come.
    std::uint64_t failedAt = ~std::uint64_t{0};
    for (;;) {
        bool drained = false;
        if (!readAvailable(drained)) {
            return Arrival::Ended;
        }
        if (!drained || !programWaits(expected.taken)) {
            seenWaiting = {};
        } else if (seenWaiting == Clock::time_point{} || seenAt != total) {
            seenWaiting = Clock::now();
            seenAt = total;
        } else if (Clock::now() - seenWaiting >= CONFIRM && failedAt != total) {
            if (shows(expected)) {
                answered = seenWaiting;
                return Arrival::Whole;
            }
            failedAt = total;
        }
        if (Clock::now() >= deadline) {
            return Arrival::TimedOut;
        }
        pause(deadline);
    }
}

Arrival ScreenReader::waitForWhole(const WholeScreen& whole, Clock::time_point from,
                                   Clock::time_point deadline, Clock::time_point& exact) {
    const std::uint64_t before = total;
    // A terminal that holds the screen and gets nothing more is checked once only.
    std::uint64_t checkedAt = ~std::uint64_t{0};
    for (;;) {
        bool drained = false;
        if (!readAvailable(drained)) {
            return Arrival::Ended;
        }
        if (drained && total != checkedAt && programWaits(0)) {
            checkedAt = total;
            if (holds(whole)) {
                exact = total == before ? from : lastByteAt;
                return Arrival::Whole;
            }
        }
        if (Clock::now() >= deadline) {
            return Arrival::TimedOut;
        }
        pause(deadline);
    }
}

bool ScreenReader::readUntil(Clock::time_point until) {
    for (;;) {
        bool drained = false;
        if (!readAvailable(drained)) {
            return false;
        }
        if (Clock::now() >= until) {
            return true;
        }
        pause(until);
    }
}

double ScreenReader::lastRedrawMs() const {
    return std::chrono::duration<double, std::milli>(lastByteAt - clearedAt).count();
}

std::vector<std::string> ScreenReader::windowRows() {
    emulatePending();
    std::vector<std::string> rows;
    for (const std::string& row : emulator.window()) {
        rows.push_back(asciiOf(row));
    }
    return rows;
}

std::vector<std::string> ScreenReader::scrollbackRows() {
    emulatePending();
    std::vector<std::string> rows;
    rows.reserve(emulator.scrollback().size());
    for (const std::string& row : emulator.scrollback()) {
        rows.push_back(asciiOf(row));
    }
    return rows;
}

std::string ScreenReader::recentOutput() const {
    std::string text;
    for (const char letter : recent) {
        const auto byte = static_cast<unsigned char>(letter);
        if (byte >= 32 && byte < 127) {
            text += static_cast<char>(byte);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text;
}

std::string ScreenReader::describe(const Expectation& expected) {
    std::string text = "window (cursor at row " + std::to_string(emulator.cursor().row) +
                       ", column " + std::to_string(emulator.cursor().column) + "):\n";
    for (const std::string& row : windowRows()) {
        text += "  |" + row + "|\n";
    }
    if (!expected.bottomRows.empty()) {
        text += "expected bottom rows:\n";
        const std::size_t from = expected.bottomRows.size() > TERMINAL_ROWS
                                     ? expected.bottomRows.size() - TERMINAL_ROWS
                                     : 0;
        for (std::size_t at = from; at < expected.bottomRows.size(); ++at) {
            text += "  |" + expected.bottomRows[at] + "|\n";
        }
    }
    if (expected.atCursor) {
        text += "expected at the cursor |" + expected.line + "|, above |" + expected.above + "|\n";
    }
    return text;
}
