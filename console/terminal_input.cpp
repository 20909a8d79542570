#include "console/terminal_input.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "console/console.h"
#include "console/ending_signals.h"
#include "console/key_decoder.h"
#include "console/terminal_modes.h"
#include "console/terminal_output.h"
#include "console/words.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int STANDARD_INPUT = 0;
constexpr std::size_t READ_SIZE = 4096;

struct TerminalInput {
    // Where keys come from: the terminal, or standard input when there is none.
    int keyFd = STANDARD_INPUT;
    bool keysFromTerminal = false;
    // Standard input is the terminal that the keys come from.
    bool wordsFromTerminal = false;
    // Read from the terminal as keys and not yet taken, as the terminal sent them.
    std::string keyBytes;
    Clock::time_point lastKeyByte;
    // The second code of a two-code key, -1 when none waits.
    int secondCode = -1;
    // Read from standard input and not yet taken by a word (or, with no terminal, by a key).
    std::string wordBytes;
    // The last line from the terminal ended with Ctrl-D: it ends the word in it.
    bool lineCut = false;
    bool ended = false;
};

TerminalInput& input() {
    static TerminalInput* state = new TerminalInput;
    return *state;
}

bool isLineEnd(char byte) {
    return byte == '\n' || byte == '\r';
}

// Whether `fd` is this session's controlling terminal, the one that keys come from.
bool isControllingTerminal(int fd) {
    return isatty(fd) != 0 && tcgetsid(fd) == getsid(0);
}

enum class Waited { READABLE, TIMED_OUT, SIGNALLED };

// Waits up to `timeoutMs` (forever when negative) for `fd` to have input or to hang up.
Waited waitForInput(int fd, int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (endingSignalNumber() != 0) {
            return Waited::SIGNALLED;
        }
        int wait = timeoutMs;
        if (timeoutMs > 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            wait = static_cast<int>(std::max<Clock::rep>(0, left.count()));
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {signalWakeFd(), POLLIN, 0}};
        const int ready = poll(fds, signalWakeFd() >= 0 ? 2 : 1, wait);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (endingSignalNumber() != 0) {
            return Waited::SIGNALLED;
        }
        // Both are taken: each empties the wake.
        const bool continued = takeContinued();
        if (takeResized() || continued) {
            drawScreenAgain();
            continue;
        }
        if (ready > 0 && fds[0].revents != 0) {
            return Waited::READABLE;
        }
        if (ready == 0) {
            return Waited::TIMED_OUT;
        }
    }
}

bool inputWaiting(int fd) {
    pollfd readable{fd, POLLIN, 0};
    return poll(&readable, 1, 0) > 0 && readable.revents != 0;
}

// Reads what `fd` has into `into`: the count, 0 at its end, -1 when it failed for good.
ssize_t readInto(int fd, std::string& into) {
    char bytes[READ_SIZE];
    for (;;) {
        const ssize_t count = read(fd, bytes, sizeof bytes);
        if (count > 0) {
            into.append(bytes, static_cast<std::size_t>(count));
        }
        if (count >= 0) {
            return count;
        }
        if (errno != EINTR && errno != EAGAIN) {
            return -1;
        }
        if (endingSignalNumber() != 0) {
            return -1;
        }
    }
}

int millisecondsSince(Clock::time_point then) {
    const auto passed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - then).count();
    return static_cast<int>(std::min<Clock::rep>(passed, 1 << 20));
}

int endInput(TerminalInput& state) {
    state.ended = true;
    return INPUT_ENDED;
}

// Puts the screen on the terminal unless input is already there: then the program will go on
// at once, and what it draws next replaces this screen before anyone could see it.
Waited waitUnlessPending(int fd, int timeoutMs) {
    if (inputWaiting(fd)) {
        return Waited::READABLE;
    }
    putScreenOnTerminal();
    return waitForInput(fd, timeoutMs);
}

int keyFromStandardInput(TerminalInput& state) {
    while (state.wordBytes.empty()) {
        if (waitUnlessPending(STANDARD_INPUT, -1) == Waited::SIGNALLED ||
            readInto(STANDARD_INPUT, state.wordBytes) <= 0) {
            return endInput(state);
        }
    }
    const auto key = static_cast<unsigned char>(state.wordBytes.front());
    state.wordBytes.erase(0, 1);
    return key;
}

int keyFromTerminal(TerminalInput& state) {
    enterKeyMode();
    showTerminalCursor(false);
    for (;;) {
        const DecodedKey key = decodeKey(state.keyBytes, millisecondsSince(state.lastKeyByte));
        if (key.used > 0) {
            state.keyBytes.erase(0, key.used);
            if (key.count == 0) {
                continue;
            }
            if (key.count == 2) {
                state.secondCode = key.codes[1];
            }
            return key.codes[0];
        }
        const int timeout =
            state.keyBytes.empty()
                ? -1
                : std::max(0, ESCAPE_WAIT_MS - millisecondsSince(state.lastKeyByte));
        const Waited waited = waitUnlessPending(state.keyFd, timeout);
        if (waited == Waited::SIGNALLED) {
            return endInput(state);
        }
        if (waited == Waited::READABLE) {
            if (readInto(state.keyFd, state.keyBytes) <= 0) {
                return endInput(state);
            }
            state.lastKeyByte = Clock::now();
        }
    }
}

// Bytes in key mode the terminal has received but nobody has read yet: they were not echoed,
// and the switch to line mode would pass them on unechoed too.
void drainTerminal(TerminalInput& state) {
    while (inKeyMode() && inputWaiting(state.keyFd)) {
        if (readInto(state.keyFd, state.keyBytes) <= 0) {
            return;
        }
        state.lastKeyByte = Clock::now();
    }
}

