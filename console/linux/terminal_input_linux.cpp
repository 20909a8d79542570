#include "console/linux/terminal_input_linux.h"

#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <utility>

#include "console/console_constants.h"
#include "console/linux/ending_signals_linux.h"
#include "console/linux/key_decoder_linux.h"
#include "console/linux/terminal_modes_linux.h"
#include "console/linux/terminal_output_linux.h"
#include "console/linux/terminal_screen_linux.h"
#include "console/linux/terminal_wait_linux.h"
#include "console/pending_input.h"
#include "console/typed_keys.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int STANDARD_INPUT = 0;
constexpr int STANDARD_OUTPUT = 1;
constexpr std::size_t READ_SIZE = 4096;

struct TerminalInput {
    // Where keys come from: the terminal, or standard input when there is none.
    int keyFd = STANDARD_INPUT;
    bool keysFromTerminal = false;
    // Standard input is the terminal that the keys come from.
    bool wordsFromTerminal = false;
    // Read from the terminal and not yet taken by a key or an answer line, as the terminal sent
    // them.
    std::string keyBytes;
    Clock::time_point lastKeyByte;
    // Codes, answer lines and what standard input gave, not yet taken.
    PendingInput pending;
};

TerminalInput& input() {
    static TerminalInput* state = new TerminalInput;
    return *state;
}

// Whether `fd` is the terminal that keys come from, `terminalFd`: the session's controlling
// terminal, or in a session that has none the terminal on standard input, which `terminalFd` is a
// copy of.
bool isKeyTerminal(int fd, int terminalFd) {
    if (isatty(fd) == 0) {
        return false;
    }
    if (tcgetsid(fd) == getsid(0)) {
        return true;
    }
    struct stat terminal {};
    struct stat other {};
    return fstat(terminalFd, &terminal) == 0 && fstat(fd, &other) == 0 &&
           terminal.st_rdev == other.st_rdev;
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
        // A descriptor left non-blocking by whoever started the program.
        if (errno == EAGAIN) {
            if (waitForInput(fd, -1) == Waited::ENDED) {
                return -1;
            }
            continue;
        }
        if (errno != EINTR || endingSignalNumber() != 0) {
            return -1;
        }
    }
}

int millisecondsSince(Clock::time_point then) {
    const auto passed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - then).count();
    return static_cast<int>(std::min<Clock::rep>(passed, 1 << 20));
}

// Puts the screen on the terminal unless input is already there: then the program will go on
// at once, and what it draws next replaces this screen before anyone could see it. A screen that
// cannot be shown any more ends the input: whoever types could not see what happens.
Waited waitUnlessPending(int fd, int timeoutMs) {
    if (inputWaiting(fd)) {
        return Waited::READABLE;
    }
    putScreenOnTerminal();
    if (screenOutputFailed()) {
        return Waited::ENDED;
    }
    return waitForInput(fd, timeoutMs);
}

// Standard input as the script reads it: the screen goes to the terminal before every wait.
InputRead readStandardInput(std::string& bytes) {
    if (waitUnlessPending(STANDARD_INPUT, -1) == Waited::ENDED) {
        return InputRead::ENDING;
    }
    return readInto(STANDARD_INPUT, bytes) > 0 ? InputRead::MORE : InputRead::AT_END;
}

// Reads what the terminal holds already, without waiting.
bool takeWaitingBytes(TerminalInput& state) {
    while (inputWaiting(state.keyFd)) {
        if (readInto(state.keyFd, state.keyBytes) <= 0) {
            return false;
        }
        state.lastKeyByte = Clock::now();
    }
    return true;
}

// The next key the terminal sends, as decoded; false when none can come. Time decides a lone
// Escape or an unfinished character only when the terminal holds nothing more: a program slower
// than the wait must not cut a key that has all come.
bool nextTerminalKey(TerminalInput& state, DecodedKey& key) {
    for (;;) {
        key = decodeKey(state.keyBytes, 0);
        if (key.used == 0 && !state.keyBytes.empty()) {
            if (!takeWaitingBytes(state)) {
                return false;
            }
            key = decodeKey(state.keyBytes, millisecondsSince(state.lastKeyByte));
        }
        if (key.used > 0) {
            state.keyBytes.erase(0, key.used);
            if (key.modeAnswered < 0) {
                return true;
            }
            // The terminal's answer to the screen's question, never a key.
            noteTerminalMode(key.modeAnswered, key.modeSetting);
            continue;
        }
        const int timeout =
            state.keyBytes.empty()
                ? -1
                : std::max(0, ESCAPE_WAIT_MS - millisecondsSince(state.lastKeyByte));
        const Waited waited = waitUnlessPending(state.keyFd, timeout);
        if (waited == Waited::ENDED) {
            return false;
        }
        if (waited == Waited::READABLE) {
            if (readInto(state.keyFd, state.keyBytes) <= 0) {
                return false;
            }
            state.lastKeyByte = Clock::now();
        }
    }
}

