/*
 * Starts a program on a pseudo-terminal and replays its output into an emulated screen that tests
 * can query. Output moves only when pump runs: it drains the master, and takeIn records the raw
 * bytes, converts them to UTF-8 if need be and feeds the emulator. The wait functions repeat pump
 * with short polls until their condition holds, the time is up or, in some, the program has ended.
 * Typed text goes the other way through send and type. A master of -1 and the ended flag tell the
 * methods what can still be used.
 */
#include "harness/terminal_session.h"

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "harness/pseudo_terminal.h"

namespace {

// iconv_open returns this value on failure, so it also serves as the mark for a direction without
// conversion.
const iconv_t NO_CONVERTER = reinterpret_cast<iconv_t>(-1);

}  // namespace

// Outside the unnamed namespace because the header's member declares this type in the global one.
struct CharacterSet {
    iconv_t fromSet = NO_CONVERTER;
    iconv_t toSet = NO_CONVERTER;
};

namespace {

using Clock = std::chrono::steady_clock;

constexpr int POLL_STEP_MS = 10;

// Answers that the emulator gives to the program's queries go back to it.
void answer(int master, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(master, bytes.data(), bytes.size());
        if (written <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Converts `bytes` with `converter` and appends the result to `converted`; a byte that starts no
// character gives `missing`. Returns how many bytes were taken: all but an unfinished character
// at the end.
std::size_t convertInto(iconv_t converter, std::string_view bytes, std::string& converted,
                        std::string_view missing) {
    // Returns the converter to its initial state, so nothing carries over between calls: the
    // caller must pass an unfinished character again from its first byte.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char out[4096];
        char* end = out;
        std::size_t outLeft = sizeof out;
        const std::size_t done = iconv(converter, &in, &inLeft, &end, &outLeft);
        // Appended before the error is looked at, since iconv may have converted part of the input
        // before stopping.
        converted.append(out, static_cast<std::size_t>(end - out));
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG) {
            continue;
        }
        // The input ends inside a character. With 10 bytes whose last one starts a two-byte
        // character, inLeft is 1 and 9 is returned.
        if (errno == EINVAL) {
            break;
        }
        converted.append(missing);
        ++in;
        --inLeft;
    }
    return bytes.size() - inLeft;
}

int millisecondsSince(Clock::time_point then) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - then).count());
}

// Leaves by execvp or _exit, never by exit, which would run the test's exit handlers and flush its
// copied stdio buffers a second time.
[[noreturn]] void runChild(const std::vector<std::string>& argv, const SessionOptions& options) {
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) {
        std::perror("chdir");
        _exit(127);
    }
    if (!options.standardInputFile.empty()) {
        const int file = open(options.standardInputFile.c_str(), O_RDONLY);
        if (file < 0 || dup2(file, 0) < 0) {
            std::perror("standard input");
            _exit(127);
        }
        close(file);
    }
    if (options.nonBlocking) {
        fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
    }
    setenv("TERM", "xterm-256color", 1);
    // Inherited values could override the terminal's real size in the program. The session's own
    // entries come later and so can still set these or replace TERM.
    unsetenv("LINES");
    unsetenv("COLUMNS");
    for (const std::string& entry : options.environment) {
        // putenv keeps the pointer rather than a copy, so the strings in options must live until
        // execvp.
        putenv(const_cast<char*>(entry.c_str()));
    }
    std::vector<char*> arguments;
    for (const std::string& argument : argv) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    execvp(arguments[0], arguments.data());
    std::perror("exec");
    _exit(127);
}

}  // namespace

TerminalSession::TerminalSession(const std::vector<std::string>& argv, SessionOptions options)
    : emulator(std::make_unique<TerminalEmulator>(options.rows, options.columns)),
      characterSet(new CharacterSet) {
    // The lambda reads master when it is called, so it can be set before the terminal is opened.
    emulator->answerWith([this](std::string_view bytes) { answer(master, bytes); });
    if (!options.characterSet.empty()) {
        characterSet->fromSet = iconv_open("UTF-8", options.characterSet.c_str());
        characterSet->toSet = iconv_open(options.characterSet.c_str(), "UTF-8");
        if (characterSet->fromSet == NO_CONVERTER || characterSet->toSet == NO_CONVERTER) {
            return;  // not started
        }
    }
    TerminalChild started;
    // An empty argv is refused first because runChild needs a name in arguments[0]. Columns come
    // before rows here, the reverse of the emulator's constructor. On failure child stays -1, so
    // started() is false.
    if (argv.empty() || !startOnTerminal(started, options.columns, options.rows,
                                         [&] { runChild(argv, options); })) {
        return;
    }
    child = started.pid;
    master = started.master;
    slave = started.slave;
    startModes = started.startModes;
}

