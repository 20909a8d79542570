#include "bench/program_run.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "bench/program_copy.h"

namespace {

// How much of the text's end is laid out for the window (25 rows of 80 columns and more), and for
// what the terminal holds after a whole redraw (more than the editor sends of a long screen).
constexpr std::size_t WINDOW_TAIL = 8 << 10;
constexpr std::size_t HELD_TAIL = 2 << 20;
// The terminal holds the whole screen of a text up to this size, header and all, so that the
// number of its rows is known.
constexpr std::size_t HELD_WHOLE = 256 << 10;

// nano's "+LINE": the line of `place`, whose first column it is.
std::string lineOption(const std::string& text, std::size_t place) {
    const auto lines =
        std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(place), '\n');
    std::string option = "+";
    option.append(std::to_string(lines + 1));
    return option;
}

std::vector<std::string> commandFor(const std::string& program, const Options& options,
                                    const Document& document, std::size_t place) {
    if (isEditor(program)) {
        return {options.nupo, document.editorFile};
    }
    if (program == "nano") {
        // Plain: no settings file, the cursor at the start of the keys' line.
        return {options.nano, "--ignorercfiles", lineOption(document.text, place),
                document.plainFile};
    }
    return {"/proc/self/exe", "--floor-child", document.plainFile};
}

std::string withoutTrailingBlanks(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

void Run::report(const char* what, Arrival arrival) const {
    std::fprintf(stderr, "  %s on %s: %s %s; last output: %s\n%s", program.c_str(),
                 document.label.c_str(), what, arrival == Arrival::TimedOut ? "timed out" : "ended",
                 reader->recentOutput().c_str(), reader->describe(expected(0)).c_str());
}

Expectation Run::expected(std::uint64_t taken) const {
    Expectation expectation;
    expectation.taken = taken;
    if (program == "nano") {
        expectation.atCursor = true;
        expectation.line = text.lineBeforeKeys();
        expectation.above = withoutTrailingBlanks(text.lineAboveKeys());
        expectation.checkAbove = text.hasLineAbove();
        return expectation;
    }
    expectation.bottomRows = rowsOf(text.tail(WINDOW_TAIL, MARK_IN_ROWS), TERMINAL_COLUMNS,
                                    text.size() + 1 > WINDOW_TAIL);
    return expectation;
}

std::size_t Run::textRows() const {
    return rowsOf(text.tail(HELD_TAIL, MARK_IN_ROWS), TERMINAL_COLUMNS, false).size();
}

WholeScreen Run::whole() const {
    WholeScreen screen;
    screen.rows =
        rowsOf(text.tail(HELD_TAIL, MARK_IN_ROWS), TERMINAL_COLUMNS, text.size() + 1 > HELD_TAIL);
    if (heldAtOpen != 0) {
        screen.rowCount = heldAtOpen + screen.rows.size() - textRowsAtOpen;
    }
    return screen;
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

std::size_t placeOf(const Document& document, Position position) {
    switch (position) {
        case Position::Middle:
            return document.middle;
        case Position::Start:
            return 0;
        case Position::End:
        case Position::Backspace:
        case Position::Left:
            break;
    }
    return document.text.size();
}

double openSession(Run& run, const Options& options, std::size_t place, std::size_t linkRate) {
    Expectation opened = run.expected(0);
    if (run.program == "nano") {
        opened.anywhere = "lines ]";
    }
    if (run.editor()) {
        // A copy that an earlier session of the editor kept of its text (the session over the
        // link before this one, on the same file) would be told of at the open, which then waits
        // for a key.
        removeCopies(run.document.editorFile);
    }
    const Clock::time_point start = Clock::now();
    if (!startSession(run.session, commandFor(run.program, options, run.document, place),
                      run.directory)) {
        return -1;
    }
    run.reader = std::make_unique<ScreenReader>(
        run.session.master, run.session.pid, run.editor() ? Scrollback::Kept : Scrollback::Dropped,
        run.program == NUPO_SYNCHRONIZED);
    run.reader->limitRate(linkRate);
    Clock::time_point answered;
    const Arrival arrival = run.reader->waitFor(opened, start + OPEN_TIMEOUT, answered);
    if (arrival != Arrival::Whole) {
        run.report("open", arrival);
        return -1;
    }
    if (run.editor() && run.document.text.size() < HELD_WHOLE) {
        run.heldAtOpen = run.reader->scrollbackRows().size() + TERMINAL_ROWS;
        run.textRowsAtOpen = run.textRows();
    }
    return millisecondsBetween(start, answered);
}

bool typeKey(Run& run, char key, Clock::time_point& sent, Clock::time_point& answered,
             double& bytes) {
    run.text.apply(key);
    return sendKey(run, std::string_view(&key, 1), sent, answered, bytes);
}

bool sendKey(Run& run, std::string_view key, Clock::time_point& sent, Clock::time_point& answered,
             double& bytes) {
    const Expectation expected = run.expected(run.reader->bytesTaken() + key.size());
    const std::uint64_t before = run.reader->bytesRead();
    sent = Clock::now();
    sendKeys(run.session, key);
    const Arrival arrival = run.reader->waitFor(expected, sent + KEY_TIMEOUT, answered);
    if (arrival != Arrival::Whole) {
        run.report("key", arrival);
        return false;
    }
    bytes = static_cast<double>(run.reader->bytesRead() - before);
    return true;
}
