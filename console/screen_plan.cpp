#include "console/screen_plan.h"

#include <algorithm>

#include "console/console_constants.h"
#include "console/control_sequences.h"

namespace {

void beginResync(TerminalPlan& plan, DrawnScreens& screens, TerminalWindow window,
                 std::string& bytes);

void endUpdate(TerminalPlan& plan, std::string& bytes) {
    if (plan.inUpdate) {
        bytes.append(END_SYNCHRONIZED_UPDATE);
        plan.inUpdate = false;
    }
}

void planResyncPiece(TerminalPlan& plan, DrawnScreens& screens, TerminalWindow window,
                     std::string& bytes) {
    const ScreenRecord& shown = screens.shown;
    if (plan.sent < wholeScreenStart(shown)) {
        beginResync(plan, screens, window, bytes);  // the screen grew by more than it shows whole
        return;
    }
    // A window that does not take rows cannot be made right on its own when a key cuts the
    // resync short: there the whole screen goes out at once.
    const std::uint64_t piece = windowTakesRows(window) ? RESYNC_PIECE : shown.size - plan.sent;
    const std::uint64_t end = std::min(shown.size, plan.sent + piece);
    layOutBytes(plan.writer, keptBytesFrom(shown, plan.sent).substr(0, end - plan.sent), bytes);
    plan.sent = end;
    if (end == shown.size) {
        plan.holds = TerminalHolds::EXACT;
        endUpdate(plan, bytes);
    }
}

// The clear goes out with the first piece, so that the terminal never shows the empty screen
// between them.
void beginResync(TerminalPlan& plan, DrawnScreens& screens, TerminalWindow window,
                 std::string& bytes) {
    if (plan.synchronized == Synchronized::YES && !plan.inUpdate) {
        bytes.append(BEGIN_SYNCHRONIZED_UPDATE);
        plan.inUpdate = true;
    }
    bytes.append(CLEAR_SCREEN);
    plan.writer = ScreenWriter{};
    plan.sent = wholeScreenStart(screens.shown);
    plan.holds = TerminalHolds::CLEARED;
    planResyncPiece(plan, screens, window, bytes);
}

bool fitsWindow(const ScreenRecord& record, TerminalWindow window) {
    return record.lastRow < static_cast<std::uint64_t>(window.rows);
}

// The new screen, sent as what the terminal holds allows; it is the shown one after this.
void planNextScreen(TerminalPlan& plan, DrawnScreens& screens, TerminalWindow window,
                    std::string& bytes) {
    if (plan.answered) {
        plan.holds = TerminalHolds::UNKNOWN;
    }
    plan.answered = false;
    const ScreenRecord& next = screens.next;
    bool resync = false;
    switch (plan.holds) {
        case TerminalHolds::UNKNOWN:
            resync = true;
            break;
        case TerminalHolds::CLEARED:
            // A resync cut short by this screen: the window is drawn anew, and shown with what
            // went before it in one update.
            resync = !windowTakesRows(window);
            if (!resync) {
                appendWindow(next, window, plan.writer, bytes);
                plan.holds = TerminalHolds::WINDOW;
                endUpdate(plan, bytes);
            }
            break;
        case TerminalHolds::WINDOW:
        case TerminalHolds::EXACT:
            if (plan.sent == screens.shown.size &&
                appendScreenChange(screens.shown, next, window, plan.writer, bytes,
                                   knownSameAsShown(screens))) {
                break;
            }
            // A screen that fits the window costs no more whole than the window does.
            resync = !windowTakesRows(window) || fitsWindow(next, window);
            if (!resync) {
                if (plan.sent == screens.shown.size) {
                    appendWindowChange(screens.shown, next, window, plan.writer, bytes);
                } else {
                    appendWindow(next, window, plan.writer, bytes);
                }
                plan.holds = TerminalHolds::WINDOW;
            }
            break;
    }
    showNextScreen(screens);
    plan.sent = screens.shown.size;
    if (resync) {
        beginResync(plan, screens, window, bytes);
    }
}

// What the program wrote on the shown screen since it was sent.
void planWrittenBytes(TerminalPlan& plan, const DrawnScreens& screens, std::string& bytes) {
    if (plan.sent == screens.shown.size || plan.holds == TerminalHolds::CLEARED) {
        return;  // a resync's pieces take them
    }
    if (!appendScreenBytes(screens.shown, plan.sent, plan.writer, bytes) &&
        plan.holds == TerminalHolds::EXACT) {
        plan.holds = TerminalHolds::WINDOW;
    }
    plan.sent = screens.shown.size;
}

void planCursor(TerminalPlan& plan, std::string& bytes) {
    if (plan.cursorWanted != plan.cursorShown) {
        bytes.append(plan.cursorWanted ? SHOW_CURSOR : HIDE_CURSOR);
        plan.cursorShown = plan.cursorWanted;
    }
}

void planBell(TerminalPlan& plan, std::string& bytes) {
    if (plan.bellWanted) {
        bytes.append(BELL);
        plan.bellWanted = false;
    }
}

// Whether a resync of the shown screen is over within about a frame at the rate the terminal
// took the last one.
bool resyncFitsAFrame(const TerminalPlan& plan, const DrawnScreens& screens) {
    if (plan.bytesPerMs <= 0) {
        return true;
    }
    const auto bytes = static_cast<double>(screens.shown.size - wholeScreenStart(screens.shown));
    return bytes / plan.bytesPerMs <= FRAME_MS;
}

// How long no new screen must come before the scrollback is brought up to date. A terminal that
// has not answered (yet) is taken to show every piece.
PlanClock::duration quietTime(const TerminalPlan& plan, const DrawnScreens& screens) {
    if (plan.synchronized == Synchronized::YES || resyncFitsAFrame(plan, screens)) {
        return QUIET_TIME;
    }
    return LONG_QUIET_TIME;
}

bool quietSince(const TerminalPlan& plan, const DrawnScreens& screens, PlanClock::time_point now) {
    return now - plan.lastScreen >= quietTime(plan, screens);
}

// One step of what is due once the newest screen is sent: a piece of the resync under way, or a
// new one after the quiet time. False when nothing is due.
bool planDueWork(TerminalPlan& plan, DrawnScreens& screens, TerminalWindow window,
                 PlanClock::time_point now, bool evenBeforeQuiet, std::string& bytes) {
    if (plan.holds == TerminalHolds::WINDOW &&
        (evenBeforeQuiet || quietSince(plan, screens, now))) {
        beginResync(plan, screens, window, bytes);
    } else if (plan.holds == TerminalHolds::CLEARED) {
        planResyncPiece(plan, screens, window, bytes);
    } else {
        return false;
    }
    planCursor(plan, bytes);
    return true;
}

}  // namespace