// Moves keys typed ahead, up to the end of their line, to the words, with Backspace erasing as
// the terminal's line mode would, and echoes them. True when a whole line was moved.
bool moveTypedAhead(TerminalInput& state) {
    const auto lineEnd = std::find_if(state.keyBytes.begin(), state.keyBytes.end(), isLineEnd);
    const bool wholeLine = lineEnd != state.keyBytes.end();
    const std::size_t length =
        static_cast<std::size_t>(lineEnd - state.keyBytes.begin()) + (wholeLine ? 1 : 0);
    std::string echo;
    for (const char byte : bytesOfTypedText(std::string_view(state.keyBytes).substr(0, length))) {
        if (byte == KEY_BACKSPACE || byte == 0x7F) {
            // A byte echoed by an earlier move stays on the screen; the word loses it all the same.
            if (!echo.empty()) {
                echo.pop_back();
            }
            if (!state.wordBytes.empty() && state.wordBytes.back() != '\n') {
                state.wordBytes.pop_back();
            }
            continue;
        }
        const char taken = isLineEnd(byte) ? '\n' : byte;
        state.wordBytes.push_back(taken);
        echo.push_back(taken);
    }
    state.keyBytes.erase(0, length);
    if (screenIsTerminal()) {
        echoTypedBytes(echo);  // never into a file that the screens go to
    }
    return wholeLine;
}

// One line from the terminal in its line mode. False when none can come.
bool readTerminalLine(TerminalInput& state) {
    enterLineMode();
    if (waitUnlessPending(STANDARD_INPUT, -1) == Waited::SIGNALLED) {
        state.ended = true;
        return false;
    }
    std::string line;
    const ssize_t count = readInto(STANDARD_INPUT, line);
    if (count < 0) {
        state.ended = true;
        return false;
    }
    if (count == 0) {
        // Ctrl-D on an empty line, or the terminal hung up.
        pollfd hungUp{STANDARD_INPUT, POLLIN, 0};
        state.ended = poll(&hungUp, 1, 0) > 0 && (hungUp.revents & (POLLHUP | POLLERR)) != 0;
        state.lineCut = true;
        return !state.ended;
    }
    state.wordBytes.append(bytesOfTypedText(line));
    state.lineCut = line.back() != '\n';
    if (!state.lineCut) {
        screenRowEnded();
    }
    return true;
}

bool wordFromTerminal(TerminalInput& state, std::string& word) {
    for (;;) {
        if (takeWord(state.wordBytes, state.lineCut, word)) {
            state.lineCut = false;
            return true;
        }
        if (state.lineCut) {
            state.lineCut = false;
            return false;  // Ctrl-D ended this answer with no word in it
        }
        drainTerminal(state);
        if (!state.keyBytes.empty() && moveTypedAhead(state)) {
            continue;
        }
        if (!readTerminalLine(state)) {
            return false;
        }
    }
}

bool wordFromStandardInput(TerminalInput& state, std::string& word) {
    bool atEnd = false;
    for (;;) {
        if (takeWord(state.wordBytes, atEnd, word)) {
            return true;
        }
        if (atEnd) {
            state.ended = true;
            return false;
        }
        const Waited waited = waitUnlessPending(STANDARD_INPUT, -1);
        if (waited == Waited::SIGNALLED) {
            state.ended = true;
            return false;
        }
        atEnd = readInto(STANDARD_INPUT, state.wordBytes) <= 0;
    }
}

}  // namespace

void openTerminalInput(int terminalFd) {
    TerminalInput& state = input();
    state = TerminalInput{};
    if (terminalFd >= 0) {
        state.keyFd = terminalFd;
        state.keysFromTerminal = true;
        state.wordsFromTerminal = isControllingTerminal(STANDARD_INPUT);
    }
}

void closeTerminalInput() {
    input() = TerminalInput{};
}

int readTerminalKey() {
    TerminalInput& state = input();
    if (state.secondCode >= 0) {
        const int code = state.secondCode;
        state.secondCode = -1;
        return code;
    }
    if (terminalInputEnded()) {
        return INPUT_ENDED;
    }
    return state.keysFromTerminal ? keyFromTerminal(state) : keyFromStandardInput(state);
}

bool terminalKeyWaiting() {
    TerminalInput& state = input();
    if (state.secondCode >= 0) {
        return true;
    }
    if (!state.keysFromTerminal || terminalInputEnded()) {
        return false;
    }
    // What the terminal holds in key mode is taken now, as the next readKey would take it.
    if (state.keyBytes.empty() && inKeyMode() && inputWaiting(state.keyFd)) {
        if (readInto(state.keyFd, state.keyBytes) <= 0) {
            return false;
        }
        state.lastKeyByte = Clock::now();
    }
    const DecodedKey key = decodeKey(state.keyBytes, millisecondsSince(state.lastKeyByte));
    return key.used > 0 && key.count > 0;
}

bool readTerminalWord(std::string& word) {
    TerminalInput& state = input();
    if (terminalInputEnded()) {
        return false;
    }
    showTerminalCursor(true);
    std::string taken;
    const bool found = state.wordsFromTerminal ? wordFromTerminal(state, taken)
                                               : wordFromStandardInput(state, taken);
    // What the terminal echoed is not in the screen that the console knows of.
    screenEchoedByTerminal();
    if (found) {
        word = std::move(taken);
    }
    return found;
}

bool terminalInputEnded() {
    return input().ended || endingSignalNumber() != 0;
}
