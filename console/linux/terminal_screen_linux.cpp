#include "console/linux/terminal_screen_linux.h"

#include <string>
#include <utility>

#include "console/control_sequences.h"
#include "console/linux/ending_signals_linux.h"
#include "console/linux/terminal_modes_linux.h"
#include "console/linux/terminal_writer_linux.h"
#include "console/screen_collector.h"
#include "console/screen_plan.h"

namespace {

struct TerminalScreen {
    bool open = false;
    DrawnScreens screens;
    ScreenStream stream{screens};
    TerminalPlan plan;
    TerminalWriter writer;
    // When the resync under way began, for the rate at which the terminal takes one.
    PlanClock::time_point resyncBegan;
    // The last bytes that the terminal did not take when the screen was closed.
    std::string closingUntaken;
};

TerminalScreen& screen() {
    static TerminalScreen* terminal = new TerminalScreen;
    return *terminal;
}

// Whether the screen can send: open and not given up.
bool sending(const TerminalScreen& terminal) {
    return terminal.open && !terminal.writer.broken;
}

// What the program wrote, handed on to its record, before the screens are looked at.
TerminalScreen& collected() {
    TerminalScreen& terminal = screen();
    terminal.stream.handOn();
    return terminal;
}

// Writes what the planner added, after it found the terminal holding `before`; the cursor as the
// signal handlers must leave it. A resync that began is timed until it has gone out whole, each
// piece once the terminal had taken the one before.
void send(TerminalScreen& terminal, TerminalHolds before) {
    const TerminalHolds now = terminal.plan.holds;
    if (now == TerminalHolds::CLEARED && before != TerminalHolds::CLEARED) {
        terminal.resyncBegan = PlanClock::now();
    } else if (now == TerminalHolds::EXACT && before == TerminalHolds::CLEARED) {
        noteResyncTaken(terminal.plan, terminal.screens, PlanClock::now() - terminal.resyncBegan);
    }
    noteCursorHidden(!terminal.plan.cursorShown);
    writeWhatTerminalTakes(terminal.writer);
}

// The next step, once the terminal has taken everything it was sent.
bool sendNextStep(TerminalScreen& terminal, bool exact) {
    if (!writeWhatTerminalTakes(terminal.writer)) {
        return false;
    }
    const TerminalHolds before = terminal.plan.holds;
    const bool planned =
        planNextStep(terminal.plan, terminal.screens, terminalWindow(terminal.writer),
                     PlanClock::now(), exact, terminal.writer.pending);
    send(terminal, before);
    return planned;
}

}  // namespace

std::streambuf& openTerminalScreen(int fd) {
    TerminalScreen& terminal = screen();
    openTerminalWriter(terminal.writer, fd);
    startDrawnScreens(terminal.screens);
    startTerminalPlan(terminal.plan, PlanClock::now());
    terminal.open = true;
    return terminal.stream;
}

void endTerminalScreen() {
    TerminalScreen& terminal = collected();
    if (!terminal.open) {
        return;
    }
    const bool cut = terminal.writer.broken;
    if (cut) {
        dropUntaken(terminal.writer);
    }
    planClosing(terminal.plan, cut, terminal.writer.pending);
    noteCursorHidden(false);
    // One try after a cut: the terminal takes no more, and the program is on its way out.
    terminal.writer.broken = false;
    const TerminalWriter& writer = terminal.writer;
    if (!writeWhatTerminalTakes(terminal.writer) && !writer.broken) {
        terminal.closingUntaken = writer.pending.substr(writer.taken);
    }
    terminal.writer.broken = terminal.writer.broken || cut;
}

std::string takeClosingUntaken() {
    return std::exchange(screen().closingUntaken, std::string());
}

void closeTerminalScreen() {
    TerminalScreen& terminal = screen();
    if (!terminal.open) {
        return;
    }
    closeTerminalWriter(terminal.writer);
    terminal.open = false;
}

