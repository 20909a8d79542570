// What a terminal is sent, decided apart from sending it: given what the terminal holds once it
// has taken every byte it was sent, the screens drawn (screen_collector.h), its window and the
// time, the bytes that bring it on towards the newest screen, and what it holds after them. Pure:
// no descriptor, clock or signal; the caller writes the bytes, and plans on only once the
// terminal has taken all of them, so that a terminal that reads slowly is sent the newest screen
// as a change from the one it was sent, never the screens in between.
//
// Of the newest screen only what changed is sent, where that leaves the terminal as a clear and
// the whole screen would (screen_change.h). Where only the window can be made right at the cost
// of a window, the window is drawn anew and the scrollback is behind; once no new screen has come
// for QUIET_TIME the screen is sent again whole from a clear (a resync), in pieces, and a new
// screen meanwhile ends the resync and is sent as a new window.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen_change.h"
#include "console/screen_collector.h"
#include "console/screen_writer.h"

using PlanClock = std::chrono::steady_clock;

// How long no new screen must come before the scrollback is brought up to date. Longer than the
// pauses inside a run of typing (a fast typist's keys come 100 to 200 ms apart, and few pauses
// between words last over 300 ms), so that a resync seldom begins only to give way to the next
// key; short enough that the scrollback is exact long before anyone turns to read it.
constexpr auto QUIET_TIME = std::chrono::milliseconds(500);
// Where the terminal does not show a resync as one update (synchronized output), every piece of it
// is on the screen as it comes, and the window shows other rows of the text until the last: there
// a resync starts after QUIET_TIME only when, at the rate the terminal took the last one, it is
// over within about a frame; a longer one (over a slow link: half a second of text scrolling past)
// waits until no new screen has come for LONG_QUIET_TIME, longer than nearly every pause within
// typing (between words and sentences: mostly under two seconds), so that it is seen once, when
// the user has stopped, and still long before anyone scrolls back.
constexpr double FRAME_MS = 16;
constexpr auto LONG_QUIET_TIME = std::chrono::milliseconds(3000);
// A resync goes out in pieces of this many of the screen's bytes (up to three times as many for
// the terminal), each once the terminal has taken the one before: a key that comes meanwhile waits
// for one piece at most, some 12 ms over a link of 1 MB/s.
constexpr std::uint64_t RESYNC_PIECE = 4096;

// What the terminal holds once it has taken every byte it was sent.
enum class TerminalHolds {
    // Nothing known: the next screen begins with its own clear. The bytes of `shown` from `sent`
    // on go out wherever the terminal's cursor stands, as the program wrote them.
    UNKNOWN,
    // A resync under way: a clear and the bytes of `shown` from its whole start up to `sent`,
    // window and scrollback alike.
    CLEARED,
    // The window as the whole of `shown` up to `sent` would leave it, its cursor too; the
    // scrollback behind.
    WINDOW,
    // The window and the scrollback as a clear and the whole of `shown` up to `sent` would leave
    // them.
    EXACT,
};

// Whether the terminal shows what comes between the begin and the end of an update at once.
enum class Synchronized { UNASKED, ASKED, YES, NO };

struct TerminalPlan {
    TerminalHolds holds = TerminalHolds::UNKNOWN;
    // How much of the shown screen the terminal is sent, and where the screen writer stands after
    // that.
    std::uint64_t sent = 0;
    ScreenWriter writer;
    // An answer was typed on the shown screen: the next one is another screen, which begins with
    // its own clear.
    bool answered = false;
    // When the newest screen was put.
    PlanClock::time_point lastScreen;
    bool cursorShown = true;
    bool cursorWanted = true;
    bool bellWanted = false;
    // Whether the terminal was asked if it shows updates whole, and what it answered: until it
    // has answered yes, every resync is planned for a terminal that shows every piece; and
    // whether a resync sent as one update has not ended yet.
    Synchronized synchronized = Synchronized::UNASKED;
    bool inUpdate = false;
    // How fast the terminal took the last resync that went out whole, in the screen's bytes a
    // millisecond; 0 when it took it at once, or none has gone out yet.
    double bytesPerMs = 0;
};

// A terminal that holds nothing known and shows its cursor.
void startTerminalPlan(TerminalPlan& plan, PlanClock::time_point now);

// Appends the question whether the terminal shows an update whole (DECRQM of private mode 2026),
// once; and its answer, whenever it comes.
void planAskWhetherUpdatesShowWhole(TerminalPlan& plan, std::string& bytes);
void noteUpdatesShowWhole(TerminalPlan& plan, bool whole);
// A resync went out whole in `took`, each piece once the terminal had taken the one before: the
// rate that the next one's time is judged by.
void noteResyncTaken(TerminalPlan& plan, const DrawnScreens& screens, PlanClock::duration took);

// Before beginNextScreen: what was written on the shown screen and never sent is no part of what
// the terminal holds.
void planClear(TerminalPlan& plan, const DrawnScreens& screens);
// The program waits with what it drew so far: that is the newest screen, put at `now`.
void notePut(TerminalPlan& plan, const DrawnScreens& screens, PlanClock::time_point now);

// Whether everything of the newest screen is planned, the pieces of a resync aside.
bool newestPlanned(const TerminalPlan& plan, const DrawnScreens& screens);
// Appends to `bytes` the newest screen, what was written since, the cursor and the bell.
void planNewest(TerminalPlan& plan, DrawnScreens& screens, TerminalWindow window,
                std::string& bytes);
// One step on from what the terminal holds: the newest screen while it is not planned, else a
// piece of the resync under way, or a new resync once the quiet time has passed since `now` (or
// at once, `evenBeforeQuiet`, on the way to an exact terminal). False when nothing is to be sent.
bool planNextStep(TerminalPlan& plan, DrawnScreens& screens, TerminalWindow window,
                  PlanClock::time_point now, bool evenBeforeQuiet, std::string& bytes);
// When planNextStep has something to send: in how many milliseconds, 0 at once, -1 never.
int msUntilNextStep(const TerminalPlan& plan, const DrawnScreens& screens,
                    PlanClock::time_point now, bool evenBeforeQuiet);

// The program was stopped and continued, or the terminal was resized: it holds nothing known,
// and the screen goes out again whole, at once unless a new one is being drawn.
void planRedraw(TerminalPlan& plan, DrawnScreens& screens, TerminalWindow window,
                std::string& bytes);
// Typed bytes of an answer, shown on the screen as the program's own; the terminal is exact. The
// next screen after an answer begins with its own clear.
void planEcho(TerminalPlan& plan, DrawnScreens& screens, std::string_view echoed);
// Takes the last typed byte off the screen again; the terminal is exact. `sendingFailed`: nothing
// can reach the terminal any more, the byte is only dropped.
void planErase(TerminalPlan& plan, DrawnScreens& screens, TerminalWindow window, bool sendingFailed,
               std::string& bytes);
// The last bytes, once the terminal is exact or was cut off (`cut`): the cursor shown, and a row
// of its own for whatever the terminal shows next.
void planClosing(TerminalPlan& plan, bool cut, std::string& bytes);