void startTerminalPlan(TerminalPlan& plan, PlanClock::time_point now) {
    plan = TerminalPlan{};
    plan.lastScreen = now;
}

void planAskWhetherUpdatesShowWhole(TerminalPlan& plan, std::string& bytes) {
    if (plan.synchronized == Synchronized::UNASKED) {
        bytes.append(ASK_SYNCHRONIZED_OUTPUT);
        plan.synchronized = Synchronized::ASKED;
    }
}

void noteUpdatesShowWhole(TerminalPlan& plan, bool whole) {
    plan.synchronized = whole ? Synchronized::YES : Synchronized::NO;
}

// One that went at once into the system's buffer says only that the terminal is fast.
void noteResyncTaken(TerminalPlan& plan, const DrawnScreens& screens, PlanClock::duration took) {
    const double ms = std::chrono::duration<double, std::milli>(took).count();
    const auto bytes = static_cast<double>(screens.shown.size - wholeScreenStart(screens.shown));
    plan.bytesPerMs = ms > 0.5 ? bytes / ms : 0;
}

void planClear(TerminalPlan& plan, const DrawnScreens& screens) {
    if (!screens.drawingNext && plan.sent != screens.shown.size &&
        plan.holds != TerminalHolds::CLEARED) {
        plan.holds = TerminalHolds::UNKNOWN;  // what was written after it never reached it
    }
}

void notePut(TerminalPlan& plan, const DrawnScreens& screens, PlanClock::time_point now) {
    if (screens.drawingNext) {
        plan.lastScreen = now;
    }
}

bool newestPlanned(const TerminalPlan& plan, const DrawnScreens& screens) {
    return !screens.drawingNext && plan.cursorWanted == plan.cursorShown && !plan.bellWanted &&
           (plan.sent == screens.shown.size || plan.holds == TerminalHolds::CLEARED);
}