void askWhetherUpdatesShowWhole() {
    TerminalScreen& terminal = collected();
    if (sending(terminal)) {
        planAskWhetherUpdatesShowWhole(terminal.plan, terminal.writer.pending);
        send(terminal, terminal.plan.holds);
    }
}

void noteTerminalMode(int mode, int setting) {
    if (mode == SYNCHRONIZED_OUTPUT_MODE) {
        // 1 and 2: set and reset; 3: always set; 0 and 4: not known, or never set.
        noteUpdatesShowWhole(screen().plan, setting >= 1 && setting <= 3);
    }
}

bool terminalScreenOpen() {
    return screen().open;
}

void clearTerminalScreen() {
    TerminalScreen& terminal = collected();
    if (!terminal.open) {
        return;
    }
    planClear(terminal.plan, terminal.screens);
    beginNextScreen(terminal.screens);
}

std::uint64_t keepFromLastTerminalScreen(std::uint64_t count) {
    TerminalScreen& terminal = collected();
    return terminal.open ? takeFromLastDrawn(terminal.screens, count) : 0;
}

bool keepEditedTerminalScreen(std::uint64_t drawnCells, const TextEdit* edits, std::size_t count) {
    TerminalScreen& terminal = collected();
    return terminal.open && takeEditedFromLastDrawn(terminal.screens, drawnCells, edits, count);
}

bool terminalScreenTextIs(std::string_view text) {
    TerminalScreen& terminal = collected();
    return !terminal.open || screenTextIs(terminal.screens, text);
}

void showCursorOnTerminal(bool shown) {
    screen().plan.cursorWanted = shown;
}

void ringBell() {
    TerminalScreen& terminal = screen();
    terminal.plan.bellWanted = terminal.open;
}

void putTerminalScreen() {
    TerminalScreen& terminal = collected();
    if (!sending(terminal)) {
        return;
    }
    notePut(terminal.plan, terminal.screens, PlanClock::now());
    if (writeWhatTerminalTakes(terminal.writer)) {
        const TerminalHolds before = terminal.plan.holds;
        planNewest(terminal.plan, terminal.screens, terminalWindow(terminal.writer),
                   terminal.writer.pending);
        send(terminal, before);
    }
}

void drawTerminalScreenAgain() {
    TerminalScreen& terminal = collected();
    if (!sending(terminal)) {
        return;
    }
    const TerminalHolds before = terminal.plan.holds;
    planRedraw(terminal.plan, terminal.screens, terminalWindow(terminal.writer),
               terminal.writer.pending);
    send(terminal, before);
}

void echoOnTerminal(std::string_view bytes) {
    TerminalScreen& terminal = collected();
    if (terminal.open) {
        planEcho(terminal.plan, terminal.screens, bytes);
    }
}

void eraseEchoedByte() {
    TerminalScreen& terminal = collected();
    if (!terminal.open) {
        return;
    }
    const TerminalHolds before = terminal.plan.holds;
    planErase(terminal.plan, terminal.screens, terminalWindow(terminal.writer),
              terminal.writer.broken, terminal.writer.pending);
    send(terminal, before);
}

ScreenWork terminalScreenWork(bool exact) {
    TerminalScreen& terminal = collected();
    if (!sending(terminal)) {
        return ScreenWork{};
    }
    if (terminalHasUntaken(terminal.writer)) {
        return ScreenWork{terminal.writer.fd, -1};
    }
    return ScreenWork{-1,
                      msUntilNextStep(terminal.plan, terminal.screens, PlanClock::now(), exact)};
}

void goOnWithTerminalScreen(bool exact) {
    TerminalScreen& terminal = collected();
    if (sending(terminal)) {
        sendNextStep(terminal, exact);
    }
}

void giveUpOnTerminalScreen() {
    TerminalScreen& terminal = collected();
    if (!sending(terminal)) {
        return;
    }
    while (sendNextStep(terminal, true)) {
    }
    if (terminalHasUntaken(terminal.writer)) {
        terminal.writer.broken = true;
    }
}

bool terminalScreenFailed() {
    return screen().writer.broken;
}