// What the terminal sent for a key or a character, as every console takes it.
KeyCodes codesOf(DecodedKey&& decoded) {
    KeyCodes key;
    key.count = decoded.count;
    key.codes[0] = decoded.codes[0];
    key.codes[1] = decoded.codes[1];
    key.text = std::move(decoded.text);
    key.refused = decoded.refused;
    return key;
}

bool nextKey(KeyCodes& key) {
    DecodedKey decoded;
    if (!nextTerminalKey(input(), decoded)) {
        return false;
    }
    key = codesOf(std::move(decoded));
    return true;
}

// Never into a file that the screens go to: there is no terminal screen then. What the terminal
// shows is made exact first, so that the answer stands where the screen ends.
void echo(std::string_view bytes) {
    makeTerminalScreenExact();
    echoOnTerminal(bytes);
}

void eraseEchoed() {
    makeTerminalScreenExact();
    eraseEchoedByte();
}

// Ctrl-C, Ctrl-\ and Ctrl-Z at a prompt act as the signals that the terminal sends no more.
AnswerControl controlInAnswer(int code) {
    const int signal = code == KEY_CTRL_C ? SIGINT : code == KEY_CTRL_BACKSLASH ? SIGQUIT : SIGTSTP;
    return actOnSignalKey(signal) ? AnswerControl::ENDS_INPUT : AnswerControl::IGNORED;
}

const TypedKeys TERMINAL_KEYS = {
    .nextKey = nextKey,
    .ringBell = ringBell,
    .showCursor = showCursorOnTerminal,
    .echo = echo,
    .eraseEchoed = eraseEchoed,
    .putScreen = putScreenOnTerminal,
    .controlInAnswer = controlInAnswer,
    .cutShown = {},
};

bool readAnswerLine() {
    return answerLineFromKeyboard(input().pending, TERMINAL_KEYS);
}

}  // namespace

void openTerminalInput(int terminalFd) {
    TerminalInput& state = input();
    state = TerminalInput{};
    if (terminalFd >= 0) {
        state.keyFd = terminalFd;
        state.keysFromTerminal = true;
        state.wordsFromTerminal = isKeyTerminal(STANDARD_INPUT, terminalFd);
        // The terminal's answer comes back among the keys: asked only where they are read here.
        if (isKeyTerminal(STANDARD_OUTPUT, terminalFd)) {
            askWhetherUpdatesShowWhole();
        }
    }
}

void closeTerminalInput() {
    input() = TerminalInput{};
}

int readTerminalKey() {
    TerminalInput& state = input();
    return readConsoleKey(state.pending, terminalInputEnded(), TERMINAL_KEYS,
                          state.keysFromTerminal, readStandardInput);
}

bool terminalKeyWaiting() {
    TerminalInput& state = input();
    if (!state.pending.queuedCodes.empty()) {
        return true;
    }
    if (!state.keysFromTerminal || terminalInputEnded()) {
        return false;
    }
    // What the terminal holds is taken now, as the next readKey would take it.
    DecodedKey key = decodeKey(state.keyBytes, 0);
    if (key.used == 0) {
        if (!takeWaitingBytes(state)) {
            return false;
        }
        key = decodeKey(state.keyBytes, 0);
    }
    return key.used > 0 && givesKey(codesOf(std::move(key)));
}

bool readTerminalWord(std::string& word) {
    TerminalInput& state = input();
    return readConsoleWord(
        state.pending, terminalInputEnded(), TERMINAL_KEYS, state.keysFromTerminal,
        state.wordsFromTerminal ? readAnswerLine : nullptr, readStandardInput, word);
}

bool terminalInputEnded() {
    return input().pending.ended || endingSignalNumber() != 0 || screenOutputFailed();
}
