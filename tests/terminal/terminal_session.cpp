/*
 * Runs a program on a pseudo-terminal and keeps an emulated screen of what it draws, so that a
 * caller can type keys, wait for text and read rows. Output goes from the master descriptor
 * through pump() and takeIn() into `received` and, as UTF-8, into libvterm, whose cells row()
 * reads back; keys go the other way through send() and type(). New output reaches the screen only
 * when pump() runs, so the waits call it in a loop. reap() notes the child's end in `ended`, on
 * which the exit status, signals and the destructor's kill depend.
 */
#include "tests/terminal/terminal_session.h"

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/terminal/pseudo_terminal.h"

namespace {

const iconv_t NO_CONVERTER = reinterpret_cast<iconv_t>(-1);

}  // namespace

struct Emulator {
    VTerm* terminal = nullptr;
    VTermScreen* screen = nullptr;
    bool cursorShown = true;
    // Between a terminal's character set other than UTF-8 and the emulator's UTF-8.
    iconv_t fromSet = NO_CONVERTER;
    iconv_t toSet = NO_CONVERTER;
};

namespace {

using Clock = std::chrono::steady_clock;

// The longest sleep between two looks at the child. Output ends a poll early; after hangUp() the
// descriptor is -1, which poll ignores, and the step is a plain pause.
constexpr int POLL_STEP_MS = 10;

int noteProperty(VTermProp property, VTermValue* value, void* user) {
    if (property == VTERM_PROP_CURSORVISIBLE) {
        static_cast<Emulator*>(user)->cursorShown = value->boolean != 0;
    }
    return 1;
}

// Answers that the emulator gives to the program's queries go back to it.
void answer(const char* bytes, std::size_t count, void* user) {
    // Read through the pointer at each answer: the constructor registers the callback before the
    // terminal is open, and hangUp() sets the member to -1, after which answers are dropped.
    const int master = *static_cast<int*>(user);
    while (count > 0) {
        const ssize_t written = write(master, bytes, count);
        if (written <= 0) {
            return;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

const VTermScreenCallbacks SCREEN_CALLBACKS = {
    nullptr, nullptr, nullptr, noteProperty, nullptr, nullptr, nullptr, nullptr,
};

// The length of `bytes` without an unfinished UTF-8 sequence at its end. libvterm sometimes shows
// a character whose bytes reach it in two writes as U+FFFD, and a read of the terminal may end
// anywhere, so it is given whole characters only.
std::size_t wholeUtf8Length(std::string_view bytes) {
    auto isContinuation = [](unsigned char byte) { return (byte & 0xC0) == 0x80; };
    std::size_t lead = bytes.size();
    // Steps back over at most three continuation bytes, the most that a character has. For
    // "a\xE2\x95" it stops at lead 2, where \xE2 asks for 3 bytes and only 2 are there, so the
    // result is 1.
    while (lead > 0 && bytes.size() - lead < 3 &&
           isContinuation(static_cast<unsigned char>(bytes[lead - 1]))) {
        --lead;
    }
    if (lead == 0) {
        return bytes.size();
    }
    const auto first = static_cast<unsigned char>(bytes[lead - 1]);
    if (first < 0xC0) {
        return bytes.size();
    }
    const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
    return bytes.size() - (lead - 1) < length ? lead - 1 : bytes.size();
}

// Converts `bytes` with `converter` and appends the result to `converted`; a byte that starts no
// character gives `missing`. Returns how many bytes were taken: all but an unfinished character
// at the end.
std::size_t convertInto(iconv_t converter, std::string_view bytes, std::string& converted,
                        std::string_view missing) {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char out[4096];
        char* end = out;
        std::size_t outLeft = sizeof out;
        const std::size_t done = iconv(converter, &in, &inLeft, &end, &outLeft);
        converted.append(out, static_cast<std::size_t>(end - out));
        // A full output buffer is no failure: iconv has moved `in` forward, and the next pass goes
        // on from there with `out` empty.
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG) {
            continue;
        }
        if (errno == EINVAL) {
            // The unfinished character is left out of the count, so takeIn() offers it again
            // together with the bytes that follow.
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

// Takes the child's side up to exec. Failures leave through _exit(), since exit() would run the
// parent's exit handlers and flush its copied buffers a second time.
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
    // Libraries such as ncurses put these variables before the terminal's real size, and resize()
    // would then go unnoticed.
    unsetenv("LINES");
    unsetenv("COLUMNS");
    for (const std::string& entry : options.environment) {
        // putenv() keeps the pointer and does not copy, so `options` has to live until exec.
        // Coming after setenv(), an entry may replace TERM.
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

// Expects a valid code point and does not check it. U+2551 takes the third branch: 0x2551 >> 12
// gives the byte E2, the middle six bits give 95 and the last six 91.
void appendUtf8(std::string& text, std::uint32_t c) {
    if (c < 0x80) {
        text.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (c >> 6)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        text.push_back(static_cast<char>(0xE0 | (c >> 12)));
        text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xF0 | (c >> 18)));
        text.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

TerminalSession::TerminalSession(const std::vector<std::string>& argv, SessionOptions options)
    : width(options.columns), height(options.rows) {
    // Made before anything can fail: the early returns below still leave a constructed object,
    // whose destructor uses `emulator` unconditionally.
    emulator = new Emulator;
    emulator->terminal = vterm_new(height, width);
    vterm_set_utf8(emulator->terminal, 1);
    vterm_output_set_callback(emulator->terminal, answer, &master);
    emulator->screen = vterm_obtain_screen(emulator->terminal);
    vterm_screen_set_callbacks(emulator->screen, &SCREEN_CALLBACKS, emulator);
    vterm_screen_reset(emulator->screen, 1);
    if (!options.characterSet.empty()) {
        emulator->fromSet = iconv_open("UTF-8", options.characterSet.c_str());
        emulator->toSet = iconv_open(options.characterSet.c_str(), "UTF-8");
        if (emulator->fromSet == NO_CONVERTER || emulator->toSet == NO_CONVERTER) {
            return;  // not started
        }
    }
    TerminalChild started;
    if (argv.empty() ||
        !startOnTerminal(started, width, height, [&] { runChild(argv, options); })) {
        return;
    }
    child = started.pid;
    master = started.master;
    // A slave descriptor held here keeps the terminal open after the child ends, so modesNow() can
    // still read its modes.
    slave = started.slave;
    startModes = started.startModes;
}

TerminalSession::~TerminalSession() {
    // A reaped process id may already belong to another process, so only a child not yet reaped is
    // killed. SIGKILL cannot be caught, so the wait ends.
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
    vterm_free(emulator->terminal);
    for (const iconv_t converter : {emulator->fromSet, emulator->toSet}) {
        if (converter != NO_CONVERTER) {
            iconv_close(converter);
        }
    }
    delete emulator;
}

void TerminalSession::send(std::string_view bytes) {
    if (emulator->toSet == NO_CONVERTER) {
        type(bytes);
        return;
    }
    std::string converted;
    convertInto(emulator->toSet, bytes, converted, "?");
    type(converted);
}

// The terminal takes only so much typed ahead. While it is full, the output is taken in: the
// program may be waiting for its screen to be read before it reads on.
void TerminalSession::type(std::string_view bytes) {
    while (!bytes.empty() && master >= 0 && !ended) {
        const int flags = fcntl(master, F_GETFL);
        // A blocking write to a full terminal could wait for ever on a program that is itself
        // waiting for its output to be read. The old flags return right after the write, before
        // pump() reads and answer() writes on the same descriptor.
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
    // Without the first test, kill() with an id of 0 or -1 would reach a whole group of processes.
    if (child > 0 && !ended) {
        kill(child, signal);
    }
}

void TerminalSession::resize(int rows, int columns) {
    // What was drawn for the old size is taken in before the emulator changes. The emulator is
    // resized before the ioctl, because that sends SIGWINCH and the redraw comes in the new size.
    pump();
    height = rows;
    width = columns;
    vterm_set_size(emulator->terminal, rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master, TIOCSWINSZ, &size);
}

// `received` holds the output as raw bytes, and `fed` says how many of them the emulator has had.
// If "\xC5\xBC" comes in two reads, the first leaves `fed` at 0 and the second writes both bytes.
void TerminalSession::takeIn(const char* bytes, std::size_t count) {
    received.append(bytes, count);
    if (emulator->fromSet != NO_CONVERTER) {
        std::string utf8;
        fed +=
            convertInto(emulator->fromSet, std::string_view(received).substr(fed), utf8, "\uFFFD");
        vterm_input_write(emulator->terminal, utf8.data(), utf8.size());
        return;
    }
    const std::size_t whole = wholeUtf8Length(received);
    if (whole > fed) {
        vterm_input_write(emulator->terminal, received.data() + fed, whole - fed);
        fed = whole;
    }
}

void TerminalSession::reap() {
    // WNOHANG makes waitpid() return 0 while the child runs, so pump() does not block here.
    // `status` has a meaning only once `ended` is true.
    if (child > 0 && !ended && waitpid(child, &status, WNOHANG) == child) {
        ended = true;
    }
}

void TerminalSession::hangUp() {
    if (master >= 0) {
        close(master);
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
        if (poll(&readable, 1, 0) <= 0 || (readable.revents & POLLIN) == 0) {
            break;
        }
        const ssize_t count = read(master, bytes, sizeof bytes);
        if (count <= 0) {
            break;
        }
        takeIn(bytes, static_cast<std::size_t>(count));
    }
    // Output written between the last poll and this call may still be waiting when `ended` turns
    // true; waitForText() and waitForExit() pump once more for it.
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
        poll(&readable, 1, POLL_STEP_MS);
    }
}

// True at once if the text has not appeared yet, so wait for it to show first.
bool TerminalSession::waitForTextGone(std::string_view text, int timeoutMs) {
    const Clock::time_point start = Clock::now();
    for (;;) {
        pump();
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
    // The start counts as output, so a silent program is quiet after quietMs. With quietMs 50 and
    // one write at 30 ms, the answer comes at about 80 ms.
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
    std::vector<std::string> lines;
    for (int rowIndex = 0; rowIndex < height; ++rowIndex) {
        lines.push_back(row(rowIndex));
    }
    return lines;
}

std::string TerminalSession::row(int index) const {
    std::string line;
    std::size_t kept = 0;
    for (int column = 0; column < width; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(emulator->screen, VTermPos{index, column}, &cell);
        if (cell.chars[0] == 0) {
            if (cell.width == 0) {
                continue;  // the right half of a wide character
            }
            line.push_back(' ');
            continue;
        }
        for (int at = 0; at < VTERM_MAX_CHARS_PER_CELL && cell.chars[at] != 0; ++at) {
            appendUtf8(line, cell.chars[at]);
        }
        // Cells never written or since erased are empty and are cut at the row's end, but a space
        // that the program wrote is a character and stays. "a", an empty cell, "b" and more empty
        // ones give "a b".
        kept = line.size();
    }
    line.resize(kept);
    return line;
}

std::string TerminalSession::screenText() const {
    std::string text;
    for (const std::string& line : rows()) {
        text += line;
        text += '\n';
    }
    return text;
}

bool TerminalSession::cursorVisible() const {
    return emulator->cursorShown;
}

int TerminalSession::exitCode() const {
    // -1 covers a running child and one killed by a signal, and cannot be taken for a real status,
    // which is 0 to 255.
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
    return one.c_iflag == other.c_iflag && one.c_oflag == other.c_oflag &&
           one.c_cflag == other.c_cflag && one.c_lflag == other.c_lflag &&
           std::memcmp(one.c_cc, other.c_cc, sizeof one.c_cc) == 0 &&
           cfgetispeed(&one) == cfgetispeed(&other) && cfgetospeed(&one) == cfgetospeed(&other);
}

std::string describeModes(const termios& modes) {
    // Leaves out the speeds and the other control characters, so two modes that sameModes() tells
    // apart may read the same here.
    char text[128];
    std::snprintf(text, sizeof text, "iflag %#o oflag %#o cflag %#o lflag %#o vmin %d vtime %d\n",
                  modes.c_iflag, modes.c_oflag, modes.c_cflag, modes.c_lflag, modes.c_cc[VMIN],
                  modes.c_cc[VTIME]);
    return text;
}