TerminalSession::~TerminalSession() {
    if (child > 0 && !ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    if (slave >= 0) {
        close(slave);
    }
    if (master >= 0) {
        close(master);
    }
    for (const iconv_t converter : {characterSet->fromSet, characterSet->toSet}) {
        if (converter != NO_CONVERTER) {
            iconv_close(converter);
        }
    }
    delete characterSet;
}

void TerminalSession::send(std::string_view bytes) {
    if (characterSet->toSet == NO_CONVERTER) {
        type(bytes);
        return;
    }
    std::string converted;
    // The count taken is not used: an unfinished character at the end of bytes is left out, so
    // callers pass whole characters.
    convertInto(characterSet->toSet, bytes, converted, "?");
    type(converted);
}

// The terminal takes only so much typed ahead. While it is full, the output is taken in: the
// program may be waiting for its screen to be read before it reads on.
void TerminalSession::type(std::string_view bytes) {
    while (!bytes.empty() && master >= 0 && !ended) {
        const int flags = fcntl(master, F_GETFL);
        // A blocking write to a full terminal would keep pump from running while the program waits
        // for its output to be read. The old flags return right after the write.
        fcntl(master, F_SETFL, flags | O_NONBLOCK);
        const ssize_t written = write(master, bytes.data(), bytes.size());
        fcntl(master, F_SETFL, flags);
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        }
        if (!bytes.empty()) {
            pump();
            pollfd writable{master, POLLOUT, 0};
            poll(&writable, 1, POLL_STEP_MS);
        }
    }
}

void TerminalSession::sendSignal(int signal) {
    // Once the child has been reaped its number may belong to another process, so it gets no more
    // signals.
    if (child > 0 && !ended) {
        kill(child, signal);
    }
}

void TerminalSession::resize(int rows, int columns) {
    // Output already waiting was drawn for the old size, so it is taken in first. The emulator
    // changes before the ioctl, whose SIGWINCH may bring a redraw for the new size.
    pump();
    emulator->resize(rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master, TIOCSWINSZ, &size);
}

void TerminalSession::takeIn(const char* bytes, std::size_t count) {
    received.append(bytes, count);
    if (characterSet->fromSet == NO_CONVERTER) {
        emulator->feed(std::string_view(bytes, count));
        fed = received.size();
        return;
    }
    std::string utf8;
    // Conversion resumes at the first byte not yet taken. If received holds 10 bytes and the last
    // is half a character, fed becomes 9 and the next call starts with that byte again.
    fed +=
        convertInto(characterSet->fromSet, std::string_view(received).substr(fed), utf8, "\uFFFD");
    emulator->feed(utf8);
}

void TerminalSession::reap() {
    // WNOHANG gives 0 while the program runs, so this never blocks; status has a meaning only once
    // ended is set.
    if (child > 0 && !ended && waitpid(child, &status, WNOHANG) == child) {
        ended = true;
    }
}

void TerminalSession::hangUp() {
    if (master >= 0) {
        close(master);
        // From here pump only reaps, type stops, and the destructor does not close the number
        // again.
        master = -1;
    }
}

void TerminalSession::pump() {
    if (master < 0) {
        reap();
        return;
    }
    char bytes[8192];
    for (;;) {
        pollfd readable{master, POLLIN, 0};
        // A timeout of 0 makes this a check without waiting, so pump returns when nothing more is
        // readable.
        if (poll(&readable, 1, 0) <= 0 || (readable.revents & POLLIN) == 0) {
            break;
        }
        const ssize_t count = read(master, bytes, sizeof bytes);
        if (count <= 0) {
            break;
        }
        takeIn(bytes, static_cast<std::size_t>(count));
    }
    // Reaping follows reading, so output written between the two can remain after ended is set;
    // waitForText and waitForExit pump once more for it.
    reap();
}

