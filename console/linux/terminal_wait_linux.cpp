/*
 * Runs one loop around a poll of the input, the signal wake and the terminal. Each pass asks the
 * screen afresh what it needs, then answers in a fixed order: an ending signal, a resize or
 * continue, input, the screen's next step, the time-out. Making the screen exact is the same loop
 * without input.
 */
#include "console/linux/terminal_wait_linux.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "console/linux/ending_signals_linux.h"
#include "console/linux/terminal_screen_linux.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int NO_INPUT = -1;

// Waits for input on `fd` (NO_INPUT: for none) up to `timeoutMs` (forever when negative), and
// with `exact` no longer than until the terminal is exact (TIMED_OUT then).
Waited waitFor(int fd, int timeoutMs, bool exact) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (endingSignalNumber() != 0) {
            return Waited::ENDED;
        }
        int wait = timeoutMs;
        // Passes that redraw or send come back here, so only the rest of the time counts: 500 ms
        // with 200 spent leaves 300. A negative rest becomes 0, since poll takes a negative time
        // as forever.
        if (timeoutMs > 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            wait = static_cast<int>(std::max<Clock::rep>(0, left.count()));
        }
        const ScreenWork screen = terminalScreenWork(exact);
        if (exact && screen.writableFd < 0 && screen.dueInMs < 0) {
            return Waited::TIMED_OUT;
        }
        // With the screen due in 20 ms and 50 left, poll gets 20, and its 0 then means a screen
        // step, not a time-out.
        const bool screenDueFirst = screen.dueInMs >= 0 && (wait < 0 || screen.dueInMs < wait);
        // poll skips a negative descriptor and leaves its revents 0, so NO_INPUT needs no case of
        // its own.
        pollfd fds[3] = {
            {fd, POLLIN, 0}, {signalWakeFd(), POLLIN, 0}, {screen.writableFd, POLLOUT, 0}};
        const int ready = poll(fds, 3, screenDueFirst ? screen.dueInMs : wait);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (endingSignalNumber() != 0) {
            return Waited::ENDED;
        }
        // Both are taken: each empties the wake.
        const bool continued = takeContinued();
        if (takeResized() || continued) {
            drawTerminalScreenAgain();
            continue;
        }
        if (ready > 0 && fds[0].revents != 0) {
            return Waited::READABLE;
        }
        if ((ready > 0 && fds[2].revents != 0) || (ready == 0 && screenDueFirst)) {
            goOnWithTerminalScreen(exact);
            if (terminalScreenFailed()) {
                return Waited::ENDED;
            }
            continue;
        }
        if (ready == 0) {
            return Waited::TIMED_OUT;
        }
    }
}

}  // namespace

Waited waitForInput(int fd, int timeoutMs) {
    return waitFor(fd, timeoutMs, false);
}

void makeTerminalScreenExact() {
    if (waitFor(NO_INPUT, -1, true) == Waited::ENDED && endingSignalNumber() != 0) {
        giveUpOnTerminalScreen();
    }
}

void closeTerminalScreenWhenExact() {
    if (!terminalScreenOpen()) {
        return;
    }
    showCursorOnTerminal(true);
    makeTerminalScreenExact();
    // The second wait lets whatever this step adds go out before the descriptor is given back.
    endTerminalScreen();
    makeTerminalScreenExact();
    closeTerminalScreen();
}