void planNewest(TerminalPlan& plan, DrawnScreens& screens, TerminalWindow window,
                std::string& bytes) {
    if (screens.drawingNext) {
        planNextScreen(plan, screens, window, bytes);
    }
    planWrittenBytes(plan, screens, bytes);
    planCursor(plan, bytes);
    planBell(plan, bytes);
}

bool planNextStep(TerminalPlan& plan, DrawnScreens& screens, TerminalWindow window,
                  PlanClock::time_point now, bool evenBeforeQuiet, std::string& bytes) {
    if (!newestPlanned(plan, screens)) {
        planNewest(plan, screens, window, bytes);
        return true;
    }
    return planDueWork(plan, screens, window, now, evenBeforeQuiet, bytes);
}

int msUntilNextStep(const TerminalPlan& plan, const DrawnScreens& screens,
                    PlanClock::time_point now, bool evenBeforeQuiet) {
    if (!newestPlanned(plan, screens) || plan.holds == TerminalHolds::CLEARED) {
        return 0;
    }
    if (plan.holds != TerminalHolds::WINDOW) {
        return -1;
    }
    if (evenBeforeQuiet) {
        return 0;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        plan.lastScreen + quietTime(plan, screens) - now);
    return static_cast<int>(std::max<PlanClock::rep>(0, left.count()) + 1);
}

void planRedraw(TerminalPlan& plan, DrawnScreens& screens, TerminalWindow window,
                std::string& bytes) {
    plan.holds = TerminalHolds::UNKNOWN;
    if (!screens.drawingNext) {
        // The piece after the first goes out at once too, with the cursor.
        beginResync(plan, screens, window, bytes);
        if (plan.holds == TerminalHolds::CLEARED) {
            planResyncPiece(plan, screens, window, bytes);
            planCursor(plan, bytes);
        }
    }
}

void planEcho(TerminalPlan& plan, DrawnScreens& screens, std::string_view echoed) {
    recordScreenBytes(recordWritten(screens), echoed);
    plan.answered = true;
}

void planErase(TerminalPlan& plan, DrawnScreens& screens, TerminalWindow window, bool sendingFailed,
               std::string& bytes) {
    ScreenRecord& record = recordWritten(screens);
    if (record.keptSize == 0 || sendingFailed) {
        dropLastScreenByte(record);
        return;
    }
    const int column = columnAt(record, record.size - 1);
    const bool scrolledForIt =
        column == SCREEN_WIDTH && record.lastRow >= static_cast<std::uint64_t>(window.rows);
    dropLastScreenByte(record);
    plan.sent = record.size;
    if (plan.holds != TerminalHolds::UNKNOWN && (scrolledForIt || !windowTakesRows(window))) {
        // The window scrolled for the erased byte's row, or wraps rows itself: the screen whole.
        beginResync(plan, screens, window, bytes);
        return;
    }
    appendColumnMove(column == SCREEN_WIDTH ? 0 : column, bytes);
    bytes.append(ERASE_CHARACTER);
    plan.writer.column = column;
    if (column == SCREEN_WIDTH && record.size > record.keptStart) {
        // The byte began its row after a full one: the cursor goes back past that row's end, as
        // after the row's last byte, which is written again.
        bytes.append(CURSOR_UP);
        appendColumnMove(SCREEN_WIDTH - 1, bytes);
        plan.writer.column = SCREEN_WIDTH - 1;
        layOutBytes(plan.writer, keptBytesFrom(record, record.size - 1), bytes);
    }
}

void planClosing(TerminalPlan& plan, bool cut, std::string& bytes) {
    if (cut) {
        // The sequence that the terminal may be in the middle of is cancelled, and an update that
        // was not ended shown.
        bytes.append(CANCEL_SEQUENCE);
        endUpdate(plan, bytes);
    }
    if (!plan.cursorShown || cut) {
        bytes.append(SHOW_CURSOR);
        plan.cursorShown = true;
    }
    // Whatever the terminal shows next (the shell's prompt, a word on where the text went) starts
    // on a row of its own, not after the last text on the screen.
    if (cut || plan.writer.column != 0) {
        bytes.append(NEW_ROW);
    }
}