bool TerminalSession::waitForText(std::string_view text, int timeoutMs) {
    const Clock::time_point start = Clock::now();
    for (;;) {
        pump();
        for (const std::string& line : rows()) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        if (ended || millisecondsSince(start) > timeoutMs) {
            pump();
            return screenText().find(text) != std::string::npos;
        }
        pollfd readable{master, POLLIN, 0};
        // Wakes early for output; the program's end is noticed at the next round, at most about 10
        // ms later. poll ignores a negative descriptor, so after hangUp this just sleeps.
        poll(&readable, 1, POLL_STEP_MS);
    }
}

bool TerminalSession::waitForTextGone(std::string_view text, int timeoutMs) {
    const Clock::time_point start = Clock::now();
    for (;;) {
        pump();
        // Text that was never shown counts as gone, so a caller who needs it to have appeared must
        // wait for that first.
        if (screenText().find(text) == std::string::npos) {
            return true;
        }
        if (ended || millisecondsSince(start) > timeoutMs) {
            return false;
        }
        pollfd readable{master, POLLIN, 0};
        poll(&readable, 1, POLL_STEP_MS);
    }
}

bool TerminalSession::waitForQuiet(int quietMs, int timeoutMs) {
    const Clock::time_point start = Clock::now();
    // The start counts as the last output, so a silent program still takes quietMs. With 200,
    // output noticed at 150 ms moves the return to about 350 ms. Bytes are counted, so a redraw
    // that changes nothing on screen also restarts the wait.
    Clock::time_point lastOutput = start;
    std::size_t seen = received.size();
    for (;;) {
        pump();
        if (received.size() != seen) {
            seen = received.size();
            lastOutput = Clock::now();
        }
        if (millisecondsSince(lastOutput) >= quietMs) {
            return true;
        }
        if (millisecondsSince(start) > timeoutMs) {
            return false;
        }
        pollfd readable{master, POLLIN, 0};
        poll(&readable, 1, POLL_STEP_MS);
    }
}

bool TerminalSession::waitForExit(int timeoutMs) {
    const Clock::time_point start = Clock::now();
    while (!ended) {
        // Output must be drained while waiting: a program blocked on a full terminal would never
        // reach its exit.
        pump();
        if (millisecondsSince(start) > timeoutMs) {
            return false;
        }
        if (!ended) {
            pollfd readable{master, POLLIN, 0};
            poll(&readable, 1, POLL_STEP_MS);
        }
    }
    pump();
    return true;
}

std::vector<std::string> TerminalSession::rows() const {
    return emulator->window();
}

std::string TerminalSession::row(int index) const {
    return emulator->row(index);
}

std::string TerminalSession::screenText() const {
    return emulator->windowText();
}

bool TerminalSession::cursorVisible() const {
    return emulator->cursorVisible();
}

int TerminalSession::exitCode() const {
    // The initial status of 0 would read as a normal exit with code 0, hence the test of ended.
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int TerminalSession::killedBy() const {
    return ended && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

termios TerminalSession::modesNow() const {
    termios modes{};
    tcgetattr(slave >= 0 ? slave : master, &modes);
    return modes;
}

bool sameModes(const termios& one, const termios& other) {
    // Compared by field, since a memcmp of the whole structure would include any padding.
    return one.c_iflag == other.c_iflag && one.c_oflag == other.c_oflag &&
           one.c_cflag == other.c_cflag && one.c_lflag == other.c_lflag &&
           std::memcmp(one.c_cc, other.c_cc, sizeof one.c_cc) == 0 &&
           cfgetispeed(&one) == cfgetispeed(&other) && cfgetospeed(&one) == cfgetospeed(&other);
}

std::string describeModes(const termios& modes) {
    char text[128];
    std::snprintf(text, sizeof text, "iflag %#o oflag %#o cflag %#o lflag %#o vmin %d vtime %d\n",
                  modes.c_iflag, modes.c_oflag, modes.c_cflag, modes.c_lflag, modes.c_cc[VMIN],
                  modes.c_cc[VTIME]);
    return text;
}
